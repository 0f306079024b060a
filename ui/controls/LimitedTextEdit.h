// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
#pragma once

#include <QPlainTextEdit>

namespace Tekmira {

// A multi-line text box that holds at most the set number of UTF-16
// characters, however the text arrives (typing, pasting, dropping, input
// methods, undo and redo, a screen reader writing through the accessibility
// bus). Text that does not fit is cut, never between the two halves of a
// surrogate pair. Half a pair on its own stands for no character at all and
// has no UTF-8 form: it never enters, however it comes; whole pairs do. Nor
// does a NUL, which no screen reader can be told of.
class LimitedTextEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit LimitedTextEdit(QWidget* parent = nullptr);

    void setMaxLength(int length);

    // Length of the whole text, line breaks counting one each.
    int length() const;

    // The text exactly as typed, each line break as "\n". Unlike
    // toPlainText() it keeps no-break spaces as they are.
    QString text() const;

signals:
    // A paste or a drop from another program that does not answer brought
    // nothing.
    void textWithheld();

protected:
    // Keys, pastes and commits are cut before they reach the document, so a
    // megabyte is never laid out only to be taken out again and typing at the
    // limit keeps the undo history; the document's own watch (holdLimit)
    // holds the limit for everything, these included.
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;
    // Text from another program comes only from one that answers: Qt's X11
    // clipboard and drops wait for the answer with the window held.
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // Takes out each NUL and each lone half of a surrogate pair that a
    // change left in [position - 1, position + added + 1): one it brought,
    // or one it parted from its other half; position, removed and added
    // then tell what the change came to.
    void dropRefused(int& position, int& removed, int& added);

    // Takes back the end of what a change put in at [position, position +
    // added) until the text fits again, and leaves in added what stays. The
    // cut cannot join the change's undo step, so the undo history goes with
    // it.
    void holdLimit(int position, int& added);

    // Tells a screen reader of a change as it stands: removed characters
    // gone at position, and the added ones there now.
    void announce(int position, int removed, int added);
    void quietTextControl();

    // Characters still free once the current selection is replaced.
    int room() const;

    // The longest head of text, without its lone halves and NULs, that fits
    // into room characters.
    static QString fitted(const QString& text, int room);

    // Whether another program that hands over source answers: the X
    // selection's owner it comes through, if any.
    bool ownerAnswers(const QMimeData* source) const;

    int maxLength_ = 32767;
    // Qt's text control inside the box, which would tell a screen reader of
    // each change before the box has held it.
    QObject* textControl_ = nullptr;
    // A drag from another program is over the box, and whether the program
    // answered as it came in.
    bool dragFromOutside_ = false;
    bool dragAnswers_ = true;
};

} // namespace Tekmira
