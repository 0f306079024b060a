// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
// One save of a fixed code into the Pictures folder, as the program makes
// it, in a process of its own (for a preloaded recorder, or with fewer
// rights than the test has). Arguments: the route (a WriteRoute number),
// then optionally who saves:
//   without-rights   this user, every capability given up, so that the
//                    folder's mode holds for root too
//   nobody           user and group 65534 (from root only)
// Either is for a Pictures folder the saver may write but not list: it
// exits 4 before saving when it can list it after all.
// Prints the folder the save reported, one line. Once the save has said how
// it went, notes "reported <n>" (0: failed) in TEKMIRA_SYSCALL_LOG when that
// is set. Exits 0 when it saved, 1 when it failed, 3 when it could not
// become who it was asked to be.

#include "DurableWrite.h"
#include "KareKod.h"
#include "KodKaydet.h"

#include <QByteArray>
#include <QFile>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <dirent.h>
#include <grp.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

bool giveUpCapabilities()
{
    __user_cap_header_struct header = {};
    header.version = _LINUX_CAPABILITY_VERSION_3;
    __user_cap_data_struct none[_LINUX_CAPABILITY_U32S_3] = {};
    return ::syscall(SYS_capset, &header, none) == 0;
}

bool become(const char* who)
{
    if (!who)
        return true;
    if (std::strcmp(who, "without-rights") == 0)
        return giveUpCapabilities();
    if (std::strcmp(who, "nobody") == 0)
        return ::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0;
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3)
        return 2;
    if (!become(argc == 3 ? argv[2] : nullptr))
        return 3;
    if (argc == 3) {
        if (DIR* listed = ::opendir(QFile::encodeName(Tekmira::ResimlerKlasoru()).constData())) {
            ::closedir(listed);
            return 4;
        }
    }
    Tekmira::ForceWriteRoute(Tekmira::WriteRoute(std::atoi(argv[1])));
    int sayac = 1;
    const Tekmira::KayitSonucu sonuc = Tekmira::KodKaydet(Tekmira::KareKodOlustur(QStringLiteral("abc"), 1), sayac);
    std::printf("%s\n", QFile::encodeName(sonuc.klasor()).constData());
    if (qEnvironmentVariableIsSet("TEKMIRA_SYSCALL_LOG")) {
        QFile log(QFile::decodeName(qgetenv("TEKMIRA_SYSCALL_LOG")));
        if (log.open(QIODevice::WriteOnly | QIODevice::Append))
            log.write("reported " + QByteArray::number(sonuc.basarili() ? sayac - 1 : 0) + '\n');
    }
    return sonuc.basarili() ? 0 : 1;
}
