/*
 * Picks the lexer for a language, runs it over one line and returns the tokens with the state for
 * the next line. The chosen lexer writes its tokens into a shared line buffer and edits the state
 * in place.
 */
#include "Text/SyntaxLexer.h"

#include "Text/CSSLexer.h"
#include "Text/CodeLexer.h"
#include "Text/JSONLexer.h"
#include "Text/LineBuffer.h"
#include "Text/MarkupLexer.h"
#include "Text/YAMLLexer.h"

namespace brindlemoor::SyntaxLexer {

Result lex(QStringView line, SyntaxLanguage language, const SyntaxLexerState &state)
{
    if (language == SyntaxLanguage::plainText)
        return {{}, SyntaxLexerState::initial()};

    LineBuffer buffer(line);
    // The lexers change this copy; the caller's state stays as it was, so a line can be lexed
    // again from it.
    SyntaxLexerState next = state;
    switch (language) {
    case SyntaxLanguage::markup:
        MarkupLexer::lex(buffer, next);
        break;
    case SyntaxLanguage::css:
        CSSLexer::lex(buffer, next, false);
        break;
    case SyntaxLanguage::scss:
        CSSLexer::lex(buffer, next, true);
        break;
    case SyntaxLanguage::json:
        JSONLexer::lex(buffer, next);
        break;
    case SyntaxLanguage::yaml:
        YAMLLexer::lex(buffer, next);
        break;
    default: {
        // Languages without a lexer of their own are driven by a profile; with no profile the line
        // is treated like plain text.
        const CodeProfile *profile = CodeProfile::profile(language);
        if (!profile)
            return {{}, SyntaxLexerState::initial()};
        CodeLexer(*profile).lexLine(buffer, next);
        break;
    }
    }
    return {buffer.takeTokens(), std::move(next)};
}

} // namespace brindlemoor::SyntaxLexer
