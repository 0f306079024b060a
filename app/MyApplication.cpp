#include "MyApplication.h"

#include "AnaForm.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <cstdio>

namespace Tekmira {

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
        std::fputs("Grafik ekran bulunamadı (DISPLAY ya da WAYLAND_DISPLAY yok). / "
                   "No graphical display found (neither DISPLAY nor WAYLAND_DISPLAY is set).\n",
                   stderr);
        return 1;
    }
    // Only the program name reaches Qt: the command line carries nothing
    // for us, and Qt's own options are not offered either.
    int qtArgc = argc > 0 ? 1 : 0;
    char* qtArgv[] = {argc > 0 ? argv[0] : nullptr, nullptr};
    QApplication application(qtArgc, qtArgv);
    ApplySettings();

    MyApplication shell;
    shell.OnCreateMainForm();
    return QApplication::exec();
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
