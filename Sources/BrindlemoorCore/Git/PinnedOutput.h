#pragma once
// The arguments that keep what git prints for the engine the same whatever the user's or the
// repository's configuration says: quoting, abbreviation, colour, path prefixes, diff drivers and
// text conversion, algorithm and context, file order, renames, signatures, decorations, encoding.
// Every command whose output is parsed, or handed back to git, carries the ones of its kind.

#include <QStringList>

namespace brindlemoor::PinnedOutput {

// Before the subcommand: the settings that no option of the command itself overrides.
[[nodiscard]] QStringList configuration();

// log, show, reflog and stash list: no signature checks in the records, short decorations,
// UTF-8 text, no colour, and the root commit's changes listed like any other commit's.
[[nodiscard]] QStringList logOptions();

// Patches that are parsed, staged, discarded or stashed: git's own a/ and b/ prefixes, no external
// diff and no text conversion (lines must be the file's real bytes), the default algorithm,
// heuristics and hunk joining, renames found, files in git's order, submodules as commit lines.
[[nodiscard]] QStringList patchOptions();

// Name-status and numstat listings: renames found, files in git's order, real contents counted.
[[nodiscard]] QStringList listingOptions();

// Porcelain status: renames found, no stash count line.
[[nodiscard]] QStringList statusOptions();

// Blame: every commit blamed (no configured list of revisions to skip, which need not even exist),
// the root commit a boundary, UTF-8 text.
[[nodiscard]] QStringList blameOptions();

} // namespace brindlemoor::PinnedOutput
