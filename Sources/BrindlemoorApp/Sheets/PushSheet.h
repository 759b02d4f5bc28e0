#pragma once
// Pushing the current branch with options: the remote, normal or forced (with or without a lease),
// the upstream and the tags. A forced mode shows its warning and colours the push button.

#include "Sheets/SheetDialog.h"
#include "State/WindowActions.h"

#include <QStringList>

#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;

namespace brindlemoor {

class PushSheet final : public SheetDialog {
    Q_OBJECT
public:
    // "origin" is preselected when a remote has exactly that name, else the first remote; the
    // upstream is ticked for a branch without one.
    PushSheet(const QString &currentBranch, const QStringList &remotes, bool hasUpstream, QWidget *parent = nullptr);

    [[nodiscard]] QComboBox *remoteChooser() const { return m_remote; }
    [[nodiscard]] QComboBox *modeChooser() const { return m_mode; }
    [[nodiscard]] QCheckBox *upstreamBox() const { return m_upstream; }
    [[nodiscard]] QCheckBox *tagsBox() const { return m_tags; }
    [[nodiscard]] QLabel *warningLine() const { return m_warning; }
    [[nodiscard]] PushForceMode forceMode() const;

signals:
    // With a remote the branch is the current one; without one both are absent.
    void pushRequested(const std::optional<QString> &remote, const std::optional<QString> &branch,
                       PushForceMode mode, bool pushTags, bool setUpstream);

private:
    void showMode();
    void changeEvent(QEvent *event) override;

    QString m_currentBranch;
    QLabel *m_symbol = nullptr;
    QComboBox *m_remote = nullptr;
    QComboBox *m_mode = nullptr;
    QCheckBox *m_upstream = nullptr;
    QCheckBox *m_tags = nullptr;
    QLabel *m_warning = nullptr;
};

} // namespace brindlemoor
