#pragma once
// The frame every sheet shares: for a small one a column of fixed width with a headline, optional
// caption and a button row of Cancel and one confirming button; a large one is resizable. Escape
// and Cancel ask for cancelling and Return presses the confirming button while it is enabled; the
// sheet never closes itself, the window that presented it ends it.

#include "Support/TaskHandle.h"
#include "Theme/ViewTheme.h"

#include <QDialog>
#include <QList>
#include <QPointer>

#include <functional>
#include <utility>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace brindlemoor {

class ElidedLabel;
class ThemedTextColors;

class SheetDialog : public QDialog {
    Q_OBJECT
public:
    [[nodiscard]] QPushButton *confirmButton() const { return m_confirm; }
    [[nodiscard]] QPushButton *cancelButton() const { return m_cancel; }

signals:
    void cancelRequested();

protected:
    SheetDialog(const QString &windowTitle, int width, int spacing, QWidget *parent);
    // A resizable sheet that opens at `ideal` and shrinks to `minimum`; its column has no margins or
    // spacing, for a sheet that lays out its own header and panes.
    SheetDialog(const QString &windowTitle, QSize minimum, QSize ideal, QWidget *parent);
    ~SheetDialog() override;

    [[nodiscard]] QVBoxLayout *column() const { return m_column; }
    // One line each, elided in the middle where a long name does not fit; the whole text is the tooltip.
    ElidedLabel *addHeadline(const QString &text);
    ElidedLabel *addCaption(const QString &text);
    // A plain-text line that wraps onto as many lines as it needs, in a colour of the theme; hidden
    // until given a text. Not added to the column.
    QLabel *makeWrappingLine(double points, QColor ViewColors::*role);
    // Ends the column; the confirming button runs `confirmed`.
    void addButtonRow(const QString &confirmTitle, std::function<void()> confirmed);
    // That row, for what stands before its stretch (a busy indicator).
    [[nodiscard]] QHBoxLayout *buttonRow() const { return m_buttonRow; }

    // Takes the height its content needs at the sheet's width, wrapped lines included, and keeps it.
    void fitHeight();

    // Keeps `label` in a colour of the theme, again whenever the appearance changes.
    void colorText(QWidget *label, QColor ViewColors::*role);

    // The sheet's one request in flight (a pull request's creation or merge): a new one cancels the
    // one before, and cancelling, closing or destroying the sheet cancels it.
    [[nodiscard]] TaskHandle startRequest();
    // Whether `task` is still the sheet's request, so that its answer is the sheet's to show.
    [[nodiscard]] bool isCurrentRequest(const TaskHandle &task) const { return m_request == task; }

    void reject() override;
    // The presenter's close (and the title bar's) ends the sheet for good; only Escape and Cancel ask.
    void closeEvent(QCloseEvent *event) override;

private:
    ThemedTextColors *m_textColors = nullptr;
    QVBoxLayout *m_column = nullptr;
    QHBoxLayout *m_buttonRow = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_confirm = nullptr;
    TaskHandle m_request;
};

} // namespace brindlemoor
