// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
#include "ToolTip.h"

#include <QWidget>

namespace Tekmira {

void ToolTip::SetToolTip(QWidget* control, const QString& text)
{
    control->setToolTip(text);
}

QString ToolTip::GetToolTip(const QWidget* control) const
{
    return control->toolTip();
}

} // namespace Tekmira
