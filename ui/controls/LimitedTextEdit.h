#pragma once

#include <QPlainTextEdit>

namespace Tekmira {

// A multi-line text box that holds at most the set number of UTF-16 characters,
// however the text arrives (typing, pasting, dropping, input methods). Text
// that does not fit is cut, never between the two halves of a surrogate pair.
class LimitedTextEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit LimitedTextEdit(QWidget* parent = nullptr);

    void setMaxLength(int length) { maxLength_ = length; }

    // Length of the whole text, line breaks counting one each.
    int length() const;

    // The text exactly as typed, each line break as "\n". Unlike
    // toPlainText() it keeps no-break spaces as they are.
    QString text() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    // Characters still free once the current selection is replaced.
    int room() const;

    // The longest head of text that fits into room characters.
    static QString fitted(const QString& text, int room);

    int maxLength_ = 32767;
};

} // namespace Tekmira
