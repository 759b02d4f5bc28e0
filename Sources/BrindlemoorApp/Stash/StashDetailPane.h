#pragma once
// The right pane for one stash: its header (reference, id chip, branch, date, message; Apply, Pop,
// Drop and the more-actions menu), its changed files with the one chosen narrowing the diff, and its
// diff with review marks and no staging. While the detail loads, the header stands above a spinner.
// The diff views are the window's, handed in: this pane only says what they show.

#include "State/Stash/StashState.h"

#include <QWidget>

#include <functional>
#include <optional>

class QAbstractItemDelegate;
class QLabel;
class QListView;
class QMenu;
class QStackedWidget;
class QToolButton;

namespace brindlemoor {

class ElidedLabel;
class StashActionMenuButton;
class StashFileListModel;
class Pill;
class SelectableLabel;

// What the pane uses of the window's diff views.
struct StashDiffParts {
    // Shows the document given to `showDiff`, the stash's reference as the new side's title.
    QWidget *diffPane = nullptr;
    std::function<void(const std::optional<DiffDocument> &document, const QString &newTitle)> showDiff;
    QWidget *layoutPicker = nullptr;
    // Paints the changed files' rows (the model's file and selected roles).
    QAbstractItemDelegate *fileRowDelegate = nullptr;
};

class StashDetailPane final : public QWidget {
    Q_OBJECT
public:
    StashDetailPane(StashDiffParts parts, QWidget *parent = nullptr);

    // The stash, with its detail once loaded; without it the loading text shows.
    void showStash(const StashInfo &stash, const std::optional<StashDetail> &detail);
    void setCopiedKey(const std::optional<QString> &key);
    // Back to the whole diff: a newly selected stash shows all its files.
    void clearFileFilter();

    [[nodiscard]] const std::optional<QString> &selectedFilePath() const { return m_selectedFilePath; }
    [[nodiscard]] bool showsChangedFiles() const { return m_showChangedFiles; }
    // The document the diff area shows: the whole diff, or the chosen file's part of it.
    [[nodiscard]] std::optional<DiffDocument> shownDocument() const;
    [[nodiscard]] QListView *fileList() const { return m_fileList; }
    [[nodiscard]] StashFileListModel *fileModel() const { return m_files; }
    [[nodiscard]] QMenu *moreMenu() const;
    // "loading", "diff" or "placeholder".
    [[nodiscard]] QString bodyPage() const;

    // The changed files' context menu for the file at `row` (the all-files row has none).
    void fillFileMenu(QMenu &menu, const QString &path);
    void selectFileRow(int row);

signals:
    void applyRequested(const StashInfo &stash, bool restoreIndex);
    void popRequested(const StashInfo &stash);
    void dropRequested(const StashInfo &stash);
    void createBranchRequested(const StashInfo &stash);
    void exportRequested(const StashInfo &stash);
    void applyFileRequested(const StashInfo &stash, const QString &path);
    void copyRequested(const QString &text, const QString &key, const QString &status);

protected:
    void changeEvent(QEvent *event) override;

private:
    QWidget *buildHeader();
    void buildIdentity(QWidget *identityBox, QWidget *header);
    void buildActions(QWidget *actionsBox, QWidget *header);
    [[nodiscard]] QMenu *moreActionsMenu();
    QWidget *buildFilesSection();
    QWidget *buildFilesHeader(QWidget *section);
    void buildFileFilter(QWidget *header);
    void buildFileList(QWidget *section);
    void render();
    void renderFiles();
    void renderDiff();
    void colorLabels();

    StashDiffParts m_parts;
    std::optional<StashInfo> m_stash;
    std::optional<StashDetail> m_detail;
    std::optional<QString> m_copiedKey;
    std::optional<QString> m_selectedFilePath;
    bool m_showChangedFiles = true;

    Pill *m_refBadge = nullptr;
    QToolButton *m_oidChip = nullptr;
    Pill *m_branch = nullptr;
    ElidedLabel *m_date = nullptr;
    SelectableLabel *m_message = nullptr;
    StashActionMenuButton *m_more = nullptr;

    QWidget *m_filesSection = nullptr;
    QWidget *m_filesDivider = nullptr;
    QToolButton *m_expand = nullptr;
    QLabel *m_additions = nullptr;
    QLabel *m_deletions = nullptr;
    QWidget *m_filterGroup = nullptr;
    QLabel *m_filterName = nullptr;
    QListView *m_fileList = nullptr;
    StashFileListModel *m_files = nullptr;

    QStackedWidget *m_body = nullptr;
    QWidget *m_loading = nullptr;
    QLabel *m_loadingText = nullptr;
    QWidget *m_placeholder = nullptr;
};

} // namespace brindlemoor
