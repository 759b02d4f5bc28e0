/*
 * Collects a hook name and the executable choice and hands both to the hooks state. Each hook in
 * the type list carries its bare name as item data, and customTag marks the entry for a free name;
 * selection() reads that data, selectionChanged() fits the sheet to it, and create() derives the
 * final name from it. The answer arrives in a callback, which either closes the sheet or shows the
 * error in it.
 */
#include "Workspaces/NewHookSheet.h"

#include "State/AppState.h"
#include "State/Hooks/HooksState.h"
#include "Theme/FormLayout.h"
#include "Theme/ViewTheme.h"

#include "Safety/GitHookCatalog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace brindlemoor {

NewHookSheet::NewHookSheet(AppState &state, const QString &preselected, const std::optional<QString> &location,
                           QWidget *parent)
    : QDialog(parent),
      m_state(state),
      m_location(new QLabel(this)),
      m_type(new QComboBox(this)),
      m_customName(new QLineEdit(this)),
      m_summary(new QLabel(this)),
      m_executable(new QCheckBox(QStringLiteral("Make executable immediately (chmod +x)"), this)),
      m_error(new QLabel(this)),
      m_create(new QPushButton(QStringLiteral("Create Hook"), this))
{
    setObjectName(QStringLiteral("newHookSheet"));
    setWindowTitle(QStringLiteral("Create Git Hook"));
    setAccessibleName(QStringLiteral("Create Git Hook"));
    setFixedWidth(440);
    auto *column = columnLayout(this, 14, {18, 18, 18, 18});

    auto *title = new QLabel(QStringLiteral("Create Git Hook"), this);
    title->setFont(viewFont(15, QFont::DemiBold));
    column->addWidget(title);

    m_location->setFont(monospacedFont(11.5));
    m_location->setForegroundRole(QPalette::PlaceholderText);
    m_location->setWordWrap(true);
    m_location->setVisible(location.has_value());
    if (location)
        m_location->setText(QStringLiteral("Will be created in ") + *location);
    column->addWidget(m_location);

    auto *typeRow = new QHBoxLayout;
    auto *typeLabel = new QLabel(QStringLiteral("Hook Type"), this);
    typeLabel->setBuddy(m_type);
    typeRow->addWidget(typeLabel);
    m_type->setAccessibleName(QStringLiteral("Hook Type"));
    // The visible text adds the lifecycle to the name, so the bare name is stored as item data.
    // findData() and selection() work with that data and not with the text.
    for (const GitHookCatalogEntry &entry : GitHookCatalog::standardHooks())
        m_type->addItem(entry.name + QStringLiteral("  (") + rawValue(entry.lifecycle) + QLatin1Char(')'), entry.name);
    m_type->insertSeparator(m_type->count());
    m_type->addItem(QStringLiteral("Custom Hook Name…"), customTag);
    // findData() gives -1 for a name that is not in the list, and the lower bound of 0 then
    // selects the first entry.
    m_type->setCurrentIndex(std::max(0, m_type->findData(preselected)));
    typeRow->addWidget(m_type, 1);
    column->addLayout(typeRow);

    m_customName->setPlaceholderText(QStringLiteral("e.g. pre-commit"));
    m_customName->setAccessibleName(QStringLiteral("Custom Hook Name"));
    column->addWidget(m_customName);
    m_summary->setFont(viewFont(11.5));
    m_summary->setWordWrap(true);
    m_summary->setForegroundRole(QPalette::PlaceholderText);
    column->addWidget(m_summary);

    m_executable->setChecked(true);
    m_executable->setAccessibleName(m_executable->text());
    column->addWidget(m_executable);

    m_error->setFont(viewFont(11.5));
    m_error->setWordWrap(true);
    setWidgetTextTone(*m_error, &ViewColors::red);
    m_error->hide();
    column->addWidget(m_error);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setAccessibleName(QStringLiteral("Cancel"));
    cancel->setAutoDefault(false);
    m_create->setAccessibleName(QStringLiteral("Create Hook"));
    // Return creates the hook, while Cancel gives up its auto-default role so that it cannot take
    // over that key by having focus.
    m_create->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(m_create);
    column->addLayout(buttons);

    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_create, &QPushButton::clicked, this, &NewHookSheet::create);
    connect(m_type, &QComboBox::currentIndexChanged, this, &NewHookSheet::selectionChanged);
    connect(m_customName, &QLineEdit::textChanged, this, &NewHookSheet::selectionChanged);
    // The list was filled and preselected before the signals were connected, so the dependent
    // controls are brought into line once by hand.
    selectionChanged();
}

QString NewHookSheet::selection() const
{
    return m_type->currentData().toString();
}

QString NewHookSheet::errorText() const
{
    // Asks for the label's own hidden flag and not for its visibility, which would also be false
    // while the sheet itself is not on screen.
    return m_error->isHidden() ? QString() : m_error->text();
}

void NewHookSheet::selectionChanged()
{
    const QString picked = selection();
    const bool custom = picked == customTag;
    m_customName->setVisible(custom);
    const auto entry = GitHookCatalog::byName().constFind(picked);
    // The entry may be read only when the lookup found one, so an unknown name hides the summary
    // instead of reaching past the end.
    const bool known = !custom && entry != GitHookCatalog::byName().constEnd();
    m_summary->setVisible(known);
    if (known)
        m_summary->setText(entry->summary);
    // A standard hook can be created at once. A free name needs at least one character besides
    // white space, so "   " keeps the button disabled.
    m_create->setEnabled(!custom || !m_customName->text().trimmed().isEmpty());
}

void NewHookSheet::create()
{
    if (!m_create->isEnabled())
        return;
    const QString name = selection() == customTag ? m_customName->text().trimmed() : selection();
    // The answer can come after the sheet has been closed and destroyed; the guarded pointer then
    // makes the callback do nothing.
    const QPointer<NewHookSheet> self(this);
    // No script is given, which leaves the default one for this name.
    m_state.hooks().createHook(name, std::nullopt, m_executable->isChecked(), [self](bool created) {
        if (!self)
            return;
        if (created) {
            self->accept();
            return;
        }
        // The reason is taken from the shared last error of the app state, with a general sentence
        // if none is set there.
        self->m_error->setText(self->m_state.lastError.get().value_or(QStringLiteral("Could not create hook.")));
        self->m_error->show();
    });
}

} // namespace brindlemoor
