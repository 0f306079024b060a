// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
// Beyond the laid-out behaviour: copying the code, and what a screen reader
// is told of the main and About windows.
#include "AnaForm.h"
#include "ComparePictures.h"
#include "Facts.h"
#include "HakkindaForm.h"
#include "MainWindowDriver.h"
#include "PicturesHome.h"
#include "WindowRegistry.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <memory>

using namespace Tekmira;

namespace {

// The shared driver, active.
struct Window : Testing::ActiveWindow {
    // Right-clicks the picture and hands the menu that opens to use, which
    // must close it (or trigger an entry).
    void withContextMenu(const std::function<void(QMenu*)>& use)
    {
        bool opened = false;
        QTimer::singleShot(0, &form, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            opened = true;
            use(menu);
            if (menu->isVisible())
                menu->close();
        });
        const QPoint at = resim->rect().center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, resim->mapToGlobal(at));
        QApplication::sendEvent(resim, &event);
        QVERIFY2(opened, "no context menu opened");
    }
};

QAction* onlyEntry(QMenu* menu)
{
    const QList<QAction*> entries = menu->actions();
    return entries.size() == 1 ? entries.first() : nullptr;
}

// Picks the entry as a user does with the keyboard. (A click made up by
// QTest does not trigger an entry of Qt 6.8's menus under the offscreen
// platform.)
void choose(QMenu* menu, QAction* entry)
{
    menu->setActiveAction(entry);
    QTest::keyClick(menu, Qt::Key_Return);
}

// Records what a screen reader says of the accessibility events the program
// sends, as its bridge receives them: a notification that is shown is said
// with the labels inside it, read at that moment. Each is kept with the
// control it came from.
struct AccessEvents {
    struct Heard {
        QAccessibleInterface* from;
        QString what;
        // A notification's label was renamed to what it says just before
        // it was shown: a reader that keeps what it read of an object would
        // say the last message again otherwise.
        bool renamedFirst = true;
    };
    static inline std::vector<Heard> heard;
    static inline QString renamed;

    AccessEvents()
    {
        heard.clear();
        renamed.clear();
        QAccessible::installUpdateHandler([](QAccessibleEvent* event) {
            QAccessibleInterface* face = event->accessibleInterface();
            if (!face)
                return;
            // Only what a notification says: a screen reader's history keeps
            // notifications, never announcements.
            if (event->type() == QAccessible::NameChanged && face->parent()
                && face->parent()->role() == QAccessible::Notification) {
                renamed = face->text(QAccessible::Name);
                return;
            }
            if (event->type() != QAccessible::ObjectShow || face->role() != QAccessible::Notification)
                return;
            QStringList labels;
            for (int i = 0; i < face->childCount(); ++i)
                labels << face->child(i)->text(QAccessible::Name);
            heard.push_back({face->parent(), labels.join(u' '), renamed == labels.join(u' ')});
            renamed.clear();
        });
    }
    ~AccessEvents() { QAccessible::installUpdateHandler(nullptr); }

    // What was said from the control.
    static QStringList from(QObject* object)
    {
        QStringList said;
        for (const Heard& h : heard)
            if (h.from == QAccessible::queryAccessibleInterface(object))
                said << h.what;
        return said;
    }
};

} // namespace

class TestAnaFormDesktop : public QObject {
    Q_OBJECT
private slots:
    void copyEntryIsDisabledWithoutAPicture();
    void copyEntryPutsTheShownPictureOnTheClipboard();
    void ctrlC_data();
    void ctrlC();
    void controlsHaveAccessibleNames_data();
    void controlsHaveAccessibleNames();
    void sizeListIsLabelledBesideItsGroup();
    void codePictureDescribesItsCode_data();
    void codePictureDescribesItsCode();
    void statusMessagesAreAnnounced();
};

void TestAnaFormDesktop::copyEntryIsDisabledWithoutAPicture()
{
    Window w;
    QApplication::clipboard()->setText(QStringLiteral("önceki"));
    auto check = [&] {
        w.withContextMenu([](QMenu* menu) {
            QAction* entry = onlyEntry(menu);
            QVERIFY(entry);
            QCOMPARE(entry->text(), QStringLiteral("Kopyala"));
            QVERIFY(!entry->isEnabled());
            choose(menu, entry);
        });
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("önceki"));
    };
    check();
    // A text too long for the size empties the picture again.
    w.create(QStringLiteral("abc"));
    w.create(QString(Facts::Boyutlar.front().kapasite + 1, u'x'));
    QVERIFY(w.resim->image().isNull());
    check();
}

