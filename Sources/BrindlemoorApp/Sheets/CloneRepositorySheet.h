#pragma once
// "Clone Git Repository": a remote's address and a parent folder; the line under them shows the
// folder the clone creates, named after the address. A name that cannot be a new folder is refused
// here, before git runs.

#include "Sheets/RepositorySheetFrame.h"

class QLabel;
class QLineEdit;

namespace brindlemoor {

class ElidedLabel;

class CloneRepositorySheet final : public RepositorySheetFrame {
    Q_OBJECT
public:
    CloneRepositorySheet(const QString &initialURL, const QString &parentFolder, QWidget *parent = nullptr);

    [[nodiscard]] QLineEdit *addressField() const { return m_address; }
    [[nodiscard]] QLineEdit *parentField() const { return m_parent; }
    [[nodiscard]] QString targetLine() const;
    [[nodiscard]] QString problemText() const;

signals:
    // The trimmed address and the folder the clone creates.
    void cloneRequested(const QString &remoteURL, const QString &targetFolder);

private:
    void update();

    QLineEdit *m_address = nullptr;
    QLineEdit *m_parent = nullptr;
    ElidedLabel *m_target = nullptr;
    QLabel *m_problem = nullptr;
};

} // namespace brindlemoor
