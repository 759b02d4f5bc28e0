#pragma once
// Where the commit inspector shows the selected file's diff, as the inspector sees it (the pane that
// hosts the diff views is made above the commit views), and the layout control of its file header.

#include "Diff/DiffDocument.h"

#include <QString>
#include <QWidget>

#include <optional>

namespace brindlemoor {

class AppState;

class CommitDiffPane : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    // The diff of one file of a commit; no document: none chosen or not loaded yet.
    virtual void showDiff(const std::optional<DiffDocument> &document, const QString &commitOID,
                          const std::optional<QString> &path, const std::optional<QString> &oldPath) = 0;
    // The split layout's column titles in place of the parent's and the commit's; empty gives those back.
    virtual void setColumnTitles(const QString &oldTitle, const QString &newTitle) = 0;
};

// Two segments choosing between the unified and the side-by-side layout of the window's diffs.
[[nodiscard]] QWidget *makeDiffLayoutPicker(AppState &state, QWidget *parent);

} // namespace brindlemoor
