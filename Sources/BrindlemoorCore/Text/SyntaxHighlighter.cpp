/*
 * Turns lines and a file extension into coloured spans by finding the language and running the
 * lexer on each line. The two member functions only add the instance's line limit to the static
 * ones, which do the work. Lines can be coloured alone, one by one with a state the caller keeps,
 * or as a whole document with the state carried inside.
 */
#include "Text/SyntaxHighlighter.h"

#include "Text/SyntaxLexer.h"

namespace brindlemoor {

QList<SyntaxTokenSpan> FastNativeSyntaxHighlighter::highlightLine(const QString &line,
                                                                  const QString &fileExtension) const
{
    return tokenize(line, fileExtension, m_maxHighlightableLineLength);
}

QList<QList<SyntaxTokenSpan>> FastNativeSyntaxHighlighter::highlightDocument(const QStringList &lines,
                                                                             const QString &fileExtension) const
{
    return tokenizeDocument(lines, fileExtension, m_maxHighlightableLineLength);
}

QList<SyntaxTokenSpan> FastNativeSyntaxHighlighter::tokenize(QStringView line, QStringView fileExtension,
                                                             qint64 maxLength)
{
    // An over-long line is not lexed at all here, unlike in tokenizeLine, because no state is
    // returned that a later line could need.
    if (line.isEmpty() || line.size() > maxLength)
        return {};
    const SyntaxLanguage language = SyntaxLanguages::detect(fileExtension);
    if (language == SyntaxLanguage::plainText)
        return {};
    return SyntaxLexer::lex(line, language, SyntaxLexerState::initial()).tokens;
}

TokenizedLine FastNativeSyntaxHighlighter::tokenizeLine(QStringView line, QStringView fileExtension,
                                                        const SyntaxLexerState &state, qint64 maxLength)
{
    return tokenizeLine(line, SyntaxLanguages::detect(fileExtension), state, maxLength);
}

TokenizedLine FastNativeSyntaxHighlighter::tokenizeLine(QStringView line, SyntaxLanguage language,
                                                        const SyntaxLexerState &state, qint64 maxLength)
{
    // Plain text also resets the state, so nothing left open under another language is carried on.
    if (language == SyntaxLanguage::plainText)
        return {{}, SyntaxLexerState::initial()};
    SyntaxLexer::Result result = SyntaxLexer::lex(line, language, state);
    // The limit is inclusive: with a limit of 5, a line of 5 units keeps its spans and one of 6
    // loses them.
    if (line.size() > maxLength)
        result.tokens.clear();
    return {std::move(result.tokens), std::move(result.state)};
}

QList<QList<SyntaxTokenSpan>> FastNativeSyntaxHighlighter::tokenizeDocument(const QStringList &lines,
                                                                            QStringView fileExtension,
                                                                            qint64 maxLength)
{
    QList<QList<SyntaxTokenSpan>> result;
    result.reserve(lines.size());
    const SyntaxLanguage language = SyntaxLanguages::detect(fileExtension);
    if (language == SyntaxLanguage::plainText) {
        // Plain text still gets one empty entry per line, so an index into the lines is also valid
        // in the result.
        result.resize(lines.size());
        return result;
    }
    SyntaxLexerState state = SyntaxLexerState::initial();
    for (const QString &line : lines) {
        SyntaxLexer::Result lexed = SyntaxLexer::lex(line, language, state);
        // The state moves on before the limit is applied, so a block comment opened in an
        // over-long line still colours the lines after it.
        state = std::move(lexed.state);
        if (line.size() > maxLength)
            lexed.tokens.clear();
        result.append(std::move(lexed.tokens));
    }
    return result;
}

} // namespace brindlemoor
