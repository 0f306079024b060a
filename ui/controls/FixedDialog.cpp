// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
#include "FixedDialog.h"

#include "Look.h"

#include <QIcon>
#include <QLabel>

namespace Tekmira {

FixedDialog::FixedDialog(QWidget* parent) : QDialog(parent)
{
}

void FixedDialog::setLook(const QString& title, QSize clientSize, const QColor& background, const QFont& font)
{
    setWindowTitle(title);
    // A title and a close box, nothing else: no minimise, maximise or
    // context-help box.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    setWindowIcon(QIcon());
    setSizeGripEnabled(false);
    setFixedSize(clientSize);
    setFont(font);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, background);
    palette.setColor(QPalette::WindowText, Qt::black);
    setPalette(palette);
    setAutoFillBackground(true);
}

void FixedDialog::placeSizedToText(QLabel* label, int x, int y, const QString& text)
{
    label->move(x, y);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->adjustSize();
}

void FixedDialog::showEvent(QShowEvent* event)
{
    if (!placed_) {
        placed_ = true;
        Look::centreOnScreen(this);
    }
    QDialog::showEvent(event);
}

} // namespace Tekmira
