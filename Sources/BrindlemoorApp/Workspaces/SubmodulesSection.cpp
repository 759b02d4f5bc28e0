/*
 * Draws the submodule list with its action buttons and keeps it in step with the submodules state.
 * A StateObserver on submoduleEntries calls render(), which refreshes the title and, when the list
 * differs from the one last drawn, rebuilds the rows through makeRow(). A row joins a state icon,
 * the texts from submoduleTexts() and the buttons from addRowButtons(). Clicks change nothing
 * here: they go to the submodules state, and a changed list comes back through the observer.
 */
#include "Workspaces/SubmodulesSection.h"

#include "State/AppState.h"
#include "State/Submodules/SubmodulesState.h"
#include "Support/StateObserver.h"
#include "Theme/AppTheme.h"
#include "Theme/FormLayout.h"
#include "Theme/SelectableLabel.h"
#include "Theme/SharedWidgets.h"
#include "Theme/ViewTheme.h"
#include "Theme/WindowIcons.h"
#include "Workspaces/WorkspaceRows.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace brindlemoor {

namespace {

// The icon takes symbol and color, the state text takes textColor. They are kept apart because an
// initialized submodule has a tertiary text beside a secondary icon.
struct StatePresentation {
    QString symbol;
    QColor color;
    QColor textColor;
};

StatePresentation presentation(SubmoduleState state, const ViewColors &colors, ThemeAppearance appearance)
{
    switch (state) {
    case SubmoduleState::initialized:
        return {QStringLiteral("shippingbox"), colors.secondaryText,
                AppThemeColors::resolve(ThemeRole::tertiaryText, appearance)};
    case SubmoduleState::uninitialized:
        return {QStringLiteral("shippingbox"), colors.secondaryText, colors.secondaryText};
    case SubmoduleState::modified:
        return {QStringLiteral("arrow.triangle.2.circlepath"), colors.orange, colors.orange};
    case SubmoduleState::conflict:
        return {QStringLiteral("exclamationmark.triangle.fill"), colors.red, colors.red};
    }
    // Reached only for a value outside the four enumerators. The switch has no default label, so a
    // compiler can warn when a new state is left out.
    return {};
}

// The path and name, the URL, and the commit, state and tracked branch of one submodule.
QLayout *submoduleTexts(const SubmoduleEntry &entry, const QString &stateText, const QColor &stateColor,
                        const ViewColors &colors, ThemeAppearance appearance, QWidget *row)
{
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *names = new QHBoxLayout;
    names->setSpacing(6);
    // Eliding in the middle keeps both the leading folders and the last folder of a long path
    // readable; the accessible name still carries the full path.
    auto *path = new ElidedLabel(Qt::ElideMiddle, row);
    path->setObjectName(QStringLiteral("submodulePath"));
    path->setText(entry.path);
    path->setAccessibleName(entry.path);
    path->setFont(viewFont(13, QFont::DemiBold));
    path->setColor(colors.primaryText);
    names->addWidget(path);
    // A name equal to the path would only repeat it: path "libs/zlib" with name "zlib" shows both,
    // while name "libs/zlib" shows the path alone.
    if (entry.name != entry.path) {
        auto *name = workspaceLabel(entry.name, viewFont(11), &ViewColors::secondaryText, row);
        name->setObjectName(QStringLiteral("submoduleName"));
        names->addWidget(name);
    }
    names->addStretch(1);
    texts->addLayout(names);
    if (!entry.url.isEmpty()) {
        auto *url = new SelectableLabel(row);
        url->setObjectName(QStringLiteral("submoduleURL"));
        url->setLabelText(entry.url);
        url->setAccessibleName(QStringLiteral("URL of ") + entry.path);
        url->setFont(monospacedFont(11.5));
        url->setTextColor(colors.secondaryText);
        texts->addWidget(url);
    }
    auto *facts = new QHBoxLayout;
    facts->setSpacing(6);
    if (!entry.commitOID.isEmpty()) {
        auto *oid = workspaceLabel(entry.shortOID(), monospacedFont(11), AppThemeColors::resolve(ThemeRole::hashText, appearance), row);
        oid->setObjectName(QStringLiteral("shortOID"));
        facts->addWidget(oid);
    }
    // With a describe value of "v1.2" the label reads as the state text, a middle dot and "v1.2";
    // without one it is the state text alone.
    auto *status = workspaceLabel(entry.describe ? stateText + QStringLiteral(" \u00B7 ") + *entry.describe : stateText,
                             viewFont(11), stateColor, row);
    status->setObjectName(QStringLiteral("stateText"));
    facts->addWidget(status);
    if (entry.branch) {
        auto *branch = workspaceLabel(QStringLiteral("tracks ") + *entry.branch, viewFont(11),
                                 AppThemeColors::resolve(ThemeRole::tertiaryText, appearance), row);
        branch->setObjectName(QStringLiteral("trackedBranch"));
        facts->addWidget(branch);
    }
    facts->addStretch(1);
    texts->addLayout(facts);
    return texts;
}

// Initialize for a submodule not checked out; otherwise update and open.
void addRowButtons(AppState &state, const SubmoduleEntry &entry, QWidget *row, QHBoxLayout *line)
{
    // The click handlers run long after this function returns, so they hold a guarded pointer to
    // the state and copies of the entry's data. The entry reference points into a list that may
    // have been replaced by then.
    const QPointer<AppState> window(&state);
    const QString entryPath = entry.path;
    if (!entry.canOpenAsRepository()) {
        auto *initialize = workspaceButton(QStringLiteral("Initialize"), QStringLiteral("Initialize ") + entry.path, row);
        initialize->setObjectName(QStringLiteral("initializeButton"));
        // The button itself is the context object, so the connection ends when render() deletes
        // the row.
        QObject::connect(initialize, &QPushButton::clicked, initialize, [window, entryPath] {
            if (window)
                window->submodules().performSubmoduleAction(SubmoduleAction::initialize, {entryPath});
        });
        line->addWidget(initialize, 0, Qt::AlignTop);
    } else {
        auto *update = workspaceButton(QStringLiteral("Update"), QStringLiteral("Update ") + entry.path, row);
        update->setObjectName(QStringLiteral("updateButton"));
        update->setToolTip(QStringLiteral("Check out the commit the superproject records (recursive)"));
        QObject::connect(update, &QPushButton::clicked, update, [window, entryPath] {
            if (window)
                window->submodules().performSubmoduleAction(SubmoduleAction::update, {entryPath});
        });
        auto *open = workspaceButton(QStringLiteral("Open"), QStringLiteral("Open ") + entry.path, row);
        open->setObjectName(QStringLiteral("openButton"));
        open->setToolTip(QStringLiteral("Open the submodule as its own repository"));
        // Opening takes the whole entry and not just its path, so the handler keeps a full copy as
        // it stood when the row was built.
        const SubmoduleEntry opened = entry;
        QObject::connect(open, &QPushButton::clicked, open, [window, opened] {
            if (window)
                window->submodules().openSubmoduleAsRepository(opened);
        });
        line->addWidget(update, 0, Qt::AlignTop);
        line->addWidget(open, 0, Qt::AlignTop);
    }
}

} // namespace

