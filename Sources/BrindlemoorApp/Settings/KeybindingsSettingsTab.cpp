/*
 * Builds a filterable list of shortcut rows and keeps it in step with the preferences. The
 * constructor lays out the top bar, the list and the footer, and building the list fills m_rows
 * and m_sections once. After that render() redraws the rows from the preferences, on filter edits,
 * preference changes and theme changes alike. Recording and resetting write combinations through
 * updatePreferences and leave the redraw to render(). Which action is being recorded is kept in
 * m_recording, apart from the preferences, and at most one action holds it.
 */
#include "Settings/KeybindingsSettingsTab.h"

#include "Settings/SettingsForm.h"
#include "Settings/ShortcutRecorder.h"
#include "State/AppState.h"
#include "Theme/SharedWidgets.h"
#include "Theme/ViewTheme.h"
#include "Theme/WindowIcons.h"
#include "Theme/FormLayout.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace brindlemoor {

namespace {

// Redraws the rows once a theme change reached every child.
class KeybindingsThemeWatch final : public QObject {
public:
    // The watch is a child of the view it filters, so it is destroyed with the view and needs no
    // pointer kept.
    KeybindingsThemeWatch(QWidget *view, std::function<void()> render) : QObject(view), m_render(std::move(render))
    {
        view->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        renderAfterThemeChange(*static_cast<QWidget *>(watched), *event, m_render);
        return false;
    }

private:
    std::function<void()> m_render;
};

// The symbol's colours are baked into the pixmaps, so the icon has to be made anew from the
// current palette, and render() does so on every pass. The disabled pixmap is the one seen while
// an action has its default combination.
QIcon resetIcon(const QPalette &palette)
{
    const ViewColors colors = ViewColors::from(palette);
    QIcon icon;
    icon.addPixmap(windowSymbolPixmap(QStringLiteral("arrow.uturn.backward"), colors.primaryText, 13), QIcon::Normal);
    icon.addPixmap(windowSymbolPixmap(QStringLiteral("arrow.uturn.backward"), colors.tertiaryText, 13), QIcon::Disabled);
    return icon;
}

// Expects the query trimmed and in lower case, as render() prepares it, since only the title and
// the combination's text are lowered here. A match anywhere in either is enough, so typed text "
// Push " arrives as "push" and finds a title with "Push" inside it.
bool keepsAction(ShortcutAction action, const AppPreferences &preferences, const QString &query)
{
    if (query.isEmpty())
        return true;
    return title(action).toLower().contains(query)
        || preferences.combo(action).displayString().toLower().contains(query);
}

} // namespace

KeybindingsSettingsTab::KeybindingsSettingsTab(AppState &state, QWidget *parent) : QWidget(parent), m_state(state)
{
    QVBoxLayout *column = columnLayout(this, 0);
    column->addWidget(buildTopBar());
    column->addWidget(new Divider(Qt::Horizontal, Divider::usualOpacity, 0, this));
    column->addWidget(buildList(), 1);
    column->addWidget(new Divider(Qt::Horizontal, Divider::usualOpacity, 0, this));
    column->addWidget(buildFooter());

    // Recording ends before the write, so a redraw caused by the write finds m_recording empty and
    // puts no pill back into recording.
    connect(m_resetAll, &QPushButton::clicked, this, [this] {
        setRecording(std::nullopt);
        m_state.updatePreferences([](AppPreferences &preferences) { preferences.resetAllKeybindings(); });
    });
    connect(m_filter, &QLineEdit::textChanged, this, [this] { render(m_state.preferences.get()); });
    // Set up only after the three parts are built, because render() reads m_filter and walks
    // m_rows and m_sections.
    followPreferences(state, this, [this](const AppPreferences &preferences) { render(preferences); });
    new KeybindingsThemeWatch(this, [this] { render(m_state.preferences.get()); });
}

