#include "LimitedTextEdit.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextBlock>
#include <QTextDocument>

namespace Tekmira {

LimitedTextEdit::LimitedTextEdit(QWidget* parent) : QPlainTextEdit(parent)
{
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

int LimitedTextEdit::room() const
{
    const QTextCursor cursor = textCursor();
    return qMax(0, maxLength_ - (length() - (cursor.selectionEnd() - cursor.selectionStart())));
}

QString LimitedTextEdit::fitted(const QString& text, int room)
{
    if (text.size() <= room)
        return text;
    qsizetype cut = qMax(0, room);
    if (cut > 0 && text.at(cut - 1).isHighSurrogate() && text.at(cut).isLowSurrogate())
        --cut;
    return text.left(cut);
}

void LimitedTextEdit::keyPressEvent(QKeyEvent* event)
{
    const bool lineBreak = (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
                           && !(event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier));
    const QString text = lineBreak ? QStringLiteral("\n") : event->text();
    const bool inserts = lineBreak || (!text.isEmpty() && text.at(0).isPrint());
    if (!inserts || isReadOnly()) {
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
    const QString commit = event->commitString();
    const QString fits = fitted(commit, room());
    if (fits.size() != commit.size()) {
        QInputMethodEvent shortened(event->preeditString(), event->attributes());
        shortened.setCommitString(fits, event->replacementStart(), event->replacementLength());
        QPlainTextEdit::inputMethodEvent(&shortened);
        event->accept();
        return;
    }
    QPlainTextEdit::inputMethodEvent(event);
}

void LimitedTextEdit::insertFromMimeData(const QMimeData* source)
{
    if (!source || !source->hasText())
        return;
    // The document keeps a CR LF pair as one line break.
    QString text = source->text();
    text.replace(QLatin1StringView("\r\n"), QLatin1StringView("\n"));
    const QString fits = fitted(text, room());
    if (!fits.isEmpty())
        insertPlainText(fits);
}

} // namespace Tekmira
