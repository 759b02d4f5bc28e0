/*
 * Collects a branch name and a checkout choice and hands them on through createRequested; no
 * branch is made here. A change of the name field runs nameChanged, which may first rewrite the
 * text and then sets the red line and the confirm button from the same trimmed name. The button's
 * handler applies the same two tests again before it emits.
 */
#include "Sheets/NewBranchSheet.h"

#include "Theme/ViewTheme.h"

#include "Git/GitOutputParsers.h"
#include "Preferences/AppPreferences.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace brindlemoor {

NewBranchSheet::NewBranchSheet(const QString &currentBranch, bool autoConvertRefNames, QWidget *parent)
    : SheetDialog(QStringLiteral("Create New Branch"), 380, 14, parent), m_autoConvert(autoConvertRefNames)
{
    addHeadline(QStringLiteral("Create New Branch"));
    addCaption(QStringLiteral("Base: ") + currentBranch);
    m_name = new QLineEdit(this);
    m_name->setPlaceholderText(QStringLiteral("feature/my-branch"));
    m_name->setAccessibleName(QStringLiteral("Branch Name"));
    column()->addWidget(m_name);
    m_problem = new QLabel(this);
    m_problem->setFont(viewFont(11));
    m_problem->setWordWrap(true);
    m_problem->setAccessibleName(QStringLiteral("Branch Name Problem"));
    colorText(m_problem, &ViewColors::red);
    m_problem->hide();
    column()->addWidget(m_problem);
    m_checkout = new QCheckBox(QStringLiteral("Checkout new branch immediately"), this);
    m_checkout->setChecked(true);
    m_checkout->setAccessibleName(m_checkout->text());
    column()->addWidget(m_checkout);
    addButtonRow(QStringLiteral("Create"), [this] {
        const QString name = m_name->text().trimmed();
        if (name.isEmpty() || GitOutputParsers::branchNameProblem(name))
            return;
        emit createRequested(name, m_checkout->isChecked());
    });
    connect(m_name, &QLineEdit::textChanged, this, &NewBranchSheet::nameChanged);
    // The field starts empty without a textChanged signal, so nameChanged has not yet run to turn
    // the button off.
    confirmButton()->setEnabled(false);
}

void NewBranchSheet::nameChanged()
{
    if (m_autoConvert) {
        // The rule runs again on its own result until that holds still: removing "?" from "a.?.b"
        // leaves "..", which the next round turns into "-".
        AppPreferences rules = AppPreferences::makeDefault();
        rules.autoConvertRefNames = true;
        const QString typed = m_name->text();
        QString settled = typed;
        for (QString next = rules.sanitizeRefNameIfNeeded(settled); next != settled;
             next = rules.sanitizeRefNameIfNeeded(settled))
            settled = next;
        if (settled != typed) {
            // The cursor keeps its distance from the end, since the text before it may shrink.
            // With the cursor after "?" in "a.?.b", fromEnd is 5 - 3 = 2; "a-b" then puts it at 3
            // - 2 = 1.
            const int fromEnd = int(typed.size()) - m_name->cursorPosition();
            // Without the blocker, setText would emit textChanged and enter nameChanged again; the
            // code below reads the settled text anyway.
            const QSignalBlocker blocker(m_name);
            m_name->setText(settled);
            m_name->setCursorPosition(qMax(0, int(settled.size()) - fromEnd));
        }
    }
    const QString name = m_name->text().trimmed();
    // An empty name is no problem to report, only a reason to keep the button off.
    const std::optional<QString> problem =
        name.isEmpty() ? std::nullopt : GitOutputParsers::branchNameProblem(name);
    m_problem->setText(problem.value_or(QString()));
    m_problem->setVisible(problem.has_value());
    confirmButton()->setEnabled(!name.isEmpty() && !problem);
}

} // namespace brindlemoor