void TestAnaFormDesktop::copyEntryPutsTheShownPictureOnTheClipboard()
{
    Window w;
    w.create(QStringLiteral("abc"));
    QApplication::clipboard()->clear();
    w.withContextMenu([](QMenu* menu) {
        QAction* entry = onlyEntry(menu);
        QVERIFY(entry);
        QVERIFY(entry->isEnabled());
        choose(menu, entry);
    });
    const QImage copied = QApplication::clipboard()->image();
    QCOMPARE(copied.size(), QSize(85, 85));
    TEKMIRA_COMPARE_PICTURES(copied.convertToFormat(QImage::Format_RGB32),
                             w.shownCode().convertToFormat(QImage::Format_RGB32));
}

void TestAnaFormDesktop::ctrlC_data()
{
    QTest::addColumn<QByteArray>("focus");
    QTest::addColumn<QString>("data"); // empty: no code shown
    QTest::addColumn<bool>("copiesPicture");
    QTest::addColumn<QString>("text"); // on the clipboard when no picture is
    const QString before = QStringLiteral("önceki");
    QTest::addRow("size list") << QByteArray("Boyut") << QStringLiteral("abc") << true << QString();
    QTest::addRow("button") << QByteArray("OlusturBtn") << QStringLiteral("abc") << true << QString();
    QTest::addRow("text box copies its text")
        << QByteArray("VeriTxt") << QStringLiteral("abc") << false << QStringLiteral("bc");
    QTest::addRow("nothing to copy") << QByteArray("Boyut") << QString() << false << before;
}

void TestAnaFormDesktop::ctrlC()
{
    QFETCH(QByteArray, focus);
    QFETCH(QString, data);
    QFETCH(bool, copiesPicture);
    QFETCH(QString, text);
    Window w;
    if (!data.isEmpty())
        w.create(data);
    QClipboard* clipboard = QApplication::clipboard();
    clipboard->setText(QStringLiteral("önceki"));

    // In the text box, the selection "bc".
    w.veri->setPlainText(QStringLiteral("abc"));
    QTextCursor cursor = w.veri->textCursor();
    cursor.setPosition(1);
    cursor.setPosition(3, QTextCursor::KeepAnchor);
    w.veri->setTextCursor(cursor);

    auto* control = w.form.findChild<QWidget*>(QString::fromLatin1(focus));
    control->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), control);
    QTest::keyClick(control, Qt::Key_C, Qt::ControlModifier);

    if (copiesPicture) {
        TEKMIRA_COMPARE_PICTURES(clipboard->image().convertToFormat(QImage::Format_RGB32),
                                 w.shownCode().convertToFormat(QImage::Format_RGB32));
    } else {
        QVERIFY(clipboard->image().isNull());
        QCOMPARE(clipboard->text(), text);
    }
}

void TestAnaFormDesktop::controlsHaveAccessibleNames_data()
{
    QTest::addColumn<bool>("about");         // in the About window, else the main one
    QTest::addColumn<QByteArray>("control"); // empty: the window itself
    QTest::addColumn<QString>("name");
    QTest::addColumn<QAccessible::Role>("role");
    // Read after the name, so a tooltip that only repeats it is none.
    QTest::addColumn<QString>("description");
    using A = QAccessible;
    QTest::addRow("AnaForm") << false << QByteArray() << "Tekmira" << A::Window << "";
    QTest::addRow("KareKodResim") << false << QByteArray("KareKodResim") << "QR kodu resmi" << A::Client << "";
    QTest::addRow("PictureBox1") << false << QByteArray("PictureBox1") << "QR kodu okutan telefon resmi" << A::Client
                                 << "";
    QTest::addRow("VeriTxt") << false << QByteArray("VeriTxt") << "Veri" << A::EditableText << "";
    QTest::addRow("Boyut") << false << QByteArray("Boyut") << "Boyut" << A::ComboBox << "";
    QTest::addRow("Button1: its tooltip is its name")
        << false << QByteArray("Button1") << "QR Kodu Veri Kapasitesi" << A::Button << "";
    QTest::addRow("OlusturBtn") << false << QByteArray("OlusturBtn") << "Oluştur" << A::Button << "";
    QTest::addRow("DurumTxt") << false << QByteArray("DurumTxt") << Facts::Hazir << A::StatusBar << "";
    QTest::addRow("About PictureBox1") << true << QByteArray("PictureBox1") << "QR kodu okutan telefon resmi"
                                       << A::Client << "";
    QTest::addRow("About DVIkon: its tooltip adds to its name")
        << true << QByteArray("DVIkon") << "Dorvel web sitesi" << A::Link << "Dorvel web sitesini ziyaret et";
    QTest::addRow("About PictureBox2") << true << QByteArray("PictureBox2") << "Facebook sayfamız" << A::Link
                                       << "Bizi Facebook'ta takip edin";
    QTest::addRow("About PictureBox3") << true << QByteArray("PictureBox3") << "Twitter sayfamız" << A::Link
                                       << "Bizi Twitter'da takip edin";
}

