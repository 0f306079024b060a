// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QImage>
#include <QPalette>
#include <QString>

#include <initializer_list>

class QWidget;

namespace Tekmira::Look {

// The program's named colours.
inline const QColor SteelBlue{0x46, 0x82, 0xB4};
inline const QColor LightSteelBlue{0xB0, 0xC4, 0xDE};
inline const QColor Gainsboro{0xDC, 0xDC, 0xDC};
inline const QColor Silver{0xC0, 0xC0, 0xC0};
inline const QColor LightGray{0xD3, 0xD3, 0xD3};
inline const QColor Gray{0x80, 0x80, 0x80}; // a disabled button's text
inline const QColor Pressed{64, 64, 64};

// A face the windows' text is drawn in: a family and the stretch (in
// percent) that brings its letters to Tahoma's width.
struct Face {
    QString family;
    int stretch = 100;
};

// The face that stands for Tahoma on this machine: Tahoma itself where
// fontconfig has it, else fallbackFace(). Wine's Tahoma-metric face is not
// used: its line box is smaller than its letters (at 12 px the lines are
// 11 px apart and descenders reach below the line), so sized labels clip
// their descenders and wrapped lines touch.
Face tahomaFace();

// DejaVu Sans, which every Debian desktop has, narrowed to Tahoma's width:
// at full width it is about 14 % wider and the instruction text would run
// out of its box. fontconfig serves DejaVu Sans Condensed for it where that
// is installed; otherwise Qt narrows the regular face.
Face fallbackFace();

// The font with the face's family and stretch, all else kept.
QFont withFace(QFont font, const Face& face);

// Tahoma at the given point size, laid out for 96 dots an inch so the text
// keeps the pixel size the fixed boxes were measured for, in tahomaFace().
QFont tahoma(qreal points, bool bold = false, bool underline = false);

// The palette with the background of a box (window, field and button
// roles) and its text in the given colours.
QPalette withColours(QPalette palette, QColor background, QColor text);

// Covers the widget's background with the arkaplan tile.
void tileBackground(QWidget* widget);

// A picture the program carries, by its name ("arkaplan", "qrkodeiconn", ...).
QImage picture(const QString& name);

// The program's icon in every size the build put into the program.
QIcon programIcon();

// Stacks sibling controls so that the one listed first lies in front.
void stackInListedOrder(std::initializer_list<QWidget*> controls);

// Moves a top-level window to the middle of the screen it will open on.
void centreOnScreen(QWidget* window);

} // namespace Tekmira::Look
