// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

namespace Tekmira {

// The name a screen reader speaks for the picture of a phone reading a code,
// which both the main window and the About window show.
inline const QString TelefonResmiAdi = QStringLiteral("QR kodu okutan telefon resmi");

} // namespace Tekmira
