// Beyond the laid-out behaviour: copying the code, and the names a screen
// reader gives the controls of the main and About windows.
#include "AnaForm.h"
#include "HakkindaForm.h"
#include "MainWindowDriver.h"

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

#include <functional>
#include <memory>

using namespace Tekmira;

namespace {

// The shared driver, with the window active so shortcuts reach it.
struct Window : Testing::Window {
    Window()
    {
        form.activateWindow();
        if (!QTest::qWaitForWindowActive(&form))
            qFatal("main window never active");
    }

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

bool samePicture(const QImage& a, const QImage& b)
{
    return a.convertToFormat(QImage::Format_RGB32) == b.convertToFormat(QImage::Format_RGB32);
}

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
    w.create(QString(18, u'x'));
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
    QVERIFY(samePicture(copied, w.shownCode()));
}

void TestAnaFormDesktop::ctrlC_data()
{
    QTest::addColumn<QByteArray>("focus");
    QTest::addColumn<QString>("data"); // empty: no code shown
    QTest::addColumn<bool>("copiesPicture");
    QTest::addRow("size list") << QByteArray("Boyut") << QStringLiteral("abc") << true;
    QTest::addRow("button") << QByteArray("OlusturBtn") << QStringLiteral("abc") << true;
    QTest::addRow("text box copies its text") << QByteArray("VeriTxt") << QStringLiteral("abc") << false;
    QTest::addRow("nothing to copy") << QByteArray("Boyut") << QString() << false;
}

void TestAnaFormDesktop::ctrlC()
{
    QFETCH(QByteArray, focus);
    QFETCH(QString, data);
    QFETCH(bool, copiesPicture);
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
        QVERIFY(samePicture(clipboard->image(), w.shownCode()));
    } else {
        QVERIFY(clipboard->image().isNull());
        QCOMPARE(clipboard->text(), focus == "VeriTxt" ? QStringLiteral("bc") : QStringLiteral("önceki"));
    }
}

void TestAnaFormDesktop::controlsHaveAccessibleNames_data()
{
    QTest::addColumn<bool>("about"); // in the About window, else the main one
    QTest::addColumn<QByteArray>("control");
    QTest::addColumn<QString>("name");
    QTest::addRow("KareKodResim") << false << QByteArray("KareKodResim") << QStringLiteral("QR kodu resmi");
    QTest::addRow("PictureBox1") << false << QByteArray("PictureBox1") << QStringLiteral("QR kodu okutan telefon resmi");
    QTest::addRow("VeriTxt") << false << QByteArray("VeriTxt") << QStringLiteral("Veri");
    QTest::addRow("Boyut") << false << QByteArray("Boyut") << QStringLiteral("Boyut");
    QTest::addRow("About PictureBox1") << true << QByteArray("PictureBox1") << QStringLiteral("QR kodu okutan telefon resmi");
    QTest::addRow("About DVIkon") << true << QByteArray("DVIkon") << QStringLiteral("Dorvel web sitesi");
    QTest::addRow("About PictureBox2") << true << QByteArray("PictureBox2") << QStringLiteral("Facebook sayfamız");
    QTest::addRow("About PictureBox3") << true << QByteArray("PictureBox3") << QStringLiteral("Twitter sayfamız");
}

void TestAnaFormDesktop::controlsHaveAccessibleNames()
{
    QFETCH(bool, about);
    QFETCH(QByteArray, control);
    QFETCH(QString, name);
    std::unique_ptr<QWidget> window;
    if (about)
        window = std::make_unique<HakkindaForm>();
    else
        window = std::make_unique<AnaForm>();
    QWidget* widget = window->findChild<QWidget*>(QString::fromLatin1(control));
    QVERIFY(widget);
    // What an assistive tool is told.
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    QVERIFY(face);
    QCOMPARE(face->text(QAccessible::Name), name);
}

QTEST_MAIN(TestAnaFormDesktop)
#include "tst_anaform_desktop.moc"
