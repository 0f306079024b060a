// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
#include "MyApplication.h"

#include "AccessibilityBus.h"
#include "AnaForm.h"
#include "BlockingFiles.h"
#include "DragSelection.h"
#include "EndingSignals.h"
#include "GtkBridgeOff.h"
#include "HeldErrors.h"
#include "KodSurukle.h"
#include "PlatformChoice.h"
#include "SessionBus.h"
#include "StartReserve.h"
#include "X11DesktopFile.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <optional>

namespace Tekmira {

namespace {

// Each says what is missing in Turkish, then in English, on one line.
constexpr char NoDisplayVariables[] = "Grafik ekran bulunamadı (DISPLAY ya da WAYLAND_DISPLAY yok). / "
                                      "No graphical display found (neither DISPLAY nor WAYLAND_DISPLAY is set).\n";
constexpr char NoDisplayReached[] = "Grafik ekran bulunamadı (DISPLAY ya da WAYLAND_DISPLAY ulaşılabilir bir ekran "
                                    "göstermiyor). / No graphical display found (DISPLAY or WAYLAND_DISPLAY names no "
                                    "display that can be reached).\n";
constexpr char NoPlatformOpened[] = "Grafik ekran bulunamadı (QT_QPA_PLATFORM ile seçilen ortam açılamadı). / "
                                    "No graphical display found (the platform that QT_QPA_PLATFORM names cannot be "
                                    "opened).\n";

constexpr char NoBusAnswer[] = "Oturum veri yolu (D-Bus) yanıt vermiyor: erişilebilirlik (ekran okuyucu) bu çalışmada "
                               "kapalı. / The session bus (D-Bus) does not answer: accessibility (screen readers) is "
                               "off for this run.\n";

constexpr char StackTooSmall[] = "Yığın sınırı çok küçük (ulimit -s): en az 512 KB gerekir. / "
                                 "The stack limit is too small (ulimit -s): at least 512 KB is needed.\n";

constexpr char NoDescriptors[] = "Yeterli dosya tanıtıcısı yok (ulimit -n): program en az 40 boş tanıtıcıyla "
                                 "açılır. / Too few file descriptors are free (ulimit -n): the program needs at "
                                 "least 40.\n";
constexpr char NoThreads[] = "Yeni iş parçacığı açılamıyor (ulimit -v ya da ulimit -u çok küçük). / "
                             "No new thread can be started (ulimit -v or ulimit -u is too small).\n";

// The stack the program asks for, and the least it runs with: fontconfig
// alone goes past 64 KB as the fonts load, and dies of it.
constexpr rlim_t WantedStack = rlim_t(8) << 20;
constexpr rlim_t LeastStack = rlim_t(512) << 10;

// How long the platform may take to open. Reaching a display takes a few
// milliseconds; past this, nothing is coming.
constexpr unsigned PlatformSeconds = 5;

// The line that says no platform opened: a display that cannot be reached,
// or the platform that QT_QPA_PLATFORM names.
const char* noPlatformLine()
{
    return qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") ? NoDisplayReached : NoPlatformOpened;
}

HeldErrors* starting = nullptr;
QtMessageHandler qtHandler = nullptr;
// The platform list the program chose itself, if it did.
const char* chosenPlatform = nullptr;

// While the platform opens, what Qt says of an X display it could not reach
// on the way to Wayland, in a list the program chose: the user asked for
// neither, and Wayland opened.
bool isPassedOverX(const QMessageLogContext& context)
{
    return starting && chosenPlatform && context.category
           && (qstrcmp(context.category, "qt.qpa.xcb") == 0 || qstrcmp(context.category, "qt.qpa.plugin") == 0);
}

void onMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type != QtFatalMsg && isPassedOverX(context))
        return;
    if (type == QtFatalMsg) {
        if (starting) {
            // Qt found no platform it could open; it would abort with a core
            // dump and advise reinstalling.
            starting->release(false);
            std::fputs(noPlatformLine(), stderr);
            ::_exit(1);
        }
        // The program ends here: the drag folder goes first, as no
        // destructor will run.
        SuruklemeKlasoru::HepsiniKaldir();
    } else if (type == QtWarningMsg && message.startsWith(QLatin1StringView("QThread::start: Thread creation error"))) {
        // A thread Qt wanted and could not have, beyond those the start
        // keeps: whoever handed it work (an image pool at the first paint)
        // waits for it for good, deaf to SIGTERM too. Said now, and ended.
        if (starting)
            starting->release(false);
        SuruklemeKlasoru::HepsiniKaldir();
        std::fputs(NoThreads, stderr);
        std::fflush(stderr);
        ::_exit(1);
    } else if (type == QtWarningMsg && message.startsWith(QLatin1StringView("The Wayland connection"))) {
        // Qt's Wayland plugin says so when the compositor goes away, and then
        // ends the program with _exit(), which runs no exit handler either.
        // Should the words change, the next copy's sweep still removes the
        // folder.
        SuruklemeKlasoru::HepsiniKaldir();
    }
    qtHandler(type, context, message);
}

