// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
// libFuzzer target for the encoder layer and KareKodOlustur.
//
// Input: four setting bytes (mode, level, version for QRCodeEncoder, then
// kkDuzey for KareKodOlustur), the rest is the text as UTF-8 (ill-formed
// sequences included). Whatever the bytes, nothing may crash or throw past
// the layer, every picture must have the side of its version and must read
// back as exactly the text's UTF-8 bytes at the level asked for, and at the
// program's ten sizes a code must come out exactly when the text fits.
#include "Capacity.h"
#include "Decoders.h"
#include "Facts.h"
#include "KareKod.h"
#include "QRCodeEncoder.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace Tekmira;
using Mode = QRCodeEncoder::ENCODE_MODE;
using Level = QRCodeEncoder::ERROR_CORRECTION;

namespace {

[[noreturn]] void fail(const char* what, const QByteArray& text, int detail)
{
    std::fprintf(stderr, "fuzz_karekod: %s (detail %d, %lld text bytes)\n", what, detail,
                 static_cast<long long>(text.size()));
    std::abort();
}

void check(bool ok, const char* what, const QByteArray& text, int detail = 0)
{
    if (!ok)
        fail(what, text, detail);
}

// Mostly a value in [first, first + count), sometimes one just outside the
// range or at the ends of int, so the refusals are exercised too.
int setting(std::uint8_t byte, int first, int count)
{
    if (byte < 0xF0)
        return first + byte % count;
    const int outside[] = {first - 1, first + count, first + count + 1000, -1000, INT_MIN, INT_MAX};
    return outside[byte % (sizeof outside / sizeof outside[0])];
}

const char* levelName(Level level)
{
    switch (level) {
    case Level::L:
        return "L";
    case Level::M:
        return "M";
    case Level::Q:
        return "Q";
    case Level::H:
        return "H";
    }
    return "?";
}

// The picture has its version's side and reads back as the text.
void checkPicture(const QImage& picture, int version, Level level, const QByteArray& utf8)
{
    const int side = QRCodeEncoder::pictureSide(version);
    check(picture.width() == side && picture.height() == side, "picture side is not its version's", utf8,
          picture.width());
    const auto read = Testing::decodeWithZxing(picture);
    check(read.has_value(), "picture does not read back", utf8, version);
    check(read->bytes == utf8, "picture reads back as other bytes", utf8, version);
    check(read->text == QString::fromUtf8(utf8), "picture shows other text than was typed", utf8, version);
    check(read->ecLevel == QLatin1StringView(levelName(level)), "picture has another level", utf8, int(level));
}

// At the program's sizes in byte mode at level L the outcome is known
// exactly: a code when the text fits, none when it is empty or too long.
void checkOutcome(bool made, int version, const QByteArray& utf8)
{
    const Facts::BoyutSatiri* size = Facts::boyutBul(version);
    if (!size)
        return;
    // A text that is not ASCII spends 12 bits on saying it is UTF-8.
    const bool ascii
        = std::all_of(utf8.cbegin(), utf8.cend(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    const bool fits = !utf8.isEmpty() && utf8.size() <= Testing::encoderRoomL(version, ascii);
    check(made == fits, made ? "code made for a text that does not fit" : "no code for a text that fits", utf8,
          version);
}

void fuzzEncoder(int mode, int level, int version, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    QRCodeEncoder encoder;
    const QRCodeEncoder defaults;

    // A valid value is taken; an invalid one throws and the default stays.
    auto setting = [&](const char* what, bool valid, int value, auto set, auto get, auto taken, auto kept) {
        try {
            set();
            check(valid && get() == taken, what, utf8, value);
        } catch (const QRCodeEncoderError&) {
            check(!valid && get() == kept, what, utf8, value);
        }
    };
    setting(
        "mode taken or refused wrongly", mode >= 0 && mode <= 2, mode, [&] { encoder.setQRCodeEncodeMode(Mode(mode)); },
        [&] { return encoder.QRCodeEncodeMode(); }, Mode(mode), defaults.QRCodeEncodeMode());
    setting(
        "level taken or refused wrongly", level >= 0 && level <= 3, level,
        [&] { encoder.setQRCodeErrorCorrect(Level(level)); }, [&] { return encoder.QRCodeErrorCorrect(); },
        Level(level), defaults.QRCodeErrorCorrect());
    setting(
        "version taken or refused wrongly",
        version >= QRCodeEncoder::MinVersion && version <= QRCodeEncoder::MaxVersion, version,
        [&] { encoder.setQRCodeVersion(version); }, [&] { return encoder.QRCodeVersion(); }, version,
        defaults.QRCodeVersion());

    QImage picture;
    bool made = true;
    try {
        picture = encoder.Encode(text);
    } catch (const QRCodeEncoderError&) {
        made = false;
    }
    // Refusals in the other modes and levels are the library's to judge;
    // whatever comes out must still be right.
    if (made)
        checkPicture(picture, encoder.QRCodeVersion(), encoder.QRCodeErrorCorrect(), utf8);
    if (encoder.QRCodeEncodeMode() == Mode::BYTE && encoder.QRCodeErrorCorrect() == Level::L)
        checkOutcome(made, encoder.QRCodeVersion(), utf8);
}

void fuzzGeneration(int kkDuzey, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    const QImage picture = KareKodOlustur(text, kkDuzey);
    // A refused version leaves the encoder's own, version 1.
    const bool versionOk = kkDuzey >= QRCodeEncoder::MinVersion && kkDuzey <= QRCodeEncoder::MaxVersion;
    const int version = versionOk ? kkDuzey : QRCodeEncoder().QRCodeVersion();
    if (!picture.isNull())
        checkPicture(picture, version, Level::L, utf8);
    checkOutcome(!picture.isNull(), version, utf8);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 4)
        return -1; // not kept in the corpus
    const int mode = setting(data[0], 0, 3);
    const int level = setting(data[1], 0, 4);
    const int version = setting(data[2], QRCodeEncoder::MinVersion, QRCodeEncoder::MaxVersion);
    const int kkDuzey = setting(data[3], 1, 10);
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data + 4), qsizetype(size - 4));

    fuzzEncoder(mode, level, version, text);
    fuzzGeneration(kkDuzey, text);
    return 0;
}
