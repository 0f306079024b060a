// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
#include "AnaForm.h"

#include "Accessibility.h"
#include "Anchoring.h"
#include "DurumMetinleri.h"
#include "FlatButton.h"
#include "Form.h"
#include "HakkindaForm.h"
#include "KareKod.h"
#include "KodKaydet.h"
#include "KodSurukle.h"
#include "LimitedTextEdit.h"
#include "Look.h"
#include "PictureBox.h"
#include "StatusLabel.h"
#include "TelefonResmi.h"
#include "ToolTip.h"
#include "WindowRegistry.h"
#include "WindowRules.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDrag>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QResizeEvent>
#include <QShortcut>
#include <QTextBoundaryFinder>
#include <QWindow>

namespace Tekmira {

namespace {

constexpr QSize ClientSize{512, 289};

// Shows an information window modally over the main window. A transient
// parent alone keeps it above the main window and out of the taskbar; a Qt
// parent would also make the main window own the registry's window.
void showOver(QWidget* owner, QDialog* dialog)
{
    dialog->winId();
    if (QWindow* handle = dialog->windowHandle())
        handle->setTransientParent(owner->window()->windowHandle());
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->exec();
}

// A folder's path as the status line shows it inside its text: on one line,
// a line break (or any other control character) shown as its symbol, and,
// when it holds anything that is not left to right, isolated in a direction
// of its own, so that a right-to-left override in a folder's name reorders
// neither the status text around it nor the line. An isolate the path
// leaves open is closed, and one it closes that it never opened is given
// an opening of its own, so the path's isolate is never closed early.
QString yolGosterimi(const QString& yol)
{
    constexpr char16_t fsi = 0x2068, pdi = 0x2069;
    QString gosterilen;
    gosterilen.reserve(yol.size() + 2);
    bool yonlu = false;
    int acik = 0;
    int fazlaKapanan = 0;
    for (qsizetype at = 0; at < yol.size(); ++at) {
        const QChar c = yol.at(at);
        const char16_t u = c.unicode();
        if (u == u'\n' || u == 0x85 || u == 0x2028 || u == 0x2029) {
            gosterilen += QChar(0x2424); // SYMBOL FOR NEWLINE
            continue;
        }
        if (u < 0x20) {
            gosterilen += QChar(char16_t(0x2400 + u)); // the control's own picture
            continue;
        }
        if (u == 0x7f) {
            gosterilen += QChar(0x2421);
            continue;
        }
        if (u >= 0x80 && u < 0xa0) {
            gosterilen += QChar(QChar::ReplacementCharacter);
            continue;
        }
        // A character past the first plane has its direction as a whole.
        char32_t kod = u;
        if (c.isHighSurrogate() && at + 1 < yol.size() && yol.at(at + 1).isLowSurrogate())
            kod = QChar::surrogateToUcs4(c, yol.at(at + 1));
        switch (QChar::direction(kod)) {
        case QChar::DirR:
        case QChar::DirAL:
        case QChar::DirAN:
        case QChar::DirRLE:
        case QChar::DirRLO:
        case QChar::DirLRE:
        case QChar::DirLRO:
        case QChar::DirPDF:
            yonlu = true;
            break;
        case QChar::DirLRI:
        case QChar::DirRLI:
        case QChar::DirFSI:
            yonlu = true;
            ++acik;
            break;
        case QChar::DirPDI:
            yonlu = true;
            if (acik > 0)
                --acik;
            else
                ++fazlaKapanan;
            break;
        default:
            break;
        }
        gosterilen += c;
    }
    if (!yonlu)
        return gosterilen;
    return QString(fazlaKapanan + 1, QChar(fsi)) + gosterilen + QString(acik + 1, QChar(pdi));
}

// text on one line, cut after at most `most` characters (never inside a
// character a reader hears as one) with "…".
QString kisaltilmis(QString text, int most)
{
    text.replace(u'\n', u' ');
    if (text.size() <= most)
        return text;
    QTextBoundaryFinder harfler(QTextBoundaryFinder::Grapheme, text);
    harfler.setPosition(most);
    if (!harfler.isAtBoundary())
        harfler.toPreviousBoundary();
    return text.left(qMax<qsizetype>(0, harfler.position())) + u'…';
}

// Qt keeps input from a window that a modal window blocks, but a press
// through the accessibility bus is no input event; it is let through only
// in the window that is not blocked.
bool blockedByModal(const QWidget* window)
{
    const QWidget* modal = QApplication::activeModalWidget();
    return modal && modal != window->window();
}

} // namespace

AnaForm::AnaForm(WindowRegistry& forms, QWidget* parent) : QWidget(parent), forms_(forms)
{
    InitializeComponent();
}

AnaForm::~AnaForm() = default;

void AnaForm::InitializeComponent()
{
    // The font and the colours first: each control takes them as it is
    // made and is laid out once, in the window's face, instead of the window
    // handing them down to every control afterwards.
    setFont(Look::tahoma(9.75));
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Look::SteelBlue);
    palette.setColor(QPalette::WindowText, Qt::white);
    setPalette(palette);
    Look::tileBackground(this);