// The program from the application object on; caught: the signal that
// ended it, if one did.
int run(int argc, char** argv, int& caught)
{
    // Only the program name reaches Qt: the command line carries nothing
    // for us, and Qt's own options are not offered either. Where the
    // program knows the better platform it says so here, not in the
    // environment, which the programs it starts (the browser) would inherit.
    static char platformOption[] = "-platform";
    chosenPlatform = PlatformChoice::forThisSession();
    char* qtArgv[] = {argc > 0 ? argv[0] : nullptr, nullptr, nullptr, nullptr};
    int qtArgc = argc > 0 ? 1 : 0;
    if (chosenPlatform && qtArgc == 1) {
        qtArgv[qtArgc++] = platformOption;
        qtArgv[qtArgc++] = const_cast<char*>(chosenPlatform);
    }
    qtHandler = qInstallMessageHandler(onMessage);
    // Asked before any thread runs, which the variables it may change
    // would race with.
    std::optional<SessionBus> bus(std::in_place);
    // Before the start bound: a wait here is no display's.
    BlockingFiles::keepComposeTableReadable();
    BlockingFiles::loadFonts();
    std::optional<HeldErrors> held(std::in_place);
    starting = &*held;
    held->giveUpAfter(PlatformSeconds, noPlatformLine());
    std::optional<GtkBridgeOff> gtkBridgeOff(std::in_place);
    QApplication application(qtArgc, qtArgv);
    gtkBridgeOff.reset();
    // A platform that opened with no screen (linuxfb without a framebuffer)
    // cannot show a window: Qt would abort at the first one.
    if (QGuiApplication::screens().isEmpty()) {
        starting = nullptr;
        held->release(false);
        std::fputs(noPlatformLine(), stderr);
        std::fflush(stderr);
        // As when no platform opens at all: Qt's half-opened platform is
        // not taken apart (linuxfb's input handlers leak as it is).
        ::_exit(1);
    }
    starting = nullptr;
    held.reset();
    if (bus->silent())
        std::fputs(NoBusAnswer, stderr);
    if (!StartReserve::startPools()) {
        // A pool thread that never came holds its pool: nothing may wait
        // for it, Qt's exit handlers included.
        std::fputs(NoThreads, stderr);
        std::fflush(stderr);
        ::_exit(1);
    }
    MyApplication::ApplySettings();
    // The bridge connects here, the first time Qt is asked whether
    // accessibility is on.
    AccessibilityBus::install();
    bus.reset();

    const EndingSignals ending;
    int status = 0;
    {
        MyApplication shell;
        shell.OnCreateMainForm();
        status = QApplication::exec();
    }
    caught = ending.caught();
    return status;
}

// Caught and let go: the write that raised it fails with its own error
// (EPIPE, EFBIG) instead of the signal ending the program. A handler rather
// than SIG_IGN, which the programs we start (the browser) would inherit.
void letGo(int)
{
}

// A desktop program outlives the reader of its standard error going away
// (SIGPIPE) and a file size limit (SIGXFSZ): the one warning or the one
// failed save is no reason to end.
void survivePipesAndLimits()
{
    for (const int number : {SIGPIPE, SIGXFSZ}) {
        struct sigaction action{};
        action.sa_handler = &letGo;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction(number, &action, nullptr);
    }
}

