// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
// Dragging the shown code out of the main window: what is offered, where
// its file lives, and what dragging leaves alone.
#include "AnaForm.h"
#include "Decoders.h"
#include "DragFolder.h"
#include "Facts.h"
#include "KodSurukle.h"
#include "LimitedTextEdit.h"
#include "PictureBox.h"
#include "PicturesHome.h"
#include "RecordingWindow.h"
#include "ScopedEnv.h"
#include "WindowRegistry.h"

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QMimeData>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <sys/stat.h>

#include <memory>

using namespace Tekmira;
using Tekmira::Testing::farEnough;
using Tekmira::Testing::Offered;
using Tekmira::Testing::onlyEntryIn;
using Tekmira::Testing::PicturesHome;

namespace {

using Window = Tekmira::Testing::RecordingWindow;

unsigned modeOf(const QString& path)
{
    struct stat info{};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0xFFFF;
}

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

enum class Press { NoCode, BesideTheCode, TooShort, RightButton };

} // namespace

class TestAnaFormDrag : public QObject {
    Q_OBJECT
private slots:
    void dragOffersTheCodeAndLeavesTheRestAlone();
    void eachDragHasAFileOfItsOwn();
    void withoutARuntimeFolderTheTempFolderServes_data();
    void withoutARuntimeFolderTheTempFolderServes();
    void nothingToDrag_data();
    void nothingToDrag();
    void dragInTheRealWindowChangesNothing();
    void withFewDescriptorsLeftNothingElseBreaks();
};

