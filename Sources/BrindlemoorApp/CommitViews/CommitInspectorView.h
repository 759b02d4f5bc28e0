#pragma once
// The inspector of the commit selected in the history: its short id with a copy button, and two tabs.
// The changeset shows the metadata (author, dates, refs, hashes with copy buttons, parents to jump
// to), the message and the changed files above the selected file's diff; the tree tab browses the
// commit's folders. It reads the window's state and asks it to load; it keeps no repository data.

#include "Theme/ViewTheme.h"

#include "Git/CommitDetail.h"

#include <QWidget>

#include <memory>
#include <optional>

class QButtonGroup;
class QGridLayout;
class QLabel;
class QLayout;
class QListView;
class QMenu;
class QStackedWidget;
class QToolButton;

namespace brindlemoor {

class AppState;
class InitialsAvatar;
class Clock;
class CommitDiffPane;
class CommitFileListModel;
class CommitTreeBrowser;
class ElidedLabel;
class SelectableLabel;
class StateObserver;


class CommitInspectorView final : public QWidget {
    Q_OBJECT
public:
    // Its least width beside a list: its details fit in it beside their scroll bar.
    static constexpr int leastWidth = 420;

    // `diffPane` shows the selected file's diff (the inspector takes it over); `clock` times the copy
    // feedback, the system clock when absent.
    CommitInspectorView(AppState &state, CommitDiffPane *diffPane, std::shared_ptr<Clock> clock = {},
                        QWidget *parent = nullptr);
    ~CommitInspectorView() override;

    // The full text of the summary above the file list.
    [[nodiscard]] static QString changedFilesSummary(const CommitDetail &detail);
    // An author or committer date in the user's locale and time zone: the long date, then the time
    // with its seconds and without the zone.
    [[nodiscard]] static QString fullDateText(const QDateTime &date);

    // Puts `value` on the clipboard and shows the copy feedback of `key` for 1.2 s.
    void copyToClipboard(const QString &value, const QString &key);
    [[nodiscard]] const std::optional<QString> &copiedKey() const { return m_copiedKey; }
    // Selects the parent's row when the loaded history holds it; nothing otherwise.
    void jumpToParent(const QString &parentOID);
    // The changed-file row's context menu.
    void fillFileMenu(QMenu &menu, const CommitFileStat &file);
    [[nodiscard]] CommitTreeBrowser *treeBrowser() const { return m_tree; }
    [[nodiscard]] QListView *fileList() const { return m_fileList; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void build();
    QWidget *buildHeader();
    QWidget *buildChangeset();
    QLayout *buildMetadata(QWidget *upper);
    QLayout *buildMessage(QWidget *upper);
    QLayout *buildFilesHeader(QWidget *upper);
    QWidget *buildFileList(QWidget *upper);
    QWidget *buildFileHeader();
    void render();
    void renderDetail(const CommitDetail &detail);
    void renderMetadata(const CommitDetail &detail);
    void addMetaRow(int row, const QString &label, const QString &value, bool mono);
    void addRefsRow(int row, const CommitDetail &detail);
    void addParentRow(int row, const QString &parent);
    void renderSelectedFile(const CommitDetail &detail);
    void renderCopyFeedback();
    void selectFile(const QModelIndex &index);

    AppState &m_state;
    std::shared_ptr<Clock> m_clock;
    StateObserver *m_observer = nullptr;
    std::optional<CommitDetail> m_shownDetail;
    std::optional<QString> m_copiedKey;
    QList<std::pair<QString, QToolButton *>> m_copyButtons;

    QStackedWidget *m_pages = nullptr;
    QWidget *m_emptyPage = nullptr;
    QLabel *m_emptyIcon = nullptr;
    QLabel *m_emptyText = nullptr;
    QWidget *m_contentPage = nullptr;
    SelectableLabel *m_shortOID = nullptr;
    QToolButton *m_copyButton = nullptr;
    QButtonGroup *m_tabs = nullptr;
    QStackedWidget *m_tabPages = nullptr;
    QWidget *m_metadata = nullptr;
    QGridLayout *m_grid = nullptr;
    InitialsAvatar *m_avatar = nullptr;
    QLabel *m_subject = nullptr;
    QLabel *m_body = nullptr;
    QLabel *m_summary = nullptr;
    QListView *m_fileList = nullptr;
    CommitFileListModel *m_files = nullptr;
    QLabel *m_fileIcon = nullptr;
    ElidedLabel *m_fileName = nullptr;
    ElidedLabel *m_filePath = nullptr;
    QLabel *m_noFile = nullptr;
    QToolButton *m_historyButton = nullptr;
    QToolButton *m_blameButton = nullptr;
    QWidget *m_layoutPicker = nullptr;
    CommitDiffPane *m_diff = nullptr;
    CommitTreeBrowser *m_tree = nullptr;
};

} // namespace brindlemoor
