// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
#include "Capacity.h"
#include "Decoders.h"
#include "Facts.h"
#include "MainWindowDriver.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace Tekmira;
using namespace Tekmira::Testing;

namespace {

// Searches the whole tree below top by object name and gives null when nothing matches, so a
// caller must check before it dereferences.
QWidget* child(QWidget* top, const char* name)
{
    return top->findChild<QWidget*>(name);
}

} // namespace

// Each case builds its own Window, so no form state passes from one to the next. The clipboard
// belongs to the application, so a case that pastes must set it first.
class TestAnaForm : public QObject {
    Q_OBJECT
private slots:
    void startsAsLaidOut();
    void controlsFollowTheirAnchors_data();
    void controlsFollowTheirAnchors();
    void frontControlsLieOnTop();
    void keyboardOrder();
    void createOnEmptyText();
    void createShowsTheCodeCentred();
    void messageStaysAfterSuccessfulCreate();
    void tooLongTextEmptiesThePicture();
    void everySizeIsReadBackByBothReaders();
    void textBoxHoldsAtMostItsLimit();
};

void TestAnaForm::startsAsLaidOut()
{
    Window w;
    QCOMPARE(w.form.windowTitle(), QStringLiteral("Tekmira"));
    QCOMPARE(w.form.size(), Facts::AnaFormBoyutu);
    // The starting size is also the minimum, so the anchor case only ever grows the window and
    // returns it to this size.
    QCOMPARE(w.form.minimumSize(), Facts::AnaFormBoyutu);
    QVERIFY(!(w.form.windowFlags() & Qt::WindowMaximizeButtonHint));
    QCOMPARE(w.boyut->currentText(), Facts::Boyutlar.front().etiket);
    QCOMPARE(w.boyut->count(), qsizetype(Facts::Boyutlar.size()));
    for (int row = 0; row < w.boyut->count(); ++row)
        QCOMPARE(w.boyut->itemText(row), Facts::Boyutlar.at(row).etiket);
    QVERIFY(!w.boyut->isEditable());
    QVERIFY(!w.kaydet->isEnabled());
    QCOMPARE(w.durum->text(), Facts::Hazir);
    QVERIFY(w.label1->isVisible());
    QVERIFY(w.pictureBox1->isVisible());
    QVERIFY(w.resim->image().isNull());
    QCOMPARE(w.pictureBox1->image().size(), QSize(64, 64));
    QCOMPARE(w.form.findChild<QPushButton*>("Button1")->toolTip(), QStringLiteral("QR Kodu Veri Kapasitesi?"));
    QCOMPARE(w.form.font().pixelSize(), 13);
    // The fixed instruction text fits its box with the face in use.
    const QFontMetrics metrics(w.label1->font());
    // The width is the label's 217 and the height of 1000 leaves room to wrap freely, so the
    // result is the height the text needs, held against the label's 74.
    QVERIFY(metrics.boundingRect(QRect(0, 0, 217, 1000), Qt::TextWordWrap, w.label1->text()).height() <= 74);
}

// Rectangles are relative to each control's parent. A control that moves adds 188 to x or 111 to y
// (Button1: 483 + 188 = 671, 265 + 111 = 376); one that stretches adds them to its size
// (KareKodResim: 246 + 188 = 434, 239 + 111 = 350).
void TestAnaForm::controlsFollowTheirAnchors_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QRect>("atStart");
    QTest::addColumn<QRect>("grown"); // after growing the window by 188 x 111
    const QSize start = Facts::AnaFormBoyutu;
    QTest::addRow("Button1") << QByteArray("Button1") << QRect(483, 265, 24, 24) << QRect(671, 376, 24, 24);
    QTest::addRow("PictureBox1") << QByteArray("PictureBox1") << QRect(104, 44, 64, 64) << QRect(104, 44, 64, 64);
    QTest::addRow("Label1") << QByteArray("Label1") << QRect(27, 117, 217, 74) << QRect(27, 117, 217, 74);
    QTest::addRow("DurumTxt") << QByteArray("DurumTxt") << QRect(0, start.height() - 20, start.width(), 20)
                              << QRect(0, start.height() + 111 - 20, start.width() + 188, 20);
    QTest::addRow("KareKodResim") << QByteArray("KareKodResim") << QRect(12, 12, 246, 239) << QRect(12, 12, 434, 350);
    QTest::addRow("GroupBox2") << QByteArray("GroupBox2") << QRect(264, 159, 236, 57) << QRect(452, 270, 236, 57);
    QTest::addRow("GroupBox1") << QByteArray("GroupBox1") << QRect(264, 8, 236, 145) << QRect(452, 8, 236, 256);
    QTest::addRow("KaydetBtn") << QByteArray("KaydetBtn") << QRect(425, 224, 75, 27) << QRect(613, 335, 75, 27);
    QTest::addRow("HakkindaBtn") << QByteArray("HakkindaBtn") << QRect(263, 224, 75, 27) << QRect(451, 335, 75, 27);
    QTest::addRow("OlusturBtn") << QByteArray("OlusturBtn") << QRect(344, 224, 75, 27) << QRect(532, 335, 75, 27);
    // The text box keeps its place inside its group and takes up the group's growth in height: 112
    // + 111 = 223.
    QTest::addRow("VeriTxt") << QByteArray("VeriTxt") << QRect(9, 22, 218, 112) << QRect(9, 22, 218, 223);
    QTest::addRow("Boyut") << QByteArray("Boyut") << QRect(9, 22, 218, 24) << QRect(9, 22, 218, 24);
}

