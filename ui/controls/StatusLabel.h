// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
#pragma once

#include "Accessibility.h"

#include <QLabel>

namespace Tekmira {

// A one-line plain-text status label whose messages a screen reader speaks as they
// come, while the label looks and lays out as any other.
class StatusLabel : public QLabel, public Accessibility::StatusLine {
    Q_OBJECT
    Q_INTERFACES(Tekmira::Accessibility::StatusLine)
public:
    explicit StatusLabel(QWidget* parent = nullptr);

    // Replaces the whole text and announces it, even when it is the same
    // text again: each message reports a new outcome.
    void showMessage(const QString& message);

    // Has a screen reader say message while the label keeps what it shows.
    void sayMessage(const QString& message);

    QString shownMessage() const override { return text(); }
};

} // namespace Tekmira
