// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
// The window rules every desktop must keep: no window maximised, the
// information windows centred over the main window and never out of sight
// while they block it (brought back by a click on the main window: the
// end-to-end suite on mutter, as offscreen lets no blocked window take the
// focus), and the main window a whole number of device pixels at the
// screen's scale (ctest runs this at 1 and at 1.25).
#include "AnaForm.h"
#include "Form.h"
#include "HakkindaForm.h"
#include "MainWindowDriver.h"
#include "WhileModal.h"
#include "WindowRules.h"

#include <QApplication>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <cmath>

using namespace Tekmira;

namespace {

bool wholeAt(QSize size, double ratio)
{
    const auto whole = [ratio](int side) { return std::abs(side * ratio - std::round(side * ratio)) < 1e-6; };
    return whole(size.width()) && whole(size.height());
}

// The main window with its real controls, shown.
struct Program : Testing::Window {
    AnaForm* main = &form;

    Program()
    {
        form.show();
        if (!QTest::qWaitForWindowExposed(&form))
            qFatal("main window never shown");
    }
};

} // namespace

class TestWindowRules : public QObject {
    Q_OBJECT
private slots:
    void wholeOnDevice_data();
    void wholeOnDevice();
    void mainWindowNeverMaximised();
    void forcedSizeAnsweredWithOwn();
    void mainWindowWholeOnDevice();
    void infoWindowKeptInSight_data();
    void infoWindowKeptInSight();
};

void TestWindowRules::wholeOnDevice_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<double>("ratio");
    QTest::addColumn<bool>("up");
    QTest::addColumn<QSize>("least");
    QTest::addColumn<QSize>("expected");
    // Worked examples of the rounding itself, whatever the windows' sizes.
    const QSize none;
    QTest::newRow("whole ratio keeps every size") << QSize(512, 289) << 2.0 << true << none << QSize(512, 289);
    QTest::newRow("1.25 up") << QSize(512, 289) << 1.25 << true << none << QSize(512, 292);
    QTest::newRow("1.5 up") << QSize(512, 289) << 1.5 << true << none << QSize(512, 290);
    QTest::newRow("1.75 up") << QSize(512, 289) << 1.75 << true << none << QSize(512, 292);
    QTest::newRow("1.25 down") << QSize(601, 351) << 1.25 << false << none << QSize(600, 348);
    QTest::newRow("down stops at the least") << QSize(513, 293) << 1.25 << false << QSize(512, 292) << QSize(512, 292);
    QTest::newRow("down below the least goes up")
        << QSize(515, 291) << 1.25 << false << QSize(512, 290) << QSize(512, 292);
    // A scale in 120ths with no small whole side: 1 + 1/120.
    QTest::newRow("1 + 1/120") << QSize(100, 100) << 121.0 / 120 << true << none << QSize(120, 120);
}

void TestWindowRules::wholeOnDevice()
{
    QFETCH(QSize, size);
    QFETCH(double, ratio);
    QFETCH(bool, up);
    QFETCH(QSize, least);
    QFETCH(QSize, expected);
    const QSize got = WindowRules::wholeOnDevice(size, ratio, up, least);
    QCOMPARE(got, expected);
    QVERIFY(wholeAt(got, ratio));
}

void TestWindowRules::mainWindowNeverMaximised()
{
    Program program;
    const QSize before = program.main->size();
    for (Qt::WindowState asked : {Qt::WindowMaximized, Qt::WindowFullScreen}) {
        // Whoever asks (the window system tells the window so, as after a
        // title bar's double click), the window stays at its size.
        program.main->setWindowState(asked);
        QTRY_VERIFY(!(program.main->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)));
        QTRY_COMPARE(program.main->size(), before);
    }
    // Resizing by the border stays.
    const QSize larger = WindowRules::wholeOnDevice(before + QSize(88, 61), program.main->devicePixelRatioF(), false);
    program.main->resize(larger);
    QTRY_COMPARE(program.main->size(), larger);
    QCOMPARE(program.main->windowState(), Qt::WindowNoState);
}

