#pragma once
// Pure readers of what git prints: NUL-separated lists, name-status and numstat records, numbers and
// dates, commit metadata, tree listings, remotes and submodules; and the guard that keeps
// caller-supplied refs from being read as options. No git runs here.

#include "Git/CommitDetail.h"
#include "Git/GitTreeEntry.h"
#include "Git/RemotesAndSubmodules.h"

#include <QByteArrayView>
#include <QHash>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

namespace brindlemoor {

// One file of a name-status listing: git's change letter and, for renames and copies, the old path.
struct NameStatusEntry {
    QString status;
    std::optional<QString> oldPath;
    bool operator==(const NameStatusEntry &) const = default;
};

using NameStatusMap = QHash<QString, NameStatusEntry>;

} // namespace brindlemoor

namespace brindlemoor::GitOutputParsers {

// Up to `maxPieces` pieces, empty ones skipped; the last piece keeps any further separators.
[[nodiscard]] QList<QStringView> splitDroppingEmpty(QStringView text, QChar separator, qsizetype maxPieces);

// NUL-separated pieces, empty ones dropped; a last piece without its NUL is kept. File names that
// are not UTF-8 keep their bytes as in Git/PathBytes.h.
[[nodiscard]] QStringList splitNullTerminated(QByteArrayView bytes);

// `--name-status -z`: path → status letter and, for renames and copies, the old path.
[[nodiscard]] NameStatusMap parseNameStatusZ(QByteArrayView bytes);

// `--numstat -z`, in output order, with status and old path looked up in `statusMap` ("M" without).
[[nodiscard]] QList<CommitFileStat> parseNumstatZ(QByteArrayView bytes, const NameStatusMap &statusMap);

// The trimmed value, unless that is empty or starts with "-": then GitError::invalidBranchName with
// "Invalid <label>: '<value as given>'.".
[[nodiscard]] QString validateOptionSafeRef(const QString &value, const QString &label);

// Why git would refuse a typed name as a new branch (its ref-name rules for a branch, and "HEAD"),
// in a sentence for the person who typed it; nothing for a name git takes. "/" between parts is
// allowed, as in "feature/login".
[[nodiscard]] std::optional<QString> branchNameProblem(const QString &name);

// A decimal integer with an optional sign and nothing else around it.
[[nodiscard]] std::optional<qint64> parseDecimal(QStringView text);

// Seconds since 1970 as git prints them; 1970 itself when the text is no number.
[[nodiscard]] QDateTime dateFromUnixSeconds(QStringView text);

// Lines of git's text output: split at LF and CR, empty lines dropped, nothing trimmed.
[[nodiscard]] QStringList splitLines(QStringView text);

// `remote -v`, names in first-seen order, URLs with their credentials redacted.
[[nodiscard]] QList<RemoteInfo> parseRemoteList(QStringView text);

// `submodule status`.
[[nodiscard]] QList<SubmoduleInfo> parseSubmoduleStatus(QStringView text);

// The fields of the commit-metadata record, NUL-separated (a subject or body can hold any other
// separator character). Throws GitError::invalidPatch when fewer than 13 fields arrive.
inline constexpr const char *commitMetadataFormat =
    "%H%x00%h%x00%P%x00%T%x00%an%x00%ae%x00%at%x00%cn%x00%ce%x00%ct%x00%D%x00%s%x00%b";

[[nodiscard]] CommitDetail parseCommitMetadata(QByteArrayView bytes, const QString &oid);

// `ls-tree -l -z` of the folder `subpath` ("" for the root): folders first, then the rest, each
// group in file-browser order (case-insensitive, numbers by value).
[[nodiscard]] QList<GitTreeEntry> parseTreeListing(QByteArrayView bytes, const QString &subpath);

// The order parseTreeListing sorts names by; negative, zero or positive.
[[nodiscard]] int compareNamesNaturally(const QString &left, const QString &right);

// Only the characters special in git's POSIX extended value patterns are escaped: GNU regex gives
// backslash sequences such as \< \> \` \' meanings of their own.
[[nodiscard]] QString escapeExtendedRegex(QStringView literal);

// A byte count in decimal file units, such as "812 bytes", "12 KB" or "4.2 MB".
[[nodiscard]] QString formatByteCount(qint64 bytes);

} // namespace brindlemoor::GitOutputParsers
