// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
// Saves of a fixed code into the Pictures folder, as the program makes
// them, in a process of its own: for a preloaded recorder, with fewer
// rights than the test has, under limits, several copies at once, or to be
// killed part way. Arguments: the route (a WriteRoute number), then any of
//   without-rights       every capability given up, so that the folder's
//                        mode holds for root too
//   nobody               user and group 65534 (from root only)
//   times=N              N saves, one after another (1 unless told)
//   file-size-limit=N    no file may grow past N bytes (RLIMIT_FSIZE), and
//                        SIGXFSZ is ignored, as the program does, so that
//                        a write past it fails (EFBIG)
//   stop-while-writing   the save writes half its code, syncs it, prints
//                        "w" and waits to be killed
//   fail-while-writing   the save writes half its code and fails there, as
//                        on a disk that fills
// With without-rights or nobody the Pictures folder is one the saver may
// write but not list: it exits 4 before saving when it can list it after all.
// Prints the folder the last save reported, one line. Once a save has said
// how it went, notes "reported <n>" (0: failed) in TEKMIRA_SYSCALL_LOG when
// that is set. Exits 0 when every save went through, 1 when one failed, 3
// when it could not become who or what it was asked to be.

#include "DurableWrite.h"
#include "HalfPng.h"
#include "KareKod.h"
#include "KodKaydet.h"
#include "OtherUser.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <dirent.h>
#include <linux/capability.h>
#include <sys/resource.h>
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

bool limitFileSize(const char* bytes)
{
    const rlimit limit{rlim_t(std::atoll(bytes)), rlim_t(std::atoll(bytes))};
    return std::signal(SIGXFSZ, SIG_IGN) != SIG_ERR && ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

bool listable(const QString& folder)
{
    DIR* listed = ::opendir(QFile::encodeName(folder).constData());
    if (listed)
        ::closedir(listed);
    return listed;
}

// Half of the code as PNG, on disk; then it waits for its end.
[[noreturn]] void stopWhileWriting(QIODevice& file, const QImage& image)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    auto& onDisk = static_cast<QFile&>(file);
    onDisk.write(png.left(png.size() / 2));
    if (!onDisk.flush() || ::fsync(onDisk.handle()) != 0)
        std::_Exit(3);
    std::printf("w\n");
    std::fflush(stdout);
    for (;;)
        ::pause();
}

// Half of the code as PNG, then a write that fails.
bool failWhileWriting(QIODevice& file, const QImage& image)
{
    file.write(halfPngOf(image));
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    int times = 1;
    bool unlistable = false;
    Tekmira::PngYazici writer = Tekmira::PngYaz;
    for (int i = 2; i < argc; ++i) {
        const char* option = argv[i];
        bool became = true;
        if (std::strcmp(option, "without-rights") == 0)
            became = giveUpCapabilities();
        else if (std::strcmp(option, "nobody") == 0)
            became = BecomeNobody();
        else if (std::strncmp(option, "times=", 6) == 0)
            times = std::atoi(option + 6);
        else if (std::strncmp(option, "file-size-limit=", 16) == 0)
            became = limitFileSize(option + 16);
        else if (std::strcmp(option, "stop-while-writing") == 0)
            writer = [](QIODevice& file, const QImage& image) -> bool { stopWhileWriting(file, image); };
        else if (std::strcmp(option, "fail-while-writing") == 0)
            writer = &failWhileWriting;
        else
            return 2;
        if (!became)
            return 3;
        unlistable = unlistable || std::strcmp(option, "without-rights") == 0 || std::strcmp(option, "nobody") == 0;
    }
    if (unlistable && listable(Tekmira::ResimlerKlasoru()))
        return 4;
    const auto route = Tekmira::WriteRoute(std::atoi(argv[1]));
    const QImage code = Tekmira::KareKodOlustur(QStringLiteral("abc"), 1);
    int sayac = 1;
    bool all = true;
    QString folder;
    for (int i = 0; i < times; ++i) {
        const Tekmira::KayitSonucu sonuc = Tekmira::KodKaydet(code, sayac, writer, route);
        all = all && sonuc.basarili();
        folder = sonuc.klasor();
        if (qEnvironmentVariableIsSet("TEKMIRA_SYSCALL_LOG")) {
            QFile log(QFile::decodeName(qgetenv("TEKMIRA_SYSCALL_LOG")));
            if (log.open(QIODevice::WriteOnly | QIODevice::Append))
                log.write("reported " + QByteArray::number(sonuc.basarili() ? sayac - 1 : 0) + '\n');
        }
    }
    std::printf("%s\n", QFile::encodeName(folder).constData());
    return all ? 0 : 1;
}
