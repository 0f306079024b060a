// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
#include "HakkindaForm.h"

#include "ClickLabel.h"
#include "FocusLabel.h"
#include "LinkOpener.h"
#include "Look.h"
#include "MakerInfo.h"
#include "PictureBox.h"
#include "TelefonResmi.h"
#include "ToolTip.h"

namespace Tekmira {

HakkindaForm::HakkindaForm(QWidget* parent) : FixedDialog(parent)
{
    InitializeComponent();
}

void HakkindaForm::InitializeComponent()
{
    ToolTip1 = new ToolTip(this);
    ToolTip1->setObjectName(QStringLiteral("ToolTip1"));

    PictureBox1 = new PictureBox(this);
    // Every text is a Tab stop, in reading order, links among them: a screen
    // reader reads a window's short texts only as the focus reaches them.
    Label1 = new FocusLabel(this);
    Label6 = new FocusLabel(this);
    Label5 = new FocusLabel(this);
    Label2 = new ClickLabel(this);
    Label3 = new FocusLabel(this);
    Label4 = new FocusLabel(this);
    DVIkon = new PictureBox(this);
    PictureBox2 = new PictureBox(this);
    PictureBox3 = new PictureBox(this);

    setObjectName(QStringLiteral("HakkindaForm"));
    setLook(QStringLiteral("Hakkında"), QSize(441, 209), Look::LightSteelBlue, Look::tahoma(9));

    PictureBox1->setObjectName(QStringLiteral("PictureBox1"));
    PictureBox1->setGeometry(12, 12, 64, 64);
    PictureBox1->setSizeMode(PictureBox::SizeMode::AutoSize);
    PictureBox1->setImage(Look::picture(QStringLiteral("qrkodeiconn")));

    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setFont(Look::tahoma(11.25));
    placeSizedToText(Label1, 82, 12, QStringLiteral("Tekmira"));

    Label6->setObjectName(QStringLiteral("Label6"));
    Label6->setFont(Look::tahoma(9.75, true));
    placeSizedToText(Label6, 341, 9, QStringLiteral("29/11/2012"));

    Label5->setObjectName(QStringLiteral("Label5"));
    Label5->setGeometry(89, 38, 340, 38);
    Label5->setWordWrap(true);
    Label5->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label5->setTextFormat(Qt::PlainText);
    Label5->setText(QStringLiteral("QR Kodu ile resmin içine herhangi bir internet linki, herhangi bir metin, "
                                   "bir telefon numarası veya SMS saklayabilirsiniz ."));

    Label2->setObjectName(QStringLiteral("Label2"));
    placeSizedToText(Label2, 34, 88, QStringLiteral("Yazan: ") + QString::fromUtf8(Maker::AuthorName));

    // The e-mail address is there to be read and copied by hand; it is no link.
    Label3->setObjectName(QStringLiteral("Label3"));
    placeSizedToText(Label3, 34, 107, QStringLiteral("E-posta: ") + QString::fromUtf8(Maker::AuthorEmail));

    Label4->setObjectName(QStringLiteral("Label4"));
    placeSizedToText(Label4, 12, 133, QString::fromUtf8(Maker::RightsNotice));
    // A notice the maker left empty has nothing to read: no Tab stop.
    if (Label4->text().isEmpty())
        Label4->setFocusPolicy(Qt::NoFocus);

    DVIkon->setObjectName(QStringLiteral("DVIkon"));
    DVIkon->setGeometry(12, 165, 33, 33);
    DVIkon->setSizeMode(PictureBox::SizeMode::AutoSize);
    DVIkon->setImage(Look::picture(QStringLiteral("DVIkon32")));
    ToolTip1->SetToolTip(DVIkon, QStringLiteral("Dorvel web sitesini ziyaret et"));

    PictureBox2->setObjectName(QStringLiteral("PictureBox2"));
    PictureBox2->setGeometry(327, 150, 48, 48);
    PictureBox2->setSizeMode(PictureBox::SizeMode::Zoom);
    PictureBox2->setImage(Look::picture(QStringLiteral("facebook")));
    ToolTip1->SetToolTip(PictureBox2, QStringLiteral("Bizi Facebook'ta takip edin"));

    PictureBox3->setObjectName(QStringLiteral("PictureBox3"));
    PictureBox3->setGeometry(381, 150, 48, 48);
    PictureBox3->setSizeMode(PictureBox::SizeMode::Zoom);
    PictureBox3->setImage(Look::picture(QStringLiteral("twitter")));
    ToolTip1->SetToolTip(PictureBox3, QStringLiteral("Bizi Twitter'da takip edin"));

    // Stacking: the control listed first lies in front.
    Look::stackInListedOrder(
        {PictureBox1, Label1, Label6, Label5, Label2, Label3, Label4, DVIkon, PictureBox2, PictureBox3});

    // The pictures that are links are Tab stops after the texts.
    for (PictureBox* link : {DVIkon, PictureBox2, PictureBox3})
        link->setFocusPolicy(Qt::TabFocus);

    // Pictures have no text of their own; a screen reader names them so.
    PictureBox1->setAccessibleName(TelefonResmiAdi);
    DVIkon->setAccessibleName(QStringLiteral("Dorvel web sitesi"));
    PictureBox2->setAccessibleName(QStringLiteral("Facebook sayfamız"));
    PictureBox3->setAccessibleName(QStringLiteral("Twitter sayfamız"));

    connect(Label2, &ClickLabel::clicked, this, &HakkindaForm::Label2_Click);
    connect(DVIkon, &PictureBox::clicked, this, &HakkindaForm::DVIkon_Click);
    connect(PictureBox2, &PictureBox::clicked, this, &HakkindaForm::PictureBox2_Click);
    connect(PictureBox3, &PictureBox::clicked, this, &HakkindaForm::PictureBox3_Click);
}

// Whether a browser took the address or not, the window stays as it is.

void HakkindaForm::Label2_Click()
{
    LinkOpener::open(QString::fromUtf8(Maker::AuthorUrl));
}

void HakkindaForm::DVIkon_Click()
{
    LinkOpener::open(QString::fromUtf8(Maker::MakerUrl));
}

void HakkindaForm::PictureBox2_Click()
{
    LinkOpener::open(QString::fromUtf8(Maker::FacebookUrl));
}

void HakkindaForm::PictureBox3_Click()
{
    LinkOpener::open(QString::fromUtf8(Maker::TwitterUrl));
}

} // namespace Tekmira
