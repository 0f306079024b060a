// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QString>

class QWidget;

namespace Tekmira {

// A window's tooltip component: gives each of its controls the text shown
// when the pointer rests on the control. The control itself keeps the text.
class ToolTip : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    void SetToolTip(QWidget* control, const QString& text);
    QString GetToolTip(const QWidget* control) const;
};

} // namespace Tekmira
