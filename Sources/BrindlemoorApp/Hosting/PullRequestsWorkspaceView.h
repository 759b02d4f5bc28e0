#pragma once
// The pull-requests section of a repository window: the open pull requests of the hosting remote,
// page by page with their CI badges, the access-token editor of the remote's host, a menu per row
// (check out, open in the browser, copy the link), the create sheet, and the selected pull request's
// detail beside the list. Every load goes through the window's pull-request state.

#include "Hosting/HostingRemote.h"
#include "Hosting/PullRequestRecords.h"

#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QSplitter;
class QStackedWidget;

namespace brindlemoor {

class AppState;
class BusyIndicator;
class ElidedLabel;
class PullRequestListModel;
class PullRequestListView;
class PullRequestPlaceholder;
struct DetectedHostingRemote;

class PullRequestsWorkspaceView final : public QWidget {
    Q_OBJECT
public:
    // Builds the detail side of one pull request; the view keeps it while that one stays selected.
    using DetailPaneFactory = std::function<QWidget *(const PullRequestItem &pr, QWidget *parent)>;

    explicit PullRequestsWorkspaceView(AppState &state, DetailPaneFactory detailPane = {}, QWidget *parent = nullptr);
    ~PullRequestsWorkspaceView() override;

    [[nodiscard]] const std::optional<QString> &selectedPRID() const { return m_selectedPRID; }
    [[nodiscard]] bool isTokenEditorWanted() const { return m_showTokenEditor; }
    [[nodiscard]] QString tokenInput() const;

    // The placeholder of the token field for a remote.
    [[nodiscard]] static QString tokenPlaceholder(const DetectedHostingRemote &remote);
    // The row's menu: check out, and for a safe web link, open it and copy it.
    [[nodiscard]] QMenu *makeRowMenu(const PullRequestItem &pr, QWidget *parent);

    void checkout(const PullRequestItem &pr);
    // "Access Token…": opens the editor filled with the saved token, or closes it.
    void toggleTokenEditor();
    // "Save & Reload".
    void saveToken();
    void loadMore();
    // The create sheet's answer: the new pull request becomes the selection.
    void createSheetFinished(const std::optional<PullRequestItem> &created);

signals:
    // "New Pull Request…": the window presents the create sheet, and answers with createSheetFinished.
    void createSheetRequested();
    // A provider link the user chose to open; it passed the safe-link check.
    void openURLRequested(const QUrl &url);

protected:
    void changeEvent(QEvent *event) override;

private:
    // The parts of the screen, top to bottom: the header with its buttons and reload key, the token
    // editor's row, and the loading page and the list beside the detail that the content switches to.
    [[nodiscard]] QWidget *buildHeader();
    [[nodiscard]] QWidget *buildTokenEditor();
    void buildLoadingPage();
    void buildSplit();
    void render();
    void renderHeader(const std::optional<DetectedHostingRemote> &remote);
    void renderList();
    void renderDetail();
    void placeLoadMoreCell();
    [[nodiscard]] QWidget *makeLoadMoreCell();
    void selectionChangedInList();
    void showRowMenu(int row, const QPoint &globalPos);

    AppState &m_state;
    DetailPaneFactory m_detailPaneFactory;
    // The view's own values; the rest is the state's.
    bool m_showTokenEditor = false;
    std::optional<QString> m_selectedPRID;
    std::optional<QStringList> m_shownIds;
    quint64 m_tokenReadSerial = 0;
    bool m_savingToken = false;
    bool m_rendering = false;

    QLabel *m_titleIcon;
    ElidedLabel *m_title;
    QLabel *m_count;
    QWidget *m_buttons;
    QPushButton *m_createButton = nullptr;
    BusyIndicator *m_reloadBusy;
    QWidget *m_tokenRow;
    QLineEdit *m_tokenField;
    QPushButton *m_saveToken;
    QStackedWidget *m_content;
    QWidget *m_loadingPage;
    PullRequestPlaceholder *m_placeholder;
    QSplitter *m_split;
    PullRequestListModel *m_model;
    PullRequestListView *m_list;
    QStackedWidget *m_detailSide;
    PullRequestPlaceholder *m_noSelection;
    QWidget *m_detailPane = nullptr;
    QString m_detailPaneId;
};

} // namespace brindlemoor
