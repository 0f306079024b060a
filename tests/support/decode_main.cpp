// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
// tekmira_decode FILE: prints the bytes that zxing-cpp reads from the QR
// code in the picture FILE, exactly, and exits 0; exits 1 when it finds no
// code. The end-to-end suite reads screenshots, saved files and clipboard
// contents with it, beside zbarimg.
#include "Decoders.h"

#include <QImage>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: tekmira_decode FILE\n");
        return 2;
    }
    const QImage picture(QString::fromLocal8Bit(argv[1]));
    if (picture.isNull()) {
        std::fprintf(stderr, "tekmira_decode: cannot read %s\n", argv[1]);
        return 2;
    }
    const auto decoded = Tekmira::Testing::decodeWithZxing(picture);
    if (!decoded)
        return 1;
    std::fwrite(decoded->bytes.constData(), 1, size_t(decoded->bytes.size()), stdout);
    return 0;
}
