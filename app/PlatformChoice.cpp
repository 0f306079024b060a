// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
#include "PlatformChoice.h"

#include <QLibraryInfo>

namespace Tekmira {

namespace {

// GNOME names itself last in the desktop list: "GNOME", "ubuntu:GNOME",
// "GNOME-Classic:GNOME".
bool namesGnome(const QByteArray& desktops)
{
    for (const QByteArray& desktop : desktops.split(':'))
        if (desktop == "GNOME")
            return true;
    return false;
}

} // namespace

const char* PlatformChoice::forSession(const Environment& environment, const QVersionNumber& qt)
{
    // Qt 6.8 brings GNOME's own frame and tells mutter what a dialog is.
    if (qt >= QVersionNumber(6, 8))
        return nullptr;
    if (!environment("QT_QPA_PLATFORM").isEmpty())
        return nullptr;
    const bool wayland = environment("XDG_SESSION_TYPE") == "wayland" || !environment("WAYLAND_DISPLAY").isEmpty();
    if (!wayland || !namesGnome(environment("XDG_CURRENT_DESKTOP")) || environment("DISPLAY").isEmpty())
        return nullptr;
    return "xcb;wayland";
}

const char* PlatformChoice::forThisSession()
{
    return forSession([](const char* name) { return qgetenv(name); }, QLibraryInfo::version());
}

} // namespace Tekmira
