// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
#include "StatusLabel.h"

namespace Tekmira {

StatusLabel::StatusLabel(QWidget* parent) : QLabel(parent), StatusLine(this)
{
    // Messages carry paths and other text from outside the program: shown as
    // they are, never read as markup (an image tag could name a FIFO).
    setTextFormat(Qt::PlainText);
    Accessibility::install();
}

void StatusLabel::showMessage(const QString& message)
{
    setText(message);
    sayShown(message);
}

void StatusLabel::sayMessage(const QString& message)
{
    sayUnshown(message);
}

} // namespace Tekmira
