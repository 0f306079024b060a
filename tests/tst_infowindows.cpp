// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
#include "AnaForm.h"
#include "ComparePictures.h"
#include "Facts.h"
#include "Form.h"
#include "HakkindaForm.h"
#include "LinkOpener.h"
#include "MakerInfo.h"
#include "PictureBox.h"
#include "ScopedEnv.h"
#include "ToolTip.h"
#include "WhileModal.h"
#include "WindowRegistry.h"

#include <QAccessible>
#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include <functional>

using namespace Tekmira;

namespace {

// Stands in for the user's browser: records every address handed to it.
class Browser : public QObject {
    Q_OBJECT
public:
    // Qt finds the slot by the name "open" when a URL of one of these schemes is opened, so that
    // slot must stay invokable under this exact name. The registration is process-wide, not tied
    // to a window.
    Browser()
    {
        for (const char* scheme : {"http", "https", "mailto"})
            QDesktopServices::setUrlHandler(QLatin1StringView(scheme), this, "open");
    }
    // Hands the three schemes back, so a recorder works for one test row and NoBrowser later finds
    // them without a handler. The list must match the constructor's.
    ~Browser() override
    {
        for (const char* scheme : {"http", "https", "mailto"})
            QDesktopServices::unsetUrlHandler(QLatin1StringView(scheme));
    }
    // In order of arrival and with duplicates kept: a link opened by Return and again by Space
    // gives two equal entries.
    QStringList opened;

public slots:
    // Fully encoded, so a letter outside ASCII arrives percent-encoded. An expected address has to
    // be written that way to compare equal.
    void open(const QUrl& url) { opened << url.toString(QUrl::FullyEncoded); }
};

// A desktop where no address can be opened: no URL handler, and no browser
// to be found on PATH should the platform look for one.
struct NoBrowser {
    // Must be declared before path, whose initialiser reads this directory's name. Members go in
    // reverse order, so the directory also outlives path.
    QTemporaryDir emptyDir;
    ScopedEnv path{"PATH", QFile::encodeName(emptyDir.path())};
    // BROWSER is a customary way to name a browser without a search of PATH, so it is overridden
    // as well.
    ScopedEnv browser{"BROWSER", QByteArray()};
};

// The program as the user meets it: the registry and the main window with
// its real buttons.
struct Program {
    // Declared before main, which the constructor fetches from it; swapping the two would call
    // get() on a registry not yet constructed.
    WindowRegistry forms;
    AnaForm* main;

    Program() : main(forms.get<AnaForm>())
    {
        // Waits until the window is really on screen before a test sends it clicks. QVERIFY would
        // only return from this constructor and let the test go on, so a window that never appears
        // aborts the run instead.
        main->show();
        if (!QTest::qWaitForWindowExposed(main))
            qFatal("main window never shown");
    }

    // Null when no button has that object name. The callers don't check, so a misspelt name
    // crashes the test rather than failing a comparison.
    QPushButton* button(const char* name) { return main->findChild<QPushButton*>(name); }

    // Presses a main-window button; while the modal window it opens is up,
    // runs whileOpen on it, then closes it. Returns the window that was
    // modal, null when none was.
    QDialog* press(const char* buttonName, const std::function<void(QDialog*)>& whileOpen = {})
    {
        // The click goes in as a function so that whileModal can prepare for the window before the
        // button is pressed. A dialog run with exec() would keep a direct click from returning
        // until it was closed.
        return Testing::whileModal(main, [&] { QTest::mouseClick(button(buttonName), Qt::LeftButton); }, whileOpen);
    }
};

// Object names of the top-level windows now showing, sorted because Qt promises no order for
// topLevelWidgets(). Duplicates stay, and a window without a name counts as an empty string, so an
// unexpected extra window still changes the list.
QStringList visibleWindows()
{
    QStringList names;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible())
            names << w->objectName();
    names.sort();
    return names;
}

// What visibleWindows() should give once window is up too. The list is taken by value, leaving the
// caller's snapshot alone, and sorted again: {"B"} with a window named "A" becomes {"A", "B"}, not
// {"B", "A"}.
QStringList withOneMore(QStringList names, const QWidget* window)
{
    names << window->objectName();
    names.sort();
    return names;
}

