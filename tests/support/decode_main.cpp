// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
// tekmira_decode [--text] FILE: prints the bytes that zxing-cpp reads from
// the QR code in the picture FILE, exactly, and exits 0; exits 1 when it
// finds no code. With --text it prints, as UTF-8, the text zxing-cpp shows
// for them instead. The end-to-end suite reads screenshots, saved files and
// clipboard contents with it, beside zbarimg.
#include "Decoders.h"

#include <QImage>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    const bool asText = argc == 3 && std::strcmp(argv[1], "--text") == 0;
    if (argc != 2 && !asText) {
        std::fprintf(stderr, "usage: tekmira_decode [--text] FILE\n");
        return 2;
    }
    const char* file = argv[argc - 1];
    const QImage picture(QString::fromLocal8Bit(file));
    if (picture.isNull()) {
        std::fprintf(stderr, "tekmira_decode: cannot read %s\n", file);
        return 2;
    }
    const auto decoded = Tekmira::Testing::decodeWithZxing(picture);
    if (!decoded)
        return 1;
    const QByteArray out = asText ? decoded->text.toUtf8() : decoded->bytes;
    std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
    return 0;
}
