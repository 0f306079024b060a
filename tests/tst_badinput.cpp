// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
#include "Decoders.h"
#include "DropText.h"
#include "Facts.h"
#include "KareKod.h"
#include "MainWindowDriver.h"
#include "StatusLabel.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QTest>

using namespace Tekmira;
using namespace Tekmira::Testing;

namespace {

// How the text reaches the data box.
// Document: written into the document itself, round the box's own ways
// in, as undo and redo do; Parted: so written, and then its first
// character taken out again, half a pair for an emoji; PartedAfter: so
// written, and its second character taken out, the second half of an
// emoji, leaving the first before the removal; Accessible: written through
// the box's accessible text, as a screen reader writes; OneKey: one key
// whose text is all of it, as a compose sequence gives.
enum class Route { Paste, InputMethod, Typed, Drop, Document, Parted, PartedAfter, Accessible, OneKey };

const QString EmptyMessage = Facts::VeriBos;

// A text of exactly `bytes` UTF-8 bytes, mostly two-byte letters, so the
// limit shows as bytes rather than characters.
QString ofBytes(int bytes)
{
    QString text = bytes % 2 ? QStringLiteral("a") : QString();
    text += QString(bytes / 2, u'ğ');
    return text;
}

QString repeated(const QString& unit, qsizetype units)
{
    return unit.repeated(units / unit.size());
}

} // namespace

Q_DECLARE_METATYPE(Route)

// Whatever a user pastes, drops or types or an input method commits, the window neither
// crashes nor draws a code that reads back as something else, and it keeps
// working afterwards.
class TestBadInput : public QObject {
    Q_OBJECT
private slots:
    void badTextNeverBreaksTheWindow_data();
    void badTextNeverBreaksTheWindow();
};

void TestBadInput::badTextNeverBreaksTheWindow_data()
{
    QTest::addColumn<QString>("entered");
    QTest::addColumn<Route>("route");
    QTest::addColumn<QString>("size");
    QTest::addColumn<QString>("held");    // what the data box holds afterwards
    QTest::addColumn<QByteArray>("code"); // what the code reads back as; null: no picture

    constexpr qsizetype MiB = 1 << 20;
    const int limit = Facts::VeriSiniri;
    const QString largest = Facts::Boyutlar.back().etiket;
    const QString smallest = Facts::Boyutlar.front().etiket;
    const QString ascii = repeated(QStringLiteral("x"), MiB);
    QTest::addRow("1 MiB of letters") << ascii << Route::Paste << largest << ascii.left(limit) << QByteArray();
    const QString emoji = repeated(QStringLiteral("\U0001F600"), MiB);
    // At an odd limit the last pair would be split, so it stays out.
    QTest::addRow("1 MiB of emoji") << emoji << Route::Paste << largest << emoji.left(limit - limit % 2)
                                    << QByteArray();
    // An input method's commit is cut the same way as a paste.
    QTest::addRow("1 MiB of emoji from an input method")
        << emoji << Route::InputMethod << largest << emoji.left(limit - limit % 2) << QByteArray();
    const QString lines = repeated(QStringLiteral("satır\r\n"), MiB);
    const QString linesHeld = repeated(QStringLiteral("satır\n"), 2 * limit).left(limit);
    QTest::addRow("1 MiB of CR LF lines") << lines << Route::Paste << largest << linesHeld << QByteArray();

    // A NUL ends the text for a screen reader and for what is said of the
    // code; it never enters, whichever way it comes.
    const QString nul = QString(QChar(u'a')) + QChar(0) + u'b';
    for (const auto& [name, route] :
         {std::pair("pasted", Route::Paste), std::pair("from an input method", Route::InputMethod),
          std::pair("typed", Route::Typed), std::pair("dropped", Route::Drop),
          std::pair("into the document", Route::Document), std::pair("through the accessible text", Route::Accessible)})
        QTest::addRow("NUL, %s", name) << nul << route << smallest << "ab" << QByteArray("ab");
    QTest::addRow("NULs only") << QString(3, QChar(0)) << Route::Paste << smallest << QString()
                               << QStringLiteral("önce").toUtf8();
    QTest::addRow("tab") << "a\tb" << Route::Paste << smallest << "a\tb" << QByteArray("a\tb");
    QTest::addRow("CR LF") << "a\r\nb" << Route::Paste << smallest << "a\nb" << QByteArray("a\nb");
    QTest::addRow("lone CR") << "a\rb" << Route::Paste << smallest << "a\nb" << QByteArray("a\nb");
    QTest::addRow("emoji") << "\U0001F600" << Route::Paste << smallest << "\U0001F600"
                           << QByteArray("\xF0\x9F\x98\x80");
    // Half a pair stands for no character and has no UTF-8 form: it never
    // enters the box, whichever way it comes, and the rest makes the code.
    const QString high = QString(QChar(u'a')) + QChar(0xD800) + u'b';
    QTest::addRow("lone high surrogate") << high << Route::Paste << smallest << "ab" << QByteArray("ab");
    QTest::addRow("lone high surrogate from an input method")
        << high << Route::InputMethod << smallest << "ab" << QByteArray("ab");
    QTest::addRow("lone high surrogate, typed") << high << Route::Typed << smallest << "ab" << QByteArray("ab");
    QTest::addRow("lone high surrogate, dropped") << high << Route::Drop << smallest << "ab" << QByteArray("ab");
    QTest::addRow("lone high surrogate, into the document")
        << high << Route::Document << smallest << "ab" << QByteArray("ab");
    QTest::addRow("lone high surrogate in one key's text")
        << high << Route::OneKey << smallest << "ab" << QByteArray("ab");
    QTest::addRow("pair parted in the document")
        << QStringLiteral("\U0001F600z") << Route::Parted << smallest << "z" << QByteArray("z");
    QTest::addRow("pair parted at its second half")
        << QStringLiteral("y\U0001F600z") << Route::PartedAfter << smallest << "yz" << QByteArray("yz");
    const QString low = QString(QChar(0xDC00)) + u'z';
    QTest::addRow("lone low surrogate") << low << Route::Paste << smallest << "z" << QByteArray("z");
    // Whole pairs stay, beside the halves that go.
    const QString mixed = QStringLiteral("\U0001F600") + QChar(0xDC00) + QStringLiteral("\U0001F600");
    QTest::addRow("lone half between pairs")
        << mixed << Route::Paste << smallest << QStringLiteral("\U0001F600\U0001F600")
        << QByteArray("\xF0\x9F\x98\x80\xF0\x9F\x98\x80");
    // Nothing left: Create asks for data, as with an empty box, and the
    // code shown before stays.
    const QString swapped = QString(QChar(0xDE00)) + QChar(0xD83D);
    QTest::addRow("pair in the wrong order")
        << swapped << Route::Paste << smallest << QString() << QStringLiteral("önce").toUtf8();

    for (const Facts::BoyutSatiri& row : Facts::Boyutlar) {
        const QString over = ofBytes(row.kapasite + 1);
        QTest::addRow("one byte past %s", qPrintable(row.etiket))
            << over << Route::Paste << row.etiket << over << QByteArray();
    }
}