void TestAnaFormDesktop::controlsHaveAccessibleNames()
{
    QFETCH(bool, about);
    QFETCH(QByteArray, control);
    QFETCH(QString, name);
    QFETCH(QAccessible::Role, role);
    QFETCH(QString, description);
    WindowRegistry forms;
    QWidget* window = about ? static_cast<QWidget*>(forms.get<HakkindaForm>()) : forms.get<AnaForm>();
    QWidget* widget = control.isEmpty() ? window : window->findChild<QWidget*>(QString::fromLatin1(control));
    QVERIFY(widget);
    // What an assistive tool is told.
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    QVERIFY(face);
    QCOMPARE(face->text(QAccessible::Name), name);
    QCOMPARE(face->role(), role);
    QCOMPARE(face->text(QAccessible::Description), description);
}

void TestAnaFormDesktop::sizeListIsLabelledBesideItsGroup()
{
    // Orca 48 takes no label from an ancestor, and the group box around the
    // size list is one: the list's label must be an object beside it.
    WindowRegistry forms;
    QWidget* boyut = forms.get<AnaForm>()->findChild<QWidget*>(QStringLiteral("Boyut"));
    QVERIFY(boyut);
    QStringList beside;
    for (const auto& [label, relation] : QAccessible::queryAccessibleInterface(boyut)->relations(QAccessible::Label)) {
        auto* widget = qobject_cast<QWidget*>(label->object());
        if (widget && !widget->isAncestorOf(boyut))
            beside << label->text(QAccessible::Name);
    }
    QCOMPARE(beside, QStringList{QStringLiteral("Boyut:")});
}

void TestAnaFormDesktop::codePictureDescribesItsCode_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("size");
    QTest::addColumn<QString>("description");
    const int cut = Facts::AciklamaSiniri;
    const QString full = QString(cut, u'a');
    const QString smallest = Facts::Boyutlar.front().etiket;
    // The first size with room for the description's cut and the longest
    // tail here (a flag and " sonra": 13 bytes more).
    const auto roomyRow = std::find_if(Facts::Boyutlar.begin(), Facts::Boyutlar.end(),
                                       [&](const auto& row) { return row.kapasite >= cut + 13; });
    QVERIFY2(roomyRow != Facts::Boyutlar.end(), "no size holds the description's cut and more");
    const QString roomy = roomyRow->etiket;
    QTest::addRow("short text") << "abc" << smallest << smallest + ": abc";
    QTest::addRow("exactly the limit") << full << roomy << roomy + ": " + full;
    QTest::addRow("one more is cut") << full + u'b' << roomy << roomy + ": " + full + u'…';
    // The cut never falls inside a character as heard. The flag just before
    // the cut goes whole, as a cut between code points would take it too.
    QTest::addRow("cut before a flag") << QString(cut - 1, u'a') + QStringLiteral("🇹🇷 sonra") << roomy
                                       << roomy + ": " + QString(cut - 1, u'a') + u'…';
    // Where a cut between code points differs: the cut falls between the
    // flag's two letters, or between a letter and its accent.
    const QString flag = QStringLiteral("🇹🇷");
    const QString accented = QStringLiteral("e\u0301"); // é as e and a combining acute
    QTest::addRow("flag across the cut") << QString(cut - 2, u'a') + flag + u'b' << roomy
                                         << roomy + ": " + QString(cut - 2, u'a') + u'…';
    QTest::addRow("flag ends at the cut")
        << QString(cut - 4, u'a') + flag + u'b' << roomy << roomy + ": " + QString(cut - 4, u'a') + flag + u'…';
    QTest::addRow("accent across the cut")
        << QString(cut - 1, u'a') + accented + u'b' << roomy << roomy + ": " + QString(cut - 1, u'a') + u'…';
    QTest::addRow("accent ends at the cut")
        << QString(cut - 2, u'a') + accented + u'b' << roomy << roomy + ": " + QString(cut - 2, u'a') + accented + u'…';
    QTest::addRow("accent after the cut")
        << full + u'\u0301' + u'b' << roomy << roomy + ": " + QString(cut - 1, u'a') + u'…';
    QTest::addRow("lines read as one") << "ilk\nikinci" << smallest << smallest + ": ilk ikinci";
    QTest::addRow("too long for the size: no code")
        << QString(Facts::Boyutlar.front().kapasite + 1, u'x') << smallest << "";
}

