#pragma once
// The command palette: a sheet with a search field over the window's commands. Typing narrows the
// list by fuzzy matching, Up and Down move the highlight, Return or a click runs the highlighted
// command and Escape closes. The palette never closes itself: it asks the window to end it, and
// before running a command it asks first, so the command finds the window free of sheets.

#include "Palette/PaletteCommand.h"

#include <QDialog>
#include <QList>

#include <memory>

class QLabel;
class QLineEdit;
class QListView;
class QToolButton;
class QVariantAnimation;

namespace brindlemoor {

class CommandPaletteModel;

class CommandPaletteView final : public QDialog {
    Q_OBJECT
public:
    static constexpr int paletteWidth = 540;

    explicit CommandPaletteView(QList<PaletteCommand> commands, QWidget *parent = nullptr);
    ~CommandPaletteView() override;

    [[nodiscard]] CommandPaletteModel *model() const { return m_model; }
    [[nodiscard]] QLineEdit *searchField() const;
    [[nodiscard]] QToolButton *clearButton() const;
    [[nodiscard]] QToolButton *closeButton() const;
    [[nodiscard]] QListView *list() const;
    // The message shown in place of the list while no command matches; hidden otherwise.
    [[nodiscard]] QLabel *emptyMessage() const;
    [[nodiscard]] bool showsEmptyState() const;

signals:
    // Asks the window to end the palette.
    void dismissRequested();

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void reject() override;
    // The window's close (and the title bar's) ends the palette for good; only Escape asks.
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // The search symbol, the field and its Clear button.
    struct SearchRow;
    // The list of commands, or the message that none matches.
    struct Results;
    // The caption and the Close button.
    struct Footer;

    QWidget *makeSearchRow();
    QWidget *makeResults();
    QWidget *makeFooter();
    void queryChanged(const QString &text);
    void runSelected();
    void followSelection();
    void scrollToSelection();
    void applyColors();

    CommandPaletteModel *m_model;
    std::unique_ptr<SearchRow> m_searchRow;
    std::unique_ptr<Results> m_results;
    std::unique_ptr<Footer> m_footer;
    QVariantAnimation *m_scroll = nullptr;
    bool m_shownOnce = false;
};

} // namespace brindlemoor
