#include "MyApplication.h"

#include "AnaForm.h"
#include "KodSurukle.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QSocketNotifier>
#include <QTranslator>

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <iterator>
#include <memory>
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

// Standard error, held back while Qt opens a platform: the window system's
// libraries and Qt say there, each in its own words, why a display could
// not be reached. When none can be, one line of ours stands for them all;
// when one opens, what they said goes out as it was. Should the program
// crash meanwhile, what was held goes out first, the crash's own report
// (a sanitizer's, say) included.
class HeldErrors {
public:
    HeldErrors() noexcept
    {
        held_ = ::memfd_create("tekmira-baslangic", MFD_CLOEXEC);
        if (held_ < 0)
            return;
        std::fflush(stderr);
        saved_ = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
        if (saved_ < 0 || ::dup2(held_, STDERR_FILENO) < 0) {
            closeAll();
            return;
        }
        crashHeld = held_;
        crashSaved = saved_;
        for (std::size_t i = 0; i < std::size(Crashes); ++i) {
            struct sigaction action {};
            action.sa_sigaction = &HeldErrors::onCrash;
            sigemptyset(&action.sa_mask);
            action.sa_flags = SA_SIGINFO;
            ::sigaction(Crashes[i], &action, &previous_[i]);
        }
    }
    ~HeldErrors() { release(true); }
    HeldErrors(const HeldErrors&) = delete;
    HeldErrors& operator=(const HeldErrors&) = delete;

    // Puts standard error back, with what was held written to it first when
    // giveOut says so.
    void release(bool giveOut) noexcept
    {
        if (saved_ < 0)
            return;
        for (std::size_t i = 0; i < std::size(Crashes); ++i)
            ::sigaction(Crashes[i], &previous_[i], nullptr);
        crashHeld = -1;
        crashSaved = -1;
        std::fflush(stderr);
        ::dup2(saved_, STDERR_FILENO);
        if (giveOut)
            giveOutHeld(held_);
        closeAll();
    }

private:
    static constexpr int Crashes[] = {SIGABRT, SIGSEGV, SIGBUS, SIGILL, SIGFPE};

    // Only what a signal handler may call.
    static void giveOutHeld(int held) noexcept
    {
        if (::lseek(held, 0, SEEK_SET) != 0)
            return;
        char buffer[4096];
        ssize_t n;
        while ((n = ::read(held, buffer, sizeof buffer)) > 0) {
            if (::write(STDERR_FILENO, buffer, std::size_t(n)) != n)
                break;
        }
    }

    static void onCrash(int number, siginfo_t* info, void*)
    {
        const int held = crashHeld;
        const int saved = crashSaved;
        crashHeld = -1;
        crashSaved = -1;
        if (saved >= 0 && ::dup2(saved, STDERR_FILENO) >= 0)
            giveOutHeld(held);
        for (std::size_t i = 0; i < std::size(Crashes); ++i) {
            if (Crashes[i] == number)
                ::sigaction(number, &previous_[i], nullptr);
        }
        // A fault comes again by itself once this returns; a signal that was
        // sent (abort() sends one) is sent again, to what handled it before.
        if (info->si_code <= 0)
            ::raise(number);
    }

    static inline volatile sig_atomic_t crashHeld = -1;
    static inline volatile sig_atomic_t crashSaved = -1;
    static inline struct sigaction previous_[std::size(Crashes)]{};

    void closeAll() noexcept
    {
        if (saved_ >= 0)
            ::close(saved_);
        if (held_ >= 0)
            ::close(held_);
        saved_ = held_ = -1;
    }

    int held_ = -1;
    int saved_ = -1;
};

HeldErrors* starting = nullptr;
QtMessageHandler qtHandler = nullptr;

void onMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtFatalMsg) {
        if (starting) {
            // Qt found no platform it could open; it would abort with a core
            // dump and advise reinstalling.
            starting->release(false);
            std::fputs(qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") ? NoDisplayReached : NoPlatformOpened, stderr);
            ::_exit(1);
        }
        // The program ends here: the drag folder goes first, as no
        // destructor will run.
        SuruklemeKlasoru::HepsiniKaldir();
    } else if (type == QtWarningMsg && message.startsWith(QLatin1StringView("The Wayland connection"))) {
        // Qt's Wayland plugin says so when the compositor goes away, and then
        // ends the program with _exit(), which runs no exit handler either.
        // Should the words change, the next copy's sweep still removes the
        // folder.
        SuruklemeKlasoru::HepsiniKaldir();
    }
    qtHandler(type, context, message);
}

