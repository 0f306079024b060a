// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
// Loaded into the packaged program with LD_PRELOAD, so the program itself
// needs no switch for being watched: once its event loop runs, this reports
// the main window the user would see and ends the program; with
// TEKMIRA_PROBE_ENV=NAME,... also the environment variables named.
#include "ShownMainWindow.h"

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cstdio>

namespace {

void report(QWidget* window)
{
    // A point of the background no control covers tells the window was
    // really painted, with its pictures found.
    const QImage picture = window->grab().toImage();
    std::printf("title=%s\n", qPrintable(window->windowTitle()));
    std::printf("size=%dx%d\n", window->width(), window->height());
    std::printf("background=%s\n", qPrintable(picture.pixelColor(262, 262).name()));
    std::printf("applicationName=%s\n", qPrintable(QGuiApplication::applicationName()));
    std::printf("desktopFileName=%s\n", qPrintable(QGuiApplication::desktopFileName()));
    // What the programs it starts (the browser of a link) would be given.
    for (const QByteArray& name : qgetenv("TEKMIRA_PROBE_ENV").split(',')) {
        if (!name.isEmpty())
            std::printf("env %s=%s\n", name.constData(),
                        qEnvironmentVariableIsSet(name.constData()) ? qgetenv(name.constData()).constData()
                                                                    : "(unset)");
    }
    std::fflush(stdout);
}

void watch()
{
    auto* timer = new QTimer(qApp);
    auto* tries = new int(0);
    QObject::connect(timer, &QTimer::timeout, qApp, [timer, tries] {
        if (QWidget* window = shownMainWindow()) {
            timer->stop();
            report(window);
            QCoreApplication::exit(0);
        } else if (++*tries == 100) {
            std::printf("no main window shown\n");
            std::fflush(stdout);
            QCoreApplication::exit(3);
        }
    });
    timer->start(100);
}

void startWatching()
{
    // Runs while the application object is still being built: wait for its
    // event loop.
    QMetaObject::invokeMethod(QCoreApplication::instance(), &watch, Qt::QueuedConnection);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(startWatching)