// Raises a small stack limit as far as the hard limit lets it, up to
// WantedStack: the main thread's stack grows against the limit as it is
// when it grows. Threads get their stacks from a default that the C library
// took from the limit at start, so that goes up too. False when the stack
// still cannot reach LeastStack.
bool roomyStack()
{
    struct rlimit limit{};
    if (::getrlimit(RLIMIT_STACK, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= WantedStack)
        return true;
    const rlim_t wanted = limit.rlim_max == RLIM_INFINITY ? WantedStack : std::min(limit.rlim_max, WantedStack);
    if (wanted > limit.rlim_cur) {
        struct rlimit raised = limit;
        raised.rlim_cur = wanted;
        if (::setrlimit(RLIMIT_STACK, &raised) == 0)
            limit = raised;
    }
    pthread_attr_t defaults;
    if (::pthread_getattr_default_np(&defaults) == 0) {
        std::size_t size = 0;
        if (::pthread_attr_getstacksize(&defaults, &size) == 0 && size < limit.rlim_cur
            && ::pthread_attr_setstacksize(&defaults, limit.rlim_cur) == 0)
            ::pthread_setattr_default_np(&defaults);
        ::pthread_attr_destroy(&defaults);
    }
    return limit.rlim_cur >= LeastStack;
}

} // namespace

bool MyApplication::HasDisplay()
{
    // A platform named by the user (offscreen, vnc, ...) needs neither.
    return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || !qEnvironmentVariableIsEmpty("DISPLAY")
           || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

int MyApplication::Main(int argc, char** argv)
{
    // First, before a library goes deep: nothing else has run yet.
    if (!roomyStack()) {
        std::fputs(StackTooSmall, stderr);
        return 1;
    }
    survivePipesAndLimits();
    // Without a display Qt aborts with a core dump and advises reinstalling;
    // say what is missing instead, before Qt looks for a platform.
    if (!HasDisplay()) {
        std::fputs(NoDisplayVariables, stderr);
        return 1;
    }
    // What the program can never do without later is had now, or the
    // program says it cannot start.
    if (!StartReserve::descriptors()) {
        std::fputs(NoDescriptors, stderr);
        return 1;
    }
    if (!StartReserve::threads()) {
        std::fputs(NoThreads, stderr);
        return 1;
    }
    int caught = 0;
    const int status = run(argc, argv, caught);
    if (caught != 0) {
        // Everything is gone: end as the signal would have ended us, so the
        // one who sent it sees it did.
        ::signal(caught, SIG_DFL);
        ::raise(caught);
    }
    return status;
}

MyApplication::MyApplication() = default;

void MyApplication::ApplySettings()
{
    QApplication::setApplicationName(QStringLiteral(TEKMIRA_NAME));
    // No display name: Qt would append it to every window title, and each
    // window's title is exactly its own ("Hakkında", not "Hakkında — Tekmira").
    QApplication::setApplicationVersion(QStringLiteral(TEKMIRA_VERSION));
    // Ties the windows to the installed desktop entry and its icon (the
    // Wayland app id; on X11 the window class is the application name).
    QGuiApplication::setDesktopFileName(QStringLiteral(TEKMIRA_APP_ID));
    // Qt's X11 windows name no desktop entry of their own.
    X11DesktopFile::install();
    // Nor do they answer what GNOME 43 asks of a drag to a Wayland program.
    DragSelection::install();
    // The main window alone decides when the program ends.
    QApplication::setQuitOnLastWindowClosed(false);
    LoadQtTurkish();
}

void MyApplication::LoadQtTurkish()
{
    // Qt's own texts (the text box's and the scroll bar's menus, the key
    // names in them, what the controls tell a screen reader) in Turkish,
    // whatever the user's locale: the program speaks Turkish only. Without
    // the translations (the package only recommends them) Qt's English stays,
    // and nothing is said: their absence is no fault.
    static const bool loaded = [] {
        auto* turkish = new QTranslator(QCoreApplication::instance());
        if (turkish->load(QStringLiteral("qtbase_tr"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            QCoreApplication::installTranslator(turkish);
        return true;
    }();
    (void)loaded;
}

AnaForm* MyApplication::OnCreateMainForm()
{
    AnaForm* window = forms_.get<AnaForm>();
    // exit() leaves every running event loop, a modal window's included.
    QObject::connect(window, &AnaForm::closed, qApp, [] { QCoreApplication::exit(0); });
    window->show();
    return window;
}

} // namespace Tekmira
