// The inline part of CommonMark: backslash escapes, code spans, links and autolinks, then emphasis by
// the delimiter-run rules. Code spans and brackets are matched up front in one pass each, so a text
// full of unclosed backticks or brackets is read in linear time.

#include "Hosting/MarkdownText.h"

#include "Hosting/HostingWebLink.h"

#include <QHash>
#include <QMap>

#include <algorithm>
#include <array>

namespace brindlemoor {

namespace {

bool isMarkdownPunctuation(QChar c)
{
    return c.unicode() < 128 ? QStringLiteral("!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~").contains(c) : c.isPunct() || c.isSymbol();
}

// A piece of inline content with the style counts emphasis processing gives it.
struct MarkdownToken {
    QString text;
    bool code = false;
    std::optional<QString> link;
    int strong = 0;
    int emphasis = 0;
    // A run of "*" or "_" that may still become emphasis.
    QChar delimiter;
    int count = 0;
    int originalCount = 0;
    bool canOpen = false;
    bool canClose = false;

    [[nodiscard]] static MarkdownToken of(QString text)
    {
        MarkdownToken token;
        token.text = std::move(text);
        return token;
    }
};

} // namespace

} // namespace brindlemoor

// Tens of thousands of tokens for a long comment: their list grows by moving memory, not token by token.
Q_DECLARE_TYPEINFO(brindlemoor::MarkdownToken, Q_RELOCATABLE_TYPE);

namespace brindlemoor {

namespace {

class MarkdownInlineReader final {
public:
    explicit MarkdownInlineReader(const QString &text) : m_text(text)
    {
        findCodeSpans();
        findBrackets();
    }

    QList<MarkdownToken> read(qsizetype begin, qsizetype end) const
    {
        QList<MarkdownToken> tokens;
        QString plain;
        const auto flush = [&] {
            if (!plain.isEmpty()) {
                tokens.append(MarkdownToken::of(plain));
                plain.clear();
            }
        };
        qsizetype i = begin;
        while (i < end) {
            const QChar c = m_text.at(i);
            if (c == QLatin1Char('\\') && i + 1 < end && isMarkdownPunctuation(m_text.at(i + 1))) {
                plain += m_text.at(i + 1);
                i += 2;
            } else if (c == QLatin1Char('\\') && i + 1 < end && m_text.at(i + 1) == QLatin1Char('\n')) {
                plain += QLatin1Char('\n'); // a hard line break: the line break stays, the backslash goes
                i += 2;
            } else if (c == QLatin1Char('`')) {
                const auto span = m_codeSpans.constFind(i);
                if (span != m_codeSpans.constEnd() && span->second <= end) {
                    flush();
                    tokens.append(codeToken(i, span->first, span->second));
                    i = span->second;
                } else {
                    const qsizetype run = runLength(i, QLatin1Char('`'));
                    plain += m_text.mid(i, run);
                    i += run;
                }
            } else if (c == QLatin1Char('<') && autolinkEnd(i, end) > 0) {
                const qsizetype close = autolinkEnd(i, end);
                flush();
                MarkdownToken link = MarkdownToken::of(m_text.mid(i + 1, close - i - 1));
                link.link = link.text;
                tokens.append(link);
                i = close + 1;
            } else if (c == QLatin1Char('[') && tryLink(i, end, tokens, plain, i)) {
                continue;
            } else if (c == QLatin1Char('*') || c == QLatin1Char('_')) {
                flush();
                const qsizetype run = std::min(runLength(i, c), end - i);
                tokens.append(delimiterToken(i, run, begin, end));
                i += run;
            } else {
                plain += c;
                ++i;
            }
        }
        flush();
        return tokens;
    }

private:
    qsizetype runLength(qsizetype at, QChar c) const
    {
        qsizetype n = 0;
        while (at + n < m_text.size() && m_text.at(at + n) == c)
            ++n;
        return n;
    }

    // Each backtick run that opens a code span, with the start of its closing run and the end of it.
    void findCodeSpans()
    {
        // For each run length, the starts of the runs of that length, in order.
        QHash<qsizetype, QList<qsizetype>> runsByLength;
        QList<std::pair<qsizetype, qsizetype>> runs;
        for (qsizetype i = 0; i < m_text.size();) {
            if (m_text.at(i) == QLatin1Char('\\') && i + 1 < m_text.size()) {
                i += 2;
                continue;
            }
            if (m_text.at(i) != QLatin1Char('`')) {
                ++i;
                continue;
            }
            const qsizetype n = runLength(i, QLatin1Char('`'));
            runs.append({i, n});
            runsByLength[n].append(i);
            i += n;
        }
        QHash<qsizetype, qsizetype> nextOfLength;
        qsizetype coveredUntil = 0;
        for (const auto &[start, n] : std::as_const(runs)) {
            QList<qsizetype> &same = runsByLength[n];
            qsizetype &next = nextOfLength[n];
            while (next < same.size() && same[next] <= start)
                ++next;
            if (start < coveredUntil || next >= same.size())
                continue;
            const qsizetype close = same[next];
            m_codeSpans.insert(start, {close, close + n});
            coveredUntil = close + n;
            ++next;
        }
    }

