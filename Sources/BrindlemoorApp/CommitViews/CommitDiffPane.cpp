#include "CommitViews/CommitDiffPane.h"

#include "CommitViews/CommitSymbols.h"
#include "CommitViews/CommitViewTheme.h"
#include "CommitViews/ViewParts.h"
#include "DiffViews/CoreTextDiffView.h"
#include "DiffViews/SideBySideDiffView.h"
#include "State/AppState.h"
#include "Support/StateObserver.h"

#include <QActionGroup>
#include <QMenu>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace brindlemoor {

namespace {

// The file's diff in the layout the window chose. Image files would show the image comparison, but
// the state offers no commit image loader yet, so they show their text diff too.
class AdaptiveCommitDiffPane final : public CommitDiffPane {
public:
    AdaptiveCommitDiffPane(AppState &state, QWidget *parent)
        : CommitDiffPane(parent),
          m_state(state),
          m_stack(new QStackedLayout(this)),
          m_unified(new CoreTextDiffView(this)),
          m_split(new SideBySideDiffView(this))
    {
        m_stack->setContentsMargins(0, 0, 0, 0);
        m_stack->addWidget(m_unified);
        m_stack->addWidget(m_split);
        m_observer = new StateObserver(&state, {StateKey::diffLayoutMode, StateKey::reviewedContentHashes,
                                                StateKey::preferences},
                                       [this] { render(); }, this);
        render();
    }

    void showDiff(const std::optional<DiffDocument> &document, const QString &commitOID, const std::optional<QString> &,
                  const std::optional<QString> &) override
    {
        m_document = document;
        m_commitOID = commitOID;
        render();
    }

private:
    void render()
    {
        const AppPreferences &preferences = m_state.preferences;
        const QSet<QString> &reviewed = m_state.reviewedContentHashes;
        if (m_state.diffLayoutMode.get() == DiffLayoutMode::sideBySide) {
            m_split->applyPreferences(preferences);
            m_split->setOldTitle(QStringLiteral("Parent"));
            m_split->setNewTitle(m_commitOID.isEmpty() ? QStringLiteral("Commit") : m_commitOID.left(7));
            m_split->setReviewedContentHashes(reviewed);
            m_split->setDocument(m_document);
            m_stack->setCurrentWidget(m_split);
            return;
        }
        m_unified->applyPreferences(preferences);
        m_unified->setReviewedContentHashes(reviewed);
        // The same diff again keeps the scroll position and the selection.
        const bool same = m_document.has_value() == (m_unified->document() != nullptr) &&
                          (!m_document || m_document->rawBuffer == m_unified->document()->rawBuffer);
        if (!same)
            m_unified->setDocument(m_document);
        m_stack->setCurrentWidget(m_unified);
    }

    AppState &m_state;
    QStackedLayout *m_stack;
    CoreTextDiffView *m_unified;
    SideBySideDiffView *m_split;
    StateObserver *m_observer = nullptr;
    std::optional<DiffDocument> m_document;
    QString m_commitOID;
};

QToolButton *menuButton(Symbol symbol, const QString &toolTip, QWidget *parent)
{
    auto *button = new SymbolButton(symbol, toolTip, parent);
    button->setPopupMode(QToolButton::InstantPopup);
    return button;
}

template <class Value>
void addChoices(QMenu &menu, const QString &heading, const QList<std::pair<QString, Value>> &choices, Value current,
                const std::function<void(Value)> &choose)
{
    menu.addSection(heading);
    auto *group = new QActionGroup(&menu);
    for (const auto &[title, value] : choices) {
        QAction *action = menu.addAction(title);
        action->setCheckable(true);
        action->setChecked(value == current);
        group->addAction(action);
        QObject::connect(action, &QAction::triggered, &menu, [choose, value = value] { choose(value); });
    }
}

} // namespace

CommitDiffPane *makeCommitDiffPane(AppState &state, QWidget *parent)
{
    return new AdaptiveCommitDiffPane(state, parent);
}

QWidget *makeDiffLayoutPicker(AppState &state, QWidget *parent)
{
    QToolButton *button = menuButton(Symbol::document, QStringLiteral("Unified or Split (side-by-side) diff"), parent);
    button->setAccessibleName(QStringLiteral("Diff layout"));
    auto *menu = new QMenu(button);
    QObject::connect(menu, &QMenu::aboutToShow, button, [menu, &state] {
        menu->clear();
        addChoices<DiffLayoutMode>(*menu, QStringLiteral("Layout"),
                                   {{QStringLiteral("Unified"), DiffLayoutMode::unified},
                                    {QStringLiteral("Split"), DiffLayoutMode::sideBySide}},
                                   state.diffLayoutMode, [&state](DiffLayoutMode mode) { state.setDiffLayoutMode(mode); });
    });
    button->setMenu(menu);
    return button;
}

QWidget *makeDiffOptionsButton(AppState &state, QWidget *parent)
{
    QToolButton *button = menuButton(Symbol::sliders, QStringLiteral("Diff Options (Context Lines, Whitespace)"), parent);
    auto *menu = new QMenu(button);
    QObject::connect(menu, &QMenu::aboutToShow, button, [menu, &state] {
        menu->clear();
        addChoices<DiffContextSize>(*menu, QStringLiteral("Context Lines"),
                                    {{QStringLiteral("3 Lines"), DiffContextSize::three},
                                     {QStringLiteral("8 Lines"), DiffContextSize::eight},
                                     {QStringLiteral("25 Lines"), DiffContextSize::twentyFive},
                                     {QStringLiteral("Full File"), DiffContextSize::fullFile}},
                                    state.diffContextSize, [&state](DiffContextSize size) {
                                        state.diffContextSize = size;
                                        state.reloadCommitFileDiff();
                                    });
        addChoices<DiffWhitespaceMode>(*menu, QStringLiteral("Whitespace"),
                                       {{QStringLiteral("Show All"), DiffWhitespaceMode::showAll},
                                        {QStringLiteral("Ignore Amount"), DiffWhitespaceMode::ignoreAmount},
                                        {QStringLiteral("Ignore All"), DiffWhitespaceMode::ignoreAll}},
                                       state.diffWhitespaceMode, [&state](DiffWhitespaceMode mode) {
                                           state.diffWhitespaceMode = mode;
                                           state.reloadCommitFileDiff();
                                       });
    });
    button->setMenu(menu);
    return button;
}

} // namespace brindlemoor
