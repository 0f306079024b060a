// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
#pragma once

#include <QDialog>

#include <memory>

class QLabel;
class QShortcut;
class QWindow;

namespace Tekmira {

// What the two information windows share: a fixed single border with only
// the close box, no window icon, a background colour and black text, and a
// first opening in the middle of the window it belongs to (its transient
// parent), or of the screen. Closing only hides the window, so the next
// opening shows the same one as it was. While it blocks that window it
// never goes out of sight: not maximised, not minimised, and brought back,
// raised and focused, when the blocked window takes the focus (where the
// compositor knows no modal windows and lets a click through) and at each
// key pressed there (where the compositor kept the focus there, refusing
// the first bringing back).
class FixedDialog : public QDialog {
    Q_OBJECT
public:
    explicit FixedDialog(QWidget* parent = nullptr);
    ~FixedDialog() override;

protected:
    // The window's whole look, set from its InitializeComponent.
    void setLook(const QString& title, QSize clientSize, const QColor& background, const QFont& font);

    // Puts a label at x, y and sizes it to its text, shown as typed, never
    // as markup: the maker's values may hold a "<" or "&".
    static void placeSizedToText(QLabel* label, int x, int y, const QString& text);

    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class FocusTaken;

    void focusWindowChanged(QWindow* focused);
    bool blockedHasFocus() const;
    void bringBack();

    bool placed_ = false;
    // Every key on the blocked window; on only while that window has the
    // focus, so the window's own keys stay its own.
    QShortcut* keyOnBlocked_ = nullptr;
    // On X11, while shown: the X input focus given to the blocked window
    // comes back here.
    std::unique_ptr<FocusTaken> focusTaken_;
};

} // namespace Tekmira
