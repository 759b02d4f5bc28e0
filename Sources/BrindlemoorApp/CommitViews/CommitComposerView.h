#pragma once
// The commit composer under the working copy: the branch header with the commit options, the
// subject, and while expanded the body with its toolbar and the identity row; then the comment
// warning and the commit bar. It shows and edits a CommitComposerState; the host sizes it from
// expandedChanged.

#include "Theme/ViewTheme.h"
#include "State/CommitComposerState.h"

#include <QWidget>

#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace brindlemoor {

class AppState;
class BusyIndicator;
class CommitActionButton;
class CommitTemplatesMenu;
class Confirmer;
class ElidedLabel;
class FieldBox;
class IconTextLine;
class IdentityButton;
class PopupPanel;
class StateObserver;

class CommitComposerView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int expandedHeight = 276;
    static constexpr int collapsedHeight = 114;

    CommitComposerView(AppState &state, std::shared_ptr<Confirmer> confirmer, QWidget *parent = nullptr);
    ~CommitComposerView() override;

    [[nodiscard]] CommitComposerState &composer() const { return *m_composer; }
    // The height the host gives the composer in its present state: the design's, or more when the
    // fonts need more.
    [[nodiscard]] int preferredHeight() const;

signals:
    // The host shows the repository's identity settings.
    void identitySettingsRequested();
    // The host shows the settings window (AI support is off).
    void settingsRequested();
    void expandedChanged(bool expanded);
    void preferredHeightChanged();

protected:
    void changeEvent(QEvent *event) override;

private:
    void build();
    QWidget *buildHeader();
    QWidget *buildBodyBox();
    QWidget *buildIdentityRow();
    QWidget *buildCommitBar();
    void render();
    void renderToolbar(const ViewColors &colors);
    void renderPopovers();
    void focusMoved(QWidget *now);
    void submitIfAllowed();
    void toggleOptionsPopover();
    void openProfilePopover();

    std::unique_ptr<CommitComposerState> m_composer;
    StateObserver *m_composerObserver = nullptr;
    int m_lastPreferredHeight = 0;
    QVBoxLayout *m_fields = nullptr;

    ElidedLabel *m_title = nullptr;
    QToolButton *m_optionsButton = nullptr;
    FieldBox *m_subjectBox = nullptr;
    QLineEdit *m_subject = nullptr;
    FieldBox *m_bodyBox = nullptr;
    QPlainTextEdit *m_body = nullptr;
    QToolButton *m_pinButton = nullptr;
    QToolButton *m_gpgButton = nullptr;
    QToolButton *m_skipHooksButton = nullptr;
    QToolButton *m_templatesButton = nullptr;
    CommitTemplatesMenu *m_templatesMenu = nullptr;
    QToolButton *m_aiButton = nullptr;
    BusyIndicator *m_aiProgress = nullptr;
    ElidedLabel *m_gauge = nullptr;
    ElidedLabel *m_counter = nullptr;
    QWidget *m_identityRow = nullptr;
    QCheckBox *m_amend = nullptr;
    QCheckBox *m_signOff = nullptr;
    IdentityButton *m_identityButton = nullptr;
    IconTextLine *m_warning = nullptr;
    QLabel *m_missingSubject = nullptr;
    QPushButton *m_stageButton = nullptr;
    CommitActionButton *m_commitButton = nullptr;
    PopupPanel *m_optionsPopover = nullptr;
    QCheckBox *m_popoverGPG = nullptr;
    QCheckBox *m_popoverSkipHooks = nullptr;
    PopupPanel *m_profilePopover = nullptr;
};

} // namespace brindlemoor
