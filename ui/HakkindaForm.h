// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
#pragma once

#include "FixedDialog.h"

namespace Tekmira {

class ClickLabel;
class FocusLabel;
class PictureBox;
class ToolTip;

// The About window: the program's name, its author and maker, what a QR
// Code can carry, the date the About text gives, and links to the author's web site and
// the maker's web site, Facebook and Twitter pages.
class HakkindaForm : public FixedDialog {
    Q_OBJECT
public:
    explicit HakkindaForm(QWidget* parent = nullptr);

private:
    void InitializeComponent();

    void Label2_Click();
    void DVIkon_Click();
    void PictureBox2_Click();
    void PictureBox3_Click();

    PictureBox* PictureBox1 = nullptr;
    FocusLabel* Label1 = nullptr;
    FocusLabel* Label6 = nullptr;
    FocusLabel* Label5 = nullptr;
    ClickLabel* Label2 = nullptr;
    FocusLabel* Label3 = nullptr;
    FocusLabel* Label4 = nullptr;
    PictureBox* DVIkon = nullptr;
    PictureBox* PictureBox2 = nullptr;
    PictureBox* PictureBox3 = nullptr;
    ToolTip* ToolTip1 = nullptr;
};

} // namespace Tekmira
