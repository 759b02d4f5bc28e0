#pragma once
// Naming a new branch at HEAD and choosing whether to switch to it. With the preference on, the
// characters git refuses are converted while typing; a name git would still refuse is named in red
// and Create stays off, so nothing runs for it.

#include "Sheets/SheetDialog.h"

class QCheckBox;
class QLabel;
class QLineEdit;

namespace brindlemoor {

class NewBranchSheet final : public SheetDialog {
    Q_OBJECT
public:
    NewBranchSheet(const QString &currentBranch, bool autoConvertRefNames, QWidget *parent = nullptr);

    [[nodiscard]] QLineEdit *nameField() const { return m_name; }
    [[nodiscard]] QCheckBox *checkoutBox() const { return m_checkout; }
    [[nodiscard]] QLabel *problemLine() const { return m_problem; }

signals:
    // The name trimmed at both ends.
    void createRequested(const QString &name, bool checkout);

private:
    void nameChanged();

    bool m_autoConvert;
    QLineEdit *m_name = nullptr;
    QCheckBox *m_checkout = nullptr;
    QLabel *m_problem = nullptr;
};

} // namespace brindlemoor