void TestAnaForm::controlsFollowTheirAnchors()
{
    QFETCH(QByteArray, name);
    QFETCH(QRect, atStart);
    QFETCH(QRect, grown);
    Window w;
    QWidget* control = child(&w.form, name.constData());
    QVERIFY(control);
    QCOMPARE(control->geometry(), atStart);
    // This growth must stay equal to the one the "grown" column was worked out from.
    w.form.resize(Facts::AnaFormBoyutu + QSize(188, 111));
    QCOMPARE(control->geometry(), grown);
    // Going back must give the first geometry exactly, so that resizing leaves no drift behind.
    w.form.resize(Facts::AnaFormBoyutu);
    QCOMPARE(control->geometry(), atStart);
}

void TestAnaForm::frontControlsLieOnTop()
{
    Window w;
    // The instruction and its picture lie over the code area, the "?"
    // button over the status line.
    QCOMPARE(w.form.childAt(100, 150), w.label1);
    QCOMPARE(w.form.childAt(130, 70), w.pictureBox1);
    QCOMPARE(w.form.childAt(490, 280), child(&w.form, "Button1"));
    // A point inside the code area but below the label, which ends at y = 117 + 74 = 191, so the
    // code area itself is found.
    QCOMPARE(w.form.childAt(20, 240), w.resim);
}

void TestAnaForm::keyboardOrder()
{
    Window w;
    w.kaydet->setEnabled(true);
    QStringList order;
    QWidget* start = child(&w.form, "HakkindaBtn");
    QWidget* at = start;
    // The focus chain is a ring that also holds widgets Tab does not stop at, hence the filter on
    // the focus policy. The test comes last because the walk begins at its own end point.
    do {
        if (at->focusPolicy() & Qt::TabFocus)
            order << at->objectName();
        at = at->nextInFocusChain();
    } while (at != start);
    QCOMPARE(order, QStringList({"HakkindaBtn", "OlusturBtn", "Button1", "KaydetBtn", "Boyut", "VeriTxt"}));
}

void TestAnaForm::createOnEmptyText()
{
    Window w;
    w.form.activateWindow();
    // Without an active window QApplication::focusWidget() would stay null and the focus check
    // below could not pass.
    QVERIFY(QTest::qWaitForWindowActive(&w.form));
    QTest::mouseClick(w.olustur, Qt::LeftButton);
    QCOMPARE(w.durum->text(), Facts::VeriBos);
    QTRY_COMPARE(QApplication::focusWidget(), w.veri);
    QVERIFY(w.kaydet->isEnabled());
    QVERIFY(w.label1->isVisible());
    QVERIFY(w.pictureBox1->isVisible());
    QVERIFY(w.resim->image().isNull());
}