// How a control is pressed: with the mouse, as a screen reader does (through
// the accessibility interface's press action), or from the keyboard (Tab to
// it, then Return, then Space).
enum class Way { Mouse, ScreenReader, Keyboard };

// A control without an accessibility interface, or with one that has no actions, gives an empty
// list, so callers can ask contains() without a null check.
QStringList actionsOf(QWidget* control)
{
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
    QAccessibleActionInterface* actions = accessible ? accessible->actionInterface() : nullptr;
    return actions ? actions->actionNames() : QStringList();
}

// Expects a control that has an action interface; nothing is checked here. linksOpenTheirAddress
// therefore looks for the press action with actionsOf first.
void pressAccessibly(QWidget* control)
{
    QAccessible::queryAccessibleInterface(control)->actionInterface()->doAction(
        QAccessibleActionInterface::pressAction());
}

// Maps a main-window button to the object name of the window it opens. A name other than Button1
// falls through to HakkindaForm, so a third button would need a case of its own.
const char* windowOf(const QByteArray& button)
{
    return button == "Button1" ? "Form" : "HakkindaForm";
}

} // namespace

// Each test builds a fresh Program, presses a main-window button and does its checks in a callback
// while the dialog is modal. A failing QCOMPARE or QVERIFY in such a callback returns from the
// callback alone, not from the test. That is why the code after press() checks the returned window
// again, and asks currentTestFailed() where later steps depend on the earlier ones.
class TestInfoWindows : public QObject {
    Q_OBJECT
private slots:
    void buttonsOpenTheirWindowModally_data();
    void buttonsOpenTheirWindowModally();
    void controlsAsLaidOut_data();
    void controlsAsLaidOut();
    void picturesAsLaidOut_data();
    void picturesAsLaidOut();
    void tabReadsTheWindowInOrder_data();
    void tabReadsTheWindowInOrder();
    void linksOpenTheirAddress_data();
    void linksOpenTheirAddress();
    void failedOpeningChangesNothing_data();
    void failedOpeningChangesNothing();
};

void TestInfoWindows::buttonsOpenTheirWindowModally_data()
{
    QTest::addColumn<QByteArray>("button");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QSize>("clientSize");
    QTest::addRow("?") << QByteArray("Button1") << QStringLiteral("QR Kodu Veri Kapasitesi") << Facts::FormBoyutu;
    QTest::addRow("Hakkında") << QByteArray("HakkindaBtn") << QStringLiteral("Hakkında") << Facts::HakkindaFormBoyutu;
}

