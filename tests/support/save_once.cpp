// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
// One save of a fixed code into the Pictures folder, as the program makes
// it, in a process of its own (for a preloaded recorder). Argument: the
// route (a WriteRoute number). Once the save has said how it went, notes
// "reported <n>" (0: failed) in TEKMIRA_SYSCALL_LOG; exits 0 when it saved.

#include "DurableWrite.h"
#include "KareKod.h"
#include "KodKaydet.h"

#include <QByteArray>
#include <QFile>

#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    Tekmira::ForceWriteRoute(Tekmira::WriteRoute(std::atoi(argv[1])));
    int sayac = 1;
    const Tekmira::KayitSonucu sonuc = Tekmira::KodKaydet(Tekmira::KareKodOlustur(QStringLiteral("abc"), 1), sayac);
    QFile log(QFile::decodeName(qgetenv("TEKMIRA_SYSCALL_LOG")));
    if (log.open(QIODevice::WriteOnly | QIODevice::Append))
        log.write("reported " + QByteArray::number(sonuc.basarili() ? sayac - 1 : 0) + '\n');
    return sonuc.basarili() ? 0 : 1;
}