// The rows' layout and the observer are made in the initializer list, the header in the body. The
// closing render() has to come last, because it writes to m_title and walks m_headerButtons.
SubmodulesSection::SubmodulesSection(AppState &state, QWidget *parent)
    : QGroupBox(parent),
      m_state(state),
      m_title(nullptr),
      m_rowsBox(new QWidget(this)),
      m_rows(new QVBoxLayout(m_rowsBox)),
      m_observer(new StateObserver(&state.submodules(), {SubmodulesKey::submoduleEntries}, [this] { render(); }, this))
{
    setObjectName(QStringLiteral("submodulesSection"));
    setAccessibleName(QStringLiteral("Submodules"));
    auto *column = columnLayout(this, 8, {8, 8, 8, 8});
    auto *header = new QHBoxLayout;
    m_title = workspaceLabel(QString(), viewFont(13, QFont::DemiBold), &ViewColors::primaryText, this);
    header->addWidget(m_title);
    header->addStretch(1);
    const QPointer<AppState> window(&state);
    const struct {
        const char *title;
        const char *help;
        SubmoduleAction action;
    } all[] = {
        {"Initialize All", "git submodule update --init", SubmoduleAction::initialize},
        {"Update All", "git submodule update --init --recursive", SubmoduleAction::update},
        {"Sync URLs", "git submodule sync --recursive: copy URLs from .gitmodules into .git/config", SubmoduleAction::sync},
    };
    for (const auto &entry : all) {
        auto *button = workspaceButton(QString::fromLatin1(entry.title), QString::fromLatin1(entry.title), this);
        button->setToolTip(QString::fromLatin1(entry.help));
        // The table is local to the constructor, so the handler captures its own copy of the
        // action.
        const SubmoduleAction action = entry.action;
        // The header buttons pass an empty path list, meaning no single submodule is picked; a
        // row's button passes exactly one path.
        connect(button, &QPushButton::clicked, this, [window, action] {
            if (window)
                window->submodules().performSubmoduleAction(action, {});
        });
        header->addWidget(button);
        m_headerButtons.append(button);
    }
    column->addLayout(header);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(0);
    column->addWidget(m_rowsBox);
    render();
}

