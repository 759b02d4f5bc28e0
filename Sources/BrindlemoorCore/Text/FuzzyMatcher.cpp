#include "Text/FuzzyMatcher.h"

#include "Text/Graphemes.h"

#include <QHash>
#include <QString>

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace brindlemoor::FuzzyMatcher {

namespace {

// Text as one 32-bit key per character: the code point when the character is a single one, otherwise
// an interned id with the top bit set, so characters compare as plain integers.
using Characters = std::u32string;
using CharactersView = std::u32string_view;

constexpr char32_t kInternedBit = 0x80000000u;

struct InternTable {
    QHash<QString, char32_t> ids;
    std::vector<char32_t> firstCodePoints;
};

InternTable &internTable()
{
    thread_local InternTable table;
    return table;
}

// The prepared form of the last query `score` saw; it holds interned keys, so it is dropped with them.
struct PreparedQuery {
    QString text;
    bool isBlank = true;
    Characters characters;
    std::vector<CharactersView> tokens; // views into `characters`
};

PreparedQuery &preparedQuery()
{
    thread_local PreparedQuery query;
    return query;
}

// Only called at the start of a top-level call, when no other interned key is alive.
void trimInternTable()
{
    InternTable &table = internTable();
    if (table.ids.size() > 100000) {
        table.ids.clear();
        table.firstCodePoints.clear();
        preparedQuery().text = QString();
    }
}

char32_t baseCodePoint(char32_t key)
{
    if (key & kInternedBit)
        return internTable().firstCodePoints[key & ~kInternedBit];
    return key;
}

constexpr std::array<bool, 128> kAsciiAlphanumeric = [] {
    std::array<bool, 128> table{};
    for (char32_t c = 0; c < 128; ++c)
        table[c] = (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9');
    return table;
}();

inline bool isLetterOrNumber(char32_t key)
{
    if (key < 0x80)
        return kAsciiAlphanumeric[key];
    return QChar::isLetterOrNumber(baseCodePoint(key));
}

bool isSpace(char32_t key)
{
    if (key < 0x80)
        return key == U' ' || (key >= U'\t' && key <= U'\r');
    return QChar::isSpace(baseCodePoint(key));
}

// A set of characters hashed into 64 bits: a character absent from the set is surely absent from
// the text, while a present bit may be a collision.
quint64 characterBit(char32_t key)
{
    return quint64(1) << (key & 63);
}

quint64 characterMask(CharactersView text)
{
    quint64 mask = 0;
    for (const char32_t c : text)
        mask |= characterBit(c);
    return mask;
}

// Fills `out` with the characters of `text` and returns their mask.
quint64 appendCharacters(QStringView text, Characters &out, bool lowerAscii)
{
    // Plain ASCII text, one key per unit, is checked and converted in two branch-free passes.
    const char16_t *units = text.utf16();
    const size_t count = size_t(text.size());
    char16_t high = 0;
    bool carriageReturn = false;
    for (size_t i = 0; i < count; ++i) {
        high |= units[i];
        carriageReturn |= units[i] == u'\r';
    }
    if (high < 0x80 && !carriageReturn) {
        out.resize(count);
        char32_t *keys = out.data();
        quint64 mask = 0;
        for (size_t i = 0; i < count; ++i) {
            const char32_t c = units[i];
            keys[i] = lowerAscii && c - U'A' < 26u ? c + 32 : c;
            mask |= characterBit(keys[i]);
        }
        return mask;
    }
    out.clear();
    const QString lowered = lowerAscii ? text.toString().toLower() : text.toString();
    const QStringView view(lowered);
    Graphemes::forEach(view, [&](qsizetype start, qsizetype length) {
        const QStringView character = view.sliced(start, length);
        if (length == 1 && !character[0].isSurrogate()) {
            out.push_back(character[0].unicode());
        } else if (length == 2 && character[0].isHighSurrogate() && character[1].isLowSurrogate()) {
            out.push_back(QChar::surrogateToUcs4(character[0], character[1]));
        } else {
            InternTable &table = internTable();
            const QString key = character.toString();
            auto found = table.ids.constFind(key);
            if (found == table.ids.constEnd()) {
                const char32_t id = kInternedBit | char32_t(table.firstCodePoints.size());
                const char32_t first = character[0].isHighSurrogate() && length > 1
                                           ? QChar::surrogateToUcs4(character[0], character[1])
                                           : char32_t(character[0].unicode());
                table.firstCodePoints.push_back(first);
                found = table.ids.insert(key, id);
            }
            out.push_back(*found);
        }
    });
    return characterMask(out);
}

struct Word {
    qsizetype start;
    qsizetype length;
};

void splitWords(CharactersView target, std::vector<Word> &words)
{
    words.clear();
    qsizetype start = -1;
    for (qsizetype i = 0; i < qsizetype(target.size()); ++i) {
        if (isLetterOrNumber(target[size_t(i)])) {
            if (start < 0)
                start = i;
        } else if (start >= 0) {
            words.push_back({start, i - start});
            start = -1;
        }
    }
    if (start >= 0)
        words.push_back({start, qsizetype(target.size()) - start});
}

qint64 distance(CharactersView a, CharactersView b, qint64 maxDistance)
{
    const qint64 n = qint64(a.size());
    const qint64 m = qint64(b.size());
    if (std::abs(n - m) > maxDistance)
        return maxDistance + 1;
    if (n == 0)
        return m;
    if (m == 0)
        return n;
    thread_local std::vector<qint64> rows;
    rows.resize(size_t(3 * (m + 1)));
    qint64 *twoUp = rows.data();
    qint64 *above = twoUp + (m + 1);
    qint64 *current = above + (m + 1);
    for (qint64 j = 0; j <= m; ++j)
        above[j] = j;
    for (qint64 i = 1; i <= n; ++i) {
        current[0] = i;
        qint64 rowMinimum = current[0];
        for (qint64 j = 1; j <= m; ++j) {
            const qint64 cost = a[size_t(i - 1)] == b[size_t(j - 1)] ? 0 : 1;
            qint64 value = std::min({above[j] + 1, current[j - 1] + 1, above[j - 1] + cost});
            if (i > 1 && j > 1 && a[size_t(i - 1)] == b[size_t(j - 2)] && a[size_t(i - 2)] == b[size_t(j - 1)])
                value = std::min(value, twoUp[j - 2] + 1);
            current[j] = value;
            rowMinimum = std::min(rowMinimum, value);
        }
        if (rowMinimum > maxDistance)
            return maxDistance + 1;
        std::swap(twoUp, above);
        std::swap(above, current);
    }
    return above[m];
}

std::optional<qint64> subsequence(CharactersView token, CharactersView target)
{
    qint64 sum = 0;
    size_t matched = 0;
    qint64 previous = -2;
    for (size_t i = 0; i < target.size() && matched < token.size(); ++i) {
        if (target[i] != token[matched])
            continue;
        sum += 12;
        if (qint64(i) == previous + 1)
            sum += 18;
        if (i == 0 || !isLetterOrNumber(target[i - 1]))
            sum += 22;
        previous = qint64(i);
        ++matched;
    }
    if (matched < token.size())
        return std::nullopt;
    const qint64 extra = qint64(target.size()) - qint64(token.size());
    return std::max<qint64>(sum + 70 - std::min<qint64>(extra, 60), 15);
}

std::optional<qint64> scoreToken(CharactersView token, CharactersView target, quint64 targetMask, qint64 base,
                                 bool allow)
{
    if (token.empty() || target.empty())
        return std::nullopt;
    const qint64 tokenLength = qint64(token.size());
    const qint64 targetLength = qint64(target.size());

    // Every rule but the typos needs all of the token's characters in the target, and a typo
    // match misses at most the allowed distance of them: a quick exact rejection for most targets.
    const qint64 tolerated = allow && tokenLength > 2 ? (tokenLength < 6 ? 1 : 2) : 0;
    qint64 missing = 0;
    for (const char32_t c : token) {
        if (!(targetMask & characterBit(c)) && ++missing > tolerated)
            return std::nullopt;
    }

    if (target == token)
        return base + 400;
    if (target.starts_with(token))
        return base + 300 - std::min<qint64>(targetLength - tokenLength, 40);

    // Every word rule implies a substring hit, so without one only the fuzzy rules remain.
    const size_t hit = target.find(token);
    if (hit == CharactersView::npos && !allow)
        return std::nullopt;

    thread_local std::vector<Word> words;
    splitWords(target, words);
    if (hit != CharactersView::npos) {
        for (size_t i = 0; i < words.size(); ++i) {
            const CharactersView word = target.substr(size_t(words[i].start), size_t(words[i].length));
            const qint64 penalty = std::min<qint64>(8 * qint64(i), 30);
            if (word == token)
                return base + 280 - penalty;
            if (word.starts_with(token))
                return base + 220 - penalty - std::min<qint64>(qint64(word.size()) - tokenLength, 25);
        }
        return base + 170 - std::min<qint64>(2 * qint64(hit), 50);
    }

    if (tokenLength > 1 && qint64(words.size()) >= tokenLength) {
        thread_local Characters initials;
        initials.clear();
        for (const Word &word : words)
            initials.push_back(target[size_t(word.start)]);
        if (CharactersView(initials).starts_with(token))
            return base + 200;
        if (initials.find(token) != Characters::npos)
            return base + 165;
    }

    if (const std::optional<qint64> sub = subsequence(token, target))
        return base + *sub;

    if (tokenLength <= 2)
        return std::nullopt;
    const qint64 allowed = tokenLength < 6 ? 1 : 2;
    // Each edit fixes at most one token character, so more token characters absent from a word
    // than the allowed distance rule the word out without filling the distance table.
    const auto mayBeWithin = [&](CharactersView word) {
        const quint64 present = characterMask(word);
        qint64 absent = 0;
        for (const char32_t c : token) {
            if (!(present & characterBit(c)) && ++absent > allowed)
                return false;
        }
        return true;
    };
    std::optional<qint64> best;
    const auto consider = [&best](qint64 candidate) {
        if (!best || candidate > *best)
            best = candidate;
    };
    for (size_t i = 0; i < words.size(); ++i) {
        const CharactersView word = target.substr(size_t(words[i].start), size_t(words[i].length));
        const qint64 wordLength = qint64(word.size());
        if (wordLength <= 1)
            continue;
        const qint64 penalty = std::min<qint64>(6 * qint64(i), 24);
        if (std::abs(wordLength - tokenLength) <= allowed && mayBeWithin(word)) {
            const qint64 d = distance(token, word, allowed);
            if (d <= allowed)
                consider(base + (d == 1 ? 145 : 95) - penalty);
        }
        if (wordLength > tokenLength && mayBeWithin(word.substr(0, size_t(tokenLength)))) {
            const qint64 d = distance(token, word.substr(0, size_t(tokenLength)), allowed);
            if (d <= allowed)
                consider(base + (d == 1 ? 130 : 85) - penalty);
        }
    }
    return best;
}

void splitTokens(CharactersView query, std::vector<CharactersView> &tokens)
{
    tokens.clear();
    size_t start = 0;
    bool inToken = false;
    for (size_t i = 0; i < query.size(); ++i) {
        if (isSpace(query[i])) {
            if (inToken)
                tokens.push_back(query.substr(start, i - start));
            inToken = false;
        } else if (!inToken) {
            start = i;
            inToken = true;
        }
    }
    if (inToken)
        tokens.push_back(query.substr(start));
}

} // namespace

std::optional<qint64> score(QStringView query, QStringView title, QStringView subtitle, const QStringList &keywords)
{
    // A list of entries is scored with one query on every keystroke: the query is prepared once, and
    // the buffers keep their capacity between calls.
    PreparedQuery &prepared = preparedQuery();
    if (prepared.text.isNull() || query != prepared.text) {
        trimInternTable();
        prepared.text = query.toString();
        if (prepared.text.isNull())
            prepared.text = QLatin1String(""); // null marks "nothing prepared"
        const QString trimmed = query.trimmed().toString().toLower();
        appendCharacters(trimmed, prepared.characters, false);
        splitTokens(prepared.characters, prepared.tokens);
        prepared.isBlank = prepared.tokens.empty();
    }
    if (prepared.isBlank)
        return 0;
    const Characters &queryCharacters = prepared.characters;
    const std::vector<CharactersView> &tokens = prepared.tokens;

    thread_local Characters titleCharacters;
    thread_local Characters subtitleCharacters;
    thread_local std::vector<Characters> keywordCharacters;
    thread_local std::vector<quint64> keywordMasks;
    const quint64 titleMask = appendCharacters(title, titleCharacters, true);
    const quint64 subtitleMask = appendCharacters(subtitle, subtitleCharacters, true);
    if (keywordCharacters.size() < size_t(keywords.size()))
        keywordCharacters.resize(size_t(keywords.size()));
    keywordMasks.resize(keywordCharacters.size());
    for (qsizetype k = 0; k < keywords.size(); ++k)
        keywordMasks[size_t(k)] = appendCharacters(keywords[k], keywordCharacters[size_t(k)], true);

    qint64 total = 0;
    for (const CharactersView token : tokens) {
        std::optional<qint64> best = scoreToken(token, titleCharacters, titleMask, 120, true);
        for (qsizetype k = 0; k < keywords.size(); ++k) {
            const std::optional<qint64> candidate =
                scoreToken(token, keywordCharacters[size_t(k)], keywordMasks[size_t(k)], 65, true);
            if (candidate && (!best || *candidate > *best))
                best = candidate;
        }
        // The subtitle scores at most 20 + 400; a better hit elsewhere makes it irrelevant.
        if (!subtitleCharacters.empty() && (!best || *best < 420)) {
            const std::optional<qint64> candidate = scoreToken(token, subtitleCharacters, subtitleMask, 20, false);
            if (candidate && (!best || *candidate > *best))
                best = candidate;
        }
        if (!best)
            return std::nullopt;
        total += *best;
    }

    const CharactersView whole(queryCharacters);
    const CharactersView titleView(titleCharacters);
    if (titleView == whole)
        total += 500;
    else if (titleView.starts_with(whole))
        total += 250;
    return total;
}

std::optional<qint64> scoreSingleToken(QStringView token, QStringView target, qint64 baseBonus,
                                       bool allowFuzzyAndTypos)
{
    trimInternTable();
    Characters tokenCharacters;
    Characters targetCharacters;
    appendCharacters(token, tokenCharacters, false);
    appendCharacters(target, targetCharacters, false);
    return scoreToken(tokenCharacters, targetCharacters, characterMask(targetCharacters), baseBonus,
                      allowFuzzyAndTypos);
}

std::optional<qint64> subsequenceScore(QStringView token, QStringView target)
{
    trimInternTable();
    Characters tokenCharacters;
    Characters targetCharacters;
    appendCharacters(token, tokenCharacters, false);
    appendCharacters(target, targetCharacters, false);
    return subsequence(tokenCharacters, targetCharacters);
}

qint64 damerauLevenshtein(QStringView a, QStringView b, qint64 maxDistance)
{
    trimInternTable();
    Characters first;
    Characters second;
    appendCharacters(a, first, false);
    appendCharacters(b, second, false);
    return distance(first, second, maxDistance);
}

} // namespace brindlemoor::FuzzyMatcher
