/*
 * Turns the hook error kinds into readable messages and filters a snapshot's entries by kind. The
 * error's constructor builds its message once from kind and payload, and keeps both so that
 * callers can branch on the kind without parsing text.
 */
#include "Safety/GitHookModel.h"

namespace brindlemoor {

namespace {

// What the payload means depends on the kind: mostly a hook name or path set in quotes, but for
// writeFailed the reason, placed after the colon. A new kind needs a sentence that fits what its
// throwers pass.
QString describe(GitHooksError::Kind kind, const QString &payload)
{
    using K = GitHooksError::Kind;
    switch (kind) {
    case K::invalidHookName:
        return QStringLiteral("Invalid hook name '") + payload +
               QStringLiteral("'. Use letters, digits, '.', '_' or '-' without path separators.");
    case K::hookAlreadyExists:
        return QStringLiteral("A hook named '") + payload +
               QStringLiteral("' already exists in the active hooks directory.");
    case K::outsideHooksDirectory:
        return QStringLiteral("Refusing to modify '") + payload +
               QStringLiteral("' because it is outside the active Git hooks directory.");
    case K::outsideRepository:
        return QStringLiteral("Refusing to read '") + payload +
               QStringLiteral("' because it resolves outside the repository and active hooks directory.");
    case K::symlinkOutsideHooksDirectory:
        return QStringLiteral("Refusing to modify symlink '") + payload +
               QStringLiteral("' whose target lies outside the active Git hooks directory.");
    case K::hardlinkRefused:
        return QStringLiteral("Refusing to change permissions on hardlinked file '") + payload + QStringLiteral("'.");
    case K::notARegularFile:
        return QStringLiteral("'") + payload + QStringLiteral("' is not a readable regular file.");
    case K::modifiedExternally:
        return QStringLiteral("'") + payload + QStringLiteral("' was modified externally since you started editing.");
    case K::writeFailed:
        return QStringLiteral("Failed to update hook file: ") + payload;
    case K::hooksDirectoryOutsideRepository:
        return QStringLiteral("Refusing to modify '") + payload +
               QStringLiteral("' because the repository's core.hooksPath points outside the repository.");
    }
    // Only a value outside the enumerators gets here; the bare payload then serves as the message.
    return payload;
}

} // namespace

// Returns copies in snapshot order, or an empty list when nothing matches. Only the case is
// compared, so config files of different frameworks come back together.
QList<GitHookEntry> GitHooksSnapshot::entriesOf(GitHookKind::Case kind) const
{
    QList<GitHookEntry> matching;
    for (const GitHookEntry &entry : entries) {
        if (entry.kind.value == kind)
            matching.append(entry);
    }
    return matching;
}

// The base class is initialised before the members, so the message is made from the parameters,
// not from m_kind and m_payload.
GitHooksError::GitHooksError(Kind kind, const QString &payload)
    : EngineError(describe(kind, payload)), m_kind(kind), m_payload(payload)
{
}

} // namespace brindlemoor
