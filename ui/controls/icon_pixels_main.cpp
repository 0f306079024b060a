// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
// Writes a window icon's PNG as the pixels the window system takes: the
// picture's premultiplied ARGB32 words in this machine's byte order, row
// after row, nothing else. The program carries them so, and reads them at
// start without decoding a PNG (see LazyIcon).
//
//   tekmira_iconpixels IN.png OUT
#include <QFile>
#include <QImage>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s IN.png OUT\n", argv[0]);
        return 2;
    }
    const QImage read(QString::fromLocal8Bit(argv[1]));
    if (read.isNull() || read.width() != read.height()) {
        std::fprintf(stderr, "%s: not a square picture\n", argv[1]);
        return 1;
    }
    const QImage pixels = read.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QFile out(QString::fromLocal8Bit(argv[2]));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "%s: %s\n", argv[2], qPrintable(out.errorString()));
        return 1;
    }
    for (int y = 0; y < pixels.height(); ++y) {
        const auto row = reinterpret_cast<const char*>(pixels.constScanLine(y));
        if (out.write(row, qint64(pixels.width()) * 4) != qint64(pixels.width()) * 4) {
            std::fprintf(stderr, "%s: %s\n", argv[2], qPrintable(out.errorString()));
            return 1;
        }
    }
    return out.flush() ? 0 : 1;
}
