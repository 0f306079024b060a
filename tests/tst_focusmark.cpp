// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
// The focus mark as native programs show it (the keyboard shows it, the mouse
// alone never does), drawn by the controls that paint themselves, and the
// keys that press a link with the focus.
#include "ClickLabel.h"
#include "FlatButton.h"
#include "FocusLabel.h"
#include "FocusMark.h"
#include "LimitedTextEdit.h"
#include "PictureBox.h"

#include <QScreen>
#include <QShortcut>
#include <QSignalSpy>
#include <QTest>

using namespace Tekmira;

namespace {

// HelpKey and SaveKey are keys the window's shortcuts take (F1, Ctrl+S): no
// control sees them.
enum class Input { None, Click, Modifier, Key, ClickThenKey, HelpKey, SaveKey };

// A window of the controls that draw their own mark, the first with the
// focus as a window's first control has it when it opens.
struct Window {
    QWidget window;
    FlatButton* button = new FlatButton(&window);
    ClickLabel* link = new ClickLabel(&window);
    FocusLabel* text = new FocusLabel(&window);
    PictureBox* picture = new PictureBox(&window);
    // Takes every letter itself: none goes on to the window.
    LimitedTextEdit* box = new LimitedTextEdit(&window);
    QShortcut* help = new QShortcut(QKeySequence(Qt::Key_F1), &window);
    QShortcut* save = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), &window);
    int shortcutsTaken = 0;

    Window()
    {
        for (QShortcut* shortcut : {help, save})
            QObject::connect(shortcut, &QShortcut::activated, &window, [this] { ++shortcutsTaken; });
        box->setGeometry(120, 110, 90, 40);
        button->setText(QStringLiteral("Hakkında"));
        button->setGeometry(10, 10, 75, 27);
        link->setText(QStringLiteral("daha fazla bilgi için tıklatın..."));
        link->setGeometry(10, 50, 200, 18);
        text->setText(QStringLiteral("29/11/2012"));
        text->setGeometry(10, 80, 100, 18);
        QImage image(32, 32, QImage::Format_RGB32);
        image.fill(Qt::white);
        picture->setImage(image);
        picture->setGeometry(10, 110, 32, 32);
        picture->setFocusPolicy(Qt::TabFocus);
        QObject::connect(picture, &PictureBox::clicked, picture, [] {});
        window.resize(220, 160);
    }

    // Returns false when the window does not become active in time. The tests check the result
    // first, since focus and its mark mean little in an inactive window.
    bool open()
    {
        window.show();
        window.activateWindow();
        return QTest::qWaitForWindowActive(&window);
    }

    // Opened as by the mouse, whatever the case before did.
    bool openByMouse()
    {
        if (!open())
            return false;
        // The point (200, 150) hits bare window: the link ends above y 68 and the picture left of
        // x 42. The click therefore presses no control and moves no focus to one.
        QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(200, 150));
        // Qt keeps this attribute on the top-level window to remember that the keyboard moved the
        // focus. Clearing it gives the case a known start.
        window.setAttribute(Qt::WA_KeyboardFocusChange, false);
        return true;
    }

    QList<QWidget*> controls() const { return {button, link, text, picture}; }
};

void give(Input input, QWidget* target)
{
    switch (input) {
    case Input::None:
        break;
    case Input::Click:
        QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(2, 2));
        break;
    case Input::Modifier:
        QTest::keyClick(target, Qt::Key_Control);
        break;
    case Input::Key:
        QTest::keyClick(target, Qt::Key_A);
        break;
    case Input::ClickThenKey:
        QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(2, 2));
        QTest::keyClick(target, Qt::Key_A);
        break;
    case Input::HelpKey:
        QTest::keyClick(target, Qt::Key_F1);
        break;
    case Input::SaveKey:
        QTest::keyClick(target, Qt::Key_S, Qt::ControlModifier);
        break;
    }
}