void TestAnaFormDesktop::codePictureDescribesItsCode()
{
    QFETCH(QString, text);
    QFETCH(QString, size);
    QFETCH(QString, description);
    Window w;
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(w.resim);
    QVERIFY(face);
    QCOMPARE(face->text(QAccessible::Description), QString());
    // A code before, so an empty result must clear its description.
    w.create(QStringLiteral("önce"));
    QCOMPARE(face->text(QAccessible::Description), Facts::Boyutlar.front().etiket + QStringLiteral(": önce"));

    w.create(text, size);
    QCOMPARE(face->text(QAccessible::Description), description);
    QCOMPARE(face->text(QAccessible::Name), QStringLiteral("QR kodu resmi"));
    // Choosing another size afterwards does not change what is shown.
    w.boyut->setCurrentIndex(9);
    QCOMPARE(face->text(QAccessible::Description), description);
}

void TestAnaFormDesktop::statusMessagesAreAnnounced()
{
    // Qt hands out events only while an assistive-technology bridge is on,
    // which the offscreen platform has none of; tst_anaform_announce runs
    // this case on X11 with the AT-SPI bus up.
    if (!QTest::qWaitFor([] { return QAccessible::isActive(); }, 500))
        QSKIP("no accessibility bridge on this platform");
    Testing::PicturesHome home;
    Testing::Window w;
    AccessEvents events;
    const QString empty = Facts::VeriBos;
    const QString saved = Facts::kaydetmeBasarili(home.pictures);
    const QString noCode = Facts::ResimBos;
    const QString abc = Facts::Boyutlar.front().etiket + QStringLiteral(": abc");

    w.create(QString());
    QCOMPARE(AccessEvents::from(w.durum), QStringList{empty});
    // The same message again is a new outcome and is said again.
    w.create(QString());
    QCOMPARE(AccessEvents::from(w.durum), QStringList({empty, empty}));
    // A code is said by its description and leaves the line as it is.
    w.create(QStringLiteral("abc"));
    QCOMPARE(AccessEvents::from(w.durum), QStringList({empty, empty, abc}));
    QCOMPARE(w.durum->text(), empty);
    QCOMPARE(w.save(), saved);
    // Too long for the size: the picture is empty, and that is said too.
    w.create(QString(Facts::Boyutlar.front().kapasite + 1, u'x'));
    QCOMPARE(AccessEvents::from(w.durum), QStringList({empty, empty, abc, saved, noCode}));
    QCOMPARE(w.durum->text(), saved);
    for (const AccessEvents::Heard& h : AccessEvents::heard)
        QVERIFY2(h.renamedFirst, qPrintable(h.what + QStringLiteral(": shown without its label renamed first")));

    // A status bar named by what it shows, holding the notification that
    // says the messages, with them in a label (Orca keeps a label's text in
    // its history, and reads a status bar for its status-bar command).
    QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(w.durum);
    QCOMPARE(bar->role(), QAccessible::StatusBar);
    QCOMPARE(bar->text(QAccessible::Name), saved);
    QCOMPARE(bar->childCount(), 1);
    QAccessibleInterface* notification = bar->child(0);
    QCOMPARE(notification->role(), QAccessible::Notification);
    QCOMPARE(notification->parent(), bar);
    QCOMPARE(bar->indexOfChild(notification), 0);
    QCOMPARE(notification->childCount(), 1);
    QAccessibleInterface* label = notification->child(0);
    QCOMPARE(label->role(), QAccessible::StaticText);
    QCOMPARE(label->parent(), notification);
    // Neither is drawn: the status line alone shows its text.
    QVERIFY(notification->state().invisible && label->state().invisible);
    QCOMPARE(QAccessible::queryAccessibleInterface(&w.form)->role(), QAccessible::Window);
}

QTEST_MAIN(TestAnaFormDesktop)
#include "tst_anaform_desktop.moc"
