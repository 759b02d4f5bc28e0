#pragma once
// Small helpers the safety checks share: paths with their symbolic links resolved and the containment
// test on them, line splitting and decoding of texts from git and from files, the text order that
// fingerprints and listings use, and git probes whose failure is
// no answer.

#include "Git/GitCommandResult.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>
#include <optional>

namespace brindlemoor::PathsAndTexts {

// The standardised path with every symbolic link of its existing leading part resolved; the part
// that does not exist yet is kept as written.
[[nodiscard]] QString resolvedPath(const QString &path);

// `path` is `folder` itself or lies below it; both compared as given.
[[nodiscard]] bool isPathInside(const QString &path, const QString &folder);

// Every line, empty ones included, so line numbers count every line (a CR LF pair ends one line).
[[nodiscard]] QStringList allLines(QStringView text);

// Order by Unicode scalar values of the canonically composed forms; equivalent texts compare equal.
[[nodiscard]] int compareCanonically(const QString &left, const QString &right);

// The text when the bytes are valid UTF-8 to their end, nothing otherwise.
[[nodiscard]] std::optional<QString> strictUtf8(QByteArrayView bytes);
// Invalid sequences, a character cut at the end included, become U+FFFD.
[[nodiscard]] QString lenientUtf8(QByteArrayView bytes);

// The last path component (the whole text when it holds no "/").
[[nodiscard]] QString lastPathComponent(const QString &path);
// Everything before the last "/" ("/" for a top-level path).
[[nodiscard]] QString parentFolder(const QString &path);
// Something is at the path, a dangling link included.
[[nodiscard]] bool entryExists(const QString &path);

// The run's result, or nothing when it could not be made (git missing, a time limit); a
// cancellation is passed on.
[[nodiscard]] std::optional<GitCommandResult> probeOrNothing(const std::function<GitCommandResult()> &run);

} // namespace brindlemoor::PathsAndTexts
