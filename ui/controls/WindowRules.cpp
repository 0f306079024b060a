// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
#include "WindowRules.h"

#include <QEvent>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <cmath>

namespace Tekmira::WindowRules {

namespace {

// A fractional scale comes in 120ths (the Wayland protocol's unit), so one
// side in every 120 is whole; beyond that the ratio is no such scale.
constexpr int MostSteps = 120;

bool whole(int side, double ratio)
{
    const double device = side * ratio;
    return std::abs(device - std::round(device)) < 1e-6;
}

int wholeSide(int side, double ratio, bool up, int least)
{
    for (int step = 0; step <= MostSteps; ++step) {
        const int candidate = up ? side + step : side - step;
        if (candidate < least)
            break;
        if (whole(candidate, ratio))
            return candidate;
    }
    // Smaller would be below the least: the next larger one instead.
    if (!up)
        return wholeSide(std::max(side, least), ratio, true, least);
    return side;
}

constexpr Qt::WindowStates Refused = Qt::WindowMaximized | Qt::WindowFullScreen;

// Holds a window at its own size while a maximise it refuses is on its way
// out (Wayland). The compositor sends the new state and the screen's size together
// (Wayland), and the window answers with both before the refusal reaches
// the compositor: drawn at that size, the window would fill the screen for
// a frame, and a compositor that moved it there (KDE Plasma: the corner)
// keeps it there. So the size is answered with the window's own, before
// anything is drawn, and the refusal goes out once the state is answered.
class Refusal : public QObject {
public:
    static constexpr const char* Name = "tekmira-refusal";

    explicit Refusal(QWidget* window) : QObject(window), window_(window), own_(window->size())
    {
        setObjectName(QLatin1StringView(Name));
        window->installEventFilter(this);
    }

    static Refusal* of(QWidget* window)
    {
        // Found by its name: the class has no meta-object of its own to be
        // cast by.
        auto* found = window->findChild<QObject*>(QLatin1StringView(Name), Qt::FindDirectChildrenOnly);
        return found ? static_cast<Refusal*>(found) : new Refusal(window);
    }

    void refuse()
    {
        pending_ = true;
        // After the compositor's state is answered: a refusal sent before
        // that answer is undone by it.
        QMetaObject::invokeMethod(
            this,
            [this] {
                pending_ = false;
                if (window_->windowState() & Refused)
                    window_->setWindowState(window_->windowState() & ~Refused);
                QWindow* shown = window_->windowHandle();
                if (shown && (shown->windowStates() & Refused))
                    shown->setWindowStates(shown->windowStates() & ~Refused);
                holdOwnSize();
            },
            Qt::QueuedConnection);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == window_ && event->type() == QEvent::Resize) {
            if (pending_ && refusedState())
                holdOwnSize();
            else if (!(window_->windowState() & Refused))
                own_ = window_->size();
        }
        return false;
    }

private:
    // Held at its own size, the widget counts itself unmaximised; its
    // window on the screen may not be yet.
    bool refusedState() const
    {
        const QWindow* shown = window_->windowHandle();
        return (window_->windowState() & Refused) || (shown && (shown->windowStates() & Refused));
    }

    void holdOwnSize()
    {
        if (window_->size() != own_)
            window_->resize(own_);
    }

    QWidget* window_;
    QSize own_;
    bool pending_ = false;
};

} // namespace

void keepUnmaximised(QWidget* window)
{
    // On X11 the window manager sizes the frame and the window alike, and
    // takes a refusal at once; a window held at its own size there is one
    // the window manager counts unmaximised where it put it (KDE Plasma:
    // the corner).
    if (QGuiApplication::platformName() == QLatin1StringView("xcb")) {
        if (window->windowState() & Refused)
            window->setWindowState(window->windowState() & ~Refused);
        return;
    }
    Refusal* refusal = Refusal::of(window);
    if (window->windowState() & Refused)
        refusal->refuse();
}

QSize wholeOnDevice(QSize size, double ratio, bool up, QSize least)
{
    return {wholeSide(size.width(), ratio, up, least.width()), wholeSide(size.height(), ratio, up, least.height())};
}

} // namespace Tekmira::WindowRules
