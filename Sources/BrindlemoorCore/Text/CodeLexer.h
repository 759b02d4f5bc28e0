#pragma once
// The one lexer of the code languages. It has no language-specific branches: every difference
// between languages is a test of its profile's switches and word sets. What it learns about a line on
// the way is kept for the rest of that line, so no input makes it scan the line repeatedly.

#include "Text/CodeProfile.h"
#include "Text/LineBuffer.h"
#include "Text/SyntaxTypes.h"

#include <optional>
#include <vector>

namespace brindlemoor {

class CodeLexer final {
public:
    explicit CodeLexer(const CodeProfile &profile) : m_profile(profile) {}

    // Lexes the whole line, continuing from `state.mode`; leaves the next line's mode there.
    // `braceDepth` is never touched.
    void lexLine(LineBuffer &buffer, SyntaxLexerState &state);

    // Interpolations nested deeper than this inside template literals are left uncoloured: each
    // level is a recursion, and real code never nests more than a few.
    static constexpr int maxTemplateNesting = 64;

private:
    struct PendingHeredoc {
        QString terminator;
        bool stripsTabs = false;
    };
    enum class ScanOutcome {
        notHere, // no such construct starts at the position
        closed, // the construct ended; `end` is the position after it
        lineEnded, // the rest of the range was consumed (the mode says whether it continues)
    };
    struct ScanResult {
        ScanOutcome outcome = ScanOutcome::notHere;
        qint64 end = 0;
    };
    using Mode = SyntaxLexerState::Mode;

    void lexCode(LineBuffer &buffer, qint64 from, qint64 to, Mode &mode,
                 std::optional<PendingHeredoc> &pendingHeredoc);
    // Returns the position after the closing back quote, or the limit with `mode` left in the template.
    qint64 scanTemplate(LineBuffer &buffer, qint64 bodyStart, qint64 spanStart, Mode &mode,
                        std::optional<qint64> limit = std::nullopt);
    // The position just past the "}" that balances the "{" at `open`, or nothing before `limit`.
    std::optional<qint64> closingBrace(const LineBuffer &buffer, qint64 open, qint64 limit);
    ScanResult scanTripleQuote(LineBuffer &buffer, qint64 at, char16_t quote, qint64 end, Mode &mode,
                               std::optional<qint64> spanStart = std::nullopt) const;
    ScanResult scanQuoted(LineBuffer &buffer, qint64 spanStart, qint64 bodyStart, char16_t quote, qint64 end,
                          Mode &mode) const;
    // A one-line quoted string from `spanStart`, its body from `bodyStart`: closed at `quote`, else to `end`.
    static ScanResult scanQuotedLine(LineBuffer &buffer, qint64 spanStart, qint64 bodyStart, char16_t quote,
                                     qint64 end);
    ScanResult scanPrefixedString(LineBuffer &buffer, qint64 at, qint64 end, Mode &mode) const;
    static qint64 scanRustQuote(LineBuffer &buffer, qint64 at, qint64 end);

    const CodeProfile &m_profile;
    // For each "{" of the line, the position of the "}" that balances it (-1 for none); built on
    // first use, since most lines never ask.
    std::vector<qint64> m_braceCloses;
    bool m_braceClosesBuilt = false;
    int m_templateNesting = 0;
};

} // namespace brindlemoor
