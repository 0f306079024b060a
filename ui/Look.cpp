#include "Look.h"

#include <QAbstractButton>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPalette>
#include <QPixmap>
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

void makeFlat(QAbstractButton* button)
{
    button->setStyleSheet(QStringLiteral(
        "QAbstractButton { background-color: #C0C0C0; border: 0px; color: black; }"
        "QAbstractButton:hover { background-color: #D3D3D3; }"
        "QAbstractButton:pressed { background-color: rgb(64, 64, 64); }"
        "QAbstractButton:disabled { color: #808080; }"));
}

void tileBackground(QWidget* widget)
{
    QPalette palette = widget->palette();
    // The brush carries the tile's colour too, so whatever the style derives
    // from the background (frame lines, for one) matches the tile.
    palette.setBrush(QPalette::Window, QBrush(Tile, QPixmap(picturePath(QStringLiteral("arkaplan")))));
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

QImage picture(const QString& name)
{
    return QImage(picturePath(name));
}

QIcon programIcon()
{
    QIcon icon;
    for (int side : {256, 128, 96, 72, 64, 48, 32, 24, 16})
        icon.addFile(QStringLiteral(":/assets/icon/tekmira-%1.png").arg(side), QSize(side, side));
    return icon;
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
