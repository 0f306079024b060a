#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;

namespace Tekmira {

// A window's tooltip component: holds the tooltip text of each of its
// controls and shows it when the pointer rests on the control.
class ToolTip : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    void SetToolTip(QWidget* control, const QString& text);
    QString GetToolTip(const QWidget* control) const;

private:
    QHash<const QWidget*, QString> texts_;
};

} // namespace Tekmira
