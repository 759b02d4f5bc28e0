#pragma once
// What the clone, create-repository and add-worktree sheets add to the sheet frame: text fields with
// a folder chooser tests can answer, a caption that elides, a line in red for what keeps the sheet
// from being confirmed, and the QDialog signal `rejected` on Escape, Cancel and closing, as a
// dialog's cancel has always told its listeners.

#include "Sheets/SheetDialog.h"

#include <functional>
#include <optional>

class QBoxLayout;
class QLabel;
class QLineEdit;

namespace brindlemoor {

class ElidedLabel;

class RepositorySheetFrame : public SheetDialog {
    Q_OBJECT
public:
    // Asked for a folder by "Browse…"; nothing when the person cancels.
    using FolderChooser = std::function<std::optional<QString>(QWidget *over)>;

    void setFolderChooser(FolderChooser chooser) { m_chooseFolder = std::move(chooser); }

protected:
    RepositorySheetFrame(const QString &title, const QString &confirmTitle, int width, QWidget *parent);

    // A text field with its placeholder; `into` is the row it joins, else a row of its own.
    QLineEdit *addField(const QString &accessibleName, const QString &placeholder, const QString &text,
                        QBoxLayout *into = nullptr);
    // A "Browse…" button after `field` in its row that puts the chosen folder's path into it.
    void addBrowseButton(QLineEdit *field, QBoxLayout *row);
    ElidedLabel *addTargetLine();
    QLabel *addProblemLine();
    // A label in the caption font and secondary colour at the start of `row`.
    QLabel *addRowLabel(const QString &text, QBoxLayout *row);
    // Ends the column with the button row; `confirmed` runs on the confirm button and Return while
    // the button is enabled.
    void finishRows(std::function<void()> confirmed);

    void reject() override;
    void closeEvent(QCloseEvent *event) override;

private:
    QString m_confirmTitle;
    FolderChooser m_chooseFolder;
};

} // namespace brindlemoor
