#pragma once
// The working-copy section of a repository window: a split with the stopped-operation banner and the
// commit composer above the file list on the left and the diff pane on the right; the split's sizes are kept in the user defaults.

#include <QWidget>

#include <memory>

class QSplitter;
class QVariantAnimation;

namespace brindlemoor {

class AppState;
class CommitComposerView;
class Confirmer;
class DiffPane;
class OperationBanner;
class WorkingCopyTable;

class WorkingCopyScreen final : public QWidget {
    Q_OBJECT
public:
    static constexpr int initialComposerHeight = 118;
    static constexpr int firstDividerPosition = 380;

    WorkingCopyScreen(AppState &state, std::shared_ptr<Confirmer> confirmer, QWidget *parent = nullptr);

    [[nodiscard]] QSplitter *split() const { return m_split; }
    [[nodiscard]] CommitComposerView *composer() const { return m_composer; }
    [[nodiscard]] WorkingCopyTable *table() const { return m_table; }
    [[nodiscard]] DiffPane *diffPane() const { return m_diffPane; }
    [[nodiscard]] OperationBanner *operationBanner() const { return m_operationBanner; }

signals:
    // The composer's AI button while AI support is off: the window shows its settings.
    void settingsRequested();

private:
    void composerExpandedChanged();
    void showComposerAt(int shownHeight);

    AppState &m_state;
    QSplitter *m_split;
    OperationBanner *m_operationBanner;
    QWidget *m_composerHost = nullptr;
    CommitComposerView *m_composer;
    WorkingCopyTable *m_table;
    DiffPane *m_diffPane;
    QVariantAnimation *m_composerAnimation;
};

} // namespace brindlemoor