void TestWindowRules::forcedSizeAnsweredWithOwn()
{
    if (QGuiApplication::platformName() == QLatin1StringView("xcb"))
        QSKIP("an X window manager sizes the window itself");
    Program program;
    const QSize before = program.main->size();
    const QSize screen = program.main->screen()->availableGeometry().size();
    QVERIFY(screen != before);
    // As a Wayland compositor's maximise comes: the state and the screen's
    // size at once, before the program can answer. The size is held at the
    // window's own there and then, before anything is drawn at the other.
    program.main->setWindowState(Qt::WindowMaximized);
    program.main->resize(screen);
    QCOMPARE(program.main->size(), before);
    QTRY_VERIFY(!(program.main->windowHandle()->windowStates() & (Qt::WindowMaximized | Qt::WindowFullScreen)));
    QCOMPARE(program.main->windowState(), Qt::WindowNoState);
    QCOMPARE(program.main->size(), before);
    // Once refused, the border resizes again.
    const QSize larger = WindowRules::wholeOnDevice(before + QSize(88, 61), program.main->devicePixelRatioF(), false);
    program.main->resize(larger);
    QTRY_COMPARE(program.main->size(), larger);
}

void TestWindowRules::mainWindowWholeOnDevice()
{
    Program program;
    const double ratio = program.main->devicePixelRatioF();
    qInfo("device pixel ratio %g, window %dx%d", ratio, program.main->width(), program.main->height());
    QVERIFY(wholeAt(program.main->size(), ratio));
    QVERIFY(wholeAt(program.main->minimumSize(), ratio));
    // The least whole size at or above the window's own size.
    QCOMPARE(program.main->minimumSize(), WindowRules::wholeOnDevice(Facts::AnaFormBoyutu, ratio, true));
    if (ratio == std::round(ratio))
        QCOMPARE(program.main->size(), Facts::AnaFormBoyutu);
    // A size the border gives that is not whole is made whole.
    program.main->resize(601, 351);
    QTRY_VERIFY(wholeAt(program.main->size(), ratio));
    QVERIFY(program.main->width() <= 601 && program.main->height() <= 351);
}

void TestWindowRules::infoWindowKeptInSight_data()
{
    QTest::addColumn<QByteArray>("button");
    QTest::newRow("capacity") << QByteArray("Button1");
    QTest::newRow("about") << QByteArray("HakkindaBtn");
}

void TestWindowRules::infoWindowKeptInSight()
{
    QFETCH(QByteArray, button);
    Program program;
    // Moved off the screen's middle: the window opens over it, not there.
    program.main->move(program.main->screen()->availableGeometry().topLeft() + QPoint(30, 20));
    QTRY_VERIFY(program.main->geometry().center() != program.main->screen()->availableGeometry().center());
    auto* opener = program.main->findChild<QPushButton*>(button);
    QDialog* shown = Testing::whileModal(
        program.main, [&] { QTest::mouseClick(opener, Qt::LeftButton); },
        [&](QDialog* dialog) {
            QVERIFY(qAbs(dialog->geometry().center().x() - program.main->geometry().center().x()) <= 1);
            QVERIFY(qAbs(dialog->geometry().center().y() - program.main->geometry().center().y()) <= 1);
            const QSize size = dialog->size();
            for (Qt::WindowState asked : {Qt::WindowMaximized, Qt::WindowFullScreen, Qt::WindowMinimized}) {
                dialog->setWindowState(asked);
                QTRY_COMPARE(dialog->windowState(), Qt::WindowNoState);
                QTRY_COMPARE(dialog->size(), size);
                QVERIFY(dialog->isVisible());
            }
            QCOMPARE(QApplication::activeModalWidget(), dialog);
        });
    QVERIFY(shown);
}

QTEST_MAIN(TestWindowRules)
#include "tst_windowrules.moc"