    Aciklama = new ToolTip(this);

    Button1 = new FlatButton(this);
    PictureBox1 = new PictureBox(this);
    Label1 = new QLabel(this);
    DurumTxt = new StatusLabel(this);
    KareKodResim = new PictureBox(this);
    GroupBox2 = new QGroupBox(this);
    GroupBox1 = new QGroupBox(this);
    KaydetBtn = new FlatButton(this);
    HakkindaBtn = new FlatButton(this);
    OlusturBtn = new FlatButton(this);
    VeriTxt = new LimitedTextEdit(GroupBox1);
    Boyut = new QComboBox(GroupBox2);

    // The window first: its size is what every position below refers to.
    setObjectName(QStringLiteral("AnaForm"));
    setWindowTitle(QStringLiteral("Tekmira"));
    setWindowIcon(Look::programIcon());
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    resize(ClientSize);
    // The smallest window is the one it opens with.
    setMinimumSize(ClientSize);
    auto* anchors = new Anchoring(this, ClientSize);

    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(483, 265, 24, 24);
    Button1->setText(QStringLiteral("?"));
    Aciklama->SetToolTip(Button1, QStringLiteral("QR Kodu Veri Kapasitesi?"));
    anchors->anchor(Button1, Anchoring::Bottom | Anchoring::Right);

    PictureBox1->setObjectName(QStringLiteral("PictureBox1"));
    PictureBox1->setGeometry(104, 44, 64, 64);
    PictureBox1->setSizeMode(PictureBox::SizeMode::AutoSize);
    PictureBox1->setImage(Look::picture(QStringLiteral("qrkodeiconn")));
    anchors->anchor(PictureBox1, Anchoring::Top | Anchoring::Left);

    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(27, 117, 217, 74);
    Label1->setWordWrap(true);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label1->setTextFormat(Qt::PlainText);
    Label1->setText(QStringLiteral("QR kodu oluşturmak için Veri alanını doldurun. Boyutunu seçip, "
                                   "Oluştura tıklatın. Kaydetmek için ise Kaydete tıklatın."));
    anchors->anchor(Label1, Anchoring::Top | Anchoring::Left);

    DurumTxt->setObjectName(QStringLiteral("DurumTxt"));
    DurumTxt->setGeometry(0, 269, 512, 20);
    DurumTxt->setAutoFillBackground(true);
    DurumTxt->setPalette(Look::withColours(DurumTxt->palette(), Look::Gainsboro, Qt::black));
    DurumTxt->setContentsMargins(5, 0, 0, 0);
    DurumTxt->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    DurumTxt->setText(DurumMetni::Hazir);
    anchors->dockBottom(DurumTxt);

    KareKodResim->setObjectName(QStringLiteral("KareKodResim"));
    KareKodResim->setGeometry(12, 12, 246, 239);
    KareKodResim->setSizeMode(PictureBox::SizeMode::CenterImage);
    anchors->anchor(KareKodResim, Anchoring::Top | Anchoring::Bottom | Anchoring::Left | Anchoring::Right);

    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    GroupBox2->setGeometry(264, 159, 236, 57);
    GroupBox2->setTitle(QStringLiteral("Boyut:"));
    Look::tileBackground(GroupBox2);
    anchors->anchor(GroupBox2, Anchoring::Bottom | Anchoring::Right);

    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setGeometry(264, 8, 236, 145);
    GroupBox1->setTitle(QStringLiteral("Veri:"));
    Look::tileBackground(GroupBox1);
    anchors->anchor(GroupBox1, Anchoring::Top | Anchoring::Bottom | Anchoring::Right);

