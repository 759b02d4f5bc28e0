#include "Workspaces/HookScriptTextView.h"

#include "Theme/ViewTheme.h"

#include <QEvent>
#include <QScrollBar>
#include <QTextCursor>

#include <algorithm>

namespace brindlemoor {

HookScriptTextView::HookScriptTextView(bool editable, QWidget *parent) : QPlainTextEdit(parent)
{
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setWordWrapMode(QTextOption::NoWrap);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setUndoRedoEnabled(true);
    setTabChangesFocus(false);
    setFont(monospacedFont(12));
    document()->setDocumentMargin(12);
    setEditable(editable);
    applyColors();
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (m_updatingProgrammatically || isReadOnly())
            return;
        emit scriptEdited(toPlainText());
    });
}

void HookScriptTextView::setEditable(bool editable)
{
    if (isReadOnly() == editable)
        setReadOnly(!editable);
    setTextInteractionFlags(editable ? Qt::TextEditorInteraction
                                     : Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setAccessibleName(editable ? QStringLiteral("Hook Script Editor") : QStringLiteral("Hook Script"));
}

void HookScriptTextView::setScript(const QString &text)
{
    if (toPlainText() == text)
        return;
    m_updatingProgrammatically = true;
    const QTextCursor before = textCursor();
    const int anchor = before.anchor();
    const int position = before.position();
    const int start = std::min(anchor, position);
    const int horizontal = horizontalScrollBar()->value();
    const int vertical = verticalScrollBar()->value();
    setPlainText(text);
    // A selection that starts beyond the new end is dropped; one crossing it ends there.
    const int length = static_cast<int>(text.size());
    if (start <= length) {
        QTextCursor cursor(document());
        cursor.setPosition(std::min(anchor, length));
        cursor.setPosition(std::min(position, length), QTextCursor::KeepAnchor);
        setTextCursor(cursor);
    }
    horizontalScrollBar()->setValue(horizontal);
    verticalScrollBar()->setValue(vertical);
    m_updatingProgrammatically = false;
}

void HookScriptTextView::changeEvent(QEvent *event)
{
    QPlainTextEdit::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        applyColors();
}

void HookScriptTextView::applyColors()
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