    // Pairs each "[" with its "]", skipping escaped ones and those inside code spans.
    void findBrackets()
    {
        QList<qsizetype> open;
        for (qsizetype i = 0; i < m_text.size(); ++i) {
            const QChar c = m_text.at(i);
            if (c == QLatin1Char('\\')) {
                ++i;
                continue;
            }
            if (c == QLatin1Char('`')) {
                const auto span = m_codeSpans.constFind(i);
                if (span != m_codeSpans.constEnd())
                    i = span->second - 1;
                continue;
            }
            if (c == QLatin1Char('['))
                open.append(i);
            else if (c == QLatin1Char(']') && !open.isEmpty())
                m_closingBracket.insert(open.takeLast(), i);
        }
    }

    MarkdownToken codeToken(qsizetype start, qsizetype closeStart, qsizetype closeEnd) const
    {
        const qsizetype n = closeEnd - closeStart;
        QString content = m_text.mid(start + n, closeStart - start - n);
        // One space on each side is the way to write a backtick at the edge; it is not shown.
        if (content.size() >= 2 && content.front() == QLatin1Char(' ') && content.back() == QLatin1Char(' ')
            && !content.trimmed().isEmpty())
            content = content.mid(1, content.size() - 2);
        MarkdownToken token = MarkdownToken::of(content);
        token.code = true;
        return token;
    }

    // The position of the ">" that ends an autolink starting at `at`, else 0.
    qsizetype autolinkEnd(qsizetype at, qsizetype end) const
    {
        qsizetype i = at + 1;
        const qsizetype schemeStart = i;
        while (i < end && (m_text.at(i).isLetterOrNumber() || QStringLiteral("+.-").contains(m_text.at(i)))
               && m_text.at(i).unicode() < 128)
            ++i;
        const qsizetype schemeLength = i - schemeStart;
        if (schemeLength < 2 || schemeLength > 32 || !m_text.at(schemeStart).isLetter() || i >= end
            || m_text.at(i) != QLatin1Char(':'))
            return 0;
        for (++i; i < end; ++i) {
            const QChar c = m_text.at(i);
            if (c == QLatin1Char('>'))
                return i;
            if (c == QLatin1Char('<') || c.isSpace())
                return 0;
        }
        return 0;
    }

    // "[text](destination)" or "[text](destination "title")" at `at`: appends the link's tokens and
    // moves `next` past it.
    bool tryLink(qsizetype at, qsizetype end, QList<MarkdownToken> &tokens, QString &plain, qsizetype &next) const
    {
        const auto close = m_closingBracket.constFind(at);
        if (close == m_closingBracket.constEnd() || *close + 1 >= end || m_text.at(*close + 1) != QLatin1Char('(')
            || m_linkDepth >= linkDepthLimit)
            return false;
        qsizetype i = *close + 2;
        // A destination or title that never closes is not read to the end of the text for every "[".
        const qsizetype scanEnd = std::min(end, i + linkScanLimit);
        const auto skipSpace = [&] {
            while (i < end && (m_text.at(i) == QLatin1Char(' ') || m_text.at(i) == QLatin1Char('\n')))
                ++i;
        };
        skipSpace();
        QString destination;
        if (i < end && m_text.at(i) == QLatin1Char('<')) {
            const qsizetype stop = m_text.indexOf(QLatin1Char('>'), i);
            if (stop < 0 || stop >= scanEnd || m_text.mid(i, stop - i).contains(QLatin1Char('\n')))
                return false;
            destination = m_text.mid(i + 1, stop - i - 1);
            i = stop + 1;
        } else {
            int depth = 0;
            while (i < scanEnd && !m_text.at(i).isSpace()) {
                const QChar c = m_text.at(i);
                if (c == QLatin1Char('\\') && i + 1 < end && isMarkdownPunctuation(m_text.at(i + 1))) {
                    destination += m_text.at(i + 1);
                    i += 2;
                    continue;
                }
                if (c == QLatin1Char('('))
                    ++depth;
                if (c == QLatin1Char(')') && depth-- == 0)
                    break;
                destination += c;
                ++i;
            }
        }
        skipSpace();
        if (i < end && (m_text.at(i) == QLatin1Char('"') || m_text.at(i) == QLatin1Char('\''))) {
            const qsizetype stop = m_text.indexOf(m_text.at(i), i + 1);
            if (stop < 0 || stop >= scanEnd)
                return false;
            i = stop + 1;
            skipSpace();
        }
        if (i >= end || m_text.at(i) != QLatin1Char(')'))
            return false;
        if (!plain.isEmpty()) {
            tokens.append(MarkdownToken::of(plain));
            plain.clear();
        }
        // The link's own text is read on its own: emphasis does not reach across its brackets.
        ++m_linkDepth;
        QList<MarkdownToken> inner = read(at + 1, *close);
        --m_linkDepth;
        resolveEmphasis(inner);
        for (MarkdownToken &token : inner) {
            token.link = destination;
            token.delimiter = QChar();
            tokens.append(token);
        }
        next = i + 1;
        return true;
    }

