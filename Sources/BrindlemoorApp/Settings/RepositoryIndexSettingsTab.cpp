/*
 * Lets the user turn background repository indexing on or off, edit the list of ignored folders
 * and start a rescan. Adding or removing a folder goes through the preferences, and showPaths
 * rebuilds the rows from them when followPreferences reports a change. Index progress comes from
 * HomeState instead, where a StateObserver runs showIndex for the button and the result line. The
 * selection is held as path text in m_selected because a rebuild deletes the list items, and
 * m_filling mutes the selection handler while that happens.
 */
#include "Settings/RepositoryIndexSettingsTab.h"

#include "Settings/GeneralSettingsTab.h"
#include "Settings/SettingsForm.h"
#include "Models/HomeLists.h"
#include "State/Home/HomeState.h"
#include "Support/StateObserver.h"
#include "Theme/SharedWidgets.h"
#include "Theme/Symbols.h"
#include "Theme/ViewTheme.h"
#include "Theme/FormLayout.h"
#include "Text/CountedNoun.h"

#include <QCheckBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace brindlemoor {

namespace {

// The header, list and button bar inside a thin rounded outline.
void paintOutline(QPainter &painter, const QWidget &box)
{
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The half-pixel inset centres the 1-wide pen inside the box. At a width of 100 the path runs
    // from 0.5 to 99.5 and the stroke covers 0 to 1 and 99 to 100; on the bare rectangle its outer
    // half would be clipped.
    path.addRoundedRect(QRectF(box.rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    painter.setPen(QPen(withAlpha(ViewColors::from(box.palette()).primaryText, 0.16), 1));
    painter.drawPath(path);
}

// The list's title on a faint fill of the text colour.
class BoxHeader final : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        // The fill goes down first so that the text lands on top. The painter must be ended before
        // the base call, since QLabel opens its own painter and a widget takes only one at a time.
        QPainter painter(this);
        painter.fillRect(rect(), withAlpha(ViewColors::from(palette()).primaryText, 0.06));
        painter.end();
        QLabel::paintEvent(event);
    }
};

// The child widgets are built once in the constructor and only updated afterwards. The state is
// kept by reference, so it has to outlive the tab.
class RepositoryIndexSettingsTab final : public QWidget {
public:
    RepositoryIndexSettingsTab(AppState &state, QWidget *parent) : QWidget(parent), m_state(state)
    {
        QVBoxLayout *column = columnLayout(this, 14, {22, 22, 22, 22});

        auto *top = new QVBoxLayout;
        top->setSpacing(6);
        top->addWidget(preferenceCheckBox(state, QStringLiteral("Automatically index Git repositories"),
                                          &AppPreferences::autoIndexGitRepositories, this));
        auto *note = new ToneLabel(&ViewColors::secondaryText, QStringLiteral("Brindlemoor scans your Home folder in the background so Quick Actions "
                                               "(Ctrl+K) can open any local repository, even one you haven't added yet."),
                                this);
        note->setAccessibleName(QStringLiteral("Index note"));
        note->setWordWrap(true);
        note->setFont(viewFont(11.5));
        top->addWidget(note);
        column->addLayout(top);

        auto *box = new PaintedBox(&paintOutline, this);
        // The margin of 1 keeps the children off the outline, which they would otherwise paint
        // over, as children are drawn after their parent.
        QVBoxLayout *inside = columnLayout(box, 0, {1, 1, 1, 1});
        auto *header = new BoxHeader(QStringLiteral("Ignore Paths"), box);
        header->setFont(viewFont(12, QFont::DemiBold));
        header->setContentsMargins(10, 6, 10, 6);
        inside->addWidget(header);
        inside->addWidget(new Divider(Qt::Horizontal, Divider::usualOpacity, 0, box));
        m_list = new QListWidget(box);
        m_list->setAccessibleName(QStringLiteral("Ignore paths"));
        m_list->setFrameShape(QFrame::NoFrame);
        m_list->setSelectionMode(QAbstractItemView::SingleSelection);
        m_list->setFont(viewFont(12.5));
        inside->addWidget(m_list, 1);
        inside->addWidget(new Divider(Qt::Horizontal, Divider::usualOpacity, 0, box));
        auto *bar = new QHBoxLayout;
        bar->setContentsMargins(10, 6, 10, 6);
        bar->setSpacing(10);
        m_add = settingsBarButton(QStringLiteral("+"), QStringLiteral("Add ignore path"), box);
        m_remove = settingsBarButton(QStringLiteral("−"), QStringLiteral("Remove ignore path"), box);
        m_rescan = new QPushButton(QStringLiteral("Rescan Now"), box);
        m_rescan->setAccessibleName(QStringLiteral("Rescan Now"));
        bar->addWidget(m_add);
        bar->addWidget(m_remove);
        bar->addStretch(1);
        bar->addWidget(m_rescan);
        inside->addLayout(bar);
        column->addWidget(box, 1);

        m_result = new ToneLabel(&ViewColors::secondaryText, QString(), this);
        m_result->setFont(viewFont(12));
        column->addWidget(m_result);

        // Runs showPaths at once, so the list and the remove button must already exist here. The
        // selection handler is connected further down and does not see this first fill.
        followPreferences(state, this, [this](const AppPreferences &preferences) { showPaths(preferences); });
        // Scan state, repositories and directory count share one callback, because showIndex
        // redraws the button and the sentence together whichever of the three changed.
        auto *observer = new StateObserver(&state.home(),
                                           {HomeKey::isIndexingLocalRepos, HomeKey::indexedLocalRepositories,
                                            HomeKey::indexedDirectoryCount},
                                           [this] { showIndex(); }, this);
        Q_UNUSED(observer);
        showIndex();

        connect(m_list, &QListWidget::currentItemChanged, this, [this](QListWidgetItem *item) {
            // Clearing and refilling the list also moves the current item. Without this check a
            // rebuild would wipe m_selected before showPaths could find the same path again.
            if (m_filling)
                return;
            // The text is copied out of the item, so the selection survives the item's deletion.
            // No current item gives nullopt, which disables the remove button.
            m_selected = item ? std::optional(item->text()) : std::nullopt;
            m_remove->setEnabled(m_selected.has_value());
        });
        connect(m_add, &QToolButton::clicked, this, [this] {
            chooseSettingsFolder(this, [this](const QString &folder) { add(folder); });
        });
        connect(m_remove, &QToolButton::clicked, this, [this] { removeSelected(); });
        connect(m_rescan, &QPushButton::clicked, this, [this] {
            m_state.home().reindexLocalRepositories();
            showIndex(); // disabled at once, so a second press cannot start another pass
        });
    }

protected:
    void changeEvent(QEvent *event) override
    {
        QWidget::changeEvent(event);
        // The folder glyphs take the accent of the new appearance.
        if (event->type() == QEvent::PaletteChange)
            renderAfterThemeChange(*this, *event, [this] { refreshIcons(); });
    }

private:
    // Brings the rows in line with the preferences. It runs after a change of any preference, not
    // just of the ignore list, so it has to be cheap and harmless when the paths are the same.
    void showPaths(const AppPreferences &preferences)
    {
        QStringList shown;
        for (int row = 0; row < m_list->count(); ++row)
            shown.append(m_list->item(row)->text());
        // The rows are rebuilt only if the paths or their order differ. An unrelated preference
        // change thus leaves the scroll position and the current row alone.
        if (shown != preferences.indexerIgnorePaths) {
            m_filling = true;
            m_list->clear();
            for (const QString &path : preferences.indexerIgnorePaths) {
                auto *item = new QListWidgetItem(path, m_list);
                // Restores the selection by text. If the same path occurs twice, the check for an
                // existing current item makes the first row win.
                if (m_selected == path && !m_list->currentItem())
                    m_list->setCurrentItem(item);
            }
            m_filling = false;
        }
        refreshIcons();
        // A selected path that left the list stays selected in name: "−" then only clears it.
        m_remove->setEnabled(m_selected.has_value());
    }

