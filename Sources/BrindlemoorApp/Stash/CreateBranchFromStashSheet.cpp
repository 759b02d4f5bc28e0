/*
 * Asks for a branch name for one stash and turns the answer into a signal. The constructor keeps
 * its own copy of the stash, fills the field with a proposed name and wires the buttons. The
 * confirming button, Return and the keypad's Enter meet in submit(), which emits the trimmed name
 * together with that copy. Cancel and Escape emit cancelRequested() instead. Neither path hides
 * the sheet, so the receiver of the signals has to end it.
 */
#include "Stash/CreateBranchFromStashSheet.h"

#include "Stash/StashActionButton.h"
#include "Theme/FormLayout.h"
#include "Theme/ViewTheme.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace brindlemoor {

CreateBranchFromStashSheet::CreateBranchFromStashSheet(const StashInfo &stash, QWidget *parent)
    : QDialog(parent), m_stash(stash)
{
    setObjectName(QStringLiteral("createBranchFromStashSheet"));
    setWindowTitle(QStringLiteral("Create Branch from Stash"));
    setAccessibleName(windowTitle());
    setFixedWidth(440);
    const ViewColors colors = ViewColors::from(palette());
    auto *column = columnLayout(this, 14, {20, 20, 20, 20});
    auto *title = new QLabel(QStringLiteral("Create Branch from ") + stash.refName, this);
    title->setTextFormat(Qt::PlainText);
    title->setFont(viewFont(13, QFont::DemiBold));
    column->addWidget(title);
    auto *explanation = new QLabel(QStringLiteral("Creates and checks out a new branch starting from the commit where "
                                                  "this stash was created, then pops the stash onto it."),
                                   this);
    explanation->setWordWrap(true);
    explanation->setFont(viewFont(12));
    setWidgetTextTone(*explanation, &ViewColors::secondaryText);
    column->addWidget(explanation);
    auto *message = new QLabel(stash.displayMessage(), this);
    message->setObjectName(QStringLiteral("stashMessageCard"));
    message->setTextFormat(Qt::PlainText);
    message->setWordWrap(true);
    message->setFont(viewFont(11.5));
    // Room for two lines of text plus the style sheet's 8 px padding above and below: with a line
    // spacing of 15 that is 2 * 15 + 16 = 46. The font has to be set first, because the metrics
    // are taken from it.
    message->setMaximumHeight(2 * message->fontMetrics().lineSpacing() + 16);
    message->setStyleSheet(QStringLiteral("QLabel { padding: 8px; border-radius: 6px; background: %1; color: %2; }")
                               .arg(withAlpha(colors.primaryText, 0.05).name(QColor::HexArgb),
                                    colors.secondaryText.name(QColor::HexArgb)));
    column->addWidget(message);
    m_name = new QLineEdit(StashState::proposedBranchName(stash), this);
    m_name->setObjectName(QStringLiteral("stashBranchName"));
    m_name->setAccessibleName(QStringLiteral("New branch name"));
    m_name->setPlaceholderText(QStringLiteral("New branch name (e.g. feature/from-stash)"));
    column->addWidget(m_name);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancel = new StashActionButton(QStringLiteral("Cancel"), StashButtonRole::secondary, StashButtonSize::regular, this);
    m_create = new StashActionButton(QStringLiteral("Create Branch & Pop"), StashButtonRole::primary,
                                     StashButtonSize::regular, this);
    m_create->setObjectName(QStringLiteral("createBranchFromStash"));
    buttons->addWidget(cancel);
    buttons->addWidget(m_create);
    column->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &CreateBranchFromStashSheet::cancelRequested);
    connect(m_create, &QPushButton::clicked, this, &CreateBranchFromStashSheet::submit);
    // Runs on later edits, not for the proposal already in the field. A name of nothing but spaces
    // counts as empty and disables the button.
    connect(m_name, &QLineEdit::textChanged, this,
            [this](const QString &text) { m_create->setEnabled(!text.trimmed().isEmpty()); });
    m_name->setFocus();
}

void CreateBranchFromStashSheet::submit()
{
    // Checked again here because Return gets to this point without passing the button, whose
    // disabled state would stop a click.
    const QString name = m_name->text().trimmed();
    if (!name.isEmpty())
        emit createRequested(name, m_stash);
}

void CreateBranchFromStashSheet::keyPressEvent(QKeyEvent *event)
{
    // The stash buttons turn autoDefault off, so QDialog would find no default button to press for
    // these keys.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        submit();
        return;
    }
    QDialog::keyPressEvent(event);
}

// The base is not called, so the dialog stays visible and no result is set.
void CreateBranchFromStashSheet::reject()
{
    // Escape asks; the window ends the sheet.
    emit cancelRequested();
}

} // namespace brindlemoor