    MarkdownToken delimiterToken(qsizetype at, qsizetype run, qsizetype begin, qsizetype end) const
    {
        const QChar c = m_text.at(at);
        const QChar before = at > begin ? m_text.at(at - 1) : QChar(QLatin1Char(' '));
        const QChar after = at + run < end ? m_text.at(at + run) : QChar(QLatin1Char(' '));
        const bool beforeSpace = before.isSpace();
        const bool afterSpace = after.isSpace();
        const bool beforePunct = isMarkdownPunctuation(before);
        const bool afterPunct = isMarkdownPunctuation(after);
        const bool leftFlanking = !afterSpace && (!afterPunct || beforeSpace || beforePunct);
        const bool rightFlanking = !beforeSpace && (!beforePunct || afterSpace || afterPunct);
        MarkdownToken token = MarkdownToken::of(QString(run, c));
        token.delimiter = c;
        token.count = int(run);
        token.originalCount = int(run);
        if (c == QLatin1Char('*')) {
            token.canOpen = leftFlanking;
            token.canClose = rightFlanking;
        } else {
            // "_" inside a word (snake_case) is no emphasis.
            token.canOpen = leftFlanking && (!rightFlanking || beforePunct);
            token.canClose = rightFlanking && (!leftFlanking || afterPunct);
        }
        return token;
    }

public:
    // Pairs delimiter runs into emphasis (one character) and strong emphasis (two), innermost first,
    // by the CommonMark rules; what stays unpaired stays as typed. Linear in the tokens: the runs
    // that may still pair are a list linked through their indices, from which a run drops out once
    // used up or enclosed by a pair, so no search walks past it again; where a search for an opener
    // may stop is kept per character, closer length mod 3 and whether the closer can open; and the
    // styles of a pair's inside are counted at its two ends and summed up once at the end.
    static void resolveEmphasis(QList<MarkdownToken> &tokens)
    {
        const qsizetype n = tokens.size();
        QList<qsizetype> previous(n, -1);
        QList<qsizetype> following(n, -1);
        qsizetype first = -1;
        for (qsizetype i = 0, last = -1; i < n; ++i) {
            if (tokens[i].delimiter.isNull() || tokens[i].count == 0)
                continue;
            previous[i] = last;
            (last < 0 ? first : following[last]) = i;
            last = i;
        }
        const auto unlink = [&](qsizetype i) {
            if (previous[i] >= 0)
                following[previous[i]] = following[i];
            if (following[i] >= 0)
                previous[following[i]] = previous[i];
        };
        std::array<qsizetype, 12> bottom;
        bottom.fill(-1);
        const auto bottomOf = [&bottom](const MarkdownToken &closer) -> qsizetype & {
            const int character = closer.delimiter == QLatin1Char('*') ? 0 : 1;
            return bottom[std::size_t(character * 6 + (closer.canOpen ? 3 : 0) + closer.originalCount % 3)];
        };
        QList<int> strongSteps(n + 1, 0);
        QList<int> emphasisSteps(n + 1, 0);

        for (qsizetype c = first; c >= 0;) {
            const qsizetype next = following[c];
            MarkdownToken &closer = tokens[c];
            while (closer.canClose && closer.count > 0) {
                qsizetype &stop = bottomOf(closer);
                qsizetype o = previous[c];
                for (; o > stop; o = previous[o]) {
                    const MarkdownToken &opener = tokens[o];
                    if (opener.delimiter != closer.delimiter || !opener.canOpen)
                        continue;
                    // The rule of three keeps "*a**" from pairing across; the search goes further back.
                    const bool ruleOfThree = (opener.canClose || closer.canOpen)
                        && (opener.originalCount + closer.originalCount) % 3 == 0
                        && !(opener.originalCount % 3 == 0 && closer.originalCount % 3 == 0);
                    if (!ruleOfThree)
                        break;
                }
                if (o <= stop) {
                    stop = previous[c];
                    if (!closer.canOpen)
                        unlink(c);
                    break;
                }
                MarkdownToken &opener = tokens[o];
                const int use = closer.count >= 2 && opener.count >= 2 ? 2 : 1;
                QList<int> &steps = use == 2 ? strongSteps : emphasisSteps;
                ++steps[o + 1];
                --steps[c];
                // Runs inside a pair can no longer pair with anything outside it.
                for (qsizetype k = following[o]; k != c; k = following[k]) {
                    tokens[k].count = 0;
                    unlink(k);
                }
                opener.count -= use;
                closer.count -= use;
                opener.text.chop(use);
                closer.text.remove(0, use);
                if (opener.count == 0)
                    unlink(o);
                if (closer.count == 0)
                    unlink(c);
            }
            c = next;
        }
        int strong = 0;
        int emphasis = 0;
        for (qsizetype k = 0; k < n; ++k) {
            strong += strongSteps[k];
            emphasis += emphasisSteps[k];
            tokens[k].strong += strong;
            tokens[k].emphasis += emphasis;
        }
    }

private:
    static constexpr qsizetype linkScanLimit = 4096;
    // Links inside link texts are read by recursion; deeper ones stay text.
    static constexpr int linkDepthLimit = 16;

