#pragma once

#include <QLabel>

namespace Tekmira {

// A one-line plain-text status label whose messages a screen reader speaks as they
// come, while the label looks and lays out as any other.
class StatusLabel : public QLabel {
    Q_OBJECT
public:
    explicit StatusLabel(QWidget* parent = nullptr);

    // Replaces the whole text and announces it, even when it is the same
    // text again: each message reports a new outcome.
    void showMessage(const QString& message);
};

} // namespace Tekmira