    KaydetBtn->setObjectName(QStringLiteral("KaydetBtn"));
    KaydetBtn->setGeometry(425, 224, 75, 27);
    KaydetBtn->setText(QStringLiteral("Kaydet"));
    KaydetBtn->setEnabled(false);
    anchors->anchor(KaydetBtn, Anchoring::Bottom | Anchoring::Right);

    HakkindaBtn->setObjectName(QStringLiteral("HakkindaBtn"));
    HakkindaBtn->setGeometry(263, 224, 75, 27);
    HakkindaBtn->setText(QStringLiteral("Hakkında"));
    anchors->anchor(HakkindaBtn, Anchoring::Bottom | Anchoring::Right);

    OlusturBtn->setObjectName(QStringLiteral("OlusturBtn"));
    OlusturBtn->setGeometry(344, 224, 75, 27);
    OlusturBtn->setText(QStringLiteral("Oluştur"));
    anchors->anchor(OlusturBtn, Anchoring::Bottom | Anchoring::Right);

    VeriTxt->setObjectName(QStringLiteral("VeriTxt"));
    VeriTxt->setGeometry(9, 22, 218, 112);
    VeriTxt->setFrameShape(QFrame::NoFrame);
    VeriTxt->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    VeriTxt->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    VeriTxt->setTabChangesFocus(true);
    VeriTxt->setMaxLength(VeriSiniri);
    VeriTxt->setPalette(Look::withColours(VeriTxt->palette(), Look::Gainsboro, Qt::black));
    VeriTxt->setAutoFillBackground(true);
    (new Anchoring(GroupBox1, GroupBox1->size()))
        ->anchor(VeriTxt, Anchoring::Top | Anchoring::Bottom | Anchoring::Left | Anchoring::Right);

    Boyut->setObjectName(QStringLiteral("Boyut"));
    Boyut->setGeometry(9, 22, 218, 24);
    Boyut->setEditable(false);
    Boyut->setPalette(Look::withColours(Boyut->palette(), Look::Gainsboro, Qt::black));
    for (const BoyutSatiri& satir : BoyutTablosu)
        Boyut->addItem(satir.etiket);
    // Nothing is chosen until the window loads.
    Boyut->setCurrentIndex(-1);
    (new Anchoring(GroupBox2, GroupBox2->size()))
        ->anchor(Boyut, Anchoring::Top | Anchoring::Bottom | Anchoring::Left | Anchoring::Right);

    // Stacking: the control listed first lies in front.
    Look::stackInListedOrder({Button1, PictureBox1, Label1, DurumTxt, KareKodResim, GroupBox2, GroupBox1, KaydetBtn,
                              HakkindaBtn, OlusturBtn});

    // Keyboard order by tab index; equal indices go in listing order, and a
    // group box's index places the control inside it.
    setTabOrder(HakkindaBtn, OlusturBtn);
    setTabOrder(OlusturBtn, Button1);
    setTabOrder(Button1, KaydetBtn);
    setTabOrder(KaydetBtn, Boyut);
    setTabOrder(Boyut, VeriTxt);

    connect(this, &AnaForm::Load, this, &AnaForm::Form1_Load);
    const auto unlessBlocked = [this](void (AnaForm::*handler)()) {
        return [this, handler] {
            if (!blockedByModal(this))
                (this->*handler)();
        };
    };
    connect(OlusturBtn, &QPushButton::clicked, this, unlessBlocked(&AnaForm::OlusturBtn_Click));
    connect(KaydetBtn, &QPushButton::clicked, this, unlessBlocked(&AnaForm::KaydetBtn_Click));
    connect(HakkindaBtn, &QPushButton::clicked, this, unlessBlocked(&AnaForm::HakkindaBtn_Click));
    connect(Button1, &QPushButton::clicked, this, unlessBlocked(&AnaForm::Button1_Click));

    InitializeCopy();
    InitializeAccessibleNames();
    InitializeKeys();
    InitializeDrag();
}

