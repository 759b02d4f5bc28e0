#pragma once
// Colours source text one line at a time for the text and diff views: the interface the views hold
// and the native highlighter behind it, with the pure line and document operations it is built on.

#include "Text/SyntaxTypes.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace brindlemoor {

// Views ask for a line's spans through this; ranges are UTF-16 units of the given text.
class SyntaxHighlighter {
public:
    virtual ~SyntaxHighlighter() = default;
    [[nodiscard]] virtual QList<SyntaxTokenSpan> highlightLine(const QString &line,
                                                               const QString &fileExtension) const = 0;
};

// The spans of one line and the lexer state that the next line starts from.
struct TokenizedLine {
    QList<SyntaxTokenSpan> tokens;
    SyntaxLexerState state;
    bool operator==(const TokenizedLine &) const = default;
};

// Holds nothing but its line limit, so one instance may be used from any number of threads at once.
class FastNativeSyntaxHighlighter final : public SyntaxHighlighter {
public:
    explicit FastNativeSyntaxHighlighter(qint64 maxHighlightableLineLength)
        : m_maxHighlightableLineLength(maxHighlightableLineLength)
    {
    }

    [[nodiscard]] qint64 maxHighlightableLineLength() const { return m_maxHighlightableLineLength; }

    [[nodiscard]] QList<SyntaxTokenSpan> highlightLine(const QString &line,
                                                       const QString &fileExtension) const override;
    [[nodiscard]] QList<QList<SyntaxTokenSpan>> highlightDocument(const QStringList &lines,
                                                                  const QString &fileExtension) const;

    // One line lexed from the initial state; nothing for an empty line, a line longer than
    // `maxLength` units or a plain-text file.
    [[nodiscard]] static QList<SyntaxTokenSpan> tokenize(QStringView line, QStringView fileExtension,
                                                         qint64 maxLength);
    // The whole line is always lexed so the state advances; spans of a line over `maxLength` are dropped.
    [[nodiscard]] static TokenizedLine tokenizeLine(QStringView line, QStringView fileExtension,
                                                    const SyntaxLexerState &state, qint64 maxLength);
    [[nodiscard]] static TokenizedLine tokenizeLine(QStringView line, SyntaxLanguage language,
                                                    const SyntaxLexerState &state, qint64 maxLength);
    // One span list per line, lexed in order with the state carried from line to line.
    [[nodiscard]] static QList<QList<SyntaxTokenSpan>> tokenizeDocument(const QStringList &lines,
                                                                        QStringView fileExtension,
                                                                        qint64 maxLength);

private:
    const qint64 m_maxHighlightableLineLength;
};

} // namespace brindlemoor
