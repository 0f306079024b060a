// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
#include "LinkOpener.h"

#include <QDesktopServices>
#include <QUrl>

namespace Tekmira::LinkOpener {

bool open(const QString& address) noexcept
{
    // An exception leaving a noexcept function would end the program, so all are caught here.
    try {
        // Strict mode rejects a malformed address instead of repairing it.
        const QUrl url(address, QUrl::StrictMode);
        if (!url.isValid())
            return false;
        return QDesktopServices::openUrl(url);
    } catch (...) {
        return false;
    }
}

} // namespace Tekmira::LinkOpener
