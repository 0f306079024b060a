// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
#pragma once

#include "WindowRegistry.h"

namespace Tekmira {

class AnaForm;

// The program itself: applies the run-time settings, opens the main window
// and ends when that window closes, whatever else is open.
class MyApplication {
public:
    // The program entry: the arguments are ignored, it takes no options.
    // Without a display it can open it says so in one line and returns 1;
    // SIGTERM, SIGINT and SIGHUP end it as closing the main window does,
    // after which it dies of the signal.
    static int Main(int argc, char** argv);

    // Whether a window system can be reached: DISPLAY or WAYLAND_DISPLAY is
    // set, or a platform is forced with QT_QPA_PLATFORM.
    static bool HasDisplay();

    MyApplication();

    // Sets the application's name, version and run-time choices on the
    // running QApplication, Qt's own texts in Turkish among them.
    static void ApplySettings();

    // Creates the main window through the registry and shows it; closing it
    // quits the event loop.
    AnaForm* OnCreateMainForm();

    WindowRegistry& Forms() { return forms_; }

private:
    // Installs Qt's Turkish translations, once.
    static void LoadQtTurkish();

    WindowRegistry forms_;
};

} // namespace Tekmira
