// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
#include "MakerInfo.h"

#include <QByteArray>
#include <QTest>

#include <cstring>

using namespace Tekmira;

namespace {

// The whole array as generated, so a stray byte or an early end shows.
template <std::size_t N>
QByteArray generated(const char (&value)[N])
{
    // N counts the closing NUL that a string literal adds, so a value of 15 characters has N = 16
    // and gives 15 bytes. The length comes from the array's type and not from a search for NUL, so
    // a NUL in the middle is kept.
    return QByteArray(value, qsizetype(N - 1));
}

} // namespace

class TestMakerInfo : public QObject {
    Q_OBJECT
private slots:
    void valuesArriveByteForByte_data();
    void valuesArriveByteForByte();
};

void TestMakerInfo::valuesArriveByteForByte_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QByteArray>("expected");
    // "?\?/" is written so that no trigraph can form and turn it into a backslash. "\\x41" must
    // arrive as a backslash followed by x41, not as the letter A.
    QTest::addRow("quotes, backslashes, line break, comment, escapes")
        << generated(Maker::AuthorName)
        << QByteArray("Ali \"Veli\" \\ Ça\xC4\x9Fr\xC4\xB1\";\nstd::abort(); // */ ?\?/ \\x41 "
                      "@AUTHOR_NAME_LITERAL@ ${X}");
    QTest::addRow("list separator") << generated(Maker::AuthorEmail) << QByteArray("a;b@example.org");
    QTest::addRow("empty") << generated(Maker::RightsNotice) << QByteArray("");
    QTest::addRow("address with quote and backslash")
        << generated(Maker::AuthorUrl) << QByteArray("https://example.org/a\"b\\c?d=1&e='f'");
    QTest::addRow("percent escape") << generated(Maker::MakerUrl) << QByteArray("http://example.org/%22");
    QTest::addRow("UTF-8 letter") << generated(Maker::FacebookUrl) << QByteArray("https://example.org/\xC4\x9F");
    QTest::addRow("closing quote and parenthesis")
        << generated(Maker::TwitterUrl) << QByteArray("https://example.org/\");");
}

void TestMakerInfo::valuesArriveByteForByte()
{
    QFETCH(QByteArray, value);
    QFETCH(QByteArray, expected);
    QCOMPARE(value, expected);
    // strlen stops at the first NUL, so it equals size() only when the value holds none. The empty
    // value passes with 0 on both sides.
    QCOMPARE(qsizetype(std::strlen(value.constData())), value.size());
}

QTEST_MAIN(TestMakerInfo)
#include "tst_makerinfo.moc"
