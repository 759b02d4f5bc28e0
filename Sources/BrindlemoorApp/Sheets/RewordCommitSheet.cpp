/*
 * Edits a commit message and emits it through rewordRequested when confirmed. The editor is filled
 * before its signal is connected, and messageChanged then sets the confirm button for the starting
 * text and again after each user edit.
 */
#include "Sheets/RewordCommitSheet.h"

#include "Theme/PlainTextView.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace brindlemoor {

RewordCommitSheet::RewordCommitSheet(const QString &shortOID, const QString &message, QWidget *parent)
    : SheetDialog(QStringLiteral("Reword Commit"), sheetWidth, 10, parent)
{
    // Replaces the margins of 20 that the base constructor gave the column.
    column()->setContentsMargins(18, 18, 18, 18);
    addHeadline(QStringLiteral("Reword Commit ") + shortOID);
    auto *caption = new QLabel(
        QStringLiteral("Older commits are rewritten with an interactive rebase. Undo restores the original history "
                       "(Ctrl+Alt+Z)."),
        this);
    caption->setFont(viewFont(11));
    caption->setWordWrap(true);
    caption->setAccessibleName(caption->text());
    colorText(caption, &ViewColors::secondaryText);
    column()->addWidget(caption);
    m_editor = new PlainTextView(true, this);
    m_editor->setAccessibleName(QStringLiteral("Commit Message"));
    m_editor->setFixedHeight(180);
    // A message needs no tab characters: Tab moves on to the buttons.
    m_editor->setTabChangesFocus(true);
    m_editor->setText(message);
    column()->addWidget(m_editor);
    addButtonRow(QStringLiteral("Reword"), [this] {
        // The explicit this is needed: a bare message would name the constructor's parameter, the
        // original text, and not the method that reads the editor.
        if (confirmButton()->isEnabled())
            emit rewordRequested(this->message());
    });
    connect(m_editor, &PlainTextView::userEdited, this, &RewordCommitSheet::messageChanged);
    // Has to follow addButtonRow, which creates the confirm button.
    messageChanged();
    m_editor->setFocus();
}

QString RewordCommitSheet::message() const
{
    return m_editor->text();
}

void RewordCommitSheet::messageChanged()
{
    // Trimming serves the test alone. A message of spaces and line breaks disables the button,
    // while " Fix " enables it and is emitted with its spaces.
    confirmButton()->setEnabled(!message().trimmed().isEmpty());
}

} // namespace brindlemoor
