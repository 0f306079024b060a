// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
#include "Accessibility.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>
#include <QPointer>
#include <QtGlobal>

namespace Tekmira::Accessibility {

namespace {

// Qt hands a control's tooltip out as its description when it has none of
// its own. A tooltip that only says the control's name again (a tip "Name?"
// under the name "Name") would be heard twice, so it is no description; one
// that adds to the name stays one.
QString description(const QWidget* widget, const QString& name)
{
    if (!widget->accessibleDescription().isEmpty())
        return widget->accessibleDescription();
    QString tip = widget->toolTip().trimmed();
    while (!tip.isEmpty() && (tip.back().isPunct() || tip.back().isSpace()))
        tip.chop(1);
    return tip.compare(name, Qt::CaseInsensitive) == 0 ? QString() : widget->toolTip();
}

// The accessible side of a pressable control: named by its accessible name,
// else by its own text, and pressed as if clicked.
class PressableAccessible : public QAccessibleWidget {
public:
    explicit PressableAccessible(QWidget* widget)
        : QAccessibleWidget(widget, qobject_cast<QAbstractButton*>(widget) ? QAccessible::Button : QAccessible::Client)
    {
    }

    QAccessible::Role role() const override
    {
        if (QAccessibleWidget::role() == QAccessible::Button)
            return QAccessible::Button;
        return pressable() ? QAccessible::Link : QAccessible::Client;
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        if (const auto* button = qobject_cast<const QAbstractButton*>(widget()))
            state.pressed = button->isDown();
        return state;
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty()) {
            if (const auto* label = qobject_cast<const QLabel*>(widget()))
                return label->text();
            if (const auto* button = qobject_cast<const QAbstractButton*>(widget()))
                return QString(button->text()).remove(u'&');
        }
        if (t == QAccessible::Description)
            return description(widget(), text(QAccessible::Name));
        return QAccessibleWidget::text(t);
    }

    // A disabled button, like Qt's own, offers no press.
    QStringList actionNames() const override
    {
        const QStringList own = QAccessibleWidget::actionNames();
        return pressable() && (role() != QAccessible::Button || widget()->isEnabled())
                   ? QStringList{pressAction()} + own
                   : own;
    }

    void doAction(const QString& name) override
    {
        if (name == pressAction() && actionNames().contains(name))
            qobject_cast<Pressable*>(widget())->press();
        else
            QAccessibleWidget::doAction(name);
    }

private:
    bool pressable() const
    {
        auto* control = qobject_cast<Pressable*>(widget());
        return control && control->isPressable();
    }
};

class StatusBarAccessible;

// The notification a status bar holds and the label inside it, neither of
// them drawn. Orca speaks a notification when it is shown, with the labels
// inside it, and keeps their text in its history of notifications; labels
// inside a status bar's notification need not be showing to be read.
class SpokenAccessible : public QAccessibleInterface {
public:
    SpokenAccessible(QAccessibleInterface* parent, QWidget* line, QAccessible::Role role)
        : parent_(parent), line_(line), role_(role)
    {
    }
    ~SpokenAccessible() override
    {
        if (child_)
            QAccessible::deleteAccessibleInterface(child_);
    }

