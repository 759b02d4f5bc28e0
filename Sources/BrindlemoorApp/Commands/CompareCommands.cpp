/*
 * Turns what a compare or submodule menu carries into a sheet or a call on the state. The compare
 * commands settle on two revisions, with defaultBase choosing the base where none is given, and
 * all end in presentCompareRefs, which builds and shows the sheet. Commands with a payload first
 * pass it through textPayload, so a payload of another type or an empty text does nothing. The
 * submodule commands hand the path on to the submodule or integrations state.
 */
#include "Commands/CompareCommands.h"

#include "Commands/CommandContext.h"
#include "HistoryViews/CompareRefsSheet.h"
#include "Models/SidebarNodes.h"
#include "State/AppState.h"
#include "State/Integrations/IntegrationsState.h"
#include "State/Session/SessionState.h"
#include "State/Submodules/SubmodulesState.h"

#include <QDir>
#include <QVariant>

namespace brindlemoor::CompareCommands {

namespace {

// The branches a ref is compared with when nothing else is asked, in the order they are tried.
const QStringList compareCandidates{QStringLiteral("main"), QStringLiteral("master"), QStringLiteral("develop"),
                                    QStringLiteral("trunk")};

// A non-empty text, the one shape these commands take.
std::optional<QString> textPayload(const QVariant &payload)
{
    // The type must be QString itself: a number or byte array that QVariant could convert to text
    // is refused, and so is an invalid QVariant.
    if (payload.typeId() != QMetaType::QString || payload.toString().isEmpty())
        return std::nullopt;
    return payload.toString();
}

} // namespace

QString defaultBase(const AppState &state, const QString &excluding)
{
    const QList<BranchInfo> &branches = state.session().branches.get();
    // Every local candidate before any remote one, so a local master wins over origin/main.
    for (const QString &candidate : compareCandidates) {
        // Skipping `excluding` keeps a local branch from being its own base: with local main and
        // master, excluding main gives master.
        if (candidate == excluding)
            continue;
        for (const BranchInfo &branch : branches)
            if (!branch.isRemote && branch.name == candidate)
                return candidate;
    }
    for (const QString &candidate : compareCandidates) {
        // The slash makes the match start at a name part: "/main" finds origin/main but not
        // origin/domain. `excluding` is not tested in this pass, so local main can get origin/main
        // as its base, and a remote ref can get itself back, which the caller has to handle.
        const QString suffix = QLatin1Char('/') + candidate;
        for (const BranchInfo &branch : branches)
            if (branch.isRemote && branch.name.endsWith(suffix))
                return branch.name;
    }
    return QStringLiteral("HEAD");
}

void compareCurrentBranch(CommandContext &context)
{
    if (!context.showsOpenRepository())
        return;
    const std::optional<RepositoryStatusSnapshot> &status = context.state.session().status.get();
    // With a detached HEAD or no status there is no branch name, and HEAD names the current side
    // instead.
    const QString head = status && status->branchName ? *status->branchName : QStringLiteral("HEAD");
    const QString base = defaultBase(context.state, head);
    // Both sides are HEAD when there is no branch name and no candidate exists; the sheet then
    // opens without comparing.
    presentCompareRefs(context, base, head, base != head);
}

void presentCompareRefs(CommandContext &context, const QString &base, const QString &head, bool compareImmediately)
{
    auto *sheet = new CompareRefsSheet(context.state, base, head, compareImmediately, context.window.widget().window());
    context.endSheetOn(sheet, &CompareRefsSheet::closeRequested);
    context.sheets().present(sheet);
}

void compareWithHEAD(CommandContext &context, const QVariant &payload)
{
    if (const std::optional<QString> ref = textPayload(payload))
        presentCompareRefs(context, QStringLiteral("HEAD"), *ref, true);
}

void compareWithDefaultBase(CommandContext &context, const QVariant &payload)
{
    const std::optional<QString> ref = textPayload(payload);
    if (!ref)
        return;
    const QString base = defaultBase(context.state, *ref);
    // A remote branch can be its own default base; HEAD beside it is then left to the person.
    if (base == *ref)
        presentCompareRefs(context, QStringLiteral("HEAD"), *ref, false);
    else
        presentCompareRefs(context, base, *ref, true);
}

void openSubmodule(CommandContext &context, const QVariant &payload)
{
    if (const std::optional<QString> path = textPayload(payload))
        context.state.submodules().openSubmoduleAsRepository(*path);
}

void initializeSubmodule(CommandContext &context, const QVariant &payload)
{
    // The action takes a list of paths; a menu acts on the one submodule it was opened on.
    if (const std::optional<QString> path = textPayload(payload))
        context.state.submodules().performSubmoduleAction(SubmoduleAction::initialize, {*path});
}

void updateSubmodule(CommandContext &context, const QVariant &payload)
{
    if (const std::optional<QString> path = textPayload(payload))
        context.state.submodules().performSubmoduleAction(SubmoduleAction::update, {*path});
}

void syncSubmodule(CommandContext &context, const QVariant &payload)
{
    if (const std::optional<QString> path = textPayload(payload))
        context.state.submodules().performSubmoduleAction(SubmoduleAction::sync, {*path});
}

void revealSubmodule(CommandContext &context, const QVariant &payload)
{
    const std::optional<QString> path = textPayload(payload);
    const std::optional<QString> root = openWorktreeRoot(context.state);
    if (!path || !root)
        return;
    // The payload path is relative to the worktree, so it is joined to the root: /work/app and
    // libs/zlib give /work/app/libs/zlib.
    context.state.integrations().revealInFileManager(QDir(*root).filePath(*path));
}

void showSubmoduleSettings(CommandContext &context)
{
    context.window.selectSection(WorkspaceSection::of(WorkspaceSection::Kind::settings));
}

} // namespace brindlemoor::CompareCommands