// The filter field and "Reset All to Defaults".
QWidget *KeybindingsSettingsTab::buildTopBar()
{
    auto *top = new QWidget(this);
    QHBoxLayout *topRow = rowLayout(top, 10, {20, 12, 20, 12});
    auto *ground = new FaintCard(top, 0.06, 6);
    QHBoxLayout *groundRow = rowLayout(ground, 6, {8, 5, 8, 5});
    auto *glass = new QLabel(ground);
    glass->setPixmap(windowSymbolPixmap(QStringLiteral("magnifyingglass"), ViewColors::from(palette()).secondaryText, 13,
                                        devicePixelRatioF()));
    groundRow->addWidget(glass);
    m_filter = new QLineEdit(ground);
    m_filter->setFrame(false);
    m_filter->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_filter->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
    m_filter->setPlaceholderText(QStringLiteral("Filter keybindings…"));
    m_filter->setAccessibleName(QStringLiteral("Filter keybindings"));
    groundRow->addWidget(m_filter, 1);
    ground->setFixedWidth(280);
    topRow->addWidget(ground);
    topRow->addStretch(1);
    m_resetAll = new QPushButton(QStringLiteral("Reset All to Defaults"), top);
    m_resetAll->setAccessibleName(QStringLiteral("Reset All to Defaults"));
    topRow->addWidget(m_resetAll);
    return top;
}

// The actions by category, each a row with its recorder and reset button.
QWidget *KeybindingsSettingsTab::buildList()
{
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setAccessibleName(QStringLiteral("Keybindings"));
    scroll->verticalScrollBar()->setAccessibleName(QStringLiteral("Keybindings Vertical Scroll Bar"));
    auto *list = new QWidget(scroll);
    QVBoxLayout *rows = columnLayout(list, 0, {24, 6, 24, 12});
    const QList<ShortcutAction> actions = allCases<ShortcutAction>();
    for (const ShortcutCategory group : allCases<ShortcutCategory>()) {
        auto *header = new QLabel(title(group), list);
        header->setFont(viewFont(11, QFont::DemiBold));
        header->setForegroundRole(QPalette::PlaceholderText);
        header->setContentsMargins(0, 12, 0, 4);
        rows->addWidget(header);
        m_sections.append({group, header});
        for (const ShortcutAction action : actions)
            if (category(action) == group)
                rows->addWidget(buildActionRow(action, list));
    }
    // The stretch takes the spare height, so the rows left by a narrow filter stay together at the
    // top.
    rows->addStretch(1);
    scroll->setWidget(list);
    return scroll;
}

QWidget *KeybindingsSettingsTab::buildActionRow(ShortcutAction action, QWidget *list)
{
    auto *widget = new QWidget(list);
    QHBoxLayout *line = rowLayout(widget, 10, {0, 2, 0, 2});
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *name = new QLabel(title(action), widget);
    name->setFont(viewFont(13));
    texts->addWidget(name);
    auto *conflict = new QLabel(widget);
    conflict->setFont(viewFont(11));
    texts->addWidget(conflict);
    line->addLayout(texts);
    line->addStretch(1);
    auto *pill = new ShortcutRecorder(widget);
    pill->setAccessibleName(title(action) + QStringLiteral(" shortcut"));
    line->addWidget(pill);
    auto *reset = new QToolButton(widget);
    reset->setAutoRaise(true);
    reset->setFocusPolicy(Qt::StrongFocus);
    reset->setAccessibleName(QStringLiteral("Reset ") + title(action) + QStringLiteral(" to default"));
    reset->setToolTip(QStringLiteral("Reset to default (") + defaultCombo(action).displayString()
                      + QStringLiteral(")"));
    line->addWidget(reset);
    m_rows.append({action, widget, conflict, pill, reset});

    // The callbacks capture the action by value and not the row, whose place in m_rows can move as
    // later rows are appended.
    pill->onStartRecording = [this, action] { setRecording(action); };
    // No value means only that recording ended and the stored combination stays; a value, even an
    // empty one, is stored.
    pill->onRecorded = [this, action](std::optional<KeyCombo> combo) {
        setRecording(std::nullopt);
        if (combo)
            m_state.updatePreferences([&](AppPreferences &preferences) { preferences.setCombo(*combo, action); });
    };
    connect(reset, &QToolButton::clicked, this, [this, action] {
        setRecording(std::nullopt);
        m_state.updatePreferences([action](AppPreferences &preferences) { preferences.resetKeybinding(action); });
    });
    return widget;
}

QWidget *KeybindingsSettingsTab::buildFooter()
{
    auto *bottom = new QWidget(this);
    auto *bottomRow = new QHBoxLayout(bottom);
    bottomRow->setContentsMargins(20, 8, 20, 8);
    auto *hint = new QLabel(QStringLiteral("Click any shortcut pill and press a new key combination (Esc cancels, "
                                           "Backspace clears). Changes update the live menu bar immediately."),
                            bottom);
    hint->setFont(viewFont(11.5));
    hint->setForegroundRole(QPalette::PlaceholderText);
    hint->setWordWrap(true);
    bottomRow->addWidget(hint, 1);
    return bottom;
}

