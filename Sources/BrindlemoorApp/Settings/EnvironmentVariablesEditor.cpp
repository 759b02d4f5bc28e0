/*
 * Shows the login shell's environment read-only above an editable list of custom variables. The
 * shell is read once, when the editor is built, in the background; its outcome fills the upper
 * table. Custom variables live in the preferences: add and the delete buttons change them there,
 * and showCustomVariables rebuilds the lower table from that list. Both tables make their rows
 * through variableRow, so secret values are masked in the same way. The keyring notice depends on
 * the custom list and on a session flag, and is worked out again when either changes.
 */
#include "Settings/EnvironmentVariablesEditor.h"

#include "Settings/SettingsForm.h"

#include "State/AppState.h"
#include "Support/EngineCall.h"
#include "Support/StateObserver.h"
#include "Theme/SharedWidgets.h"
#include "Theme/WindowIcons.h"
#include "Theme/ViewTheme.h"
#include "Theme/FormLayout.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace brindlemoor {

namespace {

// Shared by both tables, so that their value columns start at the same place.
constexpr int keyColumnWidth = 210;

// A bordered box holding a table, the way both lists are framed.
QWidget *framed(QWidget *content, QWidget *parent)
{
    // The frame becomes the content's parent and owns it from here on. The margins of 1 keep the
    // table from covering the border.
    auto *frame = new QFrame(parent);
    frame->setFrameShape(QFrame::StyledPanel);
    QVBoxLayout *layout = columnLayout(frame, 0, {1, 1, 1, 1});
    content->setParent(frame);
    layout->addWidget(content, 1);
    return frame;
}

// Two columns make a plain list; a third adds a narrow column for the delete buttons.
QTreeWidget *variableTable(const QString &title, int columns, QWidget *parent)
{
    auto *table = new QTreeWidget(parent);
    table->setAccessibleName(title);
    table->setColumnCount(columns);
    QStringList headers{QStringLiteral("Key"), QStringLiteral("Value")};
    if (columns > 2)
        headers.append(QString());
    table->setHeaderLabels(headers);
    // The third header is blank to the eye, so its meaning is given to screen readers only.
    if (columns > 2)
        table->headerItem()->setData(2, Qt::AccessibleTextRole, QStringLiteral("Delete"));
    table->header()->setFont(viewFont(11.5, QFont::DemiBold));
    // With two columns the value takes the spare width as the last section. With three that must
    // be off, or the delete column would grow; the value column stretches instead, and the last
    // stays at 28, enough for a button 22 wide.
    table->header()->setStretchLastSection(columns == 2);
    table->header()->resizeSection(0, keyColumnWidth);
    if (columns > 2) {
        table->header()->setSectionResizeMode(1, QHeaderView::Stretch);
        table->header()->setSectionResizeMode(2, QHeaderView::Fixed);
        table->header()->resizeSection(2, 28);
    }
    table->setRootIsDecorated(false);
    // Suits rows that show one line each, and fits showCustomVariables, which works out the
    // table's height from the first row alone.
    table->setUniformRowHeights(true);
    table->setFrameShape(QFrame::NoFrame);
    table->setTextElideMode(Qt::ElideRight);
    table->setFont(monospacedFont(12));
    table->setSelectionMode(QAbstractItemView::NoSelection);
    return table;
}

QTreeWidgetItem *variableRow(const QTreeWidget &table, const QString &key, const QString &value)
{
    // The shown text also serves as the accessible text below, so a masked value is not read out
    // either.
    const QString shown = EnvironmentVariablesEditor::shownValue(key, value);
    auto *item = new QTreeWidgetItem({key, shown});
    item->setForeground(1, table.palette().brush(QPalette::PlaceholderText));
    item->setData(0, Qt::AccessibleTextRole, key);
    item->setData(1, Qt::AccessibleTextRole, shown);
    return item;
}

} // namespace

QString EnvironmentVariablesEditor::shownValue(const QString &key, const QString &value)
{
    // The name alone decides, not the value. The mask has the same length for any value, so it
    // does not tell how long the secret is, while an empty value stays blank and can be seen to be
    // unset.
    if (SystemEnvironmentHelper::isSensitiveEnvironmentName(key))
        return value.isEmpty() ? QString() : QStringLiteral("••••••••");
    // One line per row; the value itself keeps its line breaks.
    QString line = value;
    // Works on a copy: a value of two lines, "a" and "b", is shown as "a⏎b".
    line.replace(QLatin1Char('\n'), QStringLiteral("⏎"));
    return line;
}

