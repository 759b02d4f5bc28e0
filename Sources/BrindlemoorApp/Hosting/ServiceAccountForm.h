#pragma once
// What the account forms of the services hub share: the two-segment clone-protocol picker, the grid
// of right-aligned labels beside their controls, and text colours that follow the theme.

#include "Credentials/ServiceAccount.h"
#include "Sheets/SheetDialog.h"
#include "Theme/ThemedTextColors.h"

#include <QWidget>

#include <functional>

class QButtonGroup;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;

namespace brindlemoor {

class BusyIndicator;

// "HTTPS" and "SSH", one of them chosen; arrow keys and Space move the choice like a click.
class CloneProtocolPicker final : public QWidget {
    Q_OBJECT
public:
    CloneProtocolPicker(int width, QWidget *parent = nullptr);

    [[nodiscard]] CloneProtocolPreference value() const { return m_value; }
    void setValue(CloneProtocolPreference value);

signals:
    void valueChanged(CloneProtocolPreference value);

private:
    QButtonGroup *m_segments;
    CloneProtocolPreference m_value = CloneProtocolPreference::https;
};

// A grid of label and control rows: labels right-aligned in the secondary colour, 12 points
// between the columns and 10 between the rows.
class AccountFormGrid final {
public:
    AccountFormGrid(QWidget *owner, ThemedTextColors &colors);

    [[nodiscard]] QGridLayout *layout() const { return m_grid; }
    // The label is the control's buddy.
    QLabel *addRow(const QString &label, QWidget *control, Qt::Alignment controlAlignment = {});
    // A rounded field with its placeholder, named for assistive technologies.
    [[nodiscard]] QLineEdit *field(const QString &accessibleName, const QString &placeholder,
                                   bool secret = false) const;
    // Shows or hides a row's label and control together.
    void setRowVisible(int row, bool visible) const;

private:
    QWidget *m_owner;
    ThemedTextColors &m_colors;
    QGridLayout *m_grid;
};

// What the add-account and create-repository sheets share on the sheet frame: their margins, the
// red line of the last failure, and a busy indicator beside the buttons while a request runs.
// Escape and Cancel close the sheet.
class ServiceSheetFrame : public SheetDialog {
    Q_OBJECT
public:
    // The last failure, empty when there is none.
    [[nodiscard]] QString errorText() const;

protected:
    ServiceSheetFrame(const QString &title, int width, QWidget *parent);

    void addErrorLine();
    void showError(const QString &text);
    void clearError();
    // The button row, with the busy indicator named `busyName` before the buttons.
    void addButtons(const QString &confirmTitle, std::function<void()> confirmed, const QString &busyName);
    void setBusy(bool busy);

private:
    QLabel *m_error = nullptr;
    BusyIndicator *m_busy = nullptr;
};

// The bordered prominent look: the accent as the fill, its title in whichever of black and white
// reads better on it.
void tintProminentButton(QPushButton *button);

// The form's text as the account stores it: without whitespace and line breaks at either end.
[[nodiscard]] QString trimmedFieldText(const QLineEdit *field);

} // namespace brindlemoor