    const QString &m_text;
    mutable int m_linkDepth = 0;
    // Start of an opening backtick run → (start of its closing run, end of that run).
    QMap<qsizetype, std::pair<qsizetype, qsizetype>> m_codeSpans;
    QHash<qsizetype, qsizetype> m_closingBracket;
};

} // namespace

namespace MarkdownText {

QList<MarkdownSpan> attributed(const QString &text)
{
    return attributed(text, parsedLengthLimit);
}

QList<MarkdownSpan> attributed(const QString &text, qsizetype lengthLimit)
{
    if (text.isEmpty())
        return {};
    if (text.size() > lengthLimit) {
        MarkdownSpan whole;
        whole.text = text;
        return {whole};
    }
    // A line ends with CR LF, LF or CR alike; one line break is shown for each.
    QString lines = text;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const MarkdownInlineReader reader(lines);
    QList<MarkdownToken> tokens = reader.read(0, lines.size());
    MarkdownInlineReader::resolveEmphasis(tokens);
    QList<MarkdownSpan> spans;
    for (const MarkdownToken &token : std::as_const(tokens)) {
        if (token.text.isEmpty())
            continue;
        const MarkdownSpan span{token.text, token.strong > 0, token.emphasis > 0, token.code, token.link};
        if (!spans.isEmpty()) {
            MarkdownSpan &last = spans.last();
            if (last.strong == span.strong && last.emphasis == span.emphasis && last.code == span.code
                && last.link == span.link) {
                last.text += span.text;
                continue;
            }
        }
        spans.append(span);
    }
    return spans;
}

QString richText(const QList<MarkdownSpan> &spans)
{
    QString html = QStringLiteral("<span style=\"white-space: pre-wrap;\">");
    for (const MarkdownSpan &span : spans) {
        QString piece = span.text.toHtmlEscaped();
        if (span.code)
            piece = QStringLiteral("<code>") + piece + QStringLiteral("</code>");
        if (span.emphasis)
            piece = QStringLiteral("<i>") + piece + QStringLiteral("</i>");
        if (span.strong)
            piece = QStringLiteral("<b>") + piece + QStringLiteral("</b>");
        if (span.link) {
            if (const std::optional<QUrl> url = HostingWebLink::safeURL(*span.link)) {
                piece = QStringLiteral("<a href=\"") + url->toString(QUrl::FullyEncoded).toHtmlEscaped()
                    + QStringLiteral("\">") + piece + QStringLiteral("</a>");
            }
        }
        html += piece;
    }
    return html + QStringLiteral("</span>");
}

} // namespace MarkdownText

MarkdownLabel::MarkdownLabel(QWidget *parent) : QLabel(parent)
{
    setTextFormat(Qt::RichText);
    setWordWrap(true);
    setOpenExternalLinks(false);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard | Qt::LinksAccessibleByMouse
                            | Qt::LinksAccessibleByKeyboard);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    connect(this, &QLabel::linkActivated, this, [this](const QString &link) {
        // Only what richText made a link gets here; it is checked again all the same.
        if (const std::optional<QUrl> url = HostingWebLink::safeURL(link)) {
            HostingWebLink::open(*url);
            emit linkOpened(url->toString());
        }
    });
}

void MarkdownLabel::setMarkdown(const QString &markdown)
{
    if (markdown == m_markdown && !text().isEmpty())
        return;
    m_markdown = markdown;
    setText(MarkdownText::richText(MarkdownText::attributed(markdown)));
    setAccessibleName(markdown);
}

} // namespace brindlemoor