// Defined here and not in the header, where SubmoduleEntry is only declared: destroying m_shown
// needs the complete type.
SubmodulesSection::~SubmodulesSection() = default;

// Row colors and icon pixmaps are fixed when a row is built, so a new palette needs new rows.
// Clearing m_rendered gets render() past its check for an unchanged list, which would otherwise
// keep the old ones.
void SubmodulesSection::changeEvent(QEvent *event)
{
    QGroupBox::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        renderAfterThemeChange(*this, *event, [this] {
            m_rendered = false;
            render();
        });
    }
}

// The title and the visibility of the header buttons are set on each call, the rows only when
// needed. An empty list gives "Submodules (0)", hides the header buttons and shows one line of
// text in place of rows.
void SubmodulesSection::render()
{
    const QList<SubmoduleEntry> &entries = m_state.submodules().submoduleEntries.get();
    const QString title = QStringLiteral("Submodules (") + QString::number(entries.size()) + QLatin1Char(')');
    m_title->setText(title);
    m_title->setAccessibleName(title);
    for (QPushButton *button : std::as_const(m_headerButtons))
        button->setVisible(!entries.isEmpty());
    // m_rendered matters on the first call: m_shown starts out empty, so an empty repository would
    // compare equal and never get its text.
    if (m_rendered && entries == m_shown)
        return;
    m_rendered = true;
    m_shown = entries;
    // takeAt() hands over the layout item but leaves its widget a child of m_rowsBox, so both have
    // to be deleted.
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (entries.isEmpty()) {
        auto *empty = workspaceLabel(QStringLiteral("This repository has no submodules (.gitmodules)."), viewFont(12),
                                &ViewColors::secondaryText, m_rowsBox);
        empty->setObjectName(QStringLiteral("noSubmodulesText"));
        empty->setContentsMargins(0, 4, 0, 4);
        m_rows->addWidget(empty);
        // A child created under a parent that is already visible starts hidden, so it is shown
        // explicitly; the rows and dividers below need the same.
        empty->show();
        return;
    }
    for (const SubmoduleEntry &entry : entries) {
        QWidget *row = makeRow(entry, m_rowsBox);
        // Each row is followed by its own divider, the last one included, so three submodules put
        // six widgets in the layout.
        auto *divider = new Divider(Qt::Horizontal, 0.3, 0, m_rowsBox);
        m_rows->addWidget(row);
        m_rows->addWidget(divider);
        row->show();
        divider->show();
    }
}

// Builds one row for the palette and pixel ratio of this moment. The row belongs to the given
// parent, and the caller places it in the layout and shows it.
QWidget *SubmodulesSection::makeRow(const SubmoduleEntry &entry, QWidget *parent)
{
    const ViewColors colors = ViewColors::from(palette());
    const ThemeAppearance appearance = AppThemeColors::appearanceOf(palette());
    const StatePresentation shown = presentation(entry.state, colors, appearance);
    // The qualification is needed: a plain title would find QGroupBox::title() first, which takes
    // no state.
    const QString stateText = brindlemoor::title(entry.state);
    auto *row = new QWidget(parent);
    row->setObjectName(QStringLiteral("submoduleRow"));
    row->setAccessibleName(entry.path);
    auto *line = rowLayout(row, 10, {0, 4, 0, 4});
    auto *icon = new QLabel(row);
    icon->setObjectName(QStringLiteral("stateIcon"));
    icon->setPixmap(windowSymbolPixmap(shown.symbol, shown.color, 14, devicePixelRatioF()));
    // The fixed width is a little more than the 14 asked for the symbol, so the texts of the rows
    // start at the same x whatever the symbol's shape.
    icon->setFixedWidth(16);
    icon->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    icon->setToolTip(stateText);
    icon->setAccessibleName(stateText);
    line->addWidget(icon, 0, Qt::AlignTop);

    // The stretch factor of 1 gives the texts the spare width and pushes the buttons to the right
    // edge.
    line->addLayout(submoduleTexts(entry, stateText, shown.textColor, colors, appearance, row), 1);
    addRowButtons(m_state, entry, row, line);
    return row;
}

} // namespace brindlemoor