void TestAnaFormDrag::dragOffersTheCodeAndLeavesTheRestAlone()
{
    QTemporaryDir runtime;
    ScopedEnv xdg("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    PicturesHome home;
    auto w = std::make_unique<Window>();
    w->create(QStringLiteral("abc"));
    const QImage before = w->resim->image();
    const QPoint at = w->form->pos();

    w->pressAndMove(w->onCode(), QPoint(farEnough(), 0));

    QCOMPARE(w->form->drags.size(), std::size_t(1));
    const Offered& offered = w->form->drags.front();
    QVERIFY(offered.formats.contains("image/png"));
    QVERIFY(offered.formats.contains("text/uri-list"));
    QCOMPARE(offered.pixmap, QSize(85, 85));
    TEKMIRA_COMPARE_DECODED(QImage::fromData(offered.png, "PNG"), QByteArray("abc"));

    // The file: the drag's file name, the same bytes, in a folder of the user's
    // alone inside the runtime folder.
    QCOMPARE(offered.urls.size(), 1);
    QVERIFY(offered.urls.front().isLocalFile());
    const QString file = offered.urls.front().toLocalFile();
    QCOMPARE(QFileInfo(file).fileName(), Facts::SurukleDosyaAdi);
    QCOMPARE(contents(file), offered.png);
    const QDir runtimeDir(runtime.path());
    const QStringList made = runtimeDir.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QCOMPARE(made.size(), 1);
    const QString dragFolder = runtimeDir.filePath(made.front());
    QVERIFY(file.startsWith(dragFolder + u'/'));
    QCOMPARE(modeOf(dragFolder), 0700u);

    // Dragging changed nothing else: the picture, the window's place, the
    // Pictures folder and the save counter.
    QCOMPARE(w->resim->image(), before);
    QCOMPARE(w->form->pos(), at);
    QVERIFY(home.saved().isEmpty());
    QCOMPARE(w->save(), Facts::kaydetmeBasarili(home.pictures));
    QCOMPARE(home.saved(), QStringList{Facts::kayitAdi(1)});
    // A save writes exactly what the drag offered.
    QCOMPARE(contents(home.code(1)), offered.png);

    // The folder goes with the window, when the program ends.
    w.reset();
    QVERIFY(!QFileInfo::exists(dragFolder));
}

void TestAnaFormDrag::eachDragHasAFileOfItsOwn()
{
    QTemporaryDir runtime;
    ScopedEnv xdg("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    Window w;
    w.create(QStringLiteral("ilk"));
    w.pressAndMove(w.onCode(), QPoint(0, farEnough()));
    w.create(QStringLiteral("ikinci"));
    w.pressAndMove(w.onCode(), QPoint(-farEnough(), 0));

    QCOMPARE(w.form->drags.size(), std::size_t(2));
    const QString first = w.form->drags[0].urls.value(0).toLocalFile();
    const QString second = w.form->drags[1].urls.value(0).toLocalFile();
    QVERIFY(!first.isEmpty() && first != second);
    // A drop still reading the first file gets the first code.
    TEKMIRA_COMPARE_DECODED(QImage(first), QByteArray("ilk"));
    TEKMIRA_COMPARE_DECODED(QImage(second), QByteArray("ikinci"));
}

void TestAnaFormDrag::withoutARuntimeFolderTheTempFolderServes_data()
{
    // runtime: XDG_RUNTIME_DIR (null: unset).
    QTest::addColumn<QByteArray>("runtime");
    QTest::addRow("unset") << QByteArray();
    // A relative one would follow wherever the program was started; here
    // it names a writable folder beside the current one.
    QTest::addRow("relative") << QByteArray("calisma");
}

void TestAnaFormDrag::withoutARuntimeFolderTheTempFolderServes()
{
    QFETCH(QByteArray, runtime);
    QTemporaryDir temp;
    QTemporaryDir current;
    QVERIFY(QDir(current.path()).mkdir("calisma"));
    const QString wasCurrent = QDir::currentPath();
    QVERIFY(QDir::setCurrent(current.path()));
    const auto back = qScopeGuard([&] { QDir::setCurrent(wasCurrent); });
    ScopedEnv xdg("XDG_RUNTIME_DIR", runtime);
    ScopedEnv tmpdir("TMPDIR", QFile::encodeName(temp.path()));
    SuruklemeKlasoru klasor;

    const QImage code = [] {
        WindowRegistry forms;
        AnaForm form(forms);
        form.findChild<LimitedTextEdit*>("VeriTxt")->setPlainText("abc");
        form.findChild<QComboBox*>("Boyut")->setCurrentIndex(0);
        QTest::mouseClick(form.findChild<QPushButton*>("OlusturBtn"), Qt::LeftButton);
        return form.findChild<PictureBox*>("KareKodResim")->image();
    }();
    const std::unique_ptr<QMimeData> data = SuruklemeVerisi(code, klasor);
    QVERIFY(data);
    // The drag folder is the one thing made, and in the temporary folder.
    const QString made = onlyEntryIn(temp.path());
    QVERIFY(!made.isEmpty());
    QVERIFY(QDir(current.filePath("calisma")).isEmpty());
    QCOMPARE(modeOf(made), 0700u);
    QCOMPARE(data->urls().size(), 1);
    QVERIFY(data->urls().front().toLocalFile().startsWith(made + u'/'));
    QCOMPARE(contents(data->urls().front().toLocalFile()), data->data("image/png"));
    // No picture, nothing offered.
    QVERIFY(!SuruklemeVerisi(QImage(), klasor));
}

void TestAnaFormDrag::nothingToDrag_data()
{
    QTest::addColumn<Press>("press");
    QTest::addRow("no code shown") << Press::NoCode;
    QTest::addRow("pressed beside the code") << Press::BesideTheCode;
    QTest::addRow("moved less than the drag distance") << Press::TooShort;
    QTest::addRow("right button") << Press::RightButton;
}

void TestAnaFormDrag::nothingToDrag()
{
    QFETCH(Press, press);
    QTemporaryDir runtime;
    ScopedEnv xdg("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    Window w;
    if (press != Press::NoCode)
        w.create(QStringLiteral("abc"));
    switch (press) {
    case Press::NoCode:
        w.pressAndMove(w.resim->rect().center(), QPoint(farEnough(), 0));
        break;
    case Press::BesideTheCode:
        w.pressAndMove(w.resim->imageRect().topLeft() - QPoint(3, 3), QPoint(farEnough(), 0));
        break;
    case Press::TooShort:
        w.pressAndMove(w.onCode(), QPoint(farEnough() - 2, 0));
        break;
    case Press::RightButton:
        w.pressAndMove(w.onCode(), QPoint(farEnough(), 0), Qt::RightButton);
        break;
    }
    QVERIFY(w.form->drags.empty());
    QVERIFY(QDir(runtime.path()).isEmpty());
}

void TestAnaFormDrag::dragInTheRealWindowChangesNothing()
{
    // The window as the program has it: the drag goes to the platform (here
    // the offscreen one, which refuses every drop).
    QTemporaryDir runtime;
    ScopedEnv xdg("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    PicturesHome home;
    WindowRegistry forms;
    AnaForm* form = forms.get<AnaForm>();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form));
    auto* resim = form->findChild<PictureBox*>("KareKodResim");
    form->findChild<LimitedTextEdit*>("VeriTxt")->setPlainText("abc");
    QTest::mouseClick(form->findChild<QPushButton*>("OlusturBtn"), Qt::LeftButton);
    const QImage before = resim->image();
    const QPoint from = resim->imageRect().center();
    QTest::mousePress(resim, Qt::LeftButton, {}, from);
    const QPoint to = from + QPoint(farEnough(), farEnough());
    QMouseEvent move(QEvent::MouseMove, to, resim->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(resim, &move);
    QTest::mouseRelease(resim, Qt::LeftButton, {}, to);

    QCOMPARE(resim->image(), before);
    QVERIFY(home.saved().isEmpty());
    QCOMPARE(QDir(runtime.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1);
    QTest::mouseClick(form->findChild<QPushButton*>("KaydetBtn"), Qt::LeftButton);
    QCOMPARE(home.saved(), QStringList{Facts::kayitAdi(1)});
}

void TestAnaFormDrag::withFewDescriptorsLeftNothingElseBreaks()
{
    // The drags, with from none to a few more descriptors free than a drag
    // asks for, in a process of its own (see drag_few.cpp).
    QTemporaryDir runtime;
    ScopedEnv xdg("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    PicturesHome home;
    QTemporaryDir temp;
    ScopedEnv tmpdir("TMPDIR", QFile::encodeName(temp.path()));
    QProcess helper;
    helper.setProcessChannelMode(QProcess::ForwardedChannels);
    helper.start(TEKMIRA_DRAGFEW, {home.pictures});
    QVERIFY(helper.waitForFinished(30000));
    QCOMPARE(helper.exitStatus(), QProcess::NormalExit);
    if (helper.exitCode() == 77)
        QSKIP("the open-file limit cannot be lowered here");
    QCOMPARE(helper.exitCode(), 0);
    QCOMPARE(home.saved(), QStringList{Facts::kayitAdi(1)});
    QVERIFY(QDir(runtime.path()).isEmpty());
    QVERIFY(QDir(temp.path()).isEmpty());
}

QTEST_MAIN(TestAnaFormDrag)
#include "tst_anaform_drag.moc"
