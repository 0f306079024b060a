// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
#pragma once

#include "FixedDialog.h"

class QLabel;

namespace Tekmira {

class ClickLabel;

// The capacity window: how much data a QR Code holds at most, by kind of
// data, and a link to the encyclopedia article for more.
class Form : public FixedDialog {
    Q_OBJECT
public:
    explicit Form(QWidget* parent = nullptr);

    static constexpr const char* MakaleAdresi = "https://tr.wikipedia.org/wiki/QR_Code";

private:
    void InitializeComponent();

    void Label2_Click();

    ClickLabel* Label2 = nullptr;
    QLabel* Label1 = nullptr;
};

} // namespace Tekmira
