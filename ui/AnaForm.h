// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
#pragma once

#include <QWidget>

#include <memory>

class QAction;
class QDrag;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QShortcut;

namespace Tekmira {

class Anchoring;
class LimitedTextEdit;
class PictureBox;
class StatusLabel;
class SuruklemeKlasoru;
class ToolTip;
class WindowRegistry;

// The main window: the data box, the size list, Create, Save, About, the
// capacity button, the code picture and the status line.
class AnaForm : public QWidget {
    Q_OBJECT
public:
    // forms: where the information windows come from; it outlives the window.
    explicit AnaForm(WindowRegistry& forms, QWidget* parent = nullptr);
    ~AnaForm() override;

    static constexpr int VeriSiniri = 7089; // the QR standard's numeric maximum
    // The most characters of the data the code picture's description reads
    // out before it is cut with "…".
    static constexpr int AciklamaSiniri = 100;

signals:
    // Once, before the window is first shown.
    void Load();
    // The user closed the window; the program ends with it.
    void closed();

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // Where F1, pressed in the window, is let go.
    bool eventFilter(QObject* watched, QEvent* event) override;

    // Runs a drag of the code that KareKodResim_ItemDrag has prepared. Here it
    // goes to the window system, which deletes the drag once it is over.
    virtual void SurukleBirak(QDrag* drag);

private:
    void InitializeComponent();
    // Beyond the laid-out controls: copying the code, and names for the
    // controls a screen reader cannot name from a text of their own.
    void InitializeCopy();
    void InitializeAccessibleNames();
    // Keys for the commands (Ctrl+Return, Ctrl+S, F1) and dragging the code
    // out of the window.
    void InitializeKeys();
    void InitializeDrag();
    // Keeps the window a whole number of device pixels wide and high at a
    // fractional screen scale, its least size included.
    void FitDevicePixels();

    void Form1_Load();
    void OlusturBtn_Click();
    void KaydetBtn_Click();
    void HakkindaBtn_Click();
    void Button1_Click();
    void KopyalaMenu_Click();
    void KaydetKisayol_Activated();
    void KareKodResim_ImageChanged();
    void KareKodResim_ItemDrag();

    QPushButton* Button1 = nullptr;
    PictureBox* PictureBox1 = nullptr;
    QLabel* Label1 = nullptr;
    StatusLabel* DurumTxt = nullptr;
    PictureBox* KareKodResim = nullptr;
    QGroupBox* GroupBox2 = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QPushButton* KaydetBtn = nullptr;
    QPushButton* HakkindaBtn = nullptr;
    QPushButton* OlusturBtn = nullptr;
    LimitedTextEdit* VeriTxt = nullptr;
    QComboBox* Boyut = nullptr;
    ToolTip* Aciklama = nullptr;
    QAction* KopyalaMenu = nullptr;
    QShortcut* OlusturKisayol = nullptr;          // Ctrl+Return
    QShortcut* OlusturTusTakimiKisayol = nullptr; // Ctrl+Enter on the keypad
    QShortcut* KaydetKisayol = nullptr;           // Ctrl+S
    QShortcut* YardimKisayol = nullptr;           // F1

    // Made at the first drag; removed with the window, when the program ends.
    std::unique_ptr<SuruklemeKlasoru> surukleme_;

    WindowRegistry& forms_;

    // The number of the next saved code; each run counts from 1.
    int i = 1;

    bool loaded_ = false;
    // F1 was pressed in the window and is not let go yet.
    bool yardimBasili_ = false;
};

} // namespace Tekmira
