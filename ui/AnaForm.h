#pragma once

#include <QWidget>

class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;

namespace Tekmira {

class Anchoring;
class LimitedTextEdit;
class PictureBox;
class ToolTip;
class WindowRegistry;

// The main window: the data box, the size list, Create, Save, About, the
// capacity button, the code picture and the status line.
class AnaForm : public QWidget {
    Q_OBJECT
public:
    // forms: where the information windows come from; it outlives the window.
    explicit AnaForm(WindowRegistry& forms, QWidget* parent = nullptr);

    static constexpr int VeriSiniri = 7089; // the QR standard's numeric maximum

signals:
    // Once, before the window is first shown.
    void Load();
    // The user closed the window; the program ends with it.
    void closed();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void InitializeComponent();
    // Beyond the laid-out controls: copying the code, and names for the
    // controls a screen reader cannot name from a text of their own.
    void InitializeCopy();
    void InitializeAccessibleNames();

    void Form1_Load();
    void OlusturBtn_Click();
    void KaydetBtn_Click();
    void HakkindaBtn_Click();
    void Button1_Click();
    void KopyalaMenu_Click();

    QPushButton* Button1 = nullptr;
    PictureBox* PictureBox1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* DurumTxt = nullptr;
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

    WindowRegistry& forms_;

    // The number of the next saved code; each run counts from 1.
    int i = 1;

    bool loaded_ = false;
};

} // namespace Tekmira
