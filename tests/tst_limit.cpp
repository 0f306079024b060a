// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
// The data box's limit (AnaForm::VeriSiniri), on every way text comes in.
#include "DropText.h"
#include "MainWindowDriver.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QTest>

using namespace Tekmira;
using namespace Tekmira::Testing;

namespace {

// How the text reaches the data box.
enum class Route {
    Key,               // one key press whose text is the payload
    Return,            // the Return key
    KeypadEnter,       // Enter on the keypad
    ShiftReturn,       // Shift+Return: a line break within the paragraph
    GroupReturn,       // Return with a layout's group switch held, as some keyboards send it
    InputMethod,       // an input method's commit at the cursor
    InputMethodFixing, // a commit that replaces the three characters before the cursor
    Paste,
    Drop,
    AccessibleInsert,  // a screen reader's insertText at the cursor
    AccessibleReplace, // its setTextContents: the whole text replaced
    Removal,           // the character at the payload's index taken out of the document, as undo can
};

constexpr int Limit = AnaForm::VeriSiniri;

const QString Emoji = QStringLiteral("\U0001F600");

void send(LimitedTextEdit* box, Route route, const QString& payload)
{
    switch (route) {
    case Route::Key:
        QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, payload, Qt::NoModifier);
        break;
    case Route::Return:
        QTest::keyClick(box, Qt::Key_Return);
        break;
    case Route::KeypadEnter:
        QTest::keyClick(box, Qt::Key_Enter, Qt::KeypadModifier);
        break;
    case Route::ShiftReturn:
        QTest::keyClick(box, Qt::Key_Return, Qt::ShiftModifier);
        break;
    case Route::GroupReturn:
        QTest::keyClick(box, Qt::Key_Return, Qt::GroupSwitchModifier);
        break;
    case Route::InputMethod:
    case Route::InputMethodFixing: {
        QInputMethodEvent commit;
        if (route == Route::InputMethod)
            commit.setCommitString(payload);
        else
            commit.setCommitString(payload, -3, 3);
        QApplication::sendEvent(box, &commit);
        break;
    }
    case Route::Paste:
        QApplication::clipboard()->setText(payload);
        box->paste();
        break;
    case Route::Drop:
        dropText(box, payload);
        break;
    case Route::Removal: {
        QTextCursor cursor(box->document());
        cursor.setPosition(payload.toInt());
        cursor.setPosition(payload.toInt() + 1, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        break;
    }
    case Route::AccessibleInsert:
    case Route::AccessibleReplace: {
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(box);
        QAccessibleEditableTextInterface* editable = face ? face->editableTextInterface() : nullptr;
        QVERIFY(editable);
        if (route == Route::AccessibleInsert)
            editable->insertText(box->textCursor().position(), payload);
        else
            editable->replaceText(0, box->length(), payload);
        break;
    }
    }
}

} // namespace

Q_DECLARE_METATYPE(Route)

class TestLimit : public QObject {
    Q_OBJECT
private slots:
    void limitHoldsOnEveryWayIn_data();
    void limitHoldsOnEveryWayIn();
    void keysAtTheLimitKeepTheHistory_data();
    void keysAtTheLimitKeepTheHistory();
    void readerIsToldWhatEntered_data();
    void readerIsToldWhatEntered();
};

