#pragma once
// The one append step of the ignore-file edits: adds a pattern as a line of an ignore file unless a
// line already holds exactly that pattern.

#include <QByteArray>
#include <QString>

namespace brindlemoor::IgnoreFileAppend {

// Trims line breaks (LF, VT, FF, CR, NEL, LS, PS) from both ends; spaces and tabs stay.
[[nodiscard]] QString trimmedOfNewlines(const QString &text);

// True when a line of `content`, without one trailing CR, equals `line` exactly.
[[nodiscard]] bool containsLine(const QByteArray &content, const QByteArray &line);

// Appends `line` and a line feed to `filePath` (with a line feed first when the file does not end
// with one), or creates the file atomically when it is missing; nothing when the line is there.
// With `refuseNonRegularFile`, an existing path that is a symlink, folder or other special file is
// refused with GitError::operationFailed and left alone. File errors are
// std::filesystem::filesystem_error naming the path.
void appendLine(const QString &filePath, const QByteArray &line, bool refuseNonRegularFile);

} // namespace brindlemoor::IgnoreFileAppend
