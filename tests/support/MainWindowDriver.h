// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
#pragma once

#include "AnaForm.h"
#include "Facts.h"
#include "LimitedTextEdit.h"
#include "PictureBox.h"
#include "WindowRegistry.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace Tekmira::Testing {

// The main window as a user sees it: the real controls, found by name.
struct Window {
    WindowRegistry forms;
    AnaForm form{forms};
    QPushButton* olustur;
    QPushButton* kaydet;
    LimitedTextEdit* veri;
    QComboBox* boyut;
    QLabel* durum;
    QLabel* label1;
    PictureBox* resim;
    PictureBox* pictureBox1;

    Window()
    {
        olustur = form.findChild<QPushButton*>("OlusturBtn");
        kaydet = form.findChild<QPushButton*>("KaydetBtn");
        veri = form.findChild<LimitedTextEdit*>("VeriTxt");
        boyut = form.findChild<QComboBox*>("Boyut");
        durum = form.findChild<QLabel*>("DurumTxt");
        label1 = form.findChild<QLabel*>("Label1");
        resim = form.findChild<PictureBox*>("KareKodResim");
        pictureBox1 = form.findChild<PictureBox*>("PictureBox1");
        form.show();
        if (!QTest::qWaitForWindowExposed(&form))
            qFatal("main window never shown");
    }

    void create(const QString& text, const QString& size = Facts::Boyutlar.front().etiket)
    {
        veri->setPlainText(text);
        boyut->setCurrentText(size);
        QTest::mouseClick(olustur, Qt::LeftButton);
    }

    // Presses Kaydet; the status line it leaves.
    QString save()
    {
        QTest::mouseClick(kaydet, Qt::LeftButton);
        return durum->text();
    }

    // What is on screen where the code is drawn.
    QImage shownCode()
    {
        const QRect where = resim->imageRect().translated(resim->pos());
        return form.grab(where).toImage();
    }
};

// The same, made the active window, so that window-wide keys and shortcuts
// reach it.
struct ActiveWindow : Window {
    ActiveWindow()
    {
        form.activateWindow();
        if (!QTest::qWaitForWindowActive(&form))
            qFatal("main window never active");
    }
};

} // namespace Tekmira::Testing
