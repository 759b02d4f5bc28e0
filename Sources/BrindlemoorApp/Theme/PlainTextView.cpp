/*
 * Shows plain text in an editor that tells the program's changes apart from the user's. The
 * document holds its line breaks in Qt's own form, so setText() notes the dominant ending and
 * text() puts it back when reading. While setText() replaces the content, a flag silences
 * userEdited, and selection and scroll position are carried over. Colours come from the theme and
 * are applied again on each palette change.
 */
#include "Theme/PlainTextView.h"

#include "Theme/ViewTheme.h"

#include <QEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace brindlemoor {

// A tie goes to CRLF: with two feeds of which one is CRLF, 1 * 2 >= 2 holds. A text without line
// breaks gives "\n".
QString dominantLineEnding(const QString &text)
{
    const qsizetype feeds = text.count(QLatin1Char('\n'));
    const qsizetype crlf = text.count(QStringLiteral("\r\n"));
    return feeds > 0 && crlf * 2 >= feeds ? QStringLiteral("\r\n") : QStringLiteral("\n");
}

PlainTextView::PlainTextView(bool editable, QWidget *parent) : QPlainTextEdit(parent)
{
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setWordWrapMode(QTextOption::NoWrap);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setUndoRedoEnabled(true);
    setTabChangesFocus(false);
    setFont(monospacedFont(12));
    document()->setDocumentMargin(4);
    // With the document's margin of 4 all round: 4 at the sides, 6 above and below.
    setViewportMargins(0, 2, 0, 2);
    setEditable(editable);
    applyColors();
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (m_settingText || isReadOnly())
            return;
        emit userEdited(text());
    });
}

void PlainTextView::setEditable(bool editable)
{
    if (isReadOnly() == editable)
        setReadOnly(!editable);
    // Comes after setReadOnly, which resets these flags itself; a read-only view would otherwise
    // lose selection by keyboard.
    setTextInteractionFlags(editable ? Qt::TextEditorInteraction
                                     : Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
}

QString PlainTextView::text() const
{
    // The raw text keeps no-break spaces, which the plain-text export would turn into spaces.
    QString raw = document()->toRawText();
    // Blocks are divided by U+2029 and soft breaks are U+2028. Both become "\n" first, so that one
    // replacement can then widen them to the stored ending.
    raw.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    raw.replace(QChar::LineSeparator, QLatin1Char('\n'));
    if (m_lineEnding != QLatin1String("\n"))
        raw.replace(QLatin1Char('\n'), m_lineEnding);
    return raw;
}

void PlainTextView::setText(const QString &text)
{
    const QString ending = dominantLineEnding(text);
    if (ending == m_lineEnding && this->text() == text)
        return;
    m_settingText = true;
    m_lineEnding = ending;
    const QTextCursor before = textCursor();
    const int anchor = before.anchor();
    const int position = before.position();
    const int horizontal = horizontalScrollBar()->value();
    const int vertical = verticalScrollBar()->value();
    // One edit of the document rather than setPlainText, which would clear the undo history.
    QTextCursor all(document());
    all.beginEditBlock();
    all.select(QTextCursor::Document);
    all.insertText(text);
    all.endEditBlock();
    // The count includes the final block separator, so "abc" counts 4 and its last valid position
    // is 3; an old position of 10 is pulled back to 3.
    const int end = std::max(0, document()->characterCount() - 1);
    QTextCursor cursor(document());
    // Anchor first, then position with KeepAnchor, which keeps the direction of a backward
    // selection.
    cursor.setPosition(std::min(anchor, end));
    cursor.setPosition(std::min(position, end), QTextCursor::KeepAnchor);
    setTextCursor(cursor);
    // Restored after setTextCursor, which may scroll the view to reveal the cursor.
    horizontalScrollBar()->setValue(horizontal);
    verticalScrollBar()->setValue(vertical);
    m_settingText = false;
}

void PlainTextView::changeEvent(QEvent *event)
{
    QPlainTextEdit::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        applyColors();
}

void PlainTextView::applyColors()
{
    const ViewColors colors = ViewColors::from(palette());
    QPalette own = palette();
    own.setColor(QPalette::Base, colors.canvas);
    own.setColor(QPalette::Text, colors.primaryText);
    // The change this causes finds the colours in place and stops here.
    if (own != palette())
        setPalette(own);
}

} // namespace brindlemoor