EnvironmentVariablesEditor::EnvironmentVariablesEditor(AppState &state, QWidget *parent) : QWidget(parent), m_state(state)
{
    setAccessibleName(QStringLiteral("Environment variables"));
    QVBoxLayout *column = columnLayout(this, 12, {22, 22, 22, 22});

    column->addWidget(preferenceCheckBox(m_state, QStringLiteral("Automatically request environment variables from login shell"),
                                         &AppPreferences::requestLoginShellEnvironment, this));

    m_shellTable = variableTable(QStringLiteral("Login shell variables"), 2, this);
    QWidget *shellFrame = framed(m_shellTable, this);
    shellFrame->setFixedHeight(195);
    column->addWidget(shellFrame);

    auto *caption = new QLabel(QStringLiteral("Configure custom environment variables used when running Git commands:"), this);
    caption->setFont(viewFont(12.5));
    caption->setWordWrap(true);
    column->addSpacing(4);
    column->addWidget(caption);

    auto *custom = new QWidget(this);
    QVBoxLayout *customLayout = columnLayout(custom, 0);
    m_customTable = variableTable(QStringLiteral("Custom variables"), 3, custom);
    // The empty text sits under the header, which stays so the columns read the same either way.
    m_customEmpty = new QLabel(QStringLiteral("No custom environment variables configured."), m_customTable->viewport());
    m_customEmpty->setAccessibleName(m_customEmpty->text());
    m_customEmpty->setFont(viewFont(12));
    m_customEmpty->setForegroundRole(QPalette::PlaceholderText);
    m_customEmpty->setAlignment(Qt::AlignCenter);
    // A layout on the viewport keeps the label filling it, so the centred text stays in the middle
    // when the table is resized.
    auto *emptyLayout = new QVBoxLayout(m_customTable->viewport());
    emptyLayout->setContentsMargins(0, 0, 0, 0);
    emptyLayout->addWidget(m_customEmpty);
    customLayout->addWidget(m_customTable);
    customLayout->addWidget(new Divider(Qt::Horizontal, Divider::usualOpacity, 0, custom));
    auto *addRow = new QHBoxLayout;
    addRow->setContentsMargins(8, 8, 8, 8);
    addRow->setSpacing(8);
    m_newVariable.key = new QLineEdit(custom);
    m_newVariable.key->setAccessibleName(QStringLiteral("New variable name"));
    m_newVariable.key->setPlaceholderText(QStringLiteral("KEY"));
    m_newVariable.key->setFixedWidth(200);
    m_newVariable.value = new QLineEdit(custom);
    m_newVariable.value->setAccessibleName(QStringLiteral("New variable value"));
    m_newVariable.value->setPlaceholderText(QStringLiteral("Value"));
    m_newVariable.add = new QPushButton(QStringLiteral("Add"), custom);
    m_newVariable.add->setAccessibleName(QStringLiteral("Add variable"));
    addRow->addWidget(m_newVariable.key);
    addRow->addWidget(m_newVariable.value, 1);
    addRow->addWidget(m_newVariable.add);
    customLayout->addLayout(addRow);
    column->addWidget(framed(custom, this));
    m_keyringNotice = new QLabel(QStringLiteral("No keyring is available, so the values of secret variables are "
                                                "kept for this session only."),
                                 this);
    m_keyringNotice->setAccessibleName(m_keyringNotice->text());
    m_keyringNotice->setFont(viewFont(12));
    m_keyringNotice->setWordWrap(true);
    m_keyringNotice->setForegroundRole(QPalette::PlaceholderText);
    column->addWidget(m_keyringNotice);
    column->addStretch(1);

    // textChanged does not fire for a field that starts out empty, so the first state has to be
    // set by hand.
    m_newVariable.add->setEnabled(false);
    // A name of spaces alone leaves the button off, the same rule that add applies.
    connect(m_newVariable.key, &QLineEdit::textChanged, this,
            [this](const QString &key) { m_newVariable.add->setEnabled(!key.trimmed().isEmpty()); });
    connect(m_newVariable.add, &QPushButton::clicked, this, &EnvironmentVariablesEditor::add);

    // Registered once the tables, the empty label and the notice exist, since showCustomVariables
    // uses all of them.
    followPreferences(m_state, this, [this](const AppPreferences &) { showCustomVariables(); });
    // The flag is not part of the preferences, so it needs a watcher of its own next to the one
    // above.
    new StateObserver(&m_state, {StateKey::environmentSecretsForSessionOnly}, [this] { showKeyringNotice(); }, this);
    showKeyringNotice();
    readLoginShell();
}

