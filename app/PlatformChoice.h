// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QVersionNumber>

#include <functional>

namespace Tekmira {

// Which of Qt's platforms the program asks for, where it knows better than
// Qt's default. On GNOME's Wayland session a Qt older than 6.8 draws its own
// frame (with minimise and maximise buttons it cannot take away) and cannot
// tell mutter that the information windows are dialogs; through Xwayland
// mutter draws its own frame and keeps them modal, centred over the main
// window and never minimised.
class PlatformChoice {
public:
    // Reads one environment variable: its value, empty when it is not set.
    using Environment = std::function<QByteArray(const char* name)>;

    // The platform list to hand Qt ("xcb;wayland": X first, Wayland should X
    // not open), or nullptr for Qt's own choice. A platform the user named
    // (QT_QPA_PLATFORM) always wins.
    static const char* forSession(const Environment& environment, const QVersionNumber& qt);

    // The same for this process and the Qt it runs with.
    static const char* forThisSession();
};

} // namespace Tekmira
