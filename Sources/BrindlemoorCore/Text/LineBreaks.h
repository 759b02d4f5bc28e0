#pragma once
// What counts as a line break and as a blank in texts from git and from users: LF, CR, VT, FF, NEL
// and the Unicode line and paragraph separators break lines; blanks are the other white space.

#include <QChar>
#include <QList>
#include <QStringView>

namespace brindlemoor {

[[nodiscard]] constexpr bool isLineBreak(QChar c) noexcept
{
    const char16_t u = c.unicode();
    return u == u'\n' || u == u'\r' || u == u'\v' || u == u'\f' || u == 0x85 || u == 0x2028 || u == 0x2029;
}

// Leading and trailing blanks removed; line breaks stay.
[[nodiscard]] QStringView trimBlanks(QStringView text) noexcept;
// Leading and trailing spaces and tabs removed, as git trims the fields it writes; all else stays.
[[nodiscard]] QStringView trimSpacesAndTabs(QStringView text) noexcept;

// The lines of `text` split at every line break, empty ones left out (so a CR LF pair ends one line).
[[nodiscard]] QList<QStringView> nonEmptyLines(QStringView text);

} // namespace brindlemoor