void AnaForm::InitializeCopy()
{
    // One command for the picture's context menu and for Ctrl+C anywhere in
    // the window. A control that copies text itself claims Ctrl+C first, so
    // in VeriTxt it keeps copying the selected text.
    KopyalaMenu = new QAction(QStringLiteral("Kopyala"), this);
    KopyalaMenu->setObjectName(QStringLiteral("KopyalaMenu"));
    KopyalaMenu->setShortcut(QKeySequence::Copy);
    KopyalaMenu->setShortcutContext(Qt::WindowShortcut);
    KopyalaMenu->setEnabled(false);
    KareKodResim->addAction(KopyalaMenu);
    KareKodResim->setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(KareKodResim, &PictureBox::imageChanged, KopyalaMenu,
            [this] { KopyalaMenu->setEnabled(!KareKodResim->image().isNull()); });
    connect(KopyalaMenu, &QAction::triggered, this, &AnaForm::KopyalaMenu_Click);
}

void AnaForm::InitializeAccessibleNames()
{
    PictureBox1->setAccessibleName(TelefonResmiAdi);
    KareKodResim->setAccessibleName(QStringLiteral("QR kodu resmi"));
    VeriTxt->setAccessibleName(QStringLiteral("Veri"));
    Boyut->setAccessibleName(QStringLiteral("Boyut"));
    Accessibility::labelBy(Boyut, GroupBox2->title());
    // Its text "?" says nothing when spoken.
    Button1->setAccessibleName(QStringLiteral("QR Kodu Veri Kapasitesi"));
    connect(KareKodResim, &PictureBox::imageChanged, this, &AnaForm::KareKodResim_ImageChanged);
    // Nothing came of the paste, and the user hears why.
    connect(VeriTxt, &LimitedTextEdit::textWithheld, this,
            [this] { DurumTxt->showMessage(DurumMetni::VeriAlinamadi); });
}

void AnaForm::InitializeKeys()
{
    // Window-wide: a control with the focus takes a key first only when it
    // uses it itself, and VeriTxt claims no key with Ctrl held but its
    // editing ones, so Ctrl+Return there runs Create and adds no line.
    OlusturKisayol = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), this);
    OlusturKisayol->setObjectName(QStringLiteral("OlusturKisayol"));
    OlusturTusTakimiKisayol = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Enter), this);
    OlusturTusTakimiKisayol->setObjectName(QStringLiteral("OlusturTusTakimiKisayol"));
    KaydetKisayol = new QShortcut(QKeySequence::Save, this);
    KaydetKisayol->setObjectName(QStringLiteral("KaydetKisayol"));
    YardimKisayol = new QShortcut(QKeySequence(Qt::Key_F1), this);
    YardimKisayol->setObjectName(QStringLiteral("YardimKisayol"));

    connect(OlusturKisayol, &QShortcut::activated, this, &AnaForm::OlusturBtn_Click);
    connect(OlusturTusTakimiKisayol, &QShortcut::activated, this, &AnaForm::OlusturBtn_Click);
    connect(KaydetKisayol, &QShortcut::activated, this, &AnaForm::KaydetKisayol_Activated);
    // F1 opens the capacity window as it is let go, as a button opens it: a
    // screen reader stops speaking at every key pressed, and would cut off
    // the window it heard opening if the window came with the press.
    connect(YardimKisayol, &QShortcut::activated, this, [this] { yardimBasili_ = true; });
    qApp->installEventFilter(this);
}

void AnaForm::InitializeDrag()
{
    KareKodResim->setDragEnabled(true);
    connect(KareKodResim, &PictureBox::itemDrag, this, &AnaForm::KareKodResim_ItemDrag);
}

bool AnaForm::event(QEvent* event)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 6, 0)
    // A fractional scale arrives after the window is made (Wayland), and
    // changes when the window moves to another screen.
    if (event->type() == QEvent::DevicePixelRatioChange)
        FitDevicePixels();
#endif
    return QWidget::event(event);
}

void AnaForm::changeEvent(QEvent* event)
{
    // The maximise box is off, and so is every other way to maximise; the
    // border still resizes.
    if (event->type() == QEvent::WindowStateChange)
        WindowRules::keepUnmaximised(this);
    QWidget::changeEvent(event);
}

void AnaForm::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    FitDevicePixels();
}

void AnaForm::FitDevicePixels()
{
    // At 1.25 the window's 289 rows would be 361.25 device pixels: the
    // compositor stretches the buffer to its own rounding, and the code gets
    // grey rows. 292 rows are 365.
    const double ratio = devicePixelRatioF();
    const QSize least = WindowRules::wholeOnDevice(ClientSize, ratio, true);
    if (minimumSize() != least)
        setMinimumSize(least);
    const QSize fitted = WindowRules::wholeOnDevice(size(), ratio, false, least);
    if (fitted != size())
        resize(fitted);
}