void TestLimit::limitHoldsOnEveryWayIn_data()
{
    QTest::addColumn<QString>("before"); // the box's text, the cursor at its end
    QTest::addColumn<Route>("route");
    QTest::addColumn<QString>("payload");
    QTest::addColumn<QString>("after"); // what the box holds then
    // Whether undo takes the change back; a change the box had to cut after
    // it was made leaves no history to undo.
    QTest::addColumn<bool>("undone");

    const QString full(Limit, u'7');
    const QString oneFree(Limit - 1, u'7');
    const QString twoFree(Limit - 2, u'7');

    // Characters whose first code unit is no printable letter.
    const QString notFirstPrintable[]
        = {QStringLiteral("\u00AD"), QStringLiteral("\u200B"), QStringLiteral("\uE000"), Emoji};
    const char* names[] = {"soft hyphen", "zero-width space", "private use", "emoji"};
    for (int k = 0; k < 4; ++k) {
        const QString& c = notFirstPrintable[k];
        QTest::addRow("typed %s, box full", names[k]) << full << Route::Key << c << full << true;
        QTest::addRow("typed %s, room for it", names[k]) << twoFree << Route::Key << c << twoFree + c << true;
    }
    QTest::addRow("typed letter, box full") << full << Route::Key << "a" << full << true;
    // One place left: half an emoji is no character.
    QTest::addRow("typed emoji, one place left") << oneFree << Route::Key << Emoji << oneFree << true;
    QTest::addRow("typed emoji, from an empty box") << QString() << Route::Key << Emoji << Emoji << true;

    QTest::addRow("Return, box full") << full << Route::Return << QString() << full << true;
    QTest::addRow("keypad Enter, box full") << full << Route::KeypadEnter << QString() << full << true;
    QTest::addRow("Shift+Return, box full") << full << Route::ShiftReturn << QString() << full << true;
    QTest::addRow("Return with the group switch, box full") << full << Route::GroupReturn << QString() << full << true;
    QTest::addRow("Return, one place left") << oneFree << Route::Return << QString() << oneFree + u'\n' << true;

    QTest::addRow("input method, box full") << full << Route::InputMethod << "ş" << full << true;
    QTest::addRow("input method, emoji over one place")
        << oneFree << Route::InputMethod << Emoji + Emoji << oneFree << true;
    QTest::addRow("input method correcting at the limit")
        << full << Route::InputMethodFixing << "abc" << full.left(Limit - 3) + "abc" << true;
    QTest::addRow("input method correcting into more than fits")
        << full << Route::InputMethodFixing << "abcd" << full.left(Limit - 3) + "abc" << true;

    QTest::addRow("paste, box full") << full << Route::Paste << "abc" << full << true;
    QTest::addRow("paste of emoji over three places")
        << full.left(Limit - 3) << Route::Paste << Emoji + Emoji << full.left(Limit - 3) + Emoji << true;
    QTest::addRow("drop, box full") << full << Route::Drop << "abc" << full << true;
    QTest::addRow("drop, two places left") << twoFree << Route::Drop << "a\r\nbc" << twoFree + "a\n" << true;

    const QString hundredThousand(100000, u'x');
    QTest::addRow("screen reader inserts, box full") << full << Route::AccessibleInsert << "abc" << full << true;
    QTest::addRow("screen reader inserts 100 000")
        << QString() << Route::AccessibleInsert << hundredThousand << hundredThousand.left(Limit) << false;
    QTest::addRow("screen reader inserts emoji over one place")
        << oneFree << Route::AccessibleInsert << Emoji << oneFree << true;
    QTest::addRow("screen reader sets 100 000") << QStringLiteral("eski") << Route::AccessibleReplace << hundredThousand
                                                << hundredThousand.left(Limit) << false;
    QTest::addRow("screen reader sets emoji past the limit")
        << QString() << Route::AccessibleReplace << Emoji.repeated(Limit) << Emoji.repeated(Limit / 2) << false;
}

void TestLimit::limitHoldsOnEveryWayIn()
{
    QFETCH(QString, before);
    QFETCH(Route, route);
    QFETCH(QString, payload);
    QFETCH(QString, after);

    Window w;
    w.veri->setPlainText(before);
    w.veri->moveCursor(QTextCursor::End);
    w.veri->setFocus();

    send(w.veri, route, payload);
    QVERIFY(w.veri->length() <= Limit);
    QCOMPARE(w.veri->length(), after.size());
    QVERIFY(w.veri->text() == after); // QCOMPARE would print thousands of characters

    // Undo takes the change back whole, redo brings back only what fitted.
    QFETCH(bool, undone);
    // A late cut leaves nothing to undo: undo would bring the cut text back.
    if (!undone)
        QVERIFY(!w.veri->document()->isUndoAvailable());
    const QString& undoneText = undone ? before : after;
    w.veri->undo();
    QCOMPARE(w.veri->length(), undoneText.size());
    QVERIFY(w.veri->text() == undoneText);
    w.veri->redo();
    QCOMPARE(w.veri->length(), after.size());
    QVERIFY(w.veri->text() == after);

    // Typing goes on as before once there is room again.
    w.veri->moveCursor(QTextCursor::End);
    QTest::keyClick(w.veri, Qt::Key_Backspace);
    QTest::keyClick(w.veri, Qt::Key_Z);
    QVERIFY(w.veri->length() <= Limit);
    QVERIFY(w.veri->text().endsWith(u'z'));
}

