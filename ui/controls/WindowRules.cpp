// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
#include "WindowRules.h"

#include <QWidget>

#include <cmath>

namespace Tekmira::WindowRules {

namespace {

// A fractional scale comes in 120ths (the Wayland protocol's unit), so one
// side in every 120 is whole; beyond that the ratio is no such scale.
constexpr int MostSteps = 120;

bool whole(int side, double ratio)
{
    const double device = side * ratio;
    return std::abs(device - std::round(device)) < 1e-6;
}

int wholeSide(int side, double ratio, bool up, int least)
{
    for (int step = 0; step <= MostSteps; ++step) {
        const int candidate = up ? side + step : side - step;
        if (candidate < least)
            break;
        if (whole(candidate, ratio))
            return candidate;
    }
    // Smaller would be below the least: the next larger one instead.
    if (!up)
        return wholeSide(std::max(side, least), ratio, true, least);
    return side;
}

} // namespace

void keepUnmaximised(QWidget* window)
{
    constexpr Qt::WindowStates refused = Qt::WindowMaximized | Qt::WindowFullScreen;
    if (window->windowState() & refused)
        window->setWindowState(window->windowState() & ~refused);
}

QSize wholeOnDevice(QSize size, double ratio, bool up, QSize least)
{
    return {wholeSide(size.width(), ratio, up, least.width()), wholeSide(size.height(), ratio, up, least.height())};
}

} // namespace Tekmira::WindowRules