void TestInfoWindows::buttonsOpenTheirWindowModally()
{
    QFETCH(QByteArray, button);
    QFETCH(QString, title);
    QFETCH(QSize, clientSize);
    Program program;

    // Filled during the first opening and compared during the second, so both must outlive the
    // first callback.
    QRect firstPlace;
    QImage firstLook;
    QDialog* first = program.press(button, [&](QDialog* dialog) {
        QCOMPARE(dialog->objectName(), QLatin1StringView(windowOf(button)));
        QCOMPARE(dialog->windowTitle(), title);
        QCOMPARE(dialog->windowModality(), Qt::ApplicationModal);
        // Owned by the registry, kept over the main window and out of the
        // taskbar by being its transient.
        QCOMPARE(dialog->parent(), nullptr);
        // The dialog has no QWidget parent, so its tie to the main window shows only between the
        // native window handles. Those exist by now because both windows have been shown.
        QCOMPARE(dialog->windowHandle()->transientParent(), program.main->windowHandle());
        QCOMPARE(dialog->size(), clientSize);
        // Minimum and maximum both equal to the size leave the user no room to resize the window.
        QCOMPARE(dialog->minimumSize(), clientSize);
        QCOMPARE(dialog->maximumSize(), clientSize);
        const Qt::WindowFlags flags = dialog->windowFlags();
        QVERIFY(flags & Qt::WindowCloseButtonHint);
        // The three hints are tested as one mask, so a single one of them being set is enough to
        // fail.
        QVERIFY(
            !(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowContextHelpButtonHint)));
        // windowIcon() falls back to the application's icon when the window has none set, so this
        // fails for an application-wide icon too.
        QVERIFY(dialog->windowIcon().isNull());
        QCOMPARE(dialog->palette().color(QPalette::Window), QColor(0xB0, 0xC4, 0xDE));
        // The frame, title bar included, is what gets centred, and on the area that taskbars and
        // docks leave free. Comparing the client area or the full screen would be off by their
        // sizes.
        QCOMPARE(dialog->frameGeometry().center(), dialog->screen()->availableGeometry().center());
        // Tab reaches the texts and the links; a click moves no focus.
        for (QWidget* control : dialog->findChildren<QWidget*>())
            QVERIFY2(!(control->focusPolicy() & Qt::ClickFocus), qPrintable(control->objectName()));
        // Taken while the dialog is still open and untouched, as the reference for the second
        // opening.
        firstPlace = dialog->geometry();
        firstLook = dialog->grab().toImage();
        // The main window is blocked for a screen reader too: a press of
        // its buttons through the accessibility interface clicks, later,
        // and the click does nothing.
        QSignalSpy clicked(program.button("OlusturBtn"), &QAbstractButton::clicked);
        pressAccessibly(program.button("OlusturBtn"));
        // Runs the event loop until the delayed click has arrived. Without the wait the next three
        // checks would pass simply because nothing had happened yet.
        QTRY_COMPARE(clicked.size(), 1);
        QCOMPARE(QApplication::activeModalWidget(), dialog);
        // The unchanged status text and the still disabled KaydetBtn show that the click on
        // OlusturBtn had no effect, although its signal was emitted.
        QCOMPARE(program.main->findChild<QLabel*>("DurumTxt")->text(), Facts::Hazir);
        QVERIFY(!program.button("KaydetBtn")->isEnabled());
    });
    // Null means no modal window came up. The next line covers the other case, a check that failed
    // inside the callback, and stops before its half-filled reference values are used.
    QVERIFY(first);
    QVERIFY(!QTest::currentTestFailed());
    QVERIFY(!first->isVisible());
    QCOMPARE(QApplication::activeModalWidget(), nullptr);

    // Closed, it was only hidden: the main window reacts again and opens
    // the very same window, where it was and as it was.
    QPointer<QDialog> kept = first;
    // Opens the window through the same button again. The geometry must match to the pixel, so a
    // window centred afresh or moved on hiding is noticed.
    QDialog* second = program.press(button, [&](QDialog* dialog) {
        QCOMPARE(dialog->geometry(), firstPlace);
        TEKMIRA_COMPARE_PICTURES(dialog->grab().toImage(), firstLook);
    });
    // The QPointer turns null if the dialog was deleted in between. Comparing addresses alone
    // could miss that, since a new dialog may be allocated where the old one was.
    QVERIFY(kept);
    QCOMPARE(second, first);
}