void TestLimit::keysAtTheLimitKeepTheHistory_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("text"); // what the key event carries
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<bool>("passedOn"); // Qt has the key and, using it not, the window

    const Qt::KeyboardModifiers none = Qt::NoModifier;
    // Keys that write, refused at the limit before the document sees them.
    QTest::newRow("Return") << int(Qt::Key_Return) << "\r" << none << false;
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << "\r" << Qt::KeyboardModifiers(Qt::KeypadModifier) << false;
    QTest::newRow("letter") << int(Qt::Key_A) << "a" << none << false;
    QTest::newRow("soft hyphen") << int(Qt::Key_unknown) << "\u00AD" << none << false;
    QTest::newRow("private use") << int(Qt::Key_unknown) << "\uE000" << none << false;
    QTest::newRow("emoji") << int(Qt::Key_unknown) << "\U0001F600" << none << false;
    // A format character typed with Ctrl (layouts type the zero-width
    // joiners so) is text all the same.
    QTest::newRow("zero-width joiner with Ctrl+Shift")
        << int(Qt::Key_unknown) << "\u200D" << (Qt::ControlModifier | Qt::ShiftModifier) << false;
    // With Ctrl, Alt or Meta, Return is no line break: Qt has it, and passes
    // it on to the window (Ctrl+Return is Create there).
    QTest::newRow("Ctrl+Return") << int(Qt::Key_Return) << "\r" << Qt::KeyboardModifiers(Qt::ControlModifier) << true;
    QTest::newRow("Alt+Return") << int(Qt::Key_Return) << "\r" << Qt::KeyboardModifiers(Qt::AltModifier) << true;
    QTest::newRow("Meta+Return") << int(Qt::Key_Return) << "\r" << Qt::KeyboardModifiers(Qt::MetaModifier) << true;
}

void TestLimit::keysAtTheLimitKeepTheHistory()
{
    QFETCH(int, key);
    QFETCH(QString, text);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(bool, passedOn);

    // The box made full by typing its last character: one step to undo.
    QWidget window;
    auto* box = new LimitedTextEdit(&window);
    box->setMaxLength(Limit);
    box->setPlainText(QString(Limit - 1, u'7'));
    box->moveCursor(QTextCursor::End);
    QTest::keyClick(box, Qt::Key_8);
    QCOMPARE(box->length(), Limit);

    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(box, &press);
    QCOMPARE(press.isAccepted(), !passedOn);
    QCOMPARE(box->length(), Limit);
    QVERIFY(box->text().endsWith(u'8'));
    // The typed character is still the one step to undo.
    box->undo();
    QCOMPARE(box->length(), Limit - 1);
    QVERIFY(box->text().endsWith(u'7'));

    // Commands with Ctrl reach Qt at the limit too.
    box->redo();
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(box->textCursor().selectedText().size(), Limit);
    QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(box->length(), Limit - 1);
}

namespace {

// A change of the box's text as Qt hands it to a screen reader's bridge
// (text-changed:insert and :delete over AT-SPI).
struct TextChange {
    int at;
    int removed;
    QString inserted;
    QString said() const { return QStringLiteral("%1: -%2 +\"%3\"").arg(at).arg(removed).arg(inserted); }
};

// The changes of one control's text a reader is told of while it lives.
class ToldChanges {
public:
    explicit ToldChanges(QObject* control)
    {
        watched = control;
        told.clear();
        QAccessible::installUpdateHandler([](QAccessibleEvent* event) {
            if (event->object() != watched)
                return;
            switch (event->type()) {
            case QAccessible::TextInserted: {
                const auto* e = static_cast<QAccessibleTextInsertEvent*>(event);
                told.push_back({e->changePosition(), 0, e->textInserted()});
                break;
            }
            case QAccessible::TextRemoved: {
                const auto* e = static_cast<QAccessibleTextRemoveEvent*>(event);
                told.push_back({e->changePosition(), int(e->textRemoved().size()), QString()});
                break;
            }
            case QAccessible::TextUpdated: {
                const auto* e = static_cast<QAccessibleTextUpdateEvent*>(event);
                told.push_back({e->changePosition(), int(e->textRemoved().size()), e->textInserted()});
                break;
            }
            default:
                break;
            }
        });
    }
    ~ToldChanges() { QAccessible::installUpdateHandler(nullptr); }

    static inline QObject* watched = nullptr;
    static inline std::vector<TextChange> told;
};

} // namespace

