// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
#include "PeerWindow.h"

#include "FlatButton.h"
#include "KareKod.h"
#include "Look.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QWidget>

namespace Tekmira::Peers {

// Everything made here is a child of window or of one of its two group boxes, so Qt deletes it
// with window. Siblings stack in the order they are made, later ones on top.
void addMainWindowControls(QWidget& window, Dress dress)
{
    const bool withLook = dress == Dress::Program;
    if (withLook) {
        window.setFont(Look::tahoma(9.75));
        QPalette colours = window.palette();
        colours.setColor(QPalette::WindowText, Qt::white);
        window.setPalette(colours);
        Look::tileBackground(&window);
    }
    // Hands back the pointer in its own type, so a caller can go on to setWordWrap or setEnabled.
    auto named = [](auto* control, const char* name, QRect where) {
        control->setObjectName(QLatin1StringView(name));
        control->setGeometry(where);
        return control;
    };
    auto light = [&](QWidget* control) {
        if (!withLook)
            return;
        // A label doesn't fill its background by itself; without autofill the new palette would
        // change only its text colour.
        control->setPalette(Look::withColours(control->palette(), Look::Gainsboro, Qt::black));
        control->setAutoFillBackground(true);
    };
    auto button = [&](const char* name, const char* text, QRect where) {
        QPushButton* made = withLook ? new FlatButton(&window) : new QPushButton(&window);
        // UTF-8, as captions such as "Oluştur" hold letters Latin-1 lacks.
        made->setText(QString::fromUtf8(text));
        return named(made, name, where);
    };
    button("Button1", "?", {483, 265, 24, 24});
    auto* picture = named(new QLabel(&window), "PictureBox1", {104, 44, 64, 64});
    if (withLook)
        picture->setPixmap(QPixmap::fromImage(Look::picture(QStringLiteral("qrkodeiconn"))));
    auto* label = named(new QLabel(QStringLiteral("QR kodu oluşturmak için Veri alanını doldurun. Boyutunu seçip, "
                                                  "Oluştura tıklatın. Kaydetmek için ise Kaydete tıklatın."),
                                   &window),
                        "Label1", {27, 117, 217, 74});
    label->setWordWrap(true);
    light(named(new QLabel(QStringLiteral("Hazır"), &window), "DurumTxt", {0, 269, 512, 20}));
    // Lies over PictureBox1 and Label1, made before it; with no content and no fill it lets both
    // show through.
    named(new QLabel(&window), "KareKodResim", {12, 12, 246, 239}); // empty until a code is made
    auto* size = named(new QGroupBox(QStringLiteral("Boyut:"), &window), "GroupBox2", {264, 159, 236, 57});
    auto* data = named(new QGroupBox(QStringLiteral("Veri:"), &window), "GroupBox1", {264, 8, 236, 145});
    if (withLook) {
        Look::tileBackground(size);
        Look::tileBackground(data);
    }
    button("KaydetBtn", "Kaydet", {425, 224, 75, 27})->setEnabled(false);
    button("HakkindaBtn", "Hakkında", {263, 224, 75, 27});
    button("OlusturBtn", "Oluştur", {344, 224, 75, 27});
    // Its parent is the group box, so the place counts from there: 9, 22 inside a box at 264, 8 is
    // 273, 30 in the window.
    auto* text = named(new QPlainTextEdit(data), "VeriTxt", {9, 22, 218, 112});
    if (withLook) {
        text->setFrameShape(QFrame::NoFrame);
        text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    }
    light(text);
    auto* sizes = named(new QComboBox(size), "Boyut", {9, 22, 218, 24});
    light(sizes);
    // Items keep the table's order, so an item's index is its row; the first one added becomes the
    // current choice.
    for (const BoyutSatiri& satir : BoyutTablosu)
        sizes->addItem(satir.etiket);
}

} // namespace Tekmira::Peers