void TestInfoWindows::controlsAsLaidOut_data()
{
    QTest::addColumn<QByteArray>("button");
    QTest::addColumn<QByteArray>("control");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QPoint>("position");
    QTest::addColumn<QSize>("fixedSize"); // invalid: grows to its text
    QTest::addColumn<int>("pixelSize");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("underline");

    // A default QSize is (-1, -1), for which isValid() is false. That sends the row down the
    // branch that compares the label with its size hint.
    const QSize toText;
    QTest::addRow("Form Label2") << QByteArray("Button1") << QByteArray("Label2")
                                 << QStringLiteral("daha fazla bilgi için tıklatın...") << QPoint(147, 83) << toText
                                 << 13 << false << true;
    // Three "\r\n" breaks make four lines, so the height check asks for at least four times the
    // font's line height.
    QTest::addRow("Form Label1") << QByteArray("Button1") << QByteArray("Label1")
                                 << QStringLiteral("Nümerik en fazla 7.089 karakter.\r\n"
                                                   "Alfanümerik en fazla 4.296 karakter.\r\n"
                                                   "İkilik sistem (8 Bit) olarak en fazla 2.953 Byte.\r\n"
                                                   "Kanji/Kana olarak en fazla 1.817 karakter.")
                                 << QPoint(12, 9) << toText << 13 << false << false;
    QTest::addRow("Hakkında Label1") << QByteArray("HakkindaBtn") << QByteArray("Label1") << QStringLiteral("Tekmira")
                                     << QPoint(82, 12) << toText << 15 << false << false;
    QTest::addRow("Hakkında Label6") << QByteArray("HakkindaBtn") << QByteArray("Label6")
                                     << QStringLiteral("29/11/2012") << QPoint(341, 9) << toText << 13 << true << false;
    // The one row with a valid size: the text must wrap inside 340 by 38 pixels instead of
    // widening the label.
    QTest::addRow("Hakkında Label5") << QByteArray("HakkindaBtn") << QByteArray("Label5")
                                     << QStringLiteral("QR Kodu ile resmin içine herhangi bir internet linki, "
                                                       "herhangi bir metin, bir telefon numarası veya SMS "
                                                       "saklayabilirsiniz .")
                                     << QPoint(89, 38) << QSize(340, 38) << 12 << false << false;
    // The variable part is read from Maker, so this row and the two after it follow a changed
    // value without an edit. Only the label in front of it is spelled out.
    QTest::addRow("Hakkında Label2") << QByteArray("HakkindaBtn") << QByteArray("Label2")
                                     << QStringLiteral("Yazan: ") + QString::fromUtf8(Maker::AuthorName)
                                     << QPoint(34, 88) << toText << 12 << false << false;
    QTest::addRow("Hakkında Label3") << QByteArray("HakkindaBtn") << QByteArray("Label3")
                                     << QStringLiteral("E-posta: ") + QString::fromUtf8(Maker::AuthorEmail)
                                     << QPoint(34, 107) << toText << 12 << false << false;
    QTest::addRow("Hakkında Label4") << QByteArray("HakkindaBtn") << QByteArray("Label4")
                                     << QString::fromUtf8(Maker::RightsNotice) << QPoint(12, 133) << toText << 12
                                     << false << false;
}

void TestInfoWindows::controlsAsLaidOut()
{
    QFETCH(QByteArray, button);
    QFETCH(QByteArray, control);
    QFETCH(QString, text);
    QFETCH(QPoint, position);
    QFETCH(QSize, fixedSize);
    QFETCH(int, pixelSize);
    QFETCH(bool, bold);
    QFETCH(bool, underline);
    Program program;

    QDialog* shown = program.press(button, [&](QDialog* dialog) {
        // Both dialogs have a Label1 and a Label2, so the search starts at the dialog that is open
        // and not at the application.
        auto* label = dialog->findChild<QLabel*>(control);
        QVERIFY(label);
        QCOMPARE(label->text(), text);
        // A maker's value such as "Ad <ad@example.org>" must show as typed.
        QCOMPARE(label->textFormat(), Qt::PlainText);
        QCOMPARE(label->font().pixelSize(), pixelSize);
        QCOMPARE(label->font().bold(), bold);
        QCOMPARE(label->font().underline(), underline);
        QCOMPARE(label->pos(), position);
        // Fixed labels are checked for wrapping and for the height the wrapped text needs at that
        // width; the others must be exactly as large as their own text and font ask for.
        if (fixedSize.isValid()) {
            QCOMPARE(label->size(), fixedSize);
            QVERIFY(label->wordWrap());
            QVERIFY2(label->heightForWidth(fixedSize.width()) <= fixedSize.height(), "wrapped text is cut off");
        } else {
            QCOMPARE(label->size(), label->sizeHint());
        }
        // One line per line break: a break shown as a glyph or ignored
        // would change the height.
        const int lines = int(text.count(QStringLiteral("\r\n"))) + 1;
        if (lines > 1)
            QVERIFY(label->height() >= lines * QFontMetrics(label->font()).height());
        // Position and size can both match the table while a longer Maker value still reaches past
        // the edge; this catches that case. The comparison works in the dialog's own coordinates.
        QVERIFY2(dialog->rect().contains(label->geometry()), "text runs past the window's edge");
    });
    QVERIFY(shown);
}

