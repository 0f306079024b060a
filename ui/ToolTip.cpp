/*
 * Keeps each control's tooltip text in texts_ for reading back, and drops the entry when the
 * control is destroyed.
 */
#include "ToolTip.h"

#include <QWidget>

namespace Tekmira {

void ToolTip::SetToolTip(QWidget* control, const QString& text)
{
    texts_.insert(control, text);
    control->setToolTip(text);
    connect(control, &QObject::destroyed, this, [this, control] { texts_.remove(control); });
}

QString ToolTip::GetToolTip(const QWidget* control) const
{
    return texts_.value(control);
}

} // namespace Tekmira
