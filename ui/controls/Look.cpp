// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
#include "Look.h"

#include "LazyIcon.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <QWidget>

namespace Tekmira::Look {

namespace {

QString picturePath(const QString& name)
{
    return QStringLiteral(":/assets/%1.png").arg(name);
}

} // namespace

Face tahomaFace()
{
    static const Face face = QFontDatabase::families().contains(QStringLiteral("Tahoma"))
                                 ? Face{QStringLiteral("Tahoma")}
                                 : fallbackFace();
    return face;
}

Face fallbackFace()
{
    // Tahoma is 87 % as wide as DejaVu Sans on the instruction text, which
    // is Qt's own "semi-condensed" step.
    const QString dejaVu = QStringLiteral("DejaVu Sans");
    if (QFontDatabase::families().contains(dejaVu))
        return {dejaVu, QFont::SemiCondensed};
    // No DejaVu at all: the desktop's own face, whose width is not known.
    return {QFontDatabase::systemFont(QFontDatabase::GeneralFont).family()};
}

QFont withFace(QFont font, const Face& face)
{
    font.setFamily(face.family);
    font.setStretch(face.stretch);
    return font;
}

QFont tahoma(qreal points, bool bold, bool underline)
{
    QFont font;
    font.setPixelSize(qRound(points * 96.0 / 72.0));
    font.setBold(bold);
    font.setUnderline(underline);
    font.setStyleStrategy(QFont::PreferAntialias);
    return withFace(font, tahomaFace());
}

QPalette withColours(QPalette palette, QColor background, QColor text)
{
    for (auto role : {QPalette::Window, QPalette::Base, QPalette::Button})
        palette.setColor(role, background);
    for (auto role : {QPalette::Text, QPalette::ButtonText, QPalette::WindowText})
        palette.setColor(role, text);
    return palette;
}

void tileBackground(QWidget* widget)
{
    QPalette palette = widget->palette();
    static const QImage tile = picture(QStringLiteral("arkaplan"));
    // The tile is one pixel, so tiling it is a fill with its colour, which
    // the raster engine draws at a fraction of a texture's cost (a textured
    // window took a tenth of the start-up).
    palette.setBrush(QPalette::Window, tile.pixelColor(0, 0));
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

QImage picture(const QString& name)
{
    return QImage(picturePath(name));
}

QIcon programIcon()
{
    // The sizes are those the build put into the program, as bare pixels:
    // tekmira-<side>.argb32. The folder is listed, and each size read, only
    // when the window system asks for the icon; many never do.
    auto* engine = new LazyIcon;
    engine->addFolder(QStringLiteral(":/assets/icon"), QStringLiteral("tekmira-"), LazyIcon::PixelsSuffix);
    return QIcon(engine);
}

void stackInListedOrder(std::initializer_list<QWidget*> controls)
{
    for (QWidget* control : controls)
        control->lower();
}

void centreOnScreen(QWidget* window)
{
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QRect frame = window->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window->move(frame.topLeft());
}

} // namespace Tekmira::Look
