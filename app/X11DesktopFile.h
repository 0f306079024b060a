// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>

namespace Tekmira {

// On X11 (and Xwayland) names the desktop entry on each of the program's
// windows as it is made, as GTK and KDE programs do: _KDE_NET_WM_DESKTOP_FILE
// for KWin and _GTK_APPLICATION_ID for GNOME Shell, which find the icon,
// the name and the taskbar's group through it. Qt's X11 windows set neither.
// Elsewhere it does nothing.
class X11DesktopFile : public QObject {
    Q_OBJECT
public:
    // Installs itself on the running application, which owns it.
    static void install();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;
};

} // namespace Tekmira
