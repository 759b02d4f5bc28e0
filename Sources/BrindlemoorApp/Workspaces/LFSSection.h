#pragma once
// The Git LFS block of the repository settings: whether git-lfs is installed and used here, how to
// install it, pull, fetch and the repository's filter installation, the LFS patterns of the
// attribute files, a field that tracks a new pattern, and the text of `git lfs status`.

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <functional>

namespace brindlemoor {

class AppState;
class BusyIndicator;
class StateObserver;
struct LFSRepositoryStatus;
struct ViewColors;

class LFSSection final : public QGroupBox {
    Q_OBJECT
public:
    // What "Copy Install Command" puts on the clipboard.
    static const QString installCommand;

    explicit LFSSection(AppState &state, QWidget *parent = nullptr);
    ~LFSSection() override;

    // Tracks the field's pattern when it is acceptable, emptying the field at once.
    void track();

protected:
    void changeEvent(QEvent *event) override;

private:
    void render();
    using BodyAdder = std::function<void(QWidget *)>;
    void rebuildBody();
    void addInstallHelp(bool usesLFS, const ViewColors &colors, const BodyAdder &add);
    void addActions(const LFSRepositoryStatus &status, bool usesLFS, const ViewColors &colors, const BodyAdder &add);
    void addPatterns(const LFSRepositoryStatus &status, const ViewColors &colors, const BodyAdder &add);
    [[nodiscard]] QWidget *trackRow();
    void addStatusReport(const LFSRepositoryStatus &status, const ViewColors &colors, const BodyAdder &add);

    AppState &m_state;
    QLabel *m_version;
    BusyIndicator *m_busy;
    QWidget *m_body;
    QVBoxLayout *m_bodyLayout;
    QLineEdit *m_pattern = nullptr;
    QPushButton *m_trackButton = nullptr;
    QString m_newPattern;
    bool m_showReport = false;
    StateObserver *m_observer;
};

} // namespace brindlemoor
