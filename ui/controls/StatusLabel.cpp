#include "StatusLabel.h"

namespace Tekmira {

StatusLabel::StatusLabel(QWidget* parent) : QLabel(parent), StatusLine(this)
{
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