void TestLimit::readerIsToldWhatEntered_data()
{
    // Qt hands out these events only while an assistive-technology bridge
    // is on, which the offscreen platform has none of; tst_limit_reader runs
    // this case on X11 with the AT-SPI bus up.
    if (!QTest::qWaitFor([] { return QAccessible::isActive(); }, 500))
        QSKIP("no accessibility bridge on this platform");
    QTest::addColumn<QString>("before"); // the box's text, the cursor at its end
    QTest::addColumn<Route>("route");
    QTest::addColumn<QString>("payload");
    QTest::addColumn<QStringList>("told"); // the changes a reader is told of, in order
    QTest::addColumn<QString>("after");

    const QString half(QChar(0xD800));
    const QString low(QChar(0xDC00));
    const QString nul(QChar(0));
    const QString oneFree(Limit - 1, u'7');
    const QString at = QString::number(Limit - 1);

    // Halves and NULs that never enter are never told of; nor is the
    // character before them, which the change never touched.
    QTest::addRow("lone half alone") << "abc" << Route::AccessibleInsert << half << QStringList() << "abc";
    QTest::addRow("lone low half alone") << "abc" << Route::AccessibleInsert << low << QStringList() << "abc";
    QTest::addRow("NUL alone") << "abc" << Route::AccessibleInsert << nul << QStringList() << "abc";
    QTest::addRow("lone half, then letters")
        << "abc" << Route::AccessibleInsert << half + "xy" << QStringList{"3: -0 +\"xy\""} << "abcxy";
    QTest::addRow("NUL, then letters") << "abc" << Route::AccessibleInsert << nul + "xy" << QStringList{"3: -0 +\"xy\""}
                                       << "abcxy";
    QTest::addRow("letters round a lone half")
        << "abc" << Route::AccessibleInsert << "x" + half + "y" << QStringList{"3: -0 +\"xy\""} << "abcxy";
    // What does not fit is not told of either.
    QTest::addRow("past the limit") << oneFree << Route::AccessibleInsert << "xyz" << QStringList{at + ": -0 +\"x\""}
                                    << oneFree + "x";
    QTest::addRow("lone half, then past the limit")
        << oneFree << Route::AccessibleInsert << half + "xyz" << QStringList{at + ": -0 +\"x\""} << oneFree + "x";
    QTest::addRow("lone half at the limit")
        << oneFree + "7" << Route::AccessibleInsert << half + "x" << QStringList() << oneFree + "7";
    QTest::addRow("whole text set, with a lone half first") << "eski" << Route::AccessibleReplace << half + "yeni"
                                                            << QStringList{"0: -4 +\"\"", "0: -0 +\"yeni\""} << "yeni";
    // A removal that parts a pair takes its other half too, on either side.
    QTest::addRow("pair parted at its second half")
        << "y\U0001F600z" << Route::Removal << "2" << QStringList{"1: -2 +\"\""} << "yz";
    QTest::addRow("pair parted at its first half")
        << "y\U0001F600z" << Route::Removal << "1" << QStringList{"1: -2 +\"\""} << "yz";
    // The box's own ways in are told as ever.
    QTest::addRow("typed letter") << "abc" << Route::Key << "z" << QStringList{"3: -0 +\"z\""} << "abcz";
    QTest::addRow("pasted lone half, then letters")
        << "abc" << Route::Paste << half + "xy" << QStringList{"3: -0 +\"xy\""} << "abcxy";
}

void TestLimit::readerIsToldWhatEntered()
{
    QFETCH(QString, before);
    QFETCH(Route, route);
    QFETCH(QString, payload);
    QFETCH(QStringList, told);
    QFETCH(QString, after);

    Window w;
    w.veri->setPlainText(before);
    w.veri->moveCursor(QTextCursor::End);
    w.veri->setFocus();
    ToldChanges changes(w.veri);
    send(w.veri, route, payload);
    QVERIFY(w.veri->text() == after);

    QStringList said;
    // The reader's copy of the text, kept by what it is told.
    QString copy = before;
    for (const TextChange& change : ToldChanges::told) {
        said << change.said();
        QVERIFY2(change.at >= 0 && change.at + change.removed <= copy.size(), qPrintable(change.said()));
        copy.replace(change.at, change.removed, change.inserted);
    }
    QCOMPARE(said, told);
    QVERIFY(copy == after);
}

QTEST_MAIN(TestLimit)
#include "tst_limit.moc"
