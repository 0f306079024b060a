// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
#include "Capacity.h"
#include "Decoders.h"
#include "KareKod.h"
#include "MainWindowDriver.h"
#include "Oracle.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QTest>

using namespace Tekmira;
using namespace Tekmira::Testing;

namespace {

// How the text reaches the data box.
enum class Route { Paste, InputMethod };

const QString EmptyMessage = Oracle::VeriBos;

QString label(int row)
{
    return BoyutTablosu[std::size_t(row)].etiket;
}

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

// Whatever a user pastes or an input method commits, the window neither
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
    const int limit = Oracle::VeriSiniri;
    const QString largest = Oracle::Boyutlar.back().etiket;
    const QString smallest = Oracle::Boyutlar.front().etiket;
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

    const QString nul = QString(QChar(u'a')) + QChar(0) + u'b';
    QTest::addRow("NUL") << nul << Route::Paste << smallest << nul << QByteArray("a\0b", 3);
    QTest::addRow("tab") << "a\tb" << Route::Paste << smallest << "a\tb" << QByteArray("a\tb");
    QTest::addRow("CR LF") << "a\r\nb" << Route::Paste << smallest << "a\nb" << QByteArray("a\nb");
    QTest::addRow("lone CR") << "a\rb" << Route::Paste << smallest << "a\nb" << QByteArray("a\nb");
    QTest::addRow("emoji") << "\U0001F600" << Route::Paste << smallest << "\U0001F600"
                           << QByteArray("\xF0\x9F\x98\x80");
    // Half a pair has no UTF-8 form: rather than a code that reads back as
    // something else, no code at all.
    const QString high = QString(QChar(u'a')) + QChar(0xD800) + u'b';
    QTest::addRow("lone high surrogate") << high << Route::Paste << smallest << high << QByteArray();
    QTest::addRow("lone high surrogate from an input method")
        << high << Route::InputMethod << smallest << high << QByteArray();
    const QString low = QString(QChar(0xDC00)) + u'z';
    QTest::addRow("lone low surrogate") << low << Route::Paste << smallest << low << QByteArray();
    const QString swapped = QString(QChar(0xDE00)) + QChar(0xD83D);
    QTest::addRow("pair in the wrong order") << swapped << Route::Paste << smallest << swapped << QByteArray();

    for (int row = 0; row < int(BoyutTablosu.size()); ++row) {
        const QString over = ofBytes(ByteCapacityL[std::size_t(row)] + 1);
        QTest::addRow("one byte past %s", qPrintable(label(row)))
            << over << Route::Paste << label(row) << over << QByteArray();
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
    if (route == Route::Paste) {
        QApplication::clipboard()->setText(entered);
        w.veri->paste();
    } else {
        QInputMethodEvent commit;
        commit.setCommitString(entered);
        QApplication::sendEvent(w.veri, &commit);
    }
    QCOMPARE(w.veri->length(), held.size());
    QVERIFY(w.veri->text() == held); // QCOMPARE would print a megabyte

    QTest::mouseClick(w.olustur, Qt::LeftButton);
    if (code.isNull()) {
        QVERIFY(w.resim->image().isNull());
    } else {
        TEKMIRA_COMPARE_DECODED(w.shownCode(), code);
    }
    QCOMPARE(w.durum->text(), EmptyMessage);

    // Still working: the next Create draws its code.
    w.create(QStringLiteral("abc"), size);
    TEKMIRA_COMPARE_DECODED(w.shownCode(), QByteArray("abc"));
}

QTEST_MAIN(TestBadInput)
#include "tst_badinput.moc"
