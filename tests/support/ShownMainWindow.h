// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
#pragma once

#include <QApplication>
#include <QWidget>
#include <QWindow>

// For the libraries loaded into the built program: its main window once the
// user can see it (shown and exposed on the screen), or null before.
inline QWidget* shownMainWindow()
{
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->objectName() == QLatin1StringView("AnaForm") && top->isVisible() && top->windowHandle()
            && top->windowHandle()->isExposed())
            return top;
    }
    return nullptr;
}