void TestInfoWindows::picturesAsLaidOut_data()
{
    QTest::addColumn<QByteArray>("control");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("picture");
    // In the box's own coordinates, unlike geometry, which is relative to its parent. A picture
    // filling its box therefore starts at (0, 0) wherever the box stands.
    QTest::addColumn<QRect>("drawnAt");
    QTest::addColumn<QString>("toolTip");
    // The empty tooltip is an expectation too: this picture must not have one.
    QTest::addRow("PictureBox1") << QByteArray("PictureBox1") << QRect(12, 12, 64, 64) << QStringLiteral("qrkodeiconn")
                                 << QRect(0, 0, 64, 64) << QString();
    QTest::addRow("DVIkon") << QByteArray("DVIkon") << QRect(12, 165, 33, 33) << QStringLiteral("DVIkon32")
                            << QRect(0, 0, 33, 33) << QStringLiteral("Dorvel web sitesini ziyaret et");
    // The 64-pixel badges are drawn scaled down into their 48-pixel boxes.
    QTest::addRow("PictureBox2") << QByteArray("PictureBox2") << QRect(327, 150, 48, 48) << QStringLiteral("facebook")
                                 << QRect(0, 0, 48, 48) << QStringLiteral("Bizi Facebook'ta takip edin");
    QTest::addRow("PictureBox3") << QByteArray("PictureBox3") << QRect(381, 150, 48, 48) << QStringLiteral("twitter")
                                 << QRect(0, 0, 48, 48) << QStringLiteral("Bizi Twitter'da takip edin");
}

void TestInfoWindows::picturesAsLaidOut()
{
    QFETCH(QByteArray, control);
    QFETCH(QRect, geometry);
    QFETCH(QString, picture);
    QFETCH(QRect, drawnAt);
    QFETCH(QString, toolTip);
    Program program;

    QDialog* shown = program.press("HakkindaBtn", [&](QDialog* dialog) {
        auto* box = dialog->findChild<PictureBox*>(control);
        QVERIFY(box);
        QCOMPARE(box->geometry(), geometry);
        const QImage carried(QStringLiteral(":/assets/%1.png").arg(picture));
        // Has to come before the comparison, because two null images compare equal and a missing
        // resource would then pass unnoticed.
        QVERIFY(!carried.isNull());
        // The box keeps the picture at its original size; the scaling for display shows only in
        // imageRect().
        QCOMPARE(box->image(), carried);
        QCOMPARE(box->imageRect(), drawnAt);
        // Without a fill of its own, the box lets the window's background show through the
        // transparent parts of the picture.
        QVERIFY(!box->autoFillBackground());
        auto* tips = dialog->findChild<ToolTip*>("ToolTip1");
        QVERIFY(tips);
        // The text is held in two places, the ToolTip component and the widget property that Qt
        // displays, and the two must agree.
        QCOMPARE(tips->GetToolTip(box), toolTip);
        QCOMPARE(box->toolTip(), toolTip);
    });
    QVERIFY(shown);
}

void TestInfoWindows::tabReadsTheWindowInOrder_data()
{
    QTest::addColumn<QByteArray>("button");
    QTest::addColumn<QStringList>("order"); // from the focus the window opens with, round to it
    QTest::addRow("capacity") << QByteArray("Button1") << QStringList{"Label2"};
    // The order is the reading order of the window, not the numbering of the names: Label6 follows
    // Label1 and Label5 comes before Label2.
    QStringList about{"Label1", "Label6", "Label5",      "Label2",     "Label3",
                      "Label4", "DVIkon", "PictureBox2", "PictureBox3"};
    // A notice the maker left empty has nothing to read.
    if (QString::fromUtf8(Maker::RightsNotice).isEmpty())
        about.removeAll(QStringLiteral("Label4"));
    QTest::addRow("About") << QByteArray("HakkindaBtn") << about;
}

// Notes the focused control, presses Tab and repeats until the focus is back at the first one. For
// the capacity window, Tab on Label2 leads back to Label2, so the list is just that name.
void TestInfoWindows::tabReadsTheWindowInOrder()
{
    QFETCH(QByteArray, button);
    QFETCH(QStringList, order);
    Program program;
    QStringList reached;
    program.press(button, [&](QDialog* dialog) {
        // The loop dereferences the focus widget at once, so a window that opens without focus
        // must fail here.
        QVERIFY(QApplication::focusWidget());
        do {
            reached << QApplication::focusWidget()->objectName();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        } while (reached.size() <= order.size() && QApplication::focusWidget()->objectName() != reached.first());
        QCOMPARE(QApplication::focusWidget()->window(), dialog);
    });
    // Stands outside the callback so that it also fails when no window opened and nothing was
    // recorded.
    QCOMPARE(reached, order);
}

