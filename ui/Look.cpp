#include "Look.h"

#include "LazyIcon.h"

#include <QDir>
#include <QFileInfo>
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

void tileBackground(QWidget* widget)
{
    QPalette palette = widget->palette();
    static const QImage tile = picture(QStringLiteral("arkaplan"));
    // A picture of one pixel tiled is a fill with its colour, which the
    // raster engine draws at a fraction of a texture's cost (a textured
    // window took a tenth of the start-up). A larger picture is tiled, its
    // brush carrying the tile's colour too, so whatever the style derives
    // from the background (frame lines, for one) matches it.
    palette.setBrush(QPalette::Window, tile.size() == QSize(1, 1) ? QBrush(tile.pixelColor(0, 0))
                                                                 : QBrush(Tile, QPixmap::fromImage(tile)));
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

QImage picture(const QString& name)
{
    return QImage(picturePath(name));
}

QIcon programIcon()
{
    // The sizes are those the build put into the program: tekmira-<side>.png.
    // Each is read only when the window system asks for it. The names are
    // picked out by hand: a wildcard filter would compile a pattern at start.
    auto* engine = new LazyIcon;
    const QDir icons(QStringLiteral(":/assets/icon"));
    const QString prefix = QStringLiteral("tekmira-"), suffix = QStringLiteral(".png");
    for (const QString& name : icons.entryList(QDir::Files, QDir::Unsorted)) {
        if (name.startsWith(prefix) && name.endsWith(suffix))
            engine->addSquare(icons.filePath(name), QStringView(name).sliced(prefix.size()).chopped(suffix.size()).toInt());
    }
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
