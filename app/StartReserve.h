// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
#pragma once

namespace Tekmira::StartReserve {

// What the program takes at start that it could not do without later:
// threads and file descriptors. Qt's image work (scaling, converting a
// picture) hands pieces to a pool of threads and waits for them; a pool
// thread that could not be created (ulimit -v, a process limit) never does
// its piece, and the window waits for good, deaf to SIGTERM too. Each new
// thread's event loop (GLib's) needs a descriptor, and GLib ends the
// program (SIGTRAP) where there is none. So every thread the program needs
// is made at start, and kept: later work never asks for a new one.

// Before the application object: whether a few descriptors more than the
// program takes are free, the soft limit raised toward the hard one where
// they are not.
bool descriptors();

// Before the application object: whether as many threads as the program
// runs can be alive at once. Under an address-space limit they are given
// one malloc arena to share.
bool threads();

// With the application object built: Qt's image pools, each with a few
// threads started now and never let go. False where a thread did not
// start; the pools are then of no use, and the program must end without
// waiting for them (_exit).
bool startPools();

} // namespace Tekmira::StartReserve