void EnvironmentVariablesEditor::readLoginShell()
{
    m_reading = true;
    // The shell runs under a time limit off the GUI thread; a profile that waits for input ends there.
    EngineCall::start(
        this, [](const CancellationToken &) { return SystemEnvironmentHelper::readLoginShellEnvironment(); },
        [this](EngineOutcome<QList<EnvironmentPair>> outcome) {
            // Reset on success and on failure alike. Without a value the earlier list stays, which
            // after the first read means an empty table.
            m_reading = false;
            if (outcome.value)
                m_shellVars = *outcome.value;
            showShellVariables();
        });
}

void EnvironmentVariablesEditor::showShellVariables()
{
    m_shellTable->clear();
    // The table takes ownership of each row, and clear() above deletes those of the round before.
    for (const EnvironmentPair &pair : std::as_const(m_shellVars))
        m_shellTable->addTopLevelItem(variableRow(*m_shellTable, pair.key, pair.value));
}

// Rebuilds every row instead of comparing old and new, so it can be called whenever the list may
// have changed, even twice for one change.
void EnvironmentVariablesEditor::showCustomVariables()
{
    const QList<CustomEnvVar> &variables = m_state.preferences->customEnvironmentVariables;
    m_customTable->clear();
    for (const CustomEnvVar &variable : variables) {
        QTreeWidgetItem *item = variableRow(*m_customTable, variable.key, variable.value);
        m_customTable->addTopLevelItem(item);
        auto *remove = new QToolButton(m_customTable);
        remove->setAutoRaise(true);
        remove->setIcon(windowSymbolIcon(QStringLiteral("trash"), &ViewColors::secondaryText, 11));
        remove->setIconSize(QSize(11, 11));
        remove->setFixedSize(22, 18);
        remove->setToolTip(QStringLiteral("Delete ") + variable.key);
        remove->setAccessibleName(QStringLiteral("Delete ") + variable.key);
        // Captured by value and used instead of the key or the row: two entries may share a key,
        // and rows move when others are deleted. If the id is already gone, removeIf simply
        // removes nothing.
        const QUuid id = variable.id;
        connect(remove, &QToolButton::clicked, this, [this, id] {
            // The list is drawn again by the preference change, after this button's click is over.
            m_state.updatePreferences([id](AppPreferences &preferences) {
                preferences.customEnvironmentVariables.removeIf([id](const CustomEnvVar &entry) { return entry.id == id; });
            });
        });
        // Works only for an item already in the table, hence after addTopLevelItem. The table then
        // owns the button and deletes it along with the row.
        m_customTable->setItemWidget(item, 2, remove);
    }
    m_customEmpty->setVisible(variables.isEmpty());
    // The rows 80 high at least; a long list stops at 130 and scrolls.
    const int rowHeight = variables.isEmpty() ? 0 : m_customTable->sizeHintForRow(0);
    const int header = m_customTable->header()->sizeHint().height();
    // With rows 20 high, three need 64 and get 80, five get their 104, and ten need 204 but stop
    // at 130. The header's height is added on top of that.
    m_customTable->setFixedHeight(header + qBound(80, rowHeight * int(variables.size()) + 4, 130));
    // Adding or deleting an entry can change whether any secret variable is left.
    showKeyringNotice();
}

void EnvironmentVariablesEditor::showKeyringNotice()
{
    // Lets the method be called before the constructor has created the label.
    if (!m_keyringNotice)
        return;
    const QList<CustomEnvVar> &variables = m_state.preferences->customEnvironmentVariables;
    // Only the custom variables count, not those read from the login shell. An empty list gives
    // false and hides the notice.
    const bool anySecret = std::any_of(variables.cbegin(), variables.cend(), [](const CustomEnvVar &variable) {
        return SystemEnvironmentHelper::isSensitiveEnvironmentName(variable.key);
    });
    m_keyringNotice->setVisible(anySecret && m_state.environmentSecretsForSessionOnly.get());
}

void EnvironmentVariablesEditor::add()
{
    // The name is trimmed, but the value is stored as typed, spaces included.
    const QString key = m_newVariable.key->text().trimmed();
    if (key.isEmpty())
        return;
    // The fresh id sets this entry apart from one with the same name; existing names are not
    // looked up, so a repeated name becomes a second row.
    const CustomEnvVar variable{QUuid::createUuid(), key, m_newVariable.value->text()};
    // The entry is captured by reference, which relies on the change being made before
    // updatePreferences returns.
    m_state.updatePreferences([&variable](AppPreferences &preferences) { preferences.customEnvironmentVariables.append(variable); });
    // Clearing the name also fires textChanged, which turns the Add button off until a new name is
    // typed.
    m_newVariable.key->clear();
    m_newVariable.value->clear();
    // Shows the new row right away, without waiting for the preference callback.
    showCustomVariables();
}

} // namespace brindlemoor