void TestAnaForm::createShowsTheCodeCentred()
{
    Window w;
    QTest::keyClicks(w.veri, "abc");
    QTest::mouseClick(w.olustur, Qt::LeftButton);
    QCOMPARE(w.resim->image().size(), QSize(85, 85));
    // Centred in the 246 x 239 area: (246 - 85) / 2 = 80.5, taken as 80, and (239 - 85) / 2 = 77.
    QCOMPARE(w.resim->imageRect(), QRect(80, 77, 85, 85));
    TEKMIRA_COMPARE_DECODED(w.shownCode(), "abc");
    QVERIFY(!w.label1->isVisible());
    QVERIFY(!w.pictureBox1->isVisible());
    QVERIFY(w.kaydet->isEnabled());
    QCOMPARE(w.durum->text(), Facts::Hazir);

    // The overlay never comes back, even after an empty-text Create.
    w.create(QString());
    QVERIFY(!w.label1->isVisible());
}

// The empty Create sets the message, and the successful one after it must leave that message alone
// rather than go back to the ready text.
void TestAnaForm::messageStaysAfterSuccessfulCreate()
{
    Window w;
    w.create(QString());
    w.create(QStringLiteral("abc"));
    QVERIFY(!w.resim->image().isNull());
    QCOMPARE(w.durum->text(), Facts::VeriBos);
}

void TestAnaForm::tooLongTextEmptiesThePicture()
{
    Window w;
    // A code is shown first, so the null image further down proves that the picture was cleared
    // and not merely never set.
    w.create(QStringLiteral("kısa"));
    QVERIFY(!w.resim->image().isNull());
    // One character past what the first size, selected at start, holds; x takes one byte in UTF-8.
    w.create(QString(Facts::Boyutlar.front().kapasite + 1, u'x'));
    QVERIFY(w.resim->image().isNull());
    QCOMPARE(w.durum->text(), Facts::Hazir);
    QVERIFY(w.kaydet->isEnabled());
}

void TestAnaForm::everySizeIsReadBackByBothReaders()
{
    Window w;
    // Each size filled with Turkish text to the bytes it holds beside the
    // designator that says they are UTF-8.
    const QString pattern = QStringLiteral("https://örnek.example/ğüşıöç?İĞÜŞÖÇ ");
    for (const Facts::BoyutSatiri& row : Facts::Boyutlar) {
        QString text;
        for (int i = 0; (text + pattern.at(i % pattern.size())).toUtf8().size() <= encoderRoomL(row.surum, false); ++i)
            text += pattern.at(i % pattern.size());
        const QString label = row.etiket;
        w.create(text, label);
        // The label carries the picture's side in pixels before its x, so a label starting "85x"
        // asks for a picture 85 wide and high.
        const int side = label.section(u'x', 0, 0).toInt();
        const QImage shown = w.shownCode();
        QCOMPARE(shown.size(), QSize(side, side));
        TEKMIRA_COMPARE_DECODED(shown, text.toUtf8());
    }
}

void TestAnaForm::textBoxHoldsAtMostItsLimit()
{
    const int limit = Facts::VeriSiniri;
    Window w;
    QClipboard* clipboard = QApplication::clipboard();

    clipboard->setText(QString(limit + 1000, u'7'));
    w.veri->paste();
    QCOMPARE(w.veri->length(), limit);
    // Typing must meet the same limit as pasting.
    QTest::keyClick(w.veri, Qt::Key_A);
    QCOMPARE(w.veri->length(), limit);

    // One place left: an emoji (a surrogate pair) does not fit and is not split.
    w.veri->setPlainText(QString(limit - 1, u'7'));
    // setPlainText leaves the cursor at the start; the pasted letter is expected at the end.
    w.veri->moveCursor(QTextCursor::End);
    clipboard->setText(QStringLiteral("\U0001F600"));
    w.veri->paste();
    QCOMPARE(w.veri->length(), limit - 1);
    // Ordinary characters are cut to fit, unlike the pair: the a takes the last place and the b is
    // dropped.
    clipboard->setText(QStringLiteral("ab"));
    w.veri->paste();
    QCOMPARE(w.veri->text(), QString(limit - 1, u'7') + u'a');

    // Replacing a selection frees its room.
    w.veri->selectAll();
    // The box is full here, so this fits only if the selected text no longer counts. The line
    // break goes in as two characters and is read back as one.
    clipboard->setText(QStringLiteral("yeni\r\nsatır"));
    w.veri->paste();
    QCOMPARE(w.veri->text(), QStringLiteral("yeni\nsatır"));
}

// Supplies main() with a QApplication. The moc include after it is needed because the Q_OBJECT
// class is defined in a source file.
QTEST_MAIN(TestAnaForm)
#include "tst_anaform.moc"
