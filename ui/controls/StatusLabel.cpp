#include "StatusLabel.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace Tekmira {

namespace {

// What assistive tools see of the label: a notification whose name is the
// message.
//
// Why a notification shown anew for each message: QLabel::setText sends only
// NameChanged, which the AT-SPI bridge passes on as
// object:property-change:accessible-name; Orca speaks that only for the
// object that has the focus, and a status label never has it. Qt 6.4's
// bridge drops Alert events, and its announcement event only came with 6.8.
// ObjectShow becomes object:state-changed:showing, which Orca speaks (and
// keeps in its notification history) for an object with the notification
// role, focus or not.
class StatusLabelAccessible : public QAccessibleWidget {
public:
    explicit StatusLabelAccessible(StatusLabel* label) : QAccessibleWidget(label, QAccessible::Notification) {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            return static_cast<const QLabel*>(widget())->text();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* statusLabelFactory(const QString& key, QObject* object)
{
    if (key == QLatin1StringView(StatusLabel::staticMetaObject.className()))
        return new StatusLabelAccessible(static_cast<StatusLabel*>(object));
    return nullptr;
}

} // namespace

StatusLabel::StatusLabel(QWidget* parent) : QLabel(parent)
{
    // Messages carry paths and other text from outside the program: shown as
    // they are, never read as markup (an image tag could name a FIFO).
    setTextFormat(Qt::PlainText);
    static const bool installed = [] {
        QAccessible::installFactory(statusLabelFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

void StatusLabel::showMessage(const QString& message)
{
    setText(message);
    QAccessibleEvent shown(this, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
}

} // namespace Tekmira