bool AnaForm::eventFilter(QObject* watched, QEvent* event)
{
    if (yardimBasili_ && event->type() == QEvent::KeyRelease) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_F1 && !key->isAutoRepeat()) {
            yardimBasili_ = false;
            Button1_Click();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void AnaForm::showEvent(QShowEvent* event)
{
    if (!loaded_) {
        loaded_ = true;
        Look::centreOnScreen(this);
        emit Load();
    }
    QWidget::showEvent(event);
}

void AnaForm::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    if (event->isAccepted())
        emit closed();
}

void AnaForm::Form1_Load()
{
    Boyut->setCurrentText(BoyutTablosu.front().etiket);
}

void AnaForm::OlusturBtn_Click()
{
    try {
        if (VeriTxt->length() == 0) {
            VeriTxt->setFocus();
            DurumTxt->showMessage(DurumMetni::VeriBos);
        } else {
            Label1->hide();
            PictureBox1->hide();
            if (const std::optional<int> surum = SurumBul(Boyut->currentText())) {
                KareKodResim->setImage(KareKodOlustur(VeriTxt->text(), *surum));
                // Heard, not shown: the status line keeps its text, and the
                // picture alone shows what came.
                DurumTxt->sayMessage(KareKodResim->image().isNull() ? DurumMetni::ResimBos
                                                                    : KareKodResim->accessibleDescription());
            }
        }
        KaydetBtn->setEnabled(true);
    } catch (...) {
        DurumTxt->showMessage(DurumMetni::HataOlustu);
    }
}

void AnaForm::KaydetBtn_Click()
{
    const KayitSonucu sonuc = KodKaydet(KareKodResim->image(), i);
    DurumTxt->showMessage(sonuc.basarili() ? DurumMetni::KaydetmeBasarili.arg(yolGosterimi(sonuc.klasor()))
                                           : DurumMetni::KaydetmeBasarisiz);
}

void AnaForm::HakkindaBtn_Click()
{
    try {
        showOver(this, forms_.get<HakkindaForm>());
    } catch (...) {
        // The About window is a courtesy: without it the main window goes on.
    }
}

void AnaForm::Button1_Click()
{
    try {
        showOver(this, forms_.get<Form>());
    } catch (...) {
        // As with the About window, the main window goes on without it.
    }
}

void AnaForm::KopyalaMenu_Click()
{
    try {
        if (!KareKodResim->image().isNull())
            QGuiApplication::clipboard()->setImage(KareKodResim->image());
    } catch (...) {
        // Nothing was copied; the clipboard keeps what it had.
    }
}

void AnaForm::KaydetKisayol_Activated()
{
    // The key follows the button: nothing while Kaydet is disabled.
    if (KaydetBtn->isEnabled())
        KaydetBtn_Click();
}

void AnaForm::KareKodResim_ImageChanged()
{
    // The picture changes only in a Create, which made it of the text and
    // size the controls hold now.
    KareKodResim->setAccessibleDescription(KareKodResim->image().isNull()
                                               ? QString()
                                               : Boyut->currentText() + QStringLiteral(": ")
                                                     + kisaltilmis(VeriTxt->text(), AciklamaSiniri));
}

void AnaForm::KareKodResim_ItemDrag()
{
    try {
        const QImage& resim = KareKodResim->image();
        if (resim.isNull())
            return;
        if (!surukleme_)
            surukleme_ = std::make_unique<SuruklemeKlasoru>();
        std::unique_ptr<QMimeData> veri = SuruklemeVerisi(resim, *surukleme_);
        if (!veri)
            return;
        auto* drag = new QDrag(KareKodResim);
        drag->setMimeData(veri.release());
        drag->setPixmap(QPixmap::fromImage(resim));
        drag->setHotSpot(QPoint(resim.width() / 2, resim.height() / 2));
        SurukleBirak(drag);
    } catch (...) {
        // Nothing is offered; the window and the picture stay as they were.
    }
}

void AnaForm::SurukleBirak(QDrag* drag)
{
    drag->exec(Qt::CopyAction, Qt::CopyAction);
}

} // namespace Tekmira
