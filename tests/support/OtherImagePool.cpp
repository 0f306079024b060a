// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
// Loaded into the built program with LD_PRELOAD: the program finds its
// image pool under the name Qt 6.8 gave it, and gets a pool of its own
// from here, while this Qt's image work goes to Qt's pool, which the start
// then keeps no thread of. So the program runs as under a later Qt that
// names its pool otherwise: the first thread that pool cannot have must end
// the program with its line, never leave a window waiting for it.
// Qt 6.8, whose pool has that name, hands its image work to this pool too
// (its image code reaches the pool by the same name), and Qt 6.4 has no
// image pool: there nothing changes but the two threads kept here.
#include <QThreadPool>

// The name is Qt 6.8's, given by the asm label.
extern "C" __attribute__((visibility("default"))) QThreadPool*
otherImagePool() __asm__("_ZN18QThreadPoolPrivate13qtGuiInstanceEv");

QThreadPool* otherImagePool()
{
    static QThreadPool* pool = new QThreadPool;
    return pool;
}