void TestInfoWindows::linksOpenTheirAddress_data()
{
    QTest::addColumn<QByteArray>("button");
    QTest::addColumn<QByteArray>("control");
    QTest::addColumn<QString>("address"); // empty: no link
    QTest::addColumn<Way>("way");
    // Repeats the eight controls for the three ways of pressing, 24 rows in all. The way goes into
    // each tag to keep the tags distinct.
    for (Way way : {Way::Mouse, Way::ScreenReader, Way::Keyboard}) {
        const char* by = way == Way::Mouse ? "mouse" : way == Way::ScreenReader ? "screen reader" : "keyboard";
        QTest::addRow("Form Label2, %s", by) << QByteArray("Button1") << QByteArray("Label2")
                                             << QStringLiteral("https://tr.wikipedia.org/wiki/QR_Code") << way;
        QTest::addRow("Form Label1, %s", by) << QByteArray("Button1") << QByteArray("Label1") << QString() << way;
        // An address that is empty in Maker makes the row expect a control that is no link, as in
        // the rows with an empty QString.
        QTest::addRow("Label2 author, %s", by)
            << QByteArray("HakkindaBtn") << QByteArray("Label2") << QString::fromUtf8(Maker::AuthorUrl) << way;
        QTest::addRow("DVIkon maker, %s", by)
            << QByteArray("HakkindaBtn") << QByteArray("DVIkon") << QString::fromUtf8(Maker::MakerUrl) << way;
        QTest::addRow("PictureBox2 Facebook, %s", by)
            << QByteArray("HakkindaBtn") << QByteArray("PictureBox2") << QString::fromUtf8(Maker::FacebookUrl) << way;
        QTest::addRow("PictureBox3 Twitter, %s", by)
            << QByteArray("HakkindaBtn") << QByteArray("PictureBox3") << QString::fromUtf8(Maker::TwitterUrl) << way;
        QTest::addRow("Label3 e-mail, %s", by) << QByteArray("HakkindaBtn") << QByteArray("Label3") << QString() << way;
        QTest::addRow("PictureBox1, %s", by)
            << QByteArray("HakkindaBtn") << QByteArray("PictureBox1") << QString() << way;
    }
}

void TestInfoWindows::linksOpenTheirAddress()
{
    QFETCH(QByteArray, button);
    QFETCH(QByteArray, control);
    QFETCH(QString, address);
    QFETCH(Way, way);
    Program program;
    Browser browser;

    // Taken before the dialog opens, so the dialog is the single name that may be added to it
    // later.
    const QStringList before = visibleWindows();
    QDialog* shown = program.press(button, [&](QDialog* dialog) {
        QWidget* target = dialog->findChild<QWidget*>(control);
        QVERIFY(target);
        QStringList expected = address.isEmpty() ? QStringList() : QStringList{address};
        if (way == Way::Mouse) {
            QTest::mouseClick(target, Qt::LeftButton);
        } else if (way == Way::Keyboard) {
            // Tab reaches every link, and every text of the About window (the
            // capacity window's text is read as the window opens); a picture
            // that is no link it passes by.
            for (int i = 0; i < 20 && QApplication::focusWidget() != target; ++i)
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            // For example, Label3 of the About window is reachable as text and PictureBox1 is not,
            // being a picture without a link. Label1 of the capacity window is not reachable
            // either, since plain text counts in the About window alone.
            const bool reachable
                = !expected.isEmpty() || (button == "HakkindaBtn" && !target->inherits("Tekmira::PictureBox"));
            QCOMPARE(QApplication::focusWidget() == target, reachable);
            if (QApplication::focusWidget() == target) {
                QTest::keyClick(target, Qt::Key_Return);
                QTest::keyClick(target, Qt::Key_Space);
                // Return and Space must each open the link once, so one address becomes two equal
                // ones. For text without a link the list is empty and stays empty, which checks
                // that the keys do nothing there.
                expected += expected;
            }
        } else {
            // A link is a link to a screen reader, and only a link offers a press.
            const bool link = !address.isEmpty();
            QCOMPARE(actionsOf(target).contains(QAccessibleActionInterface::pressAction()), link);
            QCOMPARE(QAccessible::queryAccessibleInterface(target)->role() == QAccessible::Link, link);
            // Controls without a link offer no press action, so pressing them this way is not
            // attempted.
            if (link)
                pressAccessibly(target);
        }
        // Compared without waiting, so a link has to hand over its address before the press
        // returns.
        QCOMPARE(browser.opened, expected);
        // The window stays up and modal over the main window.
        QVERIFY(dialog->isVisible());
        QCOMPARE(QApplication::activeModalWidget(), dialog);
        // Fails both for an extra window, such as a message box, and for one that disappeared.
        QCOMPARE(visibleWindows(), withOneMore(before, dialog));
    });
    QVERIFY(shown);
    QVERIFY(!QTest::currentTestFailed());
    // The keyboard and screen reader rows have no press and release to separate, so they end here.
    if (way != Way::Mouse)
        return;
    // A click that ends elsewhere opens nothing.
    browser.opened.clear();
    // Opens the dialog again for a second gesture; the list was emptied because it still held the
    // address from the first click.
    program.press(button, [&](QDialog* dialog) {
        QWidget* target = dialog->findChild<QWidget*>(control);
        QTest::mousePress(target, Qt::LeftButton);
        // The point is relative to the control, five pixels left of and above its corner. The
        // release still goes to the control that got the press, as it does when the mouse is
        // dragged off with the button down.
        QTest::mouseRelease(target, Qt::LeftButton, {}, QPoint(-5, -5));
    });
    QCOMPARE(browser.opened, QStringList());
}