    bool isValid() const override { return !line_.isNull(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return parent_->window(); }
    QAccessibleInterface* parent() const override { return parent_; }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    int childCount() const override { return role_ == QAccessible::Notification ? 1 : 0; }
    QAccessibleInterface* child(int index) const override
    {
        if (index != 0 || childCount() == 0)
            return nullptr;
        if (!child_) {
            auto* label = new SpokenAccessible(const_cast<SpokenAccessible*>(this), line_, QAccessible::StaticText);
            child_ = QAccessible::registerAccessibleInterface(label);
        }
        return QAccessible::accessibleInterface(child_);
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return child_ && child == QAccessible::accessibleInterface(child_) ? 0 : -1;
    }

    QString text(QAccessible::Text t) const override
    {
        auto* line = qobject_cast<StatusLine*>(line_.data());
        return role_ == QAccessible::StaticText && t == QAccessible::Name && line ? line->spokenMessage() : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override { return {}; }
    QAccessible::Role role() const override { return role_; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.invisible = true;
        state.offscreen = true;
        return state;
    }

private:
    QAccessibleInterface* parent_;
    QPointer<QWidget> line_;
    QAccessible::Role role_;
    mutable QAccessible::Id child_ = 0;
};

// The status line: a status bar named by what it shows, holding the
// notification that carries what it had said.
class StatusBarAccessible : public QAccessibleWidget {
public:
    explicit StatusBarAccessible(QWidget* line) : QAccessibleWidget(line, QAccessible::StatusBar) {}
    ~StatusBarAccessible() override
    {
        if (notification_)
            QAccessible::deleteAccessibleInterface(notification_);
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            return qobject_cast<StatusLine*>(widget())->shownMessage();
        return QAccessibleWidget::text(t);
    }

    int childCount() const override { return 1; }
    QAccessibleInterface* child(int index) const override { return index == 0 ? notification() : nullptr; }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return child && child == notification() ? 0 : -1;
    }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QAccessibleInterface* notification() const
    {
        if (!notification_)
            notification_ = QAccessible::registerAccessibleInterface(
                new SpokenAccessible(const_cast<StatusBarAccessible*>(this), widget(), QAccessible::Notification));
        return QAccessible::accessibleInterface(notification_);
    }

private:
    mutable QAccessible::Id notification_ = 0;
};

// A window, named by its title unless it is given a name: Qt 6.11 no
// longer names a window by its title, and a screen reader would announce a
// nameless window.
class WindowAccessible : public QAccessibleWidget {
public:
    WindowAccessible(QWidget* window, QAccessible::Role role) : QAccessibleWidget(window, role) {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            return widget()->windowTitle();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* factory(const QString& key, QObject* object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    if (qobject_cast<Pressable*>(object))
        return new PressableAccessible(widget);
    if (qobject_cast<StatusLine*>(object))
        return new StatusBarAccessible(widget);
    // A plain QWidget made a window of its own (the main window) is a frame
    // to assistive tools, as a dialog is a dialog; Qt would leave it a bare
    // filler, where a screen reader finds no title and no status bar.
    if (key == QLatin1StringView("QWidget") && widget->windowType() == Qt::Window)
        return new WindowAccessible(widget, QAccessible::Window);
    // The information windows, dialogs as Qt makes them, named the same way.
    if (key == QLatin1StringView("QDialog") && widget->isWindow())
        return new WindowAccessible(widget, QAccessible::Dialog);
    return nullptr;
}

} // namespace

void install()
{
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    (void)installed;
}

void labelBy(QWidget* control, const QString& text)
{
    // Qt relates a label to its buddy among its siblings, shown or not.
    auto* label = new QLabel(control->parentWidget());
    label->setObjectName(control->objectName() + QStringLiteral("Etiketi"));
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setBuddy(control);
    label->hide();
}

void StatusLine::sayShown(const QString& message)
{
    spoken_ = message;
    // Shown anew for each message: the label's own NameChanged reaches a
    // screen reader only for the object with the focus, which a status
    // line never has, while a notification that is shown is spoken, focus
    // or not. Qt 6.4's bridge drops Alert events.
    auto* bar = dynamic_cast<StatusBarAccessible*>(QAccessible::queryAccessibleInterface(line_));
    if (!bar)
        return;
    // The label's new text first: a screen reader that keeps what it read
    // of an object would say the last message again.
    QAccessibleEvent renamed(bar->notification()->child(0), QAccessible::NameChanged);
    QAccessible::updateAccessibility(&renamed);
    QAccessibleEvent shown(bar->notification(), QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
}

} // namespace Tekmira::Accessibility
