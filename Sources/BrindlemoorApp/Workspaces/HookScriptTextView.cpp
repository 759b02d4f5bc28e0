/*
 * Sets up a frameless script view with a 12-pixel text margin, relays the base view's user edits
 * as its own signal, and keeps the accessible name in step with whether the text can be edited.
 */
#include "Workspaces/HookScriptTextView.h"

#include <QTextDocument>

namespace brindlemoor {

HookScriptTextView::HookScriptTextView(bool editable, QWidget *parent) : PlainTextView(editable, parent)
{
    setFrameShape(QFrame::NoFrame);
    setViewportMargins(0, 0, 0, 0);
    document()->setDocumentMargin(12);
    setEditable(editable);
    connect(this, &PlainTextView::userEdited, this, &HookScriptTextView::scriptEdited);
}

void HookScriptTextView::setEditable(bool editable)
{
    PlainTextView::setEditable(editable);
    setAccessibleName(editable ? QStringLiteral("Hook Script Editor") : QStringLiteral("Hook Script"));
}

} // namespace brindlemoor
