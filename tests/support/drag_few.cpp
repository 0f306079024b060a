// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
// What tst_anaform_drag asks of a process of its own, whose open-file limit
// may be lowered without the rest of the suite feeling it (the test itself
// never forks): the main window's drags with from none to a few more
// descriptors free than a drag asks for, then the window with descriptors
// to spare again.
//
//   tekmira_dragfew PICTURES
//       XDG_RUNTIME_DIR and TMPDIR name the drag folder's places, empty;
//       PICTURES is the folder a save goes to. 0: each drag was refused,
//       leaving nothing behind, or left the window system enough; and
//       afterwards a drag, a new code and a save worked; each drag was
//       refused exactly while fewer than SurukleTaniticiPayi descriptors
//       were free. 1-9: as said on standard error.
//
// 77: the open-file limit cannot be lowered here.
#include "Decoders.h"
#include "Facts.h"
#include "FreeDescriptors.h"
#include "KodSurukle.h"
#include "RecordingWindow.h"
#include "ScopedEnv.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <optional>

using namespace Tekmira;
using namespace Tekmira::Testing;

namespace {

// The window system receives descriptors from its server while a drag
// runs (X11's shared memory for the picture under the pointer, a Wayland
// drop's pipe), and loses its connection when it cannot: a drag may never
// leave it without a few.
constexpr int WindowSystemNeeds = 4;

int fail(int status, const char* what, int spare)
{
    std::fprintf(stderr, "%s, with %d descriptors free\n", what, spare);
    return status;
}

int fewDescriptors(const QString& pictures)
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const QString temp = qEnvironmentVariable("TMPDIR");
    {
        // Once through first, with descriptors to spare, in a folder of its
        // own: a sanitized build looks at each kind of object it meets first
        // through a pipe, which it cannot open while none is free.
        const QTemporaryDir first;
        const ScopedEnv xdg("XDG_RUNTIME_DIR", QFile::encodeName(first.path()));
        RecordingWindow once;
        once.create(QStringLiteral("abc"));
        once.pressAndMove(once.onCode(), QPoint(farEnough(), 0));
    }
    std::optional<RecordingWindow> w(std::in_place);
    w->create(QStringLiteral("abc"));

    // From none free to past what the drag asks for.
    const int most = SurukleTaniticiPayi + 4;
    int refused = 0;
    for (int spare = 0; spare <= most; ++spare) {
        const std::size_t before = w->form->drags.size();
        int left = 0;
        {
            const SpareDescriptors lowered(spare);
            if (!lowered)
                return fail(77, "the limit cannot be lowered", spare);
            w->pressAndMove(w->onCode(), QPoint(farEnough(), 0));
            left = freeDescriptors();
        }
        const bool started = w->form->drags.size() != before;
        // The reserve holds exactly: one descriptor fewer and the drag would
        // start without what it needs.
        if (started != (spare >= SurukleTaniticiPayi))
            return fail(9,
                        started ? "a drag started with fewer descriptors free than it needs"
                                : "a drag was refused with as many descriptors free as it needs",
                        spare);
        if (!started) {
            ++refused;
            if (left != spare)
                return fail(1, "a refused drag kept descriptors", spare);
            if (!QDir(runtime).isEmpty() || !QDir(temp).isEmpty())
                return fail(2, "a refused drag left a folder", spare);
        } else if (left < WindowSystemNeeds) {
            return fail(3, "a drag left the window system too few descriptors", spare);
        } else if (w->form->drags.back().urls.isEmpty()) {
            return fail(4, "a drag offered no file", spare);
        }
    }
    if (refused == 0 || refused > most)
        return fail(5, "the drags were all refused, or none were; refused", refused);
    // With descriptors to spare again, the window works on: a drag with
    // its file, a new code, a save.
    const std::size_t before = w->form->drags.size();
    w->pressAndMove(w->onCode(), QPoint(farEnough(), 0));
    if (w->form->drags.size() != before + 1 || w->form->drags.back().urls.isEmpty())
        return fail(6, "no drag once descriptors were free again", freeDescriptors());
    w->create(QStringLiteral("yeni"));
    const ReadBack read = decodeWithBoth(w->resim->image());
    if (!read || read->bytes != "yeni")
        return fail(7, "no new code", freeDescriptors());
    if (w->save() != Facts::kaydetmeBasarili(pictures))
        return fail(8, "no save", freeDescriptors());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: tekmira_dragfew PICTURES\n");
        return 64;
    }
    return fewDescriptors(QString::fromLocal8Bit(argv[1]));
}
