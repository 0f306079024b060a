// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// The main window's status texts, shown or said exactly as they stand.
namespace Tekmira::DurumMetni {

inline const QString Hazir = QStringLiteral("Hazır");
// Create with nothing in the data box.
inline const QString VeriBos = QStringLiteral("Veri alanını boş bırakmayın");
// Said after a Create whose text does not fit the size.
inline const QString ResimBos = QStringLiteral("QR kodu resmi boş");
inline const QString HataOlustu = QStringLiteral("Hata oluştu");
// %1: the folder the code was saved into, as the save's outcome names it.
inline const QString KaydetmeBasarili = QStringLiteral("Kaydetme başarılı(Kaydedilen yol: %1)");
inline const QString KaydetmeBasarisiz = QStringLiteral("Kaydetme başarısız");
// A paste or a drop from another program that did not hand its text over.
inline const QString VeriAlinamadi = QStringLiteral("Veri alınamadı (veren program yanıt vermiyor)");

} // namespace Tekmira::DurumMetni