// The signals that ask the program to end (logging out sends SIGTERM and
// SIGHUP; Ctrl+C sends SIGINT). Each ends the event loop the normal way,
// through a pipe the handler writes to, so every window and the drag folder
// go as on closing the main window. Installed for the life of the value.
class EndingSignals {
public:
    static constexpr int Numbers[] = {SIGTERM, SIGINT, SIGHUP};

    EndingSignals()
    {
        if (::pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) {
            pipe_[0] = pipe_[1] = -1;
            return;
        }
        writeEnd = pipe_[1];
        notifier_ = std::make_unique<QSocketNotifier>(pipe_[0], QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] {
            unsigned char number = 0;
            if (::read(pipe_[0], &number, 1) == 1 && caught_ == 0) {
                caught_ = number;
                QCoreApplication::exit(0);
            }
        });
        for (std::size_t i = 0; i < std::size(Numbers); ++i) {
            // One ignored by whoever started us stays ignored (nohup).
            if (::sigaction(Numbers[i], nullptr, &previous_[i]) != 0 || previous_[i].sa_handler == SIG_IGN)
                continue;
            struct sigaction action {};
            action.sa_handler = &EndingSignals::onSignal;
            sigemptyset(&action.sa_mask);
            action.sa_flags = SA_RESTART;
            installed_[i] = ::sigaction(Numbers[i], &action, nullptr) == 0;
        }
    }
    ~EndingSignals()
    {
        if (pipe_[0] < 0)
            return;
        for (std::size_t i = 0; i < std::size(Numbers); ++i) {
            if (installed_[i])
                ::sigaction(Numbers[i], &previous_[i], nullptr);
        }
        writeEnd = -1;
        notifier_.reset();
        ::close(pipe_[0]);
        ::close(pipe_[1]);
    }
    EndingSignals(const EndingSignals&) = delete;
    EndingSignals& operator=(const EndingSignals&) = delete;

    // The signal that ended the event loop, or 0.
    int caught() const { return caught_; }

private:
    static void onSignal(int number)
    {
        const int saved = errno;
        const unsigned char byte = static_cast<unsigned char>(number);
        if (writeEnd >= 0 && ::write(writeEnd, &byte, 1) < 0) {
            // The pipe is full: an earlier signal is already on its way.
        }
        errno = saved;
    }

    static inline volatile sig_atomic_t writeEnd = -1;
    int pipe_[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> notifier_;
    struct sigaction previous_[std::size(Numbers)]{};
    bool installed_[std::size(Numbers)]{};
    int caught_ = 0;
};

// The program from the application object on; caught: the signal that
// ended it, if one did.
int run(int argc, char** argv, int& caught)
{
    // Only the program name reaches Qt: the command line carries nothing
    // for us, and Qt's own options are not offered either.
    int qtArgc = argc > 0 ? 1 : 0;
    char* qtArgv[] = {argc > 0 ? argv[0] : nullptr, nullptr};
    qtHandler = qInstallMessageHandler(onMessage);
    std::optional<HeldErrors> held(std::in_place);
    starting = &*held;
    QApplication application(qtArgc, qtArgv);
    starting = nullptr;
    held.reset();
    MyApplication::ApplySettings();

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

} // namespace

bool MyApplication::HasDisplay()
{
    // A platform named by the user (offscreen, vnc, ...) needs neither.
    return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || !qEnvironmentVariableIsEmpty("DISPLAY")
           || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

int MyApplication::Main(int argc, char** argv)
{
    // Without a display Qt aborts with a core dump and advises reinstalling;
    // say what is missing instead, before Qt looks for a platform.
    if (!HasDisplay()) {
        std::fputs(NoDisplayVariables, stderr);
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
    // The main window alone decides when the program ends.
    QApplication::setQuitOnLastWindowClosed(false);
    LoadQtTurkish();
}

void MyApplication::LoadQtTurkish()
{
    // Qt's own texts (the text box's and the scroll bar's menus, the key
    // names in them, what the controls tell a screen reader) in Turkish,
    // whatever the user's locale: the program speaks Turkish only. Without
    // the translations (the package depends on them) Qt's English stays.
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
