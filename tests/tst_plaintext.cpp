// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
// Text from outside the program (a Pictures folder's path, the maker's
// values) is shown exactly as its characters, never read as markup.
#include "AnaForm.h"
#include "ClickLabel.h"
#include "ComparePictures.h"
#include "Facts.h"
#include "Form.h"
#include "HakkindaForm.h"
#include "MainWindowDriver.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

using namespace Tekmira;
using namespace Tekmira::Testing;

namespace {

// A home whose desktop names `name` (inside the home) as the Pictures folder.
struct HomeWithPictures {
    QTemporaryDir dir;
    QString pictures;

    explicit HomeWithPictures(const QString& name) : pictures(dir.path() + u'/' + name)
    {
        const QDir home(dir.path());
        QFile dirs(home.filePath(".config/user-dirs.dirs"));
        if (!QDir().mkpath(pictures) || !home.mkdir(".config") || !dirs.open(QIODevice::WriteOnly)
            || dirs.write("XDG_PICTURES_DIR=\"$HOME/" + QFile::encodeName(name) + "\"\n") < 0)
            qFatal("cannot make the Pictures folder");
        qputenv("HOME", QFile::encodeName(dir.path()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(".config")));
    }
};

// Opening a FIFO for reading waits for a writer, for good if none comes.
// Should anything open this one, the guard finds the reader (a writer that
// will not wait is refused while there is none), comes as a writer and
// leaves at once, so the reader sees the end and the test goes on to fail
// instead of hanging.
class FifoGuard {
public:
    explicit FifoGuard(QByteArray path) : path_(std::move(path))
    {
        if (::mkfifo(path_.constData(), 0600) != 0)
            qFatal("cannot make the FIFO");
        thread_ = std::thread([this] {
            while (!done_) {
                const int fd = ::open(path_.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0) {
                    fired_ = true;
                    ::close(fd);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
    }
    ~FifoGuard()
    {
        done_ = true;
        thread_.join();
    }
    FifoGuard(const FifoGuard&) = delete;
    FifoGuard& operator=(const FifoGuard&) = delete;

    // Whether the guard had to let something go that hung on the FIFO.
    bool fired() const { return fired_; }

private:
    QByteArray path_;
    std::atomic<bool> done_{false};
    std::atomic<bool> fired_{false};
    std::thread thread_;
};

// text as a plain label with label's look draws it.
QImage drawnPlain(const QLabel* label, const QString& text)
{
    QLabel plain;
    plain.setTextFormat(Qt::PlainText);
    plain.setFont(label->font());
    // Qt draws the text of a label that takes the focus a pixel or two
    // higher with some fonts (Noto Sans, Cantarell); the reference follows.
    plain.setFocusPolicy(label->focusPolicy());
    plain.setPalette(label->palette());
    plain.setAutoFillBackground(label->autoFillBackground());
    plain.setContentsMargins(label->contentsMargins());
    plain.setAlignment(label->alignment());
    plain.setText(text);
    plain.resize(label->size());
    return plain.grab().toImage();
}

} // namespace

class TestPlainText : public QObject {
    Q_OBJECT
private slots:
    void statusLineShowsThePathAsItIs_data();
    void statusLineShowsThePathAsItIs();
    void everyLabelIsPlainText();
    void clickLabelIsPlainTextOnItsOwn();
};

void TestPlainText::statusLineShowsThePathAsItIs_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addRow("bold tag") << "<b>kalın</b>";
    QTest::addRow("entity") << "a&amp;b &lt;i&gt;";
    QTest::addRow("image tag naming a FIFO") << "<img src=FIFO>";
    QTest::addRow("table and line break") << "<table><tr><td>x<br>y</td></tr></table>";
}

void TestPlainText::statusLineShowsThePathAsItIs()
{
    QFETCH(QString, folder);
    QTemporaryDir outside;
    const QByteArray fifoPath = QFile::encodeName(outside.filePath("boru"));
    FifoGuard fifo(fifoPath);
    folder.replace(QStringLiteral("FIFO"), QFile::decodeName(fifoPath));
    HomeWithPictures home(folder);

    Window w;
    w.create(QStringLiteral("abc"));
    const QString expected = Facts::kaydetmeBasarili(home.pictures);
    QCOMPARE(w.save(), expected);
    // Laid out and drawn, as the window shows it.
    w.durum->adjustSize();
    w.form.resize(w.form.size() + QSize(400, 0));
    const QImage shown = w.durum->grab().toImage();
    QVERIFY(!fifo.fired());
    TEKMIRA_COMPARE_PICTURES(shown, drawnPlain(w.durum, expected));
    // What a screen reader is given is the same text.
    QCOMPARE(w.durum->text(), expected);
}

void TestPlainText::everyLabelIsPlainText()
{
    // Every label of every window, the maker's values included: none is
    // left to guess whether its text is markup.
    WindowRegistry forms;
    const QList<QWidget*> windows{forms.get<AnaForm>(), forms.get<Form>(), forms.get<HakkindaForm>()};
    int labels = 0;
    for (QWidget* window : windows) {
        for (const QLabel* label : window->findChildren<QLabel*>()) {
            ++labels;
            QVERIFY2(label->textFormat() == Qt::PlainText,
                     qPrintable(window->objectName() + u'.' + label->objectName()));
        }
        // Tooltips are the program's own fixed words; none is markup.
        for (const QWidget* control : window->findChildren<QWidget*>()) {
            QVERIFY2(!Qt::mightBeRichText(control->toolTip()),
                     qPrintable(window->objectName() + u'.' + control->objectName()));
        }
    }
    QVERIFY(labels > 0);
}

void TestPlainText::clickLabelIsPlainTextOnItsOwn()
{
    // The control itself, not only the windows that place it, takes text as
    // its characters.
    ClickLabel label;
    const QString text = QStringLiteral("<b>kalın</b> &amp;");
    label.setText(text);
    label.resize(200, 30);
    QCOMPARE(label.textFormat(), Qt::PlainText);
    TEKMIRA_COMPARE_PICTURES(label.grab().toImage(), drawnPlain(&label, text));
}

QTEST_MAIN(TestPlainText)
#include "tst_plaintext.moc"
