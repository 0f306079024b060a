#include "AnaForm.h"
#include "MyApplication.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTest>
#include <QTimer>

using namespace Tekmira;

namespace {
class Other : public QWidget {};
} // namespace

class TestMyApplication : public QObject {
    Q_OBJECT
private slots:
    void registryKeepsOneInstancePerClass();
    void closingTheMainWindowEndsTheProgram();
};

void TestMyApplication::registryKeepsOneInstancePerClass()
{
    WindowRegistry forms;
    Other* first = forms.get<Other>();
    QCOMPARE(forms.get<Other>(), first);
    QVERIFY(static_cast<QWidget*>(forms.get<AnaForm>()) != first);

    delete first;
    Other* second = forms.get<Other>();
    QVERIFY(second);
    QCOMPARE(forms.get<Other>(), second);
}

void TestMyApplication::closingTheMainWindowEndsTheProgram()
{
    MyApplication::ApplySettings();
    QCOMPARE(QApplication::applicationName(), QStringLiteral("Tekmira"));
    QCOMPARE(QApplication::applicationVersion(), QStringLiteral("1.0.0.0"));

    MyApplication shell;
    AnaForm* main = shell.OnCreateMainForm();
    QCOMPARE(shell.Forms().get<AnaForm>(), main);
    QVERIFY(main->isVisible());

    // Another window stays open, and a modal one is running: closing the
    // main window still ends every event loop.
    QWidget other;
    other.show();
    QDialog modal(main);
    QTimer::singleShot(0, &modal, [&] {
        QTimer::singleShot(0, main, [main] { main->close(); });
        modal.exec();
    });
    QTimer watchdog;
    watchdog.setSingleShot(true);
    bool timedOut = false;
    connect(&watchdog, &QTimer::timeout, [&] {
        timedOut = true;
        QCoreApplication::exit(1);
    });
    watchdog.start(10000);
    QCOMPARE(QApplication::exec(), 0);
    QVERIFY(!timedOut);
    QVERIFY(!main->isVisible());
}

QTEST_MAIN(TestMyApplication)
#include "tst_myapplication.moc"