    // Sets the icon on every row, since a rebuild creates items without one and a palette change
    // makes the accent-coloured ones out of date.
    void refreshIcons()
    {
        const QIcon folder = symbolIcon(Symbol::folderFilled, &ViewColors::accent, 14);
        for (int row = 0; row < m_list->count(); ++row)
            m_list->item(row)->setIcon(folder);
    }

    // Reads everything afresh from HomeState and keeps no copy, so it can be called at any moment:
    // at construction, from the observer and right after a rescan is requested.
    void showIndex()
    {
        const HomeState &home = m_state.home();
        const bool scanning = home.isIndexingLocalRepos.get();
        m_rescan->setText(scanning ? QStringLiteral("Scanning…") : QStringLiteral("Rescan Now"));
        m_rescan->setEnabled(!scanning);
        // The figures are also written while a scan runs, so the sentence shows whatever HomeState
        // holds at that moment.
        m_result->setText(indexResultText(home.indexedLocalRepositories->size(), home.indexedDirectoryCount.get()));
        m_result->setAccessibleName(m_result->text());
    }

    void add(const QString &folder)
    {
        const QString stored = ignorePathForm(folder, QDir::homePath());
        // The duplicate test runs inside the edit, on the preferences being changed rather than on
        // the rows shown. It compares exact text, so both sides must be in the form ignorePathForm
        // gives.
        m_state.updatePreferences([stored](AppPreferences &preferences) {
            if (!preferences.indexerIgnorePaths.contains(stored))
                preferences.indexerIgnorePaths.append(stored);
        });
    }

    void removeSelected()
    {
        if (!m_selected)
            return;
        const QString path = *m_selected;
        // The path is copied and the selection dropped before the preferences change. A rebuild
        // caused by that change then finds nothing to select again.
        m_selected.reset();
        // Takes out every copy of the path. If it has already left the list, nothing is removed
        // and only the selection is cleared.
        m_state.updatePreferences([path](AppPreferences &preferences) { preferences.indexerIgnorePaths.removeAll(path); });
        // Clears the highlight in case the row is still there. When no item was current no signal
        // follows, which is why the button is also disabled by hand.
        m_list->setCurrentItem(nullptr);
        m_remove->setEnabled(false);
    }

    AppState &m_state;
    QListWidget *m_list = nullptr;
    QToolButton *m_add = nullptr;
    QToolButton *m_remove = nullptr;
    QPushButton *m_rescan = nullptr;
    QLabel *m_result = nullptr;
    // Empty means no selection. It may name a path that has no row any more, so test this and not
    // the list's current item.
    std::optional<QString> m_selected;
    // True only while showPaths refills the list.
    bool m_filling = false;
};

} // namespace

QString indexResultText(qsizetype repositories, qint64 directories)
{
    return QStringLiteral("Found ") + HomeLists::repositoryCount(repositories) + QStringLiteral(" in ")
        + countedNoun(directories, "directory", "directories") + QLatin1Char('.');
}

// The home folder is matched by exact text. Any other spelling of it, such as one with a trailing
// slash, goes on to abbreviatedHome.
QString ignorePathForm(const QString &folder, const QString &home)
{
    return folder == home ? folder : abbreviatedHome(folder, home);
}

QWidget *makeRepositoryIndexSettingsTab(AppState &state, QWidget *parent)
{
    return new RepositoryIndexSettingsTab(state, parent);
}

} // namespace brindlemoor
