// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
// tekmira_encode VERSION FILE: reads a text as UTF-8 from standard input,
// makes its code as the program does (KareKodOlustur at that version) and
// writes the picture to FILE as PNG; exits 1 when no code is made. The
// readers' check hands the programs' own pictures to every reader Debian
// ships.
#include "KareKod.h"

#include <QFile>
#include <QImage>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: tekmira_encode VERSION FILE < TEXT\n");
        return 2;
    }
    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly)) {
        std::fprintf(stderr, "tekmira_encode: cannot read standard input\n");
        return 2;
    }
    const QImage picture = Tekmira::KareKodOlustur(QString::fromUtf8(in.readAll()), std::atoi(argv[1]));
    if (picture.isNull())
        return 1;
    if (!picture.save(QString::fromLocal8Bit(argv[2]), "PNG")) {
        std::fprintf(stderr, "tekmira_encode: cannot write %s\n", argv[2]);
        return 2;
    }
    return 0;
}