// Paints the control afresh instead of copying the screen, so windows lying over it do not matter.
// The fixed format leaves alpha out of the comparison.
QImage look(QWidget* control)
{
    return control->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The control as its window last put it on the screen: unlike look(), which
// paints it anew, this changes only when the control is repainted.
QImage onScreen(QWidget* control)
{
    const QPoint at = control->mapTo(control->window(), QPoint(0, 0));
    return control->screen()
        ->grabWindow(control->window()->winId(), at.x(), at.y(), control->width(), control->height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

} // namespace

class TestFocusMark : public QObject {
    Q_OBJECT
private slots:
    void keyboardShowsItMouseNever_data();
    void keyboardShowsItMouseNever();
    void keyTheControlTakesShowsIt();
    void windowOpenedByAKeyShowsIt_data();
    void windowOpenedByAKeyShowsIt();
    void everyControlDrawsIt();
    void tabReachesTextsAndLinksClickDoesNot();
    void linkKeys_data();
    void linkKeys();
};

void TestFocusMark::keyboardShowsItMouseNever_data()
{
    QTest::addColumn<Input>("input");
    QTest::addColumn<bool>("shown");
    QTest::newRow("just opened") << Input::None << false;
    QTest::newRow("a click") << Input::Click << false;
    QTest::newRow("a modifier alone") << Input::Modifier << false;
    QTest::newRow("a key that moves nothing") << Input::Key << true;
    QTest::newRow("a click, then a key") << Input::ClickThenKey << true;
    QTest::newRow("F1, which a shortcut takes") << Input::HelpKey << true;
    QTest::newRow("Ctrl+S, which a shortcut takes") << Input::SaveKey << true;
}

void TestFocusMark::keyboardShowsItMouseNever()
{
    QFETCH(Input, input);
    QFETCH(bool, shown);
    Window w;
    QVERIFY(w.openByMouse());
    w.button->setFocus(Qt::ActiveWindowFocusReason);
    // Whatever the focus change asked for is on the screen now.
    w.window.repaint();
    const QImage before = onScreen(w.button);
    give(input, w.button);
    QCOMPARE(w.shortcutsTaken, input == Input::HelpKey || input == Input::SaveKey ? 1 : 0);
    QTRY_COMPARE(FocusMark::shown(w.button), shown);
    // On the screen at once, with no focus change to repaint it.
    QTRY_COMPARE(onScreen(w.button) != before, shown);
}

void TestFocusMark::keyTheControlTakesShowsIt()
{
    // A letter typed into a text box never reaches its window, yet the
    // window is worked from the keyboard now.
    Window w;
    QVERIFY(w.openByMouse());
    w.box->setFocus(Qt::ActiveWindowFocusReason);
    QTest::keyClick(w.box, Qt::Key_A);
    QCOMPARE(w.box->text(), QStringLiteral("a"));
    QVERIFY(FocusMark::shown(w.box));
    // The next control the keyboard reaches shows it too.
    w.button->setFocus(Qt::TabFocusReason);
    QVERIFY(FocusMark::shown(w.button));
}

void TestFocusMark::windowOpenedByAKeyShowsIt_data()
{
    QTest::addColumn<Input>("last");
    QTest::addColumn<bool>("shown");
    QTest::newRow("opened by a key") << Input::Key << true;
    QTest::newRow("opened by a click") << Input::Click << false;
    QTest::newRow("a key, then a click") << Input::ClickThenKey << true;
}

void TestFocusMark::windowOpenedByAKeyShowsIt()
{
    QFETCH(Input, last);
    QFETCH(bool, shown);
    Window opener;
    QVERIFY(opener.openByMouse());
    give(last, opener.button);
    if (last == Input::ClickThenKey)
        QTest::mouseClick(opener.button, Qt::LeftButton, {}, QPoint(2, 2));
    // The opener stays open and active until this window takes over. It is opened with open(), not
    // openByMouse(), whose click and reset would wipe out the input under test.
    Window opened;
    QVERIFY(opened.open());
    opened.button->setFocus(Qt::ActiveWindowFocusReason);
    // The ClickThenKey row got one more click above, so its last input is the mouse: true && false
    // expects no mark. The Key row gives true && true, the Click row false.
    QCOMPARE(FocusMark::shown(opened.button), shown && last != Input::ClickThenKey);
}

void TestFocusMark::everyControlDrawsIt()
{
    Window w;
    QVERIFY(w.openByMouse());
    for (QWidget* control : w.controls()) {
        control->setFocus(Qt::OtherFocusReason);
        const QImage unmarked = look(control);
        QVERIFY2(!FocusMark::shown(control), control->metaObject()->className());
        // Nothing else changes between the two grabs, so a different picture can only be the mark.
        // The focus alone must not have brought it.
        w.window.setAttribute(Qt::WA_KeyboardFocusChange);
        QVERIFY2(FocusMark::shown(control), control->metaObject()->className());
        QVERIFY2(look(control) != unmarked, control->metaObject()->className());
        // Elsewhere, the control looks as the mouse knows it.
        w.window.setFocus(Qt::OtherFocusReason);
        // The window still has the attribute here. Equality shows that the mark needs both the
        // focus and the attribute; the reset below readies the next control's unmarked picture.
        QCOMPARE(look(control), unmarked);
        w.window.setAttribute(Qt::WA_KeyboardFocusChange, false);
    }
}

void TestFocusMark::tabReachesTextsAndLinksClickDoesNot()
{
    Window w;
    QVERIFY(w.open());
    w.button->setFocus(Qt::TabFocusReason);
    for (QWidget* next :
         {static_cast<QWidget*>(w.link), static_cast<QWidget*>(w.text), static_cast<QWidget*>(w.picture)}) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), next);
        QVERIFY(FocusMark::shown(next));
    }
    // A click on a text or a link leaves the focus where it was.
    for (QWidget* clicked : {static_cast<QWidget*>(w.link), static_cast<QWidget*>(w.text)}) {
        QTest::mouseClick(clicked, Qt::LeftButton, {}, QPoint(2, 2));
        // The walk above ended on the picture, so that is where the focus must still be after both
        // clicks.
        QCOMPARE(QApplication::focusWidget(), w.picture);
    }
}

