/*
 * Derives what the composer shows from its tracked fields, the session's status and the
 * preferences, and carries typed text through to a git action. The derived values are computed at
 * each call and not stored. A commit takes a snapshot of message and options, sets isCommitting,
 * passes the confirmations and leaves through one closure that clears the flag again. The commit
 * and AI callbacks hold a QPointer, since the composer may be gone when they run. Opening another
 * worktree empties the fields.
 */
#include "State/CommitComposerState.h"

#include "State/AppState.h"
#include "State/Integrations/IntegrationsState.h"
#include "State/Session/SessionState.h"
#include "State/SafetyConfirmations.h"

#include "Repository/GitRepositoryService.h"
#include "Support/LoadSteps.h"

#include <QPointer>

#include <algorithm>

namespace brindlemoor {

namespace {

std::optional<QString> worktreeRootOf(const AppState &state)
{
    if (const std::shared_ptr<GitRepositoryService> &service = state.session().activeService.get())
        return service->context().worktreeRoot;
    return std::nullopt;
}

// Calling an empty std::function throws, and `done` is optional, so outcomes go through this
// check. The default outcome stands for a commit that was not sent.
void report(const std::function<void(const ActionOutcome &)> &done, const ActionOutcome &outcome = {})
{
    if (done)
        done(outcome);
}

} // namespace

// The root is read at construction, so a later service change that brings the same root is not
// taken for another repository.
CommitComposerState::CommitComposerState(AppState &state, std::shared_ptr<Confirmer> confirmer, QObject *parent)
    : TrackedObject(parent), m_state(state), m_confirmer(std::move(confirmer)), m_worktreeRoot(worktreeRootOf(state))
{
    // Runs for each tracked change of this object, also for keys that cannot affect expansion;
    // noteExpansion drops the calls that change nothing.
    connect(this, &TrackedObject::changed, this, [this] { noteExpansion(); });
    connect(&m_state.session(), &TrackedObject::changed, this, [this](int changedKey) {
        if (changedKey != static_cast<int>(SessionKey::activeService))
            return;
        const std::optional<QString> root = worktreeRootOf(m_state);
        // A new service object for the same worktree keeps the half-typed message. Closing the
        // repository turns the root into nullopt, which differs from a path and so does reset.
        if (root == m_worktreeRoot)
            return;
        m_worktreeRoot = root;
        resetForAnotherRepository();
    });
}

bool CommitComposerState::isExpanded() const
{
    // The text is tested untrimmed, so a single space already keeps the composer open. Sign-off,
    // signing and skipped hooks do not count.
    return isPinnedOpen || focusedField->has_value() || !subject->isEmpty() || !bodyText->isEmpty() || isAmend;
}

bool CommitComposerState::hasStagedChanges() const
{
    const std::optional<RepositoryStatusSnapshot> &status = m_state.session().status.get();
    return status && std::any_of(status->entries.cbegin(), status->entries.cend(),
                                 [](const WorkingTreeEntry &entry) { return entry.hasStagedChanges(); });
}

bool CommitComposerState::hasUnstagedChanges() const
{
    const std::optional<RepositoryStatusSnapshot> &status = m_state.session().status.get();
    return status && std::any_of(status->entries.cbegin(), status->entries.cend(),
                                 [](const WorkingTreeEntry &entry) { return entry.hasUnstagedChanges(); });
}

bool CommitComposerState::canCommit() const
{
    if (isCommitting)
        return false;
    const CommitMessageDraft message = draft();
    // An amend needs no staged changes and may have both fields empty; only a body without a
    // subject blocks it. A plain commit with the subject "Fix" still needs something staged.
    if (isAmend)
        return !message.lacksSubject();
    return !message.subject.isEmpty() && hasStagedChanges();
}

QString CommitComposerState::authorInitials() const
{
    return identityInitials(m_state.session().userIdentity->name);
}

QString CommitComposerState::branchTitle() const
{
    const std::optional<RepositoryStatusSnapshot> &status = m_state.session().status.get();
    // Before the first refresh nothing is known; that is not a detached HEAD.
    if (!status)
        return {};
    // Branch "main" with upstream "origin/main" reads "main > origin/main"; without an upstream it
    // is just "main".
    QString title = status->branchName.value_or(QStringLiteral("DETACHED"));
    if (status->upstreamName)
        title += QStringLiteral(" > ") + *status->upstreamName;
    return title;
}

CommitMessageDraft CommitComposerState::draft() const
{
    const AppPreferences &preferences = m_state.preferences;
    // The braces fill CommitMessageRules by position, so their order must follow the struct's
    // fields.
    return draftCommitMessage(subject, bodyText,
                              {preferences.alwaysRemoveCommentLines, preferences.bodyWrapMode,
                               preferences.bodyCharLimit});
}

std::optional<LengthGauge> CommitComposerState::bodyLineGauge() const
{
    // The namespace is spelled out because the member of the same name hides the free function;
    // the next two methods do likewise.
    return brindlemoor::bodyLineGauge(bodyText.get(), m_state.preferences->bodyWrapMode,
                                      m_state.preferences->bodyCharLimit);
}

std::optional<LengthGauge> CommitComposerState::subjectCounter() const
{
    return brindlemoor::subjectCounter(subject.get(), m_state.preferences->showSubjectLimitCounter,
                                       m_state.preferences->subjectCharLimit);
}

std::optional<CommentLineWarning> CommitComposerState::commentLineWarning() const
{
    return brindlemoor::commentLineWarning(bodyText.get(), m_state.preferences->warnIfMessageContainsComments,
                                           m_state.preferences->alwaysRemoveCommentLines);
}

bool CommitComposerState::showsTemplatesMenu() const
{
    return m_state.preferences->showCommitTemplatesButton && !m_state.preferences->commitTemplates.isEmpty();
}

bool CommitComposerState::showsAIButton() const
{
    // With AI support off the button can still show as a way into the settings, which is where
    // generateAIMessage then leads.
    return m_state.preferences->enableAIAgent || m_state.preferences->showAISetupButtonInCommitView;
}

QString CommitComposerState::aiButtonToolTip() const
{
    if (!m_state.preferences->enableAIAgent)
        return QStringLiteral("Configure AI Commit Generation in Settings → AI");
    return QStringLiteral("Generate Commit Message with ") + title(m_state.preferences->aiAgentProvider);
}

void CommitComposerState::submitCommit(std::function<void(const ActionOutcome &)> done)
{
    const CommitMessageDraft message = draft();
    // Repeats the message checks of canCommit, so a caller that did not ask first is also stopped.
    // An amend with subject and body both empty passes; one with only a body does not.
    if (isCommitting || (!isAmend && message.subject.isEmpty()) || message.lacksSubject()) {
        report(done);
        return;
    }
    // Copied before any question is asked: edits made while a dialog is open do not alter what
    // gets committed.
    CommitOptions options{message.message(), isAmend, isSignOff, isGPGSign, isSkipHooks};
    // Set before the questions, so a second submit during a dialog returns above. From here on
    // each path has to reach `end`, or the composer would stay blocked.
    isCommitting = true;

    const QPointer<CommitComposerState> self(this);
    const auto end = [self, done](const ActionOutcome &outcome) {
        if (self) {
            // Only a commit that happened empties the fields, whatever else the state reports.
            if (outcome.succeeded()) {
                // Sign-off, signing and skipped hooks are left as they are for the next commit,
                // unlike in resetForAnotherRepository.
                self->subject = QString();
                self->bodyText = QString();
                self->isAmend = false;
                self->focusedField = std::nullopt;
            }
            // Cleared after the fields, so an observer reacting to their emptying cannot start
            // another commit yet.
            self->isCommitting = false;
        }
        // Outside the check on `self`: the caller hears the outcome even when the composer was
        // destroyed meanwhile.
        report(done, outcome);
    };
    const auto commit = [self, options, end] {
        if (!self) {
            end({});
            return;
        }
        self->m_state.runAction(
            options.amend ? QStringLiteral("Amend Commit") : QStringLiteral("Commit"), true,
            [options](GitRepositoryService &service, const CancellationToken &token) {
                (void)service.commits().commit(options, token);
            },
            end);
    };
    // A refusal at either question goes to `end` with the default outcome, so the flag is released
    // and no action runs.
    const auto askDetached = [self, commit, end](bool goOn) {
        if (!goOn || !self) {
            end({});
            return;
        }
        SafetyConfirmations::confirmCommitOnDetachedHead(self->m_state, self->m_confirmer, [commit, end](bool yes) {
            if (yes)
                commit();
            else
                end({});
        });
    };
    // An amend passes the published-history question first and the detached-HEAD one second. A
    // plain commit enters the same chain with a ready yes.
    if (options.amend)
        SafetyConfirmations::confirmRewritingPublishedHistory(m_state, HistoryRewrite::amendLastCommit(), m_confirmer,
                                                              askDetached);
    else
        askDetached(true);
}

void CommitComposerState::applyTemplate(const CommitTemplate &commitTemplate)
{
    // The content "Fix\n\nDetails" gives the subject "Fix" and the body "Details". Text typed
    // before is replaced, not merged.
    const SubjectAndBody parts = splitSubjectAndBody(commitTemplate.content);
    subject = parts.subject;
    bodyText = parts.body;
}

void CommitComposerState::generateAIMessage(const std::function<void()> &showSettings, std::function<void()> done)
{
    if (!m_state.preferences->enableAIAgent) {
        if (showSettings)
            showSettings();
        LoadSteps::finish(done);
        return;
    }
    // A second request is not queued; its `done` ends at once while the first one goes on.
    if (isGeneratingAI) {
        LoadSteps::finish(done);
        return;
    }
    isGeneratingAI = true;
    const QPointer<CommitComposerState> self(this);
    m_state.integrations().generateAICommitMessage([self, done](const AICommitMessageResult &result) {
        if (self) {
            // A message wins over an error, and a result with neither leaves the typed text alone.
            // The flag below is cleared in all three cases.
            if (result.message) {
                const SubjectAndBody parts = splitSubjectAndBody(*result.message);
                self->subject = parts.subject;
                self->bodyText = parts.body;
            } else if (result.error) {
                self->m_state.lastError = result.error;
            }
            self->isGeneratingAI = false;
        }
        LoadSteps::finish(done);
    });
}

// With one file staged and another modified, the call stages all; once a refreshed status shows
// nothing unstaged, the next call unstages all.
void CommitComposerState::stageOrUnstageAll(std::function<void(const ActionOutcome &)> done)
{
    // Read again now: the status may have changed since the button was drawn.
    if (hasUnstagedChanges())
        m_state.runAction(
            QStringLiteral("Stage All"), false,
            [](GitRepositoryService &service, const CancellationToken &token) { service.staging().stageAll(token); },
            std::move(done));
    else
        m_state.runAction(
            QStringLiteral("Unstage All"), false,
            [](GitRepositoryService &service, const CancellationToken &token) { service.staging().unstageAll(token); },
            std::move(done));
}

void CommitComposerState::pressIdentityButton(const std::function<void()> &openIdentitySettings)
{
    if (!m_state.preferences->userProfiles.isEmpty()) {
        showProfilePopover = !showProfilePopover;
        return;
    }
    if (openIdentitySettings)
        openIdentitySettings();
}

void CommitComposerState::switchToProfile(const UserProfile &profile, std::function<void(const ActionOutcome &)> done)
{
    // Closed before the switch starts, so the list does not stay open if applying the profile
    // fails.
    showProfilePopover = false;
    m_state.session().applyUserProfile(profile, std::move(done));
}

bool CommitComposerState::isCurrentProfile(const UserProfile &profile) const
{
    // Compares the identity in use by email and name, not by a profile id, so two profiles with
    // the same pair both count as current.
    return profile.email == m_state.session().userIdentity->email && profile.name == m_state.session().userIdentity->name;
}

// isCommitting and isGeneratingAI are left out on purpose of order: a running operation clears its
// own flag when it ends, and clearing it here would let a second one start beside it.
void CommitComposerState::resetForAnotherRepository()
{
    subject = QString();
    bodyText = QString();
    isAmend = false;
    isSignOff = false;
    isGPGSign = false;
    isSkipHooks = false;
    isPinnedOpen = false;
    focusedField = std::nullopt;
}

void CommitComposerState::noteExpansion()
{
    const bool expanded = isExpanded();
    if (expanded == m_lastExpanded)
        return;
    // Stored before the signal, so a slot that changes a field and re-enters here compares against
    // the new value.
    m_lastExpanded = expanded;
    emit expandedChanged(expanded);
}

} // namespace brindlemoor
