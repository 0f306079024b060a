// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
// The main window's commands from the keyboard, and Escape in the two
// information windows.
#include "Decoders.h"
#include "Facts.h"
#include "MainWindowDriver.h"
#include "PicturesHome.h"
#include "WhileModal.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace Tekmira;
using Tekmira::Testing::PicturesHome;

namespace {

// The shared driver, active.
struct Window : Testing::ActiveWindow {
    // Looks the child up by object name at any depth, which lets the data tables name a widget
    // before a window exists. A name that no child has gives null, and focus() dereferences what
    // it is passed.
    QWidget* control(const QByteArray& name) { return form.findChild<QWidget*>(QString::fromLatin1(name)); }

    // Waits until the application reports the widget as focused, since a focus change can take
    // effect later than setFocus(). A timeout ends the whole run through qFatal: a QVERIFY here
    // would only return from this helper, and the test would go on with its keys.
    void focus(QWidget* widget)
    {
        widget->setFocus();
        if (!QTest::qWaitFor([&] { return QApplication::focusWidget() == widget; }))
            qFatal("no focus on %s", qPrintable(widget->objectName()));
    }
};

enum class Outcome {
    Code,      // an 85x85 code of the text, Save enabled
    EmptyText, // the empty-text message, focus in the text box
    LineBreak, // no code; the text box has a new line
};

} // namespace

// Each test builds a Window of its own, so text, focus and status never carry over from one to the
// next. QTest pairs a test with its rows by the _data suffix, so the two must be renamed together.
class TestAnaFormKeys : public QObject {
    Q_OBJECT
private slots:
    void createKeys_data();
    void createKeys();
    void saveKeyFollowsTheButton();
    void f1OpensTheCapacityWindow();
    void f1HeldDownOpensItOnceLetGo();
    void escapeClosesTheInformationWindows_data();
    void escapeClosesTheInformationWindows();
};

void TestAnaFormKeys::createKeys_data()
{
    QTest::addColumn<QByteArray>("focus");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<Outcome>("outcome");
    // A row's values must have exactly the type of their column. A bare Qt::ControlModifier is a
    // single enum value rather than the flags type, hence these two constants and the int() around
    // the keys.
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    const Qt::KeyboardModifiers keypad = Qt::ControlModifier | Qt::KeypadModifier;
    QTest::addRow("Ctrl+Return in the text box")
        << QByteArray("VeriTxt") << "abc" << int(Qt::Key_Return) << ctrl << Outcome::Code;
    QTest::addRow("keypad Ctrl+Enter in the text box")
        << QByteArray("VeriTxt") << "abc" << int(Qt::Key_Enter) << keypad << Outcome::Code;
    QTest::addRow("Ctrl+Return on the size list")
        << QByteArray("Boyut") << "abc" << int(Qt::Key_Return) << ctrl << Outcome::Code;
    QTest::addRow("keypad Ctrl+Enter on About")
        << QByteArray("HakkindaBtn") << "abc" << int(Qt::Key_Enter) << keypad << Outcome::Code;
    // The focus starts on the size list, so that finding it in the text box afterwards shows that
    // the command moved it.
    QTest::addRow("Ctrl+Return, no text")
        << QByteArray("Boyut") << "" << int(Qt::Key_Return) << ctrl << Outcome::EmptyText;
    QTest::addRow("plain Return stays a line break")
        << QByteArray("VeriTxt") << "abc" << int(Qt::Key_Return) << Qt::KeyboardModifiers() << Outcome::LineBreak;
    QTest::addRow("keypad Enter stays a line break") << QByteArray("VeriTxt") << "abc" << int(Qt::Key_Enter)
                                                     << Qt::KeyboardModifiers(Qt::KeypadModifier) << Outcome::LineBreak;
}

void TestAnaFormKeys::createKeys()
{
    QFETCH(QByteArray, focus);
    QFETCH(QString, text);
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(Outcome, outcome);
    Window w;
    w.veri->setPlainText(text);
    // setPlainText() leaves the cursor at the start. Without this move a line break would give
    // "\nabc" instead of the "abc\n" that the LineBreak case compares with.
    w.veri->moveCursor(QTextCursor::End);
    QWidget* control = w.control(focus);
    w.focus(control);

    QTest::keyClick(control, Qt::Key(key), modifiers);

    switch (outcome) {
    case Outcome::Code: {
        // The text is compared too, because a key that both created the code and typed a line
        // break would still show a code.
        QCOMPARE(w.veri->text(), text);
        TEKMIRA_COMPARE_DECODED(w.shownCode(), text.toUtf8());
        QVERIFY(w.kaydet->isEnabled());
        QVERIFY(!w.label1->isVisible());
        QCOMPARE(w.durum->text(), Facts::Hazir);
        break;
    }
    case Outcome::EmptyText:
        QCOMPARE(w.durum->text(), Facts::VeriBos);
        QTRY_COMPARE(QApplication::focusWidget(), w.veri);
        // Kaydet starts out disabled, so finding it enabled shows that the create command ran,
        // even with nothing to encode.
        QVERIFY(w.kaydet->isEnabled());
        break;
    case Outcome::LineBreak:
        QCOMPARE(w.veri->text(), text + u'\n');
        // No picture and a disabled Kaydet together show that the key stayed with the text box and
        // did not create as well.
        QVERIFY(w.resim->image().isNull());
        QVERIFY(!w.kaydet->isEnabled());
        break;
    }
}