void TestBadInput::badTextNeverBreaksTheWindow()
{
    QFETCH(QString, entered);
    QFETCH(Route, route);
    QFETCH(QString, size);
    QFETCH(QString, held);
    QFETCH(QByteArray, code);

    Window w;
    // A message in the status line and a code on show, so both can be seen
    // to survive (or go) below.
    w.create(QString());
    w.create(QStringLiteral("önce"), size);
    QVERIFY(!w.resim->image().isNull());

    w.veri->clear();
    w.veri->setFocus();
    switch (route) {
    case Route::Paste:
        QApplication::clipboard()->setText(entered);
        w.veri->paste();
        break;
    case Route::InputMethod: {
        QInputMethodEvent commit;
        commit.setCommitString(entered);
        QApplication::sendEvent(w.veri, &commit);
        break;
    }
    case Route::Typed:
        // One key at a time, each with its own text.
        for (const QChar c : entered)
            QTest::sendKeyEvent(QTest::Click, w.veri, Qt::Key_unknown, QString(c), Qt::NoModifier);
        break;
    case Route::Drop:
        dropText(w.veri, entered);
        break;
    case Route::OneKey:
        QTest::sendKeyEvent(QTest::Click, w.veri, Qt::Key_unknown, entered, Qt::NoModifier);
        break;
    case Route::Accessible:
        QAccessible::queryAccessibleInterface(w.veri)->editableTextInterface()->insertText(0, entered);
        break;
    case Route::Document:
    case Route::Parted:
    case Route::PartedAfter: {
        QTextCursor cursor(w.veri->document());
        cursor.insertText(entered);
        if (route != Route::Document) {
            const int at = route == Route::Parted ? 0 : 2;
            cursor.setPosition(at);
            cursor.setPosition(at + 1, QTextCursor::KeepAnchor);
            cursor.removeSelectedText();
        }
        break;
    }
    }
    QCOMPARE(w.veri->length(), held.size());
    QVERIFY(w.veri->text() == held); // QCOMPARE would print a megabyte
    // Taken out before the document sees it, on the box's own ways in: the
    // change keeps its undo step.
    const bool aroundTheBox = route == Route::Document || route == Route::Parted || route == Route::PartedAfter
                              || route == Route::Accessible;
    if (!aroundTheBox && !held.isEmpty())
        QVERIFY(w.veri->document()->isUndoAvailable());
    // Undo never brings back what was taken out: a change the box took
    // back in part has no undo step left (the menu offers no Undo that
    // would do nothing), and Ctrl+Z changes nothing.
    if (aroundTheBox && w.veri->text() != entered) {
        QVERIFY(!w.veri->document()->isUndoAvailable());
        QTest::keyClick(w.veri, Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(w.veri->text() == held);
    }

    QTest::mouseClick(w.olustur, Qt::LeftButton);
    if (code.isNull()) {
        QVERIFY(w.resim->image().isNull());
    } else {
        TEKMIRA_COMPARE_DECODED(w.shownCode(), code);
    }
    // The status line still shows the earlier request for data; what Create
    // says tells what came of it: a request for data again, no code for
    // the size, or the code itself.
    QCOMPARE(w.durum->text(), EmptyMessage);
    const QString said = held.isEmpty()  ? EmptyMessage
                         : code.isNull() ? Facts::ResimBos
                                         : w.resim->accessibleDescription();
    QCOMPARE(static_cast<StatusLabel*>(w.durum)->spokenMessage(), said);
    // What a screen reader reads of the box is what it holds.
    QAccessibleInterface* box = QAccessible::queryAccessibleInterface(w.veri);
    QVERIFY(box->textInterface()->text(0, box->textInterface()->characterCount()) == held);

    // Still working: the next Create draws its code.
    w.create(QStringLiteral("abc"), size);
    TEKMIRA_COMPARE_DECODED(w.shownCode(), QByteArray("abc"));
}

QTEST_MAIN(TestBadInput)
#include "tst_badinput.moc"
