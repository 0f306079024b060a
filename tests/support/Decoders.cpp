// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
#include "Decoders.h"

#include <utility>

namespace Tekmira::Testing {

// Checks run from coarse to fine: a code found, equal bytes, then matching text. The first failure
// returns an empty decoded with its reason in why. The order matters, as the later checks
// dereference both optionals.
ReadBack decodeWithBoth(const QImage& picture)
{
    std::optional<Decoded> zxing = decodeWithZxing(picture);
    const std::optional<Decoded> zbar = decodeWithZbar(picture);
    if (!zxing && !zbar)
        return {std::nullopt, QStringLiteral("neither zxing-cpp nor zbar finds a code")};
    if (!zxing || !zbar)
        return {std::nullopt, QStringLiteral("only %1 finds a code, reading \"%2\"")
                                  .arg(zxing ? "zxing-cpp" : "zbar",
                                       QString::fromLatin1((zxing ? zxing : zbar)->bytes.toPercentEncoding()))};
    // Both encoded values go into one arg() call: byte 0x01 becomes "%01", which a chained arg()
    // could take for a place marker.
    if (zxing->bytes != zbar->bytes)
        return {std::nullopt, QStringLiteral("zxing-cpp reads \"%1\", zbar \"%2\"")
                                  .arg(QString::fromLatin1(zxing->bytes.toPercentEncoding()),
                                       QString::fromLatin1(zbar->bytes.toPercentEncoding()))};
    // The bytes are the program's UTF-8; a reader that shows other text
    // took them for another character set.
    const QString typed = QString::fromUtf8(zxing->bytes);
    const std::pair<const char*, const Decoded*> readers[] = {{"zxing-cpp", &*zxing}, {"zbar", &*zbar}};
    // For example, the bytes C3 A7 are "ç"; a reader taking them for Latin-1 shows "Ã§" and is
    // named here. If both are wrong, only zxing-cpp is named.
    for (const auto& [name, read] : readers)
        if (read->text != typed)
            return {std::nullopt, QStringLiteral("%1 shows the text as \"%2\" where its bytes are \"%3\"")
                                      .arg(QLatin1StringView(name), read->text, typed)};
    // Moved only now, since readers points into zxing until the loop ends.
    return {std::move(zxing), {}};
}

} // namespace Tekmira::Testing
