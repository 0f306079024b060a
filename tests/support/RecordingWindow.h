// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
#pragma once

#include "AnaForm.h"
#include "LimitedTextEdit.h"
#include "PictureBox.h"
#include "WindowRegistry.h"

#include <QApplication>
#include <QDrag>
#include <QLabel>
#include <QList>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QSize>
#include <QStringList>
#include <QTest>
#include <QUrl>

#include <memory>
#include <vector>

namespace Tekmira::Testing {

// What one drag offered, copied out of the drag before it goes.
struct Offered {
    QStringList formats;
    QByteArray png;
    QList<QUrl> urls;
    QSize pixmap;
};

// The main window, with the drags it starts recorded instead of handed to
// the window system.
class RecordingForm : public AnaForm {
public:
    using AnaForm::AnaForm;
    std::vector<Offered> drags;

protected:
    void SurukleBirak(QDrag* drag) override
    {
        const QMimeData* data = drag->mimeData();
        drags.push_back({data->formats(), data->data("image/png"), data->urls(), drag->pixmap().size()});
        drag->deleteLater();
    }
};

// The recording main window, shown, and driven as a user does.
struct RecordingWindow {
    WindowRegistry forms;
    std::unique_ptr<RecordingForm> form = std::make_unique<RecordingForm>(forms);
    PictureBox* resim = form->findChild<PictureBox*>("KareKodResim");
    LimitedTextEdit* veri = form->findChild<LimitedTextEdit*>("VeriTxt");

    RecordingWindow()
    {
        form->show();
        if (!QTest::qWaitForWindowExposed(form.get()))
            qFatal("main window never shown");
    }

    void create(const QString& text)
    {
        veri->setPlainText(text);
        QTest::mouseClick(form->findChild<QPushButton*>("OlusturBtn"), Qt::LeftButton);
    }

    QString save()
    {
        QTest::mouseClick(form->findChild<QPushButton*>("KaydetBtn"), Qt::LeftButton);
        return form->findChild<QLabel*>("DurumTxt")->text();
    }

    // Presses at from in the picture box and moves by the given distance
    // with the button held, then lets go.
    void pressAndMove(QPoint from, QPoint by, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mousePress(resim, button, {}, from);
        const QPoint to = from + by;
        QMouseEvent move(QEvent::MouseMove, to, resim->mapToGlobal(to), Qt::NoButton, button, {});
        QApplication::sendEvent(resim, &move);
        QTest::mouseRelease(resim, button, {}, to);
    }

    QPoint onCode() const { return resim->imageRect().center(); }
};

// A move just long enough to start a drag.
inline int farEnough()
{
    return QApplication::startDragDistance() + 1;
}

} // namespace Tekmira::Testing
