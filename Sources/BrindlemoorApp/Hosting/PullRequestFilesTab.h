#pragma once
// The files a pull request changes, one painted row each: the status letter in its colour, the path
// (and the one it had before a rename), and the added and deleted line counts. Read-only; the pane
// hands it the files of each load.

#include "Hosting/PullRequestRecords.h"

#include <QList>
#include <QWidget>

class QListView;
class QStackedLayout;

namespace brindlemoor {

class PullRequestFilesModel;
class PullRequestPlaceholder;

class PullRequestFilesView final : public QWidget {
    Q_OBJECT
public:
    explicit PullRequestFilesView(QWidget *parent = nullptr);
    ~PullRequestFilesView() override;

    void setFiles(const QList<PullRequestChangedFile> &files);
    [[nodiscard]] const QList<PullRequestChangedFile> &files() const;

    // What a screen reader reads for a row: letter, path, former path, counts.
    [[nodiscard]] static QString rowDescription(const PullRequestChangedFile &file);

    [[nodiscard]] QListView *list() const { return m_list; }
    [[nodiscard]] PullRequestPlaceholder *placeholder() const { return m_placeholder; }

private:
    PullRequestFilesModel *m_model;
    QListView *m_list;
    PullRequestPlaceholder *m_placeholder;
    QStackedLayout *m_stack;
};

} // namespace brindlemoor