void KeybindingsSettingsTab::render(const AppPreferences &preferences)
{
    const QString query = m_filter->text().trimmed().toLower();
    const QColor orange = ViewColors::from(palette()).orange;
    const QIcon icon = resetIcon(palette());
    for (const Row &row : m_rows) {
        const KeyCombo combo = preferences.combo(row.action);
        row.pill->setCombo(combo);
        row.pill->setRecording(m_recording == row.action);
        row.pill->setAccessibleDescription(combo.displayString());
        // The search covers actions the filter hides as well. If A, B and C, declared in that
        // order, share a combination, A's row names B while the rows of B and C both name A.
        const std::optional<ShortcutAction> other = conflictingAction(preferences, combo, row.action);
        row.conflict->setVisible(other.has_value());
        if (other) {
            row.conflict->setText(QStringLiteral("Conflicts with \"") + title(*other) + QStringLiteral("\""));
            setWidgetTextColor(*row.conflict, orange);
        }
        row.reset->setIcon(icon);
        row.reset->setEnabled(!(combo == defaultCombo(row.action)));
        row.widget->setVisible(keepsAction(row.action, preferences, query));
    }
    // Must follow the loop over the rows, whose hidden flags it reads. isHidden() tells whether
    // the row itself was hidden, whereas isVisible() would also be false while the tab is not on
    // screen, and then every header would disappear.
    for (const Section &section : m_sections) {
        bool any = false;
        for (const Row &row : m_rows)
            any = any || (category(row.action) == section.category && !row.widget->isHidden());
        section.header->setVisible(any);
    }
}

// Passes the new state to all the pills, so starting on one action ends it on another: going from
// A to B gives A's pill false and B's true. No value stops recording everywhere. The preferences
// are untouched, so a full render() isn't needed.
void KeybindingsSettingsTab::setRecording(std::optional<ShortcutAction> action)
{
    m_recording = action;
    for (const Row &row : m_rows)
        row.pill->setRecording(m_recording == row.action);
}

std::optional<ShortcutAction> KeybindingsSettingsTab::conflictingAction(const AppPreferences &preferences,
                                                                        const KeyCombo &combo, ShortcutAction excluding)
{
    // Actions without a combination don't clash; otherwise two cleared shortcuts would warn about
    // each other.
    if (combo.isEmpty())
        return std::nullopt;
    for (const ShortcutAction action : allCases<ShortcutAction>())
        if (action != excluding && preferences.combo(action) == combo)
            return action;
    return std::nullopt;
}

// The pointer leads into m_rows and stays valid because that list doesn't change after
// construction. An action without a row gives null, which the three lookups below pass on to their
// callers.
const KeybindingsSettingsTab::Row *KeybindingsSettingsTab::row(ShortcutAction action) const
{
    for (const Row &each : m_rows)
        if (each.action == action)
            return &each;
    return nullptr;
}

ShortcutRecorder *KeybindingsSettingsTab::recorder(ShortcutAction action) const
{
    const Row *found = row(action);
    return found ? found->pill : nullptr;
}

QToolButton *KeybindingsSettingsTab::resetButton(ShortcutAction action) const
{
    const Row *found = row(action);
    return found ? found->reset : nullptr;
}

QLabel *KeybindingsSettingsTab::conflictLabel(ShortcutAction action) const
{
    const Row *found = row(action);
    return found ? found->conflict : nullptr;
}

// Uses the hidden flags left by the last render(), so the answer holds even while the tab itself
// isn't on screen.
QList<ShortcutAction> KeybindingsSettingsTab::shownActions() const
{
    QList<ShortcutAction> shown;
    for (const Section &section : m_sections)
        for (const Row &row : m_rows)
            if (category(row.action) == section.category && !row.widget->isHidden())
                shown.append(row.action);
    return shown;
}

// A header is hidden when render() found no kept row in its category, so a filter that matches
// nothing gives an empty list.
QStringList KeybindingsSettingsTab::shownSections() const
{
    QStringList shown;
    for (const Section &section : m_sections)
        if (!section.header->isHidden())
            shown.append(title(section.category));
    return shown;
}

QWidget *makeKeybindingsSettingsTab(AppState &state, QWidget *parent)
{
    return new KeybindingsSettingsTab(state, parent);
}

} // namespace brindlemoor
