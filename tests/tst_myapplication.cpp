// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
#include "AccessibilityBus.h"
#include "AnaForm.h"
#include "EndingSignals.h"
#include "Facts.h"
#include "MyApplication.h"
#include "PlatformChoice.h"

#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDialog>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <QTranslator>
#include <QVersionNumber>

#include <csignal>
#include <limits>

using namespace Tekmira;

namespace {
class Other : public QWidget {};

// A handler of the starter's own, to be found again afterwards.
void startersHandler(int)
{
}

// Runs the event loop until something ends it, or 10 seconds.
int runLoop()
{
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    watchdog.start(10000);
    return QApplication::exec();
}

// The entries of a menu and its submenus, as shown: "&Geri al\tCtrl+Z".
QStringList entries(const QMenu* menu)
{
    QStringList texts;
    for (const QAction* action : menu->actions()) {
        if (action->isSeparator())
            continue;
        texts << action->text();
        if (action->menu())
            texts << entries(action->menu());
    }
    return texts;
}

// The entries of the menu that a right click on control opens, read while
// it is open: the text box pops its menu up and returns, the scroll bar runs
// its own until it closes.
QStringList contextMenu(QWidget* control)
{
    QStringList texts;
    const auto read = [&texts] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            texts = entries(menu);
            menu->close();
        }
    };
    QTimer whileRunning;
    whileRunning.setSingleShot(true);
    QObject::connect(&whileRunning, &QTimer::timeout, read);
    whileRunning.start(0);
    const QPoint at = control->rect().center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, control->mapToGlobal(at));
    QApplication::sendEvent(control, &event);
    read();
    return texts;
}

// What Qt itself says in the main window: its controls' context menus, and
// the names and descriptions of the actions a screen reader offers on each
// control.
QStringList qtTexts(AnaForm* window)
{
    auto* veri = window->findChild<QPlainTextEdit*>(QStringLiteral("VeriTxt"));
    QStringList texts = contextMenu(veri->viewport()) + contextMenu(veri->verticalScrollBar());
    for (QWidget* control : window->findChildren<QWidget*>()) {
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(control);
        QAccessibleActionInterface* actions = face ? face->actionInterface() : nullptr;
        if (!actions)
            continue;
        for (const QString& action : actions->actionNames())
            texts << actions->localizedActionName(action) << actions->localizedActionDescription(action);
    }
    return texts;
}

QSet<QString> words(const QStringList& texts)
{
    QSet<QString> found;
    static const QRegularExpression word(QStringLiteral("\\w+"));
    for (const QString& text : texts)
        for (const QRegularExpressionMatch& m : word.globalMatch(QString(text).remove(u'&')))
            found << m.captured();
    return found;
}
} // namespace

