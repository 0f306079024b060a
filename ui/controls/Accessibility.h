// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QString>

class QWidget;

// What assistive tools are told of the widget layer beyond Qt's defaults.
// The controls say what they are through the two interfaces below; this
// unit knows only those, never a control's class, so it depends on none of
// them. Each such control calls install() as it is made.
namespace Tekmira::Accessibility {

// Installs the one factory that describes the layer's controls, and the
// program's plain top-level windows as windows (Qt gives a plain QWidget
// window no role of its own). Once per process; later calls do nothing.
void install();

// Gives control a label for screen readers, drawn nowhere, beside it in its
// parent. For a control whose accessible name Qt takes from its content (a
// combo box on Linux is named by its current item) inside a group box that
// names it: Orca 43 speaks the group box as the focus enters it, Orca 48 no
// longer takes a label from an ancestor.
void labelBy(QWidget* control, const QString& text);

// A control that a screen reader presses as a click presses it. A button
// stays a push button; any other control is a link while it is pressable.
class Pressable {
public:
    virtual ~Pressable() = default;
    // Asked each time: a picture is pressable only while something listens.
    virtual bool isPressable() const = 0;
    virtual void press() = 0;
};

// A one-line status line: a status bar on the bus, named by the message it
// shows, holding a notification (drawn nowhere) whose label is the message
// a screen reader was last told through it.
class StatusLine {
public:
    explicit StatusLine(QWidget* line) : line_(line) {}
    virtual ~StatusLine() = default;

    // What the line shows.
    virtual QString shownMessage() const = 0;
    // What it last had a screen reader say through its notification.
    QString spokenMessage() const { return spoken_; }

protected:
    // Has a screen reader say message now, focus or not, and keep it in its
    // history: a message the line has just been given to show.
    void sayShown(const QString& message);
    // The same for a message that is heard and never shown. It goes the
    // same way, not as Qt 6.8's announcement: screen readers keep no
    // announcement in their history of notifications, and the history must
    // give back the newest message said.
    void sayUnshown(const QString& message) { sayShown(message); }

private:
    QWidget* line_;
    QString spoken_;
};

} // namespace Tekmira::Accessibility

Q_DECLARE_INTERFACE(Tekmira::Accessibility::Pressable, "io.github.tekmira.Tekmira.Pressable")
Q_DECLARE_INTERFACE(Tekmira::Accessibility::StatusLine, "io.github.tekmira.Tekmira.StatusLine")
