/*
 * Lets the user save the working copy as a stash and shows how many changes would go into it. The
 * count is read from the session's last status through changeCount() and is not stored here. A
 * StateObserver on the status key calls render(), which brings the button, its tooltip and the
 * badge up to date. The button and Return both lead to save(), which reads the count again before
 * it passes the message and options to the stash state.
 */
#include "Stash/StashComposer.h"

#include "Stash/StashActionButton.h"
#include "State/AppState.h"
#include "State/Session/SessionState.h"
#include "State/Stash/StashState.h"
#include "Support/StateObserver.h"
#include "Theme/FormLayout.h"
#include "Theme/SharedWidgets.h"
#include "Theme/ViewTheme.h"
#include "Text/CountedNoun.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace brindlemoor {

StashComposer::StashComposer(AppState &state, QWidget *parent) : QWidget(parent), m_state(state)
{
    setObjectName(QStringLiteral("stashComposer"));
    fillWithChrome(*this);
    auto *column = columnLayout(this, 8, {10, 10, 10, 10});

    auto *first = new QHBoxLayout;
    first->setSpacing(7);
    m_box = new FieldBox(this);
    auto *boxRow = new QHBoxLayout(m_box);
    boxRow->setContentsMargins(9, 6, 9, 6);
    m_message = new QLineEdit(m_box);
    m_message->setObjectName(QStringLiteral("stashMessageField"));
    m_message->setAccessibleName(QStringLiteral("Stash message"));
    m_message->setPlaceholderText(QStringLiteral("Stash message (optional)…"));
    m_message->setFrame(false);
    m_message->setFont(viewFont(12.5));
    // The field has no frame of its own, so its focus is shown by the surrounding box;
    // eventFilter() passes the change on.
    m_message->installEventFilter(this);
    boxRow->addWidget(m_message);
    connect(m_message, &QLineEdit::returnPressed, this, &StashComposer::save);
    first->addWidget(m_box, 1);
    m_save = new StashActionButton(QStringLiteral("Save Stash"), StashButtonRole::primary, StashButtonSize::regular, this);
    m_save->setObjectName(QStringLiteral("saveStashButton"));
    connect(m_save, &QPushButton::clicked, this, &StashComposer::save);
    first->addWidget(m_save);
    column->addLayout(first);

    auto *second = new QHBoxLayout;
    second->setSpacing(12);
    m_untracked = new QCheckBox(QStringLiteral("Untracked"), this);
    m_untracked->setChecked(true);
    m_untracked->setToolTip(QStringLiteral("Include untracked files (-u)"));
    m_keepIndex = new QCheckBox(QStringLiteral("Keep index"), this);
    m_keepIndex->setToolTip(QStringLiteral("Leave staged changes in the index (--keep-index)"));
    for (QCheckBox *box : {m_untracked, m_keepIndex}) {
        box->setFont(viewFont(11));
        second->addWidget(box);
    }
    second->addStretch(1);
    m_badge = new QLabel(this);
    m_badge->setObjectName(QStringLiteral("stashChangeBadge"));
    second->addWidget(m_badge);
    column->addLayout(second);

    new StateObserver(&m_state.session(), {SessionKey::status}, [this] { render(); }, this);
    // Fills the button and badge at once instead of leaving them blank until the status next
    // changes.
    render();
}

qint64 StashComposer::changeCount() const
{
    const std::optional<RepositoryStatusSnapshot> &status = m_state.session().status.get();
    // A status that has not arrived counts as 0, so until then the button is disabled and the
    // badge reads "Clean".
    return status ? status->dirtyCount() : 0;
}

void StashComposer::save()
{
    // Return in the message field calls this directly, past the disabled button, so the count has
    // to be checked here too.
    if (changeCount() < 1)
        return;
    // Has to be read before the field is cleared. The trimmed text decides what is passed on: "
    // wip " becomes "wip", while a field of spaces becomes std::nullopt, the same as no message.
    const QString message = m_message->text().trimmed();
    // Cleared before git runs: a failed save does not bring the message back.
    m_message->clear();
    m_state.stash().saveStash(message.isEmpty() ? std::nullopt : std::optional(message), m_untracked->isChecked(),
                              m_keepIndex->isChecked());
}

void StashComposer::render()
{
    const qint64 count = changeCount();
    const ViewColors colors = ViewColors::from(palette());
    m_save->setEnabled(count >= 1);
    m_save->setToolTip(count >= 1 ? QStringLiteral("Save ") + countedNoun(count, "uncommitted change", "uncommitted changes") +
                                        QStringLiteral(" to a new stash")
                                  : QStringLiteral("Working copy is clean — no changes to stash"));
    if (count >= 1) {
        m_badge->setText(QString::number(count) + QStringLiteral(" changed"));
        m_badge->setFont(viewFont(10.5, QFont::Medium));
        // The colours are written into the style sheet as fixed values, so a change of theme needs
        // another render(). HexArgb keeps the alpha of the pale background, which the plain name
        // of a colour would drop. With a count of 3 the badge reads "3 changed".
        m_badge->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: 8px; padding: 2px 6px; }")
                                   .arg(colors.accent.name(QColor::HexArgb), withAlpha(colors.accent, 0.13).name(QColor::HexArgb)));
    } else {
        m_badge->setText(QStringLiteral("Clean"));
        m_badge->setFont(viewFont(10.5));
        m_badge->setStyleSheet(QStringLiteral("QLabel { color: %1; }").arg(colors.tertiaryText.name(QColor::HexArgb)));
    }
    for (QCheckBox *box : {m_untracked, m_keepIndex}) {
        setWidgetTextColor(*box, colors.secondaryText);
    }
}

bool StashComposer::eventFilter(QObject *watched, QEvent *event)
{
    // Both focus events set the box from the event type, so the highlight goes off as reliably as
    // it comes on. The filter does not consume them, and the field still handles its own focus.
    if (watched == m_message && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        m_box->setFocused(event->type() == QEvent::FocusIn);
    return QWidget::eventFilter(watched, event);
}

void StashComposer::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Renders again because the badge's style sheet and the colours of the two boxes were computed
    // from the earlier palette.
    renderAfterThemeChange(*this, *event, [this] { render(); });
}

} // namespace brindlemoor