void TestFocusMark::linkKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<bool>("autoRepeat");
    QTest::addColumn<bool>("opens");
    QTest::newRow("Return") << int(Qt::Key_Return) << Qt::KeyboardModifiers() << false << true;
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier) << false << true;
    QTest::newRow("Space") << int(Qt::Key_Space) << Qt::KeyboardModifiers() << false << true;
    QTest::newRow("Space held down") << int(Qt::Key_Space) << Qt::KeyboardModifiers() << true << false;
    QTest::newRow("Ctrl+Return") << int(Qt::Key_Return) << Qt::KeyboardModifiers(Qt::ControlModifier) << false << false;
    QTest::newRow("a letter") << int(Qt::Key_A) << Qt::KeyboardModifiers() << false << false;
}

void TestFocusMark::linkKeys()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(bool, autoRepeat);
    QFETCH(bool, opens);
    Window w;
    QVERIFY(w.open());
    QSignalSpy label(w.link, &ClickLabel::clicked);
    QSignalSpy picture(w.picture, &PictureBox::clicked);
    for (QWidget* link : {static_cast<QWidget*>(w.link), static_cast<QWidget*>(w.picture)}) {
        link->setFocus(Qt::TabFocusReason);
        // Built by hand because QTest::keyClick() cannot mark a key as auto-repeated. sendEvent()
        // delivers it before returning, so the counts can be read without waiting.
        QKeyEvent press(QEvent::KeyPress, key, modifiers, QString(), autoRepeat);
        QApplication::sendEvent(link, &press);
    }
    QCOMPARE(label.count(), opens ? 1 : 0);
    QCOMPARE(picture.count(), opens ? 1 : 0);

    // A picture nothing listens to is no link: the key goes on to its window.
    PictureBox still(&w.window);
    still.setFocusPolicy(Qt::TabFocus);
    // A child added to a window already on screen stays hidden until shown, and a hidden widget
    // cannot take the focus.
    still.show();
    still.setFocus(Qt::TabFocusReason);
    QKeyEvent press(QEvent::KeyPress, key, modifiers, QString(), autoRepeat);
    QApplication::sendEvent(&still, &press);
    QVERIFY(!press.isAccepted());
}

QTEST_MAIN(TestFocusMark)
#include "tst_focusmark.moc"
