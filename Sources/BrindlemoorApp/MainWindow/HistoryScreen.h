#pragma once
// The history screen of a repository window: the history column (a header bar with the title, the
// first-parent toggle and the view options, the stopped-operation and parent-branch banners and the
// history table) beside the commit inspector, in a split whose divider is remembered. The inspector,
// and the banners while nothing is known for them to show, are built once the table has painted its
// first rows, so that they reach the screen sooner. The options menu changes the state's
// history settings and reloads the list or only redraws it; the search scope menu belongs to the
// window's search field.

#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

class QLineEdit;
class QMenu;
class QSplitter;
class QToolButton;

namespace brindlemoor {

class AppState;
class CommitInspectorView;
class Confirmer;
class HistoryTable;
class OperationBanner;
enum class HistoryGroupBy;
enum class HistorySearchScope;

class StateObserver;

class HistoryScreen final : public QWidget {
    Q_OBJECT
public:
    static inline const QString splitName = QStringLiteral("BrindlemoorHistorySplit");

    // Installs itself behind the state's history callback, after whatever was installed before.
    HistoryScreen(AppState &state, std::shared_ptr<Confirmer> confirmer, QWidget *parent = nullptr);
    ~HistoryScreen() override;

    [[nodiscard]] HistoryTable *table() const { return m_table; }
    [[nodiscard]] QSplitter *split() const { return m_split; }
    [[nodiscard]] QToolButton *firstParentButton() const { return m_header.firstParentButton; }
    [[nodiscard]] QToolButton *optionsButton() const { return m_header.optionsButton; }
    // Built now if it is not yet.
    [[nodiscard]] CommitInspectorView *inspector();
    // Built now if it is not yet.
    [[nodiscard]] OperationBanner *operationBanner();

    // A new options menu for the state as it is now; the caller owns it.
    [[nodiscard]] QMenu *makeHistoryOptionsMenu(QWidget *parent);
    void showHistoryOptionsMenu();

    void toggleHistoryShowGraph();
    void toggleHistoryFirstParent();
    void toggleHistoryAllBranches();
    void setHistorySortTopo();
    void setHistorySortDate();
    void setHistoryGroupBy(HistoryGroupBy groupBy);
    void setHistorySizeMedium();
    void setHistorySizeSmall();
    void updateFirstParentButtonAppearance();

    // The search field whose scope menu this screen keeps: a leading button opens the menu, and the
    // placeholder follows the scope.
    void attachSearchField(QLineEdit *field);
    [[nodiscard]] QMenu *makeHistorySearchScopeMenu(QWidget *parent);
    // Takes a scope's raw value, as the menu's items carry it; anything else does nothing.
    void setHistorySearchScope(const QString &raw);

signals:
    // Once: when the table's first painted rows (or its first painted listing without any) have
    // reached the screen, or when its listing is slow to start.
    void firstRowsNoLongerAwaited();

private:
    // The stopped-operation and parent-branch banners' place, built by buildBanners.
    struct Banners {
        // The history column they go into, below the header bar.
        QWidget *column = nullptr;
        OperationBanner *operation = nullptr;
        // Builds them when the status or the parent branch is known, until they are built.
        StateObserver *observer = nullptr;
    };
    // The header bar's buttons, built by makeHeaderBar.
    struct HeaderBar {
        QToolButton *firstParentButton = nullptr;
        QToolButton *optionsButton = nullptr;
    };

    // The branch the history section shows; none for another section or the plain history.
    [[nodiscard]] std::optional<QString> activeHistoryRef() const;
    void reloadHistoryUI();
    QWidget *makeHeaderBar(QWidget *parent);
    bool eventFilter(QObject *watched, QEvent *event) override;
    void buildInspector();
    // The table's paint, before the inspector is built: what waits for the first rows follows it.
    void noteTablePaint();
    // What waits for the first rows (the chrome, the banners, the inspector) may be built now.
    void endWaitForFirstRows();
    // The stopped-operation and parent-branch banners, once, below the header bar.
    void buildBanners();

    AppState &m_state;
    std::shared_ptr<Confirmer> m_confirmer;
    QSplitter *m_split = nullptr;
    HeaderBar m_header;
    Banners m_banners;
    HistoryTable *m_table = nullptr;
    CommitInspectorView *m_inspector = nullptr;
    bool m_firstRowsAwaited = true;
    bool m_slowListingTimed = false;
    // Where the inspector goes, until it is built.
    QWidget *m_inspectorSlot = nullptr;
    QLineEdit *m_searchField = nullptr;
    StateObserver *m_listingObserver = nullptr;
};

} // namespace brindlemoor
