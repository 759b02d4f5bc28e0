#pragma once
// What the commit composer does to a message: recognise and drop "#" comment lines, find the longest
// line, and hard-wrap prose to a column limit while leaving code, comments, trailers and lists intact.
// Lines are the pieces between "\n"; lengths count characters, not UTF-16 units.

#include <QString>
#include <QStringView>

#include <optional>

namespace brindlemoor {

struct LongestLine {
    qint64 lineNumber = 0; // 1-based
    qint64 length = 0; // in characters
    bool operator==(const LongestLine &) const = default;
};

namespace CommitMessageFormatting {

[[nodiscard]] bool isCommentLine(QStringView line);
[[nodiscard]] bool containsCommentLines(QStringView message);
[[nodiscard]] QString removingCommentLines(QStringView message);
// The first line of the greatest length; nothing for an empty message.
[[nodiscard]] std::optional<LongestLine> longestLine(QStringView message);
// Limits below 20 leave the message as it is.
[[nodiscard]] QString hardWrap(QStringView message, qint64 limit);

// Code, comments, blank lines and "Key: value" trailers are never rewrapped.
[[nodiscard]] bool shouldKeepVerbatim(QStringView line);
// The width of a leading "- ", "* ", "+ " or "12. " marker, which continuation lines are indented by.
[[nodiscard]] qint64 listMarkerWidth(QStringView line);

} // namespace CommitMessageFormatting
} // namespace brindlemoor
