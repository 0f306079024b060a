#include "Pressable.h"

#include "ClickLabel.h"
#include "PictureBox.h"

#include <QAccessibleWidget>
#include <QMetaMethod>

namespace Tekmira::Pressable {

namespace {

bool clickable(QObject* object)
{
    if (qobject_cast<ClickLabel*>(object))
        return true;
    // A picture that nobody listens to is a picture, not a link. Asked each
    // time: the window connects its pictures after naming them, and naming
    // already creates this interface.
    auto* picture = qobject_cast<PictureBox*>(object);
    return picture && picture->isClickable();
}

// The accessible side of a clickable control: named by its own text (a
// label) or by its accessible name (a picture), and pressed as if clicked.
class PressableAccessible : public QAccessibleWidget {
public:
    explicit PressableAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Client) {}

    QAccessible::Role role() const override
    {
        return clickable(widget()) ? QAccessible::Link : QAccessibleWidget::role();
    }

    QString text(QAccessible::Text t) const override
    {
        const auto* label = qobject_cast<const QLabel*>(widget());
        if (t == QAccessible::Name && label && widget()->accessibleName().isEmpty())
            return label->text();
        return QAccessibleWidget::text(t);
    }

    QStringList actionNames() const override
    {
        const QStringList own = QAccessibleWidget::actionNames();
        return clickable(widget()) ? QStringList{pressAction()} + own : own;
    }

    void doAction(const QString& name) override
    {
        if (name != pressAction() || !clickable(widget())) {
            QAccessibleWidget::doAction(name);
            return;
        }
        if (auto* label = qobject_cast<ClickLabel*>(widget()))
            emit label->clicked();
        else if (auto* picture = qobject_cast<PictureBox*>(widget()))
            emit picture->clicked();
    }
};

QAccessibleInterface* factory(const QString&, QObject* object)
{
    if (qobject_cast<ClickLabel*>(object) || qobject_cast<PictureBox*>(object))
        return new PressableAccessible(static_cast<QWidget*>(object));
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

} // namespace Tekmira::Pressable
