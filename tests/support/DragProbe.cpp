// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
// Loaded into the built program with LD_PRELOAD, so the program itself
// needs no switch for being driven: once the main window is shown, this
// makes a code of "abc" and starts dragging it out, as a user's mouse
// would, so that the program holds a drag folder. The program then goes on
// running until something ends it.
#include "ShownMainWindow.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cstdio>

namespace {

void drag(QWidget* window)
{
    auto* text = window->findChild<QPlainTextEdit*>(QStringLiteral("VeriTxt"));
    auto* create = window->findChild<QPushButton*>(QStringLiteral("OlusturBtn"));
    auto* picture = window->findChild<QWidget*>(QStringLiteral("KareKodResim"));
    if (!text || !create || !picture) {
        std::printf("controls not found\n");
        std::fflush(stdout);
        return;
    }
    text->setPlainText(QStringLiteral("abc"));
    create->click();
    const QPointF from = picture->rect().center();
    const QPointF to = from + QPointF(QApplication::startDragDistance() + 1, 0);
    QMouseEvent press(QEvent::MouseButtonPress, from, picture->mapToGlobal(from), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(picture, &press);
    std::printf("dragging\n");
    std::fflush(stdout);
    // Told at the first turn of an event loop: the drag's own, where the
    // window system runs the drag.
    QTimer::singleShot(0, qApp, [] {
        std::printf("in the drag\n");
        std::fflush(stdout);
    });
    // Where the window system runs the drag itself, this returns only once
    // the drag is over.
    QMouseEvent move(QEvent::MouseMove, to, picture->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(picture, &move);
}

void watch()
{
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, qApp, [timer] {
        if (QWidget* window = shownMainWindow()) {
            timer->stop();
            drag(window);
        }
    });
    timer->start(50);
}

void startWatching()
{
    // Runs while the application object is still being built: wait for its
    // event loop.
    QMetaObject::invokeMethod(QCoreApplication::instance(), &watch, Qt::QueuedConnection);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(startWatching)