void TestAnaFormKeys::saveKeyFollowsTheButton()
{
    // Declared ahead of the window, so it is set up before the window is built and torn down after
    // the window is gone.
    PicturesHome home;
    Window w;
    w.focus(w.veri);

    // Kaydet is disabled at start: the key does nothing.
    QTest::keyClick(w.veri, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(w.durum->text(), Facts::Hazir);
    QVERIFY(home.saved().isEmpty());
    // The refused shortcut must not fall through to the text box as a typed letter either.
    QCOMPARE(w.veri->text(), QString());

    w.create(QStringLiteral("abc"));
    w.focus(w.veri);
    QTest::keyClick(w.veri, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(w.durum->text(), Facts::kaydetmeBasarili(home.pictures));
    QCOMPARE(home.saved(), QStringList{Facts::kayitAdi(1)});
    TEKMIRA_COMPARE_DECODED(QImage(home.code(1)), QByteArray("abc"));
    // The same command as the button: the counter went on.
    QCOMPARE(w.save(), Facts::kaydetmeBasarili(home.pictures));
    QCOMPARE(home.saved(), Facts::kayitAdlari({1, 2}));
}

void TestAnaFormKeys::f1OpensTheCapacityWindow()
{
    Window w;
    QWidget* focus = w.veri;
    w.focus(focus);
    // As it is let go: a screen reader stops speaking at the press, and
    // would cut off the window opened with it.
    bool letGo = false;
    // Copied from letGo while the dialog is open. A window opened by the press would run the
    // callback before letGo is set and leave this false; so would a callback that never ran.
    bool openedWhenLetGo = false;
    QDialog* opened = Testing::whileModal(
        &w.form,
        [&] {
            QTest::keyPress(focus, Qt::Key_F1);
            letGo = true;
            QTest::keyRelease(focus, Qt::Key_F1);
        },
        [&](QDialog*) { openedWhenLetGo = letGo; });
    QVERIFY(openedWhenLetGo);
    QVERIFY(opened);
    QCOMPARE(opened->objectName(), QStringLiteral("Form"));
    QVERIFY(!opened->isVisible());
    // The text box took no key of its own.
    QCOMPARE(w.veri->text(), QString());
}

void TestAnaFormKeys::f1HeldDownOpensItOnceLetGo()
{
    // Held down, F1 repeats: each repeat comes as a release and a press
    // marked as repeated. The window opens at the real release alone.
    Window w;
    QWidget* focus = w.veri;
    w.focus(focus);
    bool letGo = false;
    bool openedWhenLetGo = false;
    QDialog* opened = Testing::whileModal(
        &w.form,
        [&] {
            QTest::keyPress(focus, Qt::Key_F1);
            for (int repeat = 0; repeat < 3; ++repeat) {
                // The last argument marks the event as a repeat, which QTest's keyPress() and
                // keyRelease() have no parameter for. letGo is still false through all three
                // pairs, so a window opened by any repeated release fails the check below.
                QKeyEvent up(QEvent::KeyRelease, Qt::Key_F1, Qt::NoModifier, QString(), true);
                QApplication::sendEvent(focus, &up);
                QKeyEvent down(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier, QString(), true);
                QApplication::sendEvent(focus, &down);
            }
            letGo = true;
            QTest::keyRelease(focus, Qt::Key_F1);
        },
        [&](QDialog*) { openedWhenLetGo = letGo; });
    QVERIFY(opened);
    QVERIFY(openedWhenLetGo);
    QCOMPARE(opened->objectName(), QStringLiteral("Form"));
}

void TestAnaFormKeys::escapeClosesTheInformationWindows_data()
{
    QTest::addColumn<QByteArray>("button");
    // The object name expected of the dialog, not its title.
    QTest::addColumn<QString>("window");
    QTest::addRow("capacity") << QByteArray("Button1") << "Form";
    QTest::addRow("About") << QByteArray("HakkindaBtn") << "HakkindaForm";
}

void TestAnaFormKeys::escapeClosesTheInformationWindows()
{
    QFETCH(QByteArray, button);
    QFETCH(QString, window);
    Window w;
    bool closedByEscape = false;
    QDialog* opened = Testing::whileModal(
        &w.form, [&] { QTest::mouseClick(w.control(button), Qt::LeftButton); },
        [&](QDialog* dialog) {
            // Escape goes where a user's key would: to the focused child, which passes it up to
            // the dialog if it does not use it, or to the dialog itself when nothing in it has
            // focus.
            QWidget* target = dialog->focusWidget() ? dialog->focusWidget() : dialog;
            QTest::keyClick(target, Qt::Key_Escape);
            // Read straight after the key, inside the callback, so that a dialog closed later by
            // other means does not count as closed by Escape.
            closedByEscape = !dialog->isVisible();
        });
    QVERIFY(opened);
    QCOMPARE(opened->objectName(), window);
    QVERIFY(closedByEscape);
    // Escape must end the dialog alone and leave the main window open behind it.
    QVERIFY(w.form.isVisible());
}

QTEST_MAIN(TestAnaFormKeys)
#include "tst_anaform_keys.moc"
