// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
#pragma once

#include <QAbstractNativeEventFilter>

namespace Tekmira {

// On X11 (and Xwayland) answers what GNOME 43 asks of the code's drag when
// Xwayland carries it to a Wayland program, which Qt's drag refuses:
// - the TARGETS of XdndSelection as the drag starts: the types the drag
//   lists in XdndTypeList on the selection's owner (the drag protocol gives
//   the types there and in XdndEnter; mutter takes them from TARGETS, and
//   after a refusal asks for no bytes at the drop);
// - after the drop, each type's bytes, asked with the time of that TARGETS
//   request, not the drop's, once mutter has ended the drag (XdndFinished):
//   Qt finds no drag of that time.
// A type the newest drag does not hold itself (Qt's own conversions) and
// every other request are left to Qt. Elsewhere it does nothing.
class DragSelection : public QAbstractNativeEventFilter {
public:
    // Installs itself on the running application for the program's life.
    static void install();

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    DragSelection() = default;

    // Interned at the first selection request: none comes before a drag
    // or a copy.
    bool atoms_ = false;
    unsigned int selection_ = 0;
    unsigned int targets_ = 0;
    unsigned int typeList_ = 0;
};

} // namespace Tekmira
