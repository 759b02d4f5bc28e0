#pragma once
// The blame of one file, in the working tree or at a revision: a header with the counts, the age
// heat legend, "Ignore Whitespace", "File History…" and "Done", over the painted lines. Each load
// has a generation: a load that a newer one superseded writes nothing, and syntax spans colour only
// the document they were lexed from. The sheet asks its host to open a commit or the file's history.

#include "Sheets/SheetDialog.h"

#include "History/Blame.h"

#include <QString>

#include <memory>
#include <optional>

class QCheckBox;
class QLabel;
class QPushButton;
class QStackedWidget;

namespace brindlemoor {

class AppState;
class BlameView;
class HistorySheetHeader;

class BlameSheet final : public SheetDialog {
    Q_OBJECT
public:
    static constexpr QSize minimumSheetSize{860, 520};
    static constexpr QSize idealSheetSize{1120, 760};

    // The first load starts at once.
    BlameSheet(AppState &state, const QString &path, const std::optional<QString> &revision, QWidget *parent = nullptr);
    ~BlameSheet() override;

    // "Blame of <path>", with " at " and seven characters of a revision.
    [[nodiscard]] static QString windowTitleFor(const QString &path, const std::optional<QString> &revision);

    [[nodiscard]] BlameView *lines() const { return m_view; }
    [[nodiscard]] QCheckBox *ignoreWhitespaceBox() const { return m_ignoreWhitespace; }
    [[nodiscard]] QPushButton *fileHistoryButton() const { return m_fileHistory; }
    [[nodiscard]] QPushButton *doneButton() const { return m_done; }
    [[nodiscard]] HistorySheetHeader *header() const { return m_header; }
    [[nodiscard]] QLabel *countsLabel() const { return m_counts; }
    [[nodiscard]] QWidget *legend() const { return m_legend; }
    // The content on show: the progress, the error, or the lines.
    [[nodiscard]] QWidget *shownContent() const;
    [[nodiscard]] QWidget *progressContent() const { return m_progress; }
    [[nodiscard]] QWidget *errorContent() const { return m_error; }
    [[nodiscard]] QString errorText() const;
    [[nodiscard]] bool isLoading() const { return m_isLoading; }

signals:
    void openCommitRequested(const QString &oid);
    void showHistoryRequested(const QString &path);

protected:
    void changeEvent(QEvent *event) override;

private:
    void load();
    void render();
    void applySettings();

    AppState &m_state;
    QString m_path;
    std::optional<QString> m_revision;
    quint64 m_generation = 0;
    bool m_isLoading = true;
    std::optional<QString> m_errorText;
    std::shared_ptr<const BlameDocument> m_document;
    HistorySheetHeader *m_header = nullptr;
    QLabel *m_counts = nullptr;
    QWidget *m_legend = nullptr;
    QCheckBox *m_ignoreWhitespace = nullptr;
    QPushButton *m_fileHistory = nullptr;
    QPushButton *m_done = nullptr;
    QStackedWidget *m_content = nullptr;
    QWidget *m_progress = nullptr;
    QWidget *m_error = nullptr;
    QLabel *m_errorIcon = nullptr;
    QLabel *m_errorLabel = nullptr;
    QWidget *m_empty = nullptr;
    BlameView *m_view = nullptr;
};

} // namespace brindlemoor
