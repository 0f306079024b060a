// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
#include "Form.h"

#include "ClickLabel.h"
#include "LinkOpener.h"
#include "Look.h"

namespace Tekmira {

Form::Form(QWidget* parent) : FixedDialog(parent)
{
    InitializeComponent();
}

void Form::InitializeComponent()
{
    Label2 = new ClickLabel(this);
    Label1 = new QLabel(this);

    setObjectName(QStringLiteral("Form"));
    setLook(QStringLiteral("QR Kodu Veri Kapasitesi"), QSize(329, 108), Look::LightSteelBlue, Look::tahoma(9.75));

    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setFont(Look::tahoma(9.75, false, true));
    placeSizedToText(Label2, 147, 83, QStringLiteral("daha fazla bilgi için tıklatın..."));

    // The QR Code standard's maxima for its largest symbol at level L; the
    // program itself makes versions 1 to 10 only.
    Label1->setObjectName(QStringLiteral("Label1"));
    placeSizedToText(Label1, 12, 9,
                     QStringLiteral("Nümerik en fazla 7.089 karakter.\r\n"
                                    "Alfanümerik en fazla 4.296 karakter.\r\n"
                                    "İkilik sistem (8 Bit) olarak en fazla 2.953 Byte.\r\n"
                                    "Kanji/Kana olarak en fazla 1.817 karakter."));

    // Stacking: the control listed first lies in front.
    Look::stackInListedOrder({Label2, Label1});

    connect(Label2, &ClickLabel::clicked, this, &Form::Label2_Click);
}

void Form::Label2_Click()
{
    // Whether a browser took the address or not, the window stays as it is.
    LinkOpener::open(QString::fromLatin1(MakaleAdresi));
}

} // namespace Tekmira
