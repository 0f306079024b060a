// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
#include "AnaForm.h"
#include "MyApplication.h"
#include "Oracle.h"

#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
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

using namespace Tekmira;

namespace {
class Other : public QWidget {};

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
    QCOMPARE(QApplication::applicationVersion(), Oracle::Surum);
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

QTEST_MAIN(TestMyApplication)
#include "tst_myapplication.moc"
