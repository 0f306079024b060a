#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QString>

class QAbstractButton;
class QWidget;

namespace Tekmira::Look {

// The program's named colours.
inline const QColor SteelBlue{0x46, 0x82, 0xB4};
inline const QColor LightSteelBlue{0xB0, 0xC4, 0xDE};
inline const QColor Gainsboro{0xDC, 0xDC, 0xDC};
inline const QColor Silver{0xC0, 0xC0, 0xC0};
inline const QColor LightGray{0xD3, 0xD3, 0xD3};
inline const QColor Pressed{64, 64, 64};
inline const QColor Tile{74, 125, 188}; // the arkaplan picture

// Tahoma at the given point size, laid out for 96 dots an inch so the text
// keeps the pixel size the fixed boxes were measured for. Where Tahoma is
// not installed, the Tahoma-metric face that Wine ships is loaded, and
// failing that the closest sans face fontconfig offers is used.
QFont tahoma(qreal points, bool bold = false, bool underline = false);

// The family that tahoma() resolves to on this machine.
QString tahomaFamily();

// The flat look shared by every button: Silver, no border, LightGray under
// the pointer, dark grey while pressed, black text.
void makeFlat(QAbstractButton* button);

// Covers the widget's background with the arkaplan tile.
void tileBackground(QWidget* widget);

// A picture the program carries, by its name (":/assets/<name>.png").
QString picturePath(const QString& name);

// The program's icon in all nine sizes it is drawn in.
QIcon programIcon();

// Moves a top-level window to the middle of the screen it will open on.
void centreOnScreen(QWidget* window);

} // namespace Tekmira::Look
