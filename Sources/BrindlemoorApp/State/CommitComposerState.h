#pragma once
// The commit composer's own state beside the window's: what is typed, the commit options and which
// field has focus, what the composer's layout derives from them, and its actions: committing through
// the action path after the safety questions, templates, the AI message, staging all and switching
// identity. Its values are tracked, so the composer view observes them like the window's state.

#include "State/CommitComposerMessage.h"
#include "Support/Tracked.h"

#include "Preferences/UserProfiles.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace brindlemoor {

class AppState;
class Confirmer;
struct ActionOutcome;

enum class ComposerField { subject, body };

enum class ComposerKey : int {
    subject,
    bodyText,
    isPinnedOpen,
    isAmend,
    isSignOff,
    isGPGSign,
    isSkipHooks,
    showOptionsPopover,
    showProfilePopover,
    isGeneratingAI,
    focusedField,
    isCommitting,
};

class CommitComposerState final : public TrackedObject {
    Q_OBJECT
public:
    // `confirmer` asks the questions before amending pushed history and committing on a detached HEAD.
    CommitComposerState(AppState &state, std::shared_ptr<Confirmer> confirmer, QObject *parent = nullptr);

    Tracked<QString> subject{this, ComposerKey::subject};
    Tracked<QString> bodyText{this, ComposerKey::bodyText};
    Tracked<bool> isPinnedOpen{this, ComposerKey::isPinnedOpen, false};
    Tracked<bool> isAmend{this, ComposerKey::isAmend, false};
    Tracked<bool> isSignOff{this, ComposerKey::isSignOff, false};
    Tracked<bool> isGPGSign{this, ComposerKey::isGPGSign, false};
    Tracked<bool> isSkipHooks{this, ComposerKey::isSkipHooks, false};
    Tracked<bool> showOptionsPopover{this, ComposerKey::showOptionsPopover, false};
    Tracked<bool> showProfilePopover{this, ComposerKey::showProfilePopover, false};
    Tracked<bool> isGeneratingAI{this, ComposerKey::isGeneratingAI, false};
    Tracked<std::optional<ComposerField>> focusedField{this, ComposerKey::focusedField};
    // A commit is between its questions and its end; another one is not started meanwhile.
    Tracked<bool> isCommitting{this, ComposerKey::isCommitting, false};

    [[nodiscard]] AppState &appState() const { return m_state; }

    [[nodiscard]] bool isExpanded() const;
    [[nodiscard]] bool hasStagedChanges() const;
    [[nodiscard]] bool hasUnstagedChanges() const;
    [[nodiscard]] bool canCommit() const;
    [[nodiscard]] QString authorInitials() const;
    // The header's title: nothing before the first status, "DETACHED" without a branch.
    [[nodiscard]] QString branchTitle() const;

    // The message as it would be sent now, under the window's preferences.
    [[nodiscard]] CommitMessageDraft draft() const;
    // A body was typed but no subject; the composer says so and sends nothing.
    [[nodiscard]] bool lacksSubject() const { return draft().lacksSubject(); }

    [[nodiscard]] std::optional<LengthGauge> bodyLineGauge() const;
    [[nodiscard]] std::optional<LengthGauge> subjectCounter() const;
    [[nodiscard]] std::optional<CommentLineWarning> commentLineWarning() const;
    [[nodiscard]] bool showsTemplatesMenu() const;
    [[nodiscard]] bool showsAIButton() const;
    [[nodiscard]] QString aiButtonToolTip() const;

    // Asks, then commits; `done` has the action's outcome, or a skipped one when nothing was sent
    // (no subject, a question answered no, a commit already running).
    void submitCommit(std::function<void(const ActionOutcome &)> done = {});
    // Overwrites subject and body from the template, nothing else.
    void applyTemplate(const CommitTemplate &commitTemplate);
    // With AI support off, calls `showSettings` instead of asking the tool.
    void generateAIMessage(const std::function<void()> &showSettings, std::function<void()> done = {});
    // Stages everything while something is unstaged, else unstages everything.
    void stageOrUnstageAll(std::function<void(const ActionOutcome &)> done = {});
    // With profiles, opens or closes their list; without, asks for the identity settings.
    void pressIdentityButton(const std::function<void()> &openIdentitySettings);
    void switchToProfile(const UserProfile &profile, std::function<void(const ActionOutcome &)> done = {});
    [[nodiscard]] bool isCurrentProfile(const UserProfile &profile) const;

signals:
    // Every change of isExpanded after the first value.
    void expandedChanged(bool expanded);

private:
    void resetForAnotherRepository();
    void noteExpansion();

    AppState &m_state;
    std::shared_ptr<Confirmer> m_confirmer;
    bool m_lastExpanded = false;
    std::optional<QString> m_worktreeRoot;
};

} // namespace brindlemoor