// Lists the five controls meant to carry a link; the others have nothing that could fail to open.
void TestInfoWindows::failedOpeningChangesNothing_data()
{
    QTest::addColumn<QByteArray>("button");
    QTest::addColumn<QByteArray>("control");
    QTest::addColumn<QString>("address");
    QTest::addRow("Form Label2") << QByteArray("Button1") << QByteArray("Label2")
                                 << QStringLiteral("https://tr.wikipedia.org/wiki/QR_Code");
    QTest::addRow("Label2") << QByteArray("HakkindaBtn") << QByteArray("Label2") << QString::fromUtf8(Maker::AuthorUrl);
    QTest::addRow("DVIkon") << QByteArray("HakkindaBtn") << QByteArray("DVIkon") << QString::fromUtf8(Maker::MakerUrl);
    QTest::addRow("PictureBox2") << QByteArray("HakkindaBtn") << QByteArray("PictureBox2")
                                 << QString::fromUtf8(Maker::FacebookUrl);
    QTest::addRow("PictureBox3") << QByteArray("HakkindaBtn") << QByteArray("PictureBox3")
                                 << QString::fromUtf8(Maker::TwitterUrl);
}

void TestInfoWindows::failedOpeningChangesNothing()
{
    QFETCH(QByteArray, button);
    QFETCH(QByteArray, control);
    QFETCH(QString, address);
    Program program;
    // Needs the schemes to be without a handler, so it must not be combined with a Browser in the
    // same test: that would accept the address.
    NoBrowser noBrowser;
    // The desktop really refuses the address here.
    QVERIFY(!LinkOpener::open(address));

    const QStringList before = visibleWindows();
    QDialog* shown = program.press(button, [&](QDialog* dialog) {
        // The picture before the click is the reference: an error text, a changed colour or a
        // moved control would show up in the comparison after it.
        const QImage look = dialog->grab().toImage();
        QTest::mouseClick(dialog->findChild<QWidget*>(control), Qt::LeftButton);
        QVERIFY(dialog->isVisible());
        QCOMPARE(QApplication::activeModalWidget(), dialog);
        QCOMPARE(visibleWindows(), withOneMore(before, dialog));
        TEKMIRA_COMPARE_PICTURES(dialog->grab().toImage(), look);
    });
    QVERIFY(shown);
}

// Creates a QApplication, which widgets need, and runs the private slots. The moc file included
// after it is required because the Q_OBJECT classes are defined in this source file.
QTEST_MAIN(TestInfoWindows)
#include "tst_infowindows.moc"
