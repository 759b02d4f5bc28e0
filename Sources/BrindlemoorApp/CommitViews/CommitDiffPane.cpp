#include "CommitViews/CommitDiffPane.h"

#include "CommitViews/CommitSymbols.h"
#include "CommitViews/CommitViewTheme.h"
#include "CommitViews/ViewParts.h"
#include "State/AppState.h"

#include <QActionGroup>
#include <QMenu>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace brindlemoor {

namespace {

// The diff's lines as text, for as long as the diff views are not in the window yet.
class PlainCommitDiffPane final : public CommitDiffPane {
public:
    explicit PlainCommitDiffPane(QWidget *parent) : CommitDiffPane(parent), m_text(new QPlainTextEdit(this))
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_text);
        m_text->setReadOnly(true);
        m_text->setFrameShape(QFrame::NoFrame);
        m_text->setLineWrapMode(QPlainTextEdit::NoWrap);
        m_text->setFont(monospacedFont(12));
        m_text->setAccessibleName(QStringLiteral("Diff"));
    }

    void showDiff(const std::optional<DiffDocument> &document, const QString &, const std::optional<QString> &,
                  const std::optional<QString> &) override
    {
        if (document && m_shown && document->rawBuffer == m_shown->rawBuffer)
            return; // the same diff again keeps the scroll position and the selection
        m_shown = document;
        QStringList lines;
        if (document) {
            for (qint64 line = 0; line < document->lineCount(); ++line)
                lines.append(document->displayText(line, DiffDocument::renderLineByteLimit));
        }
        m_text->setPlainText(lines.join(QLatin1Char('\n')));
    }

private:
    QPlainTextEdit *m_text;
    std::optional<DiffDocument> m_shown;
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

CommitDiffPane *makeCommitDiffPane(AppState &, QWidget *parent)
{
    return new PlainCommitDiffPane(parent);
}

QWidget *makeDiffLayoutPicker(AppState &state, QWidget *parent)
{
    QToolButton *button = menuButton(Symbol::document, QStringLiteral("Diff Layout"), parent);
    auto *menu = new QMenu(button);
    QObject::connect(menu, &QMenu::aboutToShow, button, [menu, &state] {
        menu->clear();
        addChoices<DiffLayoutMode>(*menu, QStringLiteral("Layout"),
                                   {{QStringLiteral("Unified"), DiffLayoutMode::unified},
                                    {QStringLiteral("Side by Side"), DiffLayoutMode::sideBySide}},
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