class TestMyApplication : public QObject {
    Q_OBJECT
private slots:
    void registryKeepsOneInstancePerClass();
    void settingsNameTheProgramAndItsVersion();
    void closingTheMainWindowEndsTheProgram();
    void qtsOwnTextsAreTurkish();
    void endingSignalsLeaveWhatTheyFound();
    void accessibilityBusCallsAreFitted_data();
    void accessibilityBusCallsAreFitted();
    void aBridgeAlreadyOnIsGuardedToo();
    void platformChosenOnlyForGnomeWaylandWithOldQt_data();
    void platformChosenOnlyForGnomeWaylandWithOldQt();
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

void TestMyApplication::settingsNameTheProgramAndItsVersion()
{
    MyApplication::ApplySettings();
    QCOMPARE(QApplication::applicationName(), QStringLiteral("Tekmira"));
    QCOMPARE(QApplication::applicationVersion(), Facts::Surum);
}

void TestMyApplication::closingTheMainWindowEndsTheProgram()
{
    MyApplication::ApplySettings();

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
    QCOMPARE(runLoop(), 0);
    QVERIFY(!main->isVisible());
}

void TestMyApplication::qtsOwnTextsAreTurkish()
{
    MyApplication::ApplySettings();
    WindowRegistry forms;
    AnaForm* window = forms.get<AnaForm>();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    const QStringList turkish = qtTexts(window);

    // The same texts as Qt says them with no translation: its English.
    const QList<QTranslator*> translators = QCoreApplication::instance()->findChildren<QTranslator*>();
    QVERIFY(!translators.isEmpty());
    for (QTranslator* translator : translators)
        QCoreApplication::removeTranslator(translator);
    const QStringList english = qtTexts(window);
    for (QTranslator* translator : translators)
        QCoreApplication::installTranslator(translator);

    // Both menus were read: undo, redo, cut, copy, paste, delete and select
    // all in the text box; scrolling here, to the ends, by pages and steps
    // in the scroll bar.
    QVERIFY2(turkish.size() >= 14, qPrintable(turkish.join(u'|')));
    QCOMPARE(turkish.size(), english.size());
    QVERIFY(english.contains(QStringLiteral("Select All\tCtrl+A")));
    // No English word is left, but the modifier keys' names, which a
    // Turkish keyboard prints alike, and single letters (Ctrl+Z).
    QSet<QString> left = words(turkish) & words(english);
    for (const char* alike : {"Ctrl", "Shift", "Alt"})
        left.remove(QString::fromLatin1(alike));
    left.removeIf([](const QString& w) { return w.size() == 1; });
    QVERIFY2(left.isEmpty(), qPrintable(QStringList(left.begin(), left.end()).join(u' ')));
    QVERIFY2(!turkish.contains(QString()), "an action without a name or description");
}

void TestMyApplication::endingSignalsLeaveWhatTheyFound()
{
    // The starter handles SIGTERM itself and ignores SIGHUP, as nohup does.
    struct sigaction own{}, term{}, hup{};
    own.sa_handler = &startersHandler;
    sigemptyset(&own.sa_mask);
    QCOMPARE(::sigaction(SIGTERM, &own, &term), 0);
    struct sigaction ignore = own;
    ignore.sa_handler = SIG_IGN;
    QCOMPARE(::sigaction(SIGHUP, &ignore, &hup), 0);
    {
        EndingSignals ending;
        // SIGHUP stays ignored; SIGTERM, after it, ends the event loop.
        QTimer::singleShot(0, [] {
            ::raise(SIGHUP);
            ::raise(SIGTERM);
        });
        QCOMPARE(runLoop(), 0);
        QCOMPARE(ending.caught(), SIGTERM);
    }
    // The starter's own handler is back.
    struct sigaction now{};
    QCOMPARE(::sigaction(SIGTERM, nullptr, &now), 0);
    QVERIFY(now.sa_handler == &startersHandler);
    QCOMPARE(::sigaction(SIGHUP, nullptr, &now), 0);
    QVERIFY(now.sa_handler == SIG_IGN);
    ::sigaction(SIGTERM, &term, nullptr);
    ::sigaction(SIGHUP, &hup, nullptr);
}

void TestMyApplication::accessibilityBusCallsAreFitted_data()
{
    QTest::addColumn<QString>("interface");
    QTest::addColumn<QString>("member");
    QTest::addColumn<QVariantList>("arguments");
    QTest::addColumn<QVariantList>("fitted"); // what reaches Qt's bridge
    QTest::addColumn<bool>("refused");

    const QString text = QStringLiteral("org.a11y.atspi.Text");
    const QString editable = QStringLiteral("org.a11y.atspi.EditableText");
    const int most = std::numeric_limits<int>::max();
    const QString emoji = QStringLiteral("\U0001F600");
    // The object's text is "a", an emoji, "b": 1 and 2 are the emoji's
    // halves, 2 lies between them.
    QTest::newRow("a range to 2^31 - 1") << text << "GetRangeExtents" << QVariantList{0, most, 0u}
                                         << QVariantList{0, 4, 0u} << false;
    QTest::newRow("a range before the text, to its end")
        << text << "GetRangeExtents" << QVariantList{-5, -1, 0u} << QVariantList{0, 4, 0u} << false;
    QTest::newRow("text to the middle of a pair")
        << text << "GetText" << QVariantList{0, 2} << QVariantList{0, 3} << false;
    QTest::newRow("one offset far past the end")
        << text << "GetTextAtOffset" << QVariantList{100000000, 1u} << QVariantList{4, 1u} << false;
    QTest::newRow("caret into a pair") << text << "SetCaretOffset" << QVariantList{2} << QVariantList{1} << false;
    QTest::newRow("a selection splitting a pair")
        << text << "SetSelection" << QVariantList{0, 2, 2} << QVariantList{0, 1, 3} << false;
    QTest::newRow("insert into a pair") << editable << "InsertText" << QVariantList{2, "x", 1}
                                        << QVariantList{1, "x", 1} << false;
    QTest::newRow("insert of half an emoji")
        << editable << "InsertText" << QVariantList{0, emoji, 1} << QVariantList{0, emoji, 2} << false;
    QTest::newRow("insert longer than its text")
        << editable << "InsertText" << QVariantList{0, "x", 100000000} << QVariantList{0, "x", 1} << false;
    QTest::newRow("removal splitting a pair")
        << editable << "DeleteText" << QVariantList{2, 4} << QVariantList{1, 4} << false;
    QTest::newRow("bounded ranges") << text << "GetBoundedRanges" << QVariantList{0, 0, 9, 9, 0u, 0u, 0u}
                                    << QVariantList{} << true;
    QTest::newRow("a range without its arguments") << text << "GetText" << QVariantList{} << QVariantList{} << true;
    QTest::newRow("an offset that is no number")
        << editable << "PasteText" << QVariantList{"1"} << QVariantList{} << true;
    // Nothing else is touched.
    QTest::newRow("a call without offsets") << text << "GetNSelections" << QVariantList{7} << QVariantList{7} << false;
    QTest::newRow("another interface") << "org.a11y.atspi.Component"
                                       << "GetExtents" << QVariantList{most} << QVariantList{most} << false;
}

void TestMyApplication::accessibilityBusCallsAreFitted()
{
    QFETCH(QString, interface);
    QFETCH(QString, member);
    QFETCH(QVariantList, arguments);
    QFETCH(QVariantList, fitted);
    const QString held = QStringLiteral("a\U0001F600b");
    QFETCH(bool, refused);
    const std::optional<QVariantList> got = AccessibilityBus::fitted(interface, member, arguments, held);
    QCOMPARE(!got, refused);
    if (got)
        QCOMPARE(*got, fitted);
}

void TestMyApplication::aBridgeAlreadyOnIsGuardedToo()
{
    // In the program Qt's bridge comes on later than the guard's watch, as
    // a reply of the bus arrives; here it is on, and on the bus, before
    // install() is called, and the guard must stand in front of it all the
    // same. tst_guard_already_on runs this case on X11 with the AT-SPI bus
    // up; the offscreen platform has no bridge.
    const QString platform = QGuiApplication::platformName();
    if (platform != QLatin1StringView("xcb") && !platform.startsWith(QLatin1StringView("wayland")))
        QSKIP("no accessibility bridge on this platform");
    if (!QTest::qWaitFor([] { return QAccessible::isActive(); }, 10000))
        QSKIP("accessibility is not on here (no AT-SPI bus, or nothing asked for it)");
    const QString objects = QStringLiteral("/org/a11y/atspi/accessible");
    QDBusConnection bridge(QStringLiteral("a11y"));
    QTRY_VERIFY(bridge.isConnected() && bridge.objectRegisteredAt(objects));

    QWidget window;
    auto* edit = new QPlainTextEdit(QStringLiteral("abc"), &window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    AccessibilityBus::install();

    // A reader of its own on the same bus, asking where the character at
    // the caret is, the caret at the text's end: Qt's bridge alone answers
    // (0,0,0,0) there, and warns on standard error.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("out of range")));
    const QDBusMessage where
        = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                         QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
    const QDBusMessage address = QDBusConnection::sessionBus().call(where, QDBus::Block, 5000);
    QCOMPARE(address.type(), QDBusMessage::ReplyMessage);
    QDBusConnection reader
        = QDBusConnection::connectToBus(address.arguments().value(0).toString(), QStringLiteral("reader"));
    const auto disconnect = qScopeGuard([] { QDBusConnection::disconnectFromBus(QStringLiteral("reader")); });
    QVERIFY(reader.isConnected());
    const QString path
        = objects + u'/' + QString::number(QAccessible::uniqueId(QAccessible::queryAccessibleInterface(edit)));
    const auto extents = [&](int offset) -> QList<int> {
        QDBusMessage ask = QDBusMessage::createMethodCall(
            bridge.baseService(), path, QStringLiteral("org.a11y.atspi.Text"), QStringLiteral("GetCharacterExtents"));
        ask << offset << 0u;
        QDBusPendingCall pending = reader.asyncCall(ask, 5000);
        // The answer comes from this very thread's event loop.
        if (!QTest::qWaitFor([&] { return pending.isFinished(); }, 10000))
            return {};
        QList<int> box;
        for (const QVariant& value : pending.reply().arguments())
            box << value.toInt();
        return box;
    };
    const QList<int> last = extents(2);
    QCOMPARE(last.size(), 4);
    QVERIFY2(last[3] > 0, "no box for the last character");
    const QList<int> caret = extents(3);
    QCOMPARE(caret.size(), 4);
    QVERIFY2(caret[3] > 0, "no caret's place at the text's end");
    // On the last character's line, at its right edge.
    QVERIFY(caret[1] < last[1] + last[3] && caret[1] + caret[3] > last[1]);
    QVERIFY(std::abs(caret[0] - (last[0] + last[2])) <= 2);
}

void TestMyApplication::platformChosenOnlyForGnomeWaylandWithOldQt_data()
{
    QTest::addColumn<QString>("environment"); // NAME=VALUE, space-separated
    QTest::addColumn<QString>("qt");
    QTest::addColumn<QString>("chosen"); // empty: Qt's own choice
    const QString gnome = QStringLiteral("XDG_SESSION_TYPE=wayland WAYLAND_DISPLAY=wayland-0 DISPLAY=:0 ");
    QTest::newRow("GNOME on Wayland, Qt 6.4") << gnome + "XDG_CURRENT_DESKTOP=GNOME" << "6.4.2" << "xcb;wayland";
    QTest::newRow("Ubuntu's GNOME") << gnome + "XDG_CURRENT_DESKTOP=ubuntu:GNOME" << "6.4.2" << "xcb;wayland";
    QTest::newRow("GNOME Classic") << gnome + "XDG_CURRENT_DESKTOP=GNOME-Classic:GNOME" << "6.7.3" << "xcb;wayland";
    QTest::newRow("only the socket says Wayland")
        << "WAYLAND_DISPLAY=wayland-0 DISPLAY=:0 XDG_CURRENT_DESKTOP=GNOME" << "6.4.2" << "xcb;wayland";
    QTest::newRow("Qt 6.8") << gnome + "XDG_CURRENT_DESKTOP=GNOME" << "6.8.0" << "";
    QTest::newRow("Qt 6.11") << gnome + "XDG_CURRENT_DESKTOP=GNOME" << "6.11.2" << "";
    QTest::newRow("the user's platform") << gnome + "XDG_CURRENT_DESKTOP=GNOME QT_QPA_PLATFORM=wayland" << "6.4.2"
                                         << "";
    QTest::newRow("KDE Plasma") << gnome + "XDG_CURRENT_DESKTOP=KDE" << "6.4.2" << "";
    QTest::newRow("sway") << gnome + "XDG_CURRENT_DESKTOP=sway" << "6.4.2" << "";
    QTest::newRow("a name that only contains GNOME") << gnome + "XDG_CURRENT_DESKTOP=NotGNOME" << "6.4.2" << "";
    QTest::newRow("no desktop named") << gnome << "6.4.2" << "";
    QTest::newRow("no X display") << "XDG_SESSION_TYPE=wayland WAYLAND_DISPLAY=wayland-0 XDG_CURRENT_DESKTOP=GNOME"
                                  << "6.4.2" << "";
    QTest::newRow("GNOME on X11") << "XDG_SESSION_TYPE=x11 DISPLAY=:0 XDG_CURRENT_DESKTOP=GNOME" << "6.4.2" << "";
}

void TestMyApplication::platformChosenOnlyForGnomeWaylandWithOldQt()
{
    QFETCH(QString, environment);
    QFETCH(QString, qt);
    QFETCH(QString, chosen);
    QHash<QByteArray, QByteArray> variables;
    for (const QString& pair : environment.split(u' ', Qt::SkipEmptyParts))
        variables.insert(pair.section(u'=', 0, 0).toUtf8(), pair.section(u'=', 1).toUtf8());
    const char* got = PlatformChoice::forSession([&](const char* name) { return variables.value(name); },
                                                 QVersionNumber::fromString(qt));
    QCOMPARE(QString::fromLatin1(got ? got : ""), chosen);
}

QTEST_MAIN(TestMyApplication)
#include "tst_myapplication.moc"
