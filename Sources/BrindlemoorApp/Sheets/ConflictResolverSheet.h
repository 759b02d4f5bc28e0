#pragma once
// One conflicted file resolved: the base, ours and theirs side by side, a card per conflict with its
// choice, and the merge result those choices make, which the user may edit by hand while it is
// UTF-8. Saving writes and stages the result as one undoable step and ends the sheet only once that
// has succeeded; a failed save keeps every choice and edit and says why. A file that cannot merge
// as text is resolved whole with one side. The outside merge tool is offered from every state.

#include "Sheets/SheetDialog.h"

#include "Rewrite/MergeConflictDocument.h"

#include <QList>

#include <memory>
#include <optional>
#include <tuple>
#include <utility>

class QAbstractButton;
class QLabel;
class QLayout;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace brindlemoor {

enum class ConflictResolutionSide;
class AppState;
class Confirmer;
class ConflictHunkCard;
class PlainTextView;

class ConflictResolverSheet final : public SheetDialog {
    Q_OBJECT
public:
    static constexpr int minimumWidth = 1080;
    static constexpr int idealWidth = 1180;
    static constexpr int minimumHeight = 720;
    static constexpr int idealHeight = 800;

    // Starts loading the path's versions at once.
    ConflictResolverSheet(AppState &state, const QString &path, std::shared_ptr<Confirmer> confirmer,
                          QWidget *parent = nullptr);
    ~ConflictResolverSheet() override;

    [[nodiscard]] bool isLoaded() const { return m_versions.has_value() || m_loadError.has_value(); }
    [[nodiscard]] const std::optional<MergeConflictDocument> &document() const { return m_document; }
    [[nodiscard]] const ConflictHunkChoices &choices() const { return m_choices; }
    [[nodiscard]] bool isResultEdited() const { return m_resultEdited; }
    [[nodiscard]] bool isUTF8() const { return m_isUTF8; }
    // The bytes a save would write now.
    [[nodiscard]] QByteArray contentToSave() const;

    void setChoice(const std::optional<ConflictHunkChoice> &choice, qint64 hunk);
    void applyAll(ConflictHunkChoice choice);

    [[nodiscard]] QLabel *progressLine() const { return m_progress; }
    [[nodiscard]] QLabel *messageLine() const { return m_message; }
    [[nodiscard]] QLabel *saveErrorLine() const { return m_saveError; }
    [[nodiscard]] QLabel *editedNote() const { return m_editedNote; }
    [[nodiscard]] QLabel *notUTF8Note() const { return m_notUTF8; }
    [[nodiscard]] PlainTextView *resultEditor() const { return m_result; }
    [[nodiscard]] PlainTextView *sourcePane(int side) const { return m_panes.value(side); }
    [[nodiscard]] QToolButton *applyAllButton() const { return m_applyAll; }
    [[nodiscard]] QPushButton *saveButton() const { return confirmButton(); }
    [[nodiscard]] QPushButton *useOursButton() const { return m_useOurs; }
    [[nodiscard]] QPushButton *useTheirsButton() const { return m_useTheirs; }
    [[nodiscard]] QPushButton *mergeToolButton() const { return m_mergeTool; }
    [[nodiscard]] const QList<ConflictHunkCard *> &hunkCards() const { return m_cards; }

    // "(nothing)" for no bytes; otherwise the first six lines, and "…" when more than seven pieces follow.
    [[nodiscard]] static QString snippetText(const QByteArray &bytes);

signals:
    // The sheet is done: saved, handed over to a whole-file resolution or the merge tool, or cancelled.
    void closeRequested();

private:
    QWidget *makeTextMergePage();
    [[nodiscard]] QWidget *makeSidePanes(QWidget *page);
    [[nodiscard]] QWidget *makeHunkColumn(QWidget *page);
    [[nodiscard]] QLayout *makeResultColumn(QWidget *page);
    QWidget *makeWholeFilePage();
    void makeFooter();
    void loaded(const std::optional<QString> &error, const std::optional<ConflictFileVersions> &versions,
                const std::optional<MergeConflictDocument> &document);
    void regenerate();
    void save(bool force);
    void resolveWhole(ConflictResolutionSide side);
    void renderProgress();

    AppState &m_state;
    QString m_path;
    std::shared_ptr<Confirmer> m_confirmer;
    std::optional<ConflictFileVersions> m_versions;
    std::optional<MergeConflictDocument> m_document;
    std::optional<QString> m_loadError;
    ConflictHunkChoices m_choices;
    bool m_resultEdited = false;
    bool m_isUTF8 = true;
    bool m_saving = false;

    QLabel *m_progress = nullptr;
    QStackedWidget *m_body = nullptr;
    QLabel *m_message = nullptr;
    QList<PlainTextView *> m_panes;
    QVBoxLayout *m_cardColumn = nullptr;
    QList<ConflictHunkCard *> m_cards;
    QToolButton *m_applyAll = nullptr;
    QLabel *m_editedNote = nullptr;
    QLabel *m_notUTF8 = nullptr;
    PlainTextView *m_result = nullptr;
    QLabel *m_wholeFileText = nullptr;
    QPushButton *m_useOurs = nullptr;
    QPushButton *m_useTheirs = nullptr;
    QPushButton *m_mergeTool = nullptr;
    QLabel *m_saveError = nullptr;
};

// One conflict of the file: both sides in short and the choice among them.
class ConflictHunkCard final : public QWidget {
    Q_OBJECT
public:
    ConflictHunkCard(const MergeConflictHunk &hunk, QWidget *parent);

    void showChoice(const std::optional<ConflictHunkChoice> &choice);
    [[nodiscard]] QToolButton *segment(ConflictHunkChoice choice) const;
    [[nodiscard]] QAbstractButton *resetButton() const { return m_reset; }
    [[nodiscard]] QString oursPreview() const;
    [[nodiscard]] QString theirsPreview() const;
    [[nodiscard]] bool isChosen() const { return m_choice.has_value(); }

signals:
    void choiceChanged(const std::optional<ConflictHunkChoice> &choice, qint64 hunk);

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QWidget *snippet(const QString &label, const QByteArray &bytes, QColor ViewColors::*color);
    void applyColors();

    qint64 m_index;
    std::optional<ConflictHunkChoice> m_choice;
    QList<QToolButton *> m_segments;
    QAbstractButton *m_reset = nullptr;
    QList<std::pair<QLabel *, QColor ViewColors::*>> m_snippetLabels;
    QList<std::tuple<QLabel *, QColor ViewColors::*, bool>> m_snippetTexts;
};

} // namespace brindlemoor
