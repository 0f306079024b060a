// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
#include "LimitedTextEdit.h"

#include "SelectionOwner.h"

#include <QAccessible>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextBlock>
#include <QTextDocument>

namespace Tekmira {

LimitedTextEdit::LimitedTextEdit(QWidget* parent) : QPlainTextEdit(parent)
{
    // Every way text comes in ends as a change of the document: keys of any
    // kind, a line break, drops, undo and redo, and the accessible text
    // interface, which writes to the document directly.
    connect(document(), &QTextDocument::contentsChange, this, [this](int position, int removed, int added) {
        quietTextControl();
        dropRefused(position, removed, added);
        holdLimit(position, added);
        announce(position, removed, added);
    });
    for (QObject* child : children()) {
        if (child->inherits("QWidgetTextControl"))
            textControl_ = child;
    }
    quietTextControl();
}

void LimitedTextEdit::quietTextControl()
{
    // Qt's own text control tells a screen reader of each change as it
    // comes, before the halves, the NULs and the end past the limit are
    // taken out again, and never of what is taken out (the document reports
    // no change made while it reports one): the reader would hear of text
    // that never entered and count its offsets wrong from then on. The box
    // tells of each change itself, as it stands. The control listens again
    // after each new text (setPlainText), behind the box, so the box
    // quiets it at each change, before its turn comes.
    if (textControl_)
        disconnect(document(), &QTextDocument::contentsChange, textControl_, nullptr);
}

namespace {

// Whether the character at `at` is half of a surrogate pair without its other half.
bool loneHalf(const QString& text, qsizetype at)
{
    const QChar c = text.at(at);
    if (c.isHighSurrogate())
        return at + 1 >= text.size() || !text.at(at + 1).isLowSurrogate();
    if (c.isLowSurrogate())
        return at == 0 || !text.at(at - 1).isHighSurrogate();
    return false;
}

// Whether the character at `at` never enters: half a pair on its own, or a
// NUL. A NUL ends the text for a screen reader (the accessibility bus
// carries no NUL) and for what is said of the code, while the code itself
// would hold all of it: what the user reads and what is encoded would
// differ.
bool refused(const QString& text, qsizetype at)
{
    return text.at(at).isNull() || loneHalf(text, at);
}

QString withoutRefused(const QString& text)
{
    QString kept;
    for (qsizetype at = 0; at < text.size(); ++at) {
        if (!refused(text, at))
            kept += text.at(at);
    }
    return kept;
}

} // namespace

void LimitedTextEdit::setMaxLength(int length)
{
    maxLength_ = length;
    int all = this->length();
    holdLimit(0, all);
}

void LimitedTextEdit::dropRefused(int& position, int& removed, int& added)
{
    // Keys, pastes and commits come without lone halves or NULs; this takes
    // what came round them, and what a removal from the middle of a pair
    // leaves beside it. Like the limit's cut below, it cannot join the change's
    // undo step, and the history goes.
    const int from = qMax(0, position - 1);
    const int end = qMin(position + qMax(0, added) + 1, length());
    // One character more on each side tells whether a half at an end is paired.
    const int start = qMax(0, from - 1);
    QTextCursor cursor(document());
    cursor.setPosition(start);
    cursor.setPosition(qMin(end + 1, length()), QTextCursor::KeepAnchor);
    const QString text = cursor.selectedText();
    bool dropped = false;
    // From the end, so that a removal leaves the positions before it as they were.
    for (int at = end - 1; at >= from; --at) {
        if (!refused(text, at - start))
            continue;
        cursor.setPosition(at);
        cursor.setPosition(at + 1, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        dropped = true;
        // What is left of the change, for the limit's cut: a character
        // beside it that goes is one more the change took away.
        if (at < position) {
            --position;
            ++removed;
        } else if (at < position + added) {
            --added;
        } else {
            ++removed;
        }
    }
    if (dropped)
        document()->clearUndoRedoStacks();
}

void LimitedTextEdit::holdLimit(int position, int& added)
{
    const int excess = length() - maxLength_;
    if (excess <= 0 || added <= 0)
        return;
    // The range the document reports can reach past the last character,
    // over the closing paragraph separator.
    const int end = qMin(position + added, length());
    int from = qMax(position, end - excess);
    const QTextDocument* text = document();
    if (from > position && text->characterAt(from - 1).isHighSurrogate() && text->characterAt(from).isLowSurrogate())
        --from;
    if (from >= end)
        return;
    // The cut cannot join the change in one undo step (a single insert, such
    // as a screen reader's, is no edit block), and undo would then bring the
    // cut text back. The history goes instead: no undo or redo ever leads
    // past the limit. Keys, pastes and commits are fitted before they get
    // here, so this takes only what came round them.
    QTextDocument* doc = document();
    QTextCursor cursor(doc);
    cursor.setPosition(from);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    doc->clearUndoRedoStacks();
    added = from - position;
}

void LimitedTextEdit::announce(int position, int removed, int added)
{
    if (!QAccessible::isActive() || (removed <= 0 && added <= 0))
        return;
    // The range the document reports can reach past the last character, and
    // what it removed is no longer there to read: a reader is told only how
    // much went, as Qt tells it.
    QTextCursor cursor(document());
    cursor.setPosition(qBound(0, position, length()));
    cursor.setPosition(qBound(0, position + qMax(0, added), length()), QTextCursor::KeepAnchor);
    const QString entered = cursor.selectedText();
    const QString gone(qMax(0, removed), u' ');
    if (gone.isEmpty()) {
        QAccessibleTextInsertEvent event(this, position, entered);
        QAccessible::updateAccessibility(&event);
    } else if (entered.isEmpty()) {
        QAccessibleTextRemoveEvent event(this, position, gone);
        QAccessible::updateAccessibility(&event);
    } else {
        QAccessibleTextUpdateEvent event(this, position, gone, entered);
        QAccessible::updateAccessibility(&event);
    }
}

int LimitedTextEdit::length() const
{
    // characterCount() includes the final paragraph separator.
    return document()->characterCount() - 1;
}

QString LimitedTextEdit::text() const
{
    QString raw = document()->toRawText();
    for (QChar& c : raw) {
        if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator)
            c = u'\n';
    }
    return raw;
}

QString LimitedTextEdit::fitted(const QString& text, int room)
{
    const QString kept = withoutRefused(text);
    if (kept.size() <= room)
        return kept;
    qsizetype cut = qMax(0, room);
    if (cut > 0 && kept.at(cut - 1).isHighSurrogate() && kept.at(cut).isLowSurrogate())
        --cut;
    return kept.left(cut);
}

int LimitedTextEdit::room() const
{
    const QTextCursor cursor = textCursor();
    return qMax(0, maxLength_ - (length() - (cursor.selectionEnd() - cursor.selectionStart())));
}

void LimitedTextEdit::keyPressEvent(QKeyEvent* event)
{
    // A key that would not fit is refused here, before the document sees
    // it, so typing at the limit leaves the undo history as it was. Which
    // keys write text: a line break, and any text not made of control
    // characters (letters, format characters such as the soft hyphen,
    // private use, a surrogate pair), unless Ctrl makes it a command.
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    // A layout's group switch or any other state key held along still makes
    // a line break; Ctrl, Alt or Meta make a command.
    const bool lineBreak = (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
                           && !(modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    const QString text = lineBreak ? QStringLiteral("\n") : event->text();
    const QChar first = text.isEmpty() ? QChar() : text.at(0);
    const bool command = (modifiers & Qt::ControlModifier) && !(modifiers & Qt::AltModifier)
                         && first.category() != QChar::Other_Format;
    const bool writes = lineBreak || (!text.isEmpty() && first.category() != QChar::Other_Control && !command);
    if (!writes || isReadOnly()) {
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    const QString fits = fitted(text, room());
    if (fits.size() == text.size()) {
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    if (!fits.isEmpty())
        insertPlainText(fits);
    event->accept();
}

void LimitedTextEdit::inputMethodEvent(QInputMethodEvent* event)
{
    // A commit replaces the selection and may replace text beside the
    // cursor as well.
    const QString commit = event->commitString();
    const QTextCursor cursor = textCursor();
    const int beside
        = qBound(0, event->replacementLength(), length() - cursor.selectionEnd() + cursor.selectionStart());
    const QString fits = fitted(commit, room() + beside);
    if (fits.size() != commit.size()) {
        QInputMethodEvent shortened(event->preeditString(), event->attributes());
        shortened.setCommitString(fits, event->replacementStart(), event->replacementLength());
        QPlainTextEdit::inputMethodEvent(&shortened);
        event->accept();
        return;
    }
    QPlainTextEdit::inputMethodEvent(event);
}

bool LimitedTextEdit::ownerAnswers(const QMimeData* source) const
{
    if (dragFromOutside_)
        return dragAnswers_;
    // What the program put on the clipboard itself comes with no asking.
    const QClipboard* clipboard = QGuiApplication::clipboard();
    if (source == clipboard->mimeData(QClipboard::Clipboard) && !clipboard->ownsClipboard())
        return SelectionOwner::answers(SelectionOwner::Clipboard);
    if (clipboard->supportsSelection() && source == clipboard->mimeData(QClipboard::Selection)
        && !clipboard->ownsSelection())
        return SelectionOwner::answers(SelectionOwner::Primary);
    return true;
}

bool LimitedTextEdit::canInsertFromMimeData(const QMimeData* source) const
{
    // Qt reads the text itself here, for the menu's Paste and at each move
    // of a drag.
    return source && ownerAnswers(source) && QPlainTextEdit::canInsertFromMimeData(source);
}

void LimitedTextEdit::dragEnterEvent(QDragEnterEvent* event)
{
    // A drag from this program's own windows comes with its data; another
    // program's is asked once, as it comes in, not at each move.
    dragFromOutside_ = event->source() == nullptr;
    dragAnswers_ = !dragFromOutside_ || SelectionOwner::answers(SelectionOwner::Drop);
    if (!dragAnswers_)
        emit textWithheld();
    QPlainTextEdit::dragEnterEvent(event);
}

void LimitedTextEdit::dragLeaveEvent(QDragLeaveEvent* event)
{
    dragFromOutside_ = false;
    QPlainTextEdit::dragLeaveEvent(event);
}

void LimitedTextEdit::dropEvent(QDropEvent* event)
{
    QPlainTextEdit::dropEvent(event);
    dragFromOutside_ = false;
}

void LimitedTextEdit::insertFromMimeData(const QMimeData* source)
{
    if (!source)
        return;
    if (!ownerAnswers(source)) {
        // A refused drag said so as it came in.
        if (!dragFromOutside_)
            emit textWithheld();
        return;
    }
    if (!source->hasText())
        return;
    // The document keeps a CR LF pair as one line break.
    QString text = source->text();
    text.replace(QLatin1StringView("\r\n"), QLatin1StringView("\n"));
    const QString fits = fitted(text, room());
    if (!fits.isEmpty())
        insertPlainText(fits);
}

} // namespace Tekmira
