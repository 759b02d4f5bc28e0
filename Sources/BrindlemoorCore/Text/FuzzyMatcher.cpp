#include "Text/FuzzyMatcher.h"

#include "Text/Graphemes.h"

#include <QHash>
#include <QString>

#include <algorithm>
#include <array>
#include <mutex>
#include <span>
#include <string_view>

namespace brindlemoor::FuzzyMatcher {

namespace {

using CharactersView = std::u32string_view;

// Characters of more than one code point get ids with the top bit set. Ids are shared by every text
// of the process, since prepared entries keep theirs, so the table only grows; it holds each distinct
// such character once.
constexpr char32_t kInternedBit = 0x80000000u;

char32_t internedKey(QStringView character)
{
    static std::mutex mutex;
    static QHash<QString, char32_t> ids;
    const std::lock_guard lock(mutex);
    const QString key = character.toString();
    auto found = ids.constFind(key);
    if (found == ids.constEnd())
        found = ids.insert(key, kInternedBit | char32_t(ids.size()));
    return *found;
}

constexpr std::array<bool, 128> kAsciiAlphanumeric = [] {
    std::array<bool, 128> table{};
    for (char32_t c = 0; c < 128; ++c)
        table[c] = (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9');
    return table;
}();

bool isAsciiSpace(char32_t c)
{
    return c == U' ' || (c >= U'\t' && c <= U'\r');
}

// Sets of characters and of character pairs hashed into bits: a member absent from the set is surely
// absent from the text, while a present bit may be a collision. Letters, digits and the usual
// separators of paths and names have character bits of their own, since paths mix letters with
// numbers; every other character shares the rest.
constexpr unsigned kSharedBits = 64 - 26 - 10 - 5;

constexpr unsigned sharedBitIndex(char32_t key)
{
    return 64 - kSharedBits + unsigned((quint64(key) * 0x9E3779B97F4A7C15ull >> 40) % kSharedBits);
}

constexpr std::array<quint8, 128> kAsciiBitIndex = [] {
    std::array<quint8, 128> table{};
    for (char32_t c = 0; c < 128; ++c)
        table[c] = quint8(sharedBitIndex(c));
    for (char32_t c = U'a'; c <= U'z'; ++c)
        table[c] = quint8(c - U'a');
    for (char32_t c = U'0'; c <= U'9'; ++c)
        table[c] = quint8(26 + c - U'0');
    unsigned next = 36;
    for (const char32_t c : {U'.', U'/', U'_', U'-', U' '})
        table[c] = quint8(next++);
    return table;
}();

unsigned bitIndex(char32_t key)
{
    return key < 128 ? kAsciiBitIndex[key] : sharedBitIndex(key);
}

quint64 characterBit(char32_t key)
{
    return quint64(1) << bitIndex(key);
}

using PairSet = std::array<quint64, 2>;

void addPair(PairSet &set, char32_t first, char32_t second)
{
    const auto bit = unsigned((quint64(first) * 0x9E3779B97F4A7C15ull ^ quint64(second) * 0xC2B2AE3D27D4EB4Full) >> 57);
    set[bit >> 6] |= quint64(1) << (bit & 63);
}

bool holdsAll(const PairSet &set, const PairSet &members)
{
    return ((members[0] & ~set[0]) | (members[1] & ~set[1])) == 0;
}

quint64 characterMask(CharactersView text)
{
    quint64 mask = 0;
    for (const char32_t c : text)
        mask |= characterBit(c);
    return mask;
}

PairSet pairMaskOf(CharactersView text)
{
    PairSet set{};
    for (size_t i = 1; i < text.size(); ++i)
        addPair(set, text[i - 1], text[i]);
    return set;
}

struct Converted {
    std::u32string characters;
    std::vector<bool> isLetterOrNumber;
    std::vector<bool> isSpace;
};

Converted convert(QStringView source, bool lowerCase)
{
    Converted out;
    // Plain ASCII text, one key per unit, is checked and converted without the boundary finder.
    const char16_t *units = source.utf16();
    const size_t count = size_t(source.size());
    char16_t high = 0;
    bool carriageReturn = false;
    for (size_t i = 0; i < count; ++i) {
        high |= units[i];
        carriageReturn |= units[i] == u'\r';
    }
    if (high < 0x80 && !carriageReturn) {
        out.characters.resize(count);
        out.isLetterOrNumber.resize(count);
        out.isSpace.resize(count);
        for (size_t i = 0; i < count; ++i) {
            const char32_t c = units[i];
            out.characters[i] = lowerCase && c - U'A' < 26u ? c + 32 : c;
            out.isLetterOrNumber[i] = kAsciiAlphanumeric[c];
            out.isSpace[i] = isAsciiSpace(c);
        }
        return out;
    }
    const QString lowered = lowerCase ? source.toString().toLower() : source.toString();
    const QStringView view(lowered);
    Graphemes::forEach(view, [&](qsizetype start, qsizetype length) {
        const QStringView character = view.sliced(start, length);
        const bool startsWithPair = length > 1 && character[0].isHighSurrogate() && character[1].isLowSurrogate();
        const char32_t first = startsWithPair ? QChar::surrogateToUcs4(character[0], character[1])
                                              : char32_t(character[0].unicode());
        if ((length == 1 && !character[0].isSurrogate()) || (length == 2 && startsWithPair))
            out.characters.push_back(first);
        else
            out.characters.push_back(internedKey(character));
        // A character of several code points is judged by its first, as a letter with its marks is a letter.
        out.isLetterOrNumber.push_back(QChar::isLetterOrNumber(first));
        out.isSpace.push_back(QChar::isSpace(first));
    });
    return out;
}

// A prepared text read in place: its characters, then its words' first characters, then per word
// its start, length and the two halves of its character set.
class Text final {
public:
    Text(const char32_t *block, const TextRecord &record) : m_storage(block + record.offset), m_record(&record) {}

    [[nodiscard]] CharactersView characters() const { return {m_storage, m_record->length}; }
    // Kept in the record, so most targets are told apart without reading the text itself.
    [[nodiscard]] char32_t first() const { return m_record->first; }
    [[nodiscard]] quint64 mask() const { return m_record->mask; }
    [[nodiscard]] const PairSet &pairMask() const { return m_record->pairMask; }
    [[nodiscard]] size_t wordCount() const { return m_record->wordCount; }
    [[nodiscard]] size_t wordStart(size_t index) const { return wordRecord(index)[0]; }
    [[nodiscard]] CharactersView word(size_t index) const
    {
        return characters().substr(wordRecord(index)[0], wordRecord(index)[1]);
    }
    [[nodiscard]] quint64 wordMask(size_t index) const
    {
        return quint64(wordRecord(index)[2]) | quint64(wordRecord(index)[3]) << 32;
    }
    [[nodiscard]] CharactersView initials() const { return {m_storage + m_record->length, m_record->wordCount}; }

private:
    [[nodiscard]] const char32_t *wordRecord(size_t index) const
    {
        return m_storage + m_record->length + m_record->wordCount + 4 * index;
    }

    const char32_t *m_storage;
    const TextRecord *m_record;
};

// Appends the prepared form of `source` to `block`. Words are the runs of letters and numbers; their
// places are kept as characters of the block, so no text of four billion characters is scored.
TextRecord appendText(std::u32string &block, QStringView source, bool lowerCase)
{
    const Converted converted = convert(source, lowerCase);
    const std::u32string &characters = converted.characters;
    std::vector<std::pair<size_t, size_t>> words;
    for (size_t i = 0; i < characters.size();) {
        if (!converted.isLetterOrNumber[i]) {
            ++i;
            continue;
        }
        const size_t start = i;
        while (i < characters.size() && converted.isLetterOrNumber[i])
            ++i;
        words.emplace_back(start, i - start);
    }
    TextRecord record;
    record.offset = quint32(block.size());
    record.length = quint32(characters.size());
    record.wordCount = quint32(words.size());
    record.mask = characterMask(characters);
    record.pairMask = pairMaskOf(characters);
    record.first = characters.empty() ? 0 : characters.front();
    block += characters;
    for (const auto &[start, length] : words)
        block.push_back(characters[start]);
    for (const auto &[start, length] : words) {
        const quint64 mask = characterMask(CharactersView(characters).substr(start, length));
        block.push_back(char32_t(start));
        block.push_back(char32_t(length));
        block.push_back(char32_t(mask & 0xFFFFFFFFu));
        block.push_back(char32_t(mask >> 32));
    }
    return record;
}

// How many entries ahead of the one scored the titles are fetched.
constexpr size_t kPrefetchDistance = 8;

// What a target holds of a token's characters, as far as its set tells.
enum class Presence { complete, typoOnly, impossible };

// A text with a block of its own, for the single questions.
struct OwnedText {
    OwnedText(QStringView source, bool lowerCase) : record(appendText(block, source, lowerCase)) {}
    [[nodiscard]] Text view() const { return Text(block.data(), record); }

    std::u32string block;
    TextRecord record;
};

} // namespace

// One query token with what every target is tested against, worked out once per query.
struct PreparedQuery::Token {
    explicit Token(CharactersView text)
        : characters(text)
        , pairs(pairMaskOf(text))
        , typoTolerance(text.size() <= 2 ? 0 : text.size() < 6 ? 1 : 2)
    {
        for (const char32_t c : text) {
            const quint64 bit = characterBit(c);
            repeated[1] |= repeated[0] & bit;
            repeated[0] |= characterSet & bit;
            characterSet |= bit;
        }
        if (text.size() <= 64) {
            for (size_t p = 0; p < text.size(); ++p) {
                if (text[p] < 128)
                    asciiPositions[text[p]] |= quint64(1) << p;
            }
        }
    }

    // The positions of a character in the token, for tokens of up to 64 characters.
    [[nodiscard]] quint64 positionsOf(char32_t c) const
    {
        if (c < 128)
            return asciiPositions[c];
        quint64 positions = 0;
        for (size_t p = 0; p < characters.size(); ++p)
            positions |= quint64(characters[p] == c) << p;
        return positions;
    }

    // Whether at most `allowed` (up to two) of the token's characters are absent from a set, a
    // character counting as often as the token has it. Decided without a loop or a branch per bit,
    // since most targets lack some.
    [[nodiscard]] bool lacksAtMost(quint64 present, qint64 allowed) const
    {
        const quint64 lacking = characterSet & ~present;
        const quint64 beyondOne = lacking & (lacking - 1);
        if (allowed <= 0)
            return lacking == 0;
        if (allowed == 1)
            return (beyondOne | (lacking & repeated[0])) == 0;
        // Two lacking bits of single characters, or one of a character the token has at most twice.
        const quint64 repeatedOfTwo = beyondOne != 0 ? lacking & repeated[0] : 0;
        return ((beyondOne & (beyondOne - 1)) | (lacking & repeated[1]) | repeatedOfTwo) == 0;
    }

    // Whether the target could match at all: with all the token's characters, or lacking no more
    // than a typo may fix. A quick exact rejection for most targets.
    [[nodiscard]] Presence presenceIn(quint64 targetMask, bool allowTypos) const
    {
        if ((characterSet & ~targetMask) == 0)
            return Presence::complete;
        return allowTypos && lacksAtMost(targetMask, typoTolerance) ? Presence::typoOnly : Presence::impossible;
    }

    std::u32string characters;
    quint64 characterSet = 0;
    // The bits that two, and three or more, of the token's characters have.
    std::array<quint64, 2> repeated{};
    PairSet pairs{};
    // Characters a typo match may lack: each edit fixes at most one.
    qint64 typoTolerance = 0;
    std::array<quint64, 128> asciiPositions{};
};

namespace {

using Token = PreparedQuery::Token;

// The restricted Damerau-Levenshtein distance (optimal string alignment) of a token of up to 64
// characters, one column of the table per text character in a few word operations: Myers' bit
// vectors with Hyyrö's transposition term.
qint64 bitParallelDistance(const Token &token, CharactersView text)
{
    const size_t m = token.characters.size();
    const quint64 lastRow = quint64(1) << (m - 1);
    quint64 vp = m == 64 ? ~quint64(0) : (quint64(1) << m) - 1;
    quint64 vn = 0;
    quint64 d0 = 0;
    quint64 previousMatch = 0;
    qint64 score = qint64(m);
    for (const char32_t c : text) {
        const quint64 match = token.positionsOf(c);
        const quint64 transposed = ((~d0 & match) << 1) & previousMatch;
        d0 = (((match & vp) + vp) ^ vp) | match | vn | transposed;
        quint64 hp = vn | ~(d0 | vp);
        quint64 hn = vp & d0;
        if (hp & lastRow)
            ++score;
        else if (hn & lastRow)
            --score;
        hp = (hp << 1) | 1; // the first row counts up: the whole text is aligned, not searched
        hn <<= 1;
        vp = hn | ~(d0 | hp);
        vn = hp & d0;
        previousMatch = match;
    }
    return score;
}

// The same distance by the full table, for tokens too long for one word.
qint64 tableDistance(CharactersView a, CharactersView b, qint64 maxDistance)
{
    const qint64 n = qint64(a.size());
    const qint64 m = qint64(b.size());
    std::vector<qint64> rows(size_t(3 * (m + 1)));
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

// Exact up to `maxDistance`; anything above comes back as maxDistance + 1.
qint64 distance(const Token &token, CharactersView text, qint64 maxDistance)
{
    const qint64 n = qint64(token.characters.size());
    const qint64 m = qint64(text.size());
    if (std::abs(n - m) > maxDistance)
        return maxDistance + 1;
    if (n == 0 || m == 0)
        return std::max(n, m);
    const qint64 exact = n <= 64 ? bitParallelDistance(token, text) : tableDistance(token.characters, text, maxDistance);
    return std::min(exact, maxDistance + 1);
}

std::optional<qint64> subsequence(CharactersView token, const Text &target)
{
    const CharactersView characters = target.characters();
    // A character follows a letter or number when the one before it lies in a word; matches come
    // left to right, so one cursor over the words answers that.
    size_t word = 0;
    const auto followsWordCharacter = [&](size_t i) {
        if (i == 0)
            return false;
        while (word < target.wordCount() && target.wordStart(word) + target.word(word).size() <= i - 1)
            ++word;
        return word < target.wordCount() && target.wordStart(word) <= i - 1;
    };
    qint64 sum = 0;
    size_t matched = 0;
    qint64 previous = -2;
    for (size_t i = 0; i < characters.size() && matched < token.size(); ++i) {
        if (characters[i] != token[matched])
            continue;
        sum += 12;
        if (qint64(i) == previous + 1)
            sum += 18;
        if (!followsWordCharacter(i))
            sum += 22;
        previous = qint64(i);
        ++matched;
    }
    if (matched < token.size())
        return std::nullopt;
    const qint64 extra = qint64(characters.size()) - qint64(token.size());
    return std::max<qint64>(sum + 70 - std::min<qint64>(extra, 60), 15);
}

std::optional<qint64> typoScore(const Token &token, const Text &target, qint64 base)
{
    const CharactersView characters = token.characters;
    const qint64 tokenLength = qint64(characters.size());
    const qint64 allowed = tokenLength < 6 ? 1 : 2;
    // Each edit changes at most one character on each side, so more token characters absent from a
    // word, or more word characters absent from the token, than the allowed distance rule the word
    // out without working out the distance.
    const quint64 tokenMask = token.characterSet;
    const auto mayBeWithin = [&](CharactersView word) {
        quint64 present = 0;
        qint64 strangers = 0;
        for (const char32_t c : word) {
            present |= characterBit(c);
            strangers += !(tokenMask & characterBit(c));
        }
        return strangers <= allowed && token.lacksAtMost(present, allowed);
    };
    std::optional<qint64> best;
    const auto consider = [&best](qint64 candidate) {
        if (!best || candidate > *best)
            best = candidate;
    };
    for (size_t i = 0; i < target.wordCount(); ++i) {
        const CharactersView word = target.word(i);
        const qint64 wordLength = qint64(word.size());
        // A prefix holds no character that its word lacks, so the word's set rules out both forms.
        if (wordLength <= 1 || !token.lacksAtMost(target.wordMask(i), allowed))
            continue;
        const qint64 penalty = std::min<qint64>(6 * qint64(i), 24);
        if (std::abs(wordLength - tokenLength) <= allowed && mayBeWithin(word)) {
            const qint64 d = distance(token, word, allowed);
            if (d <= allowed)
                consider(base + (d == 1 ? 145 : 95) - penalty);
        }
        if (wordLength > tokenLength) {
            const CharactersView prefix = word.substr(0, size_t(tokenLength));
            if (mayBeWithin(prefix)) {
                const qint64 d = distance(token, prefix, allowed);
                if (d <= allowed)
                    consider(base + (d == 1 ? 130 : 85) - penalty);
            }
        }
    }
    return best;
}

// `presence` is what `Token::presenceIn` said of the target, which was not impossible.
std::optional<qint64> scoreToken(const Token &token, const Text &target, Presence presence, qint64 base,
                                 bool allow)
{
    const CharactersView characters = token.characters;
    const qint64 tokenLength = qint64(characters.size());
    const CharactersView text = target.characters();

    // Every rule up to the substring one needs the token as a substring, so all its characters and
    // all its pairs of adjacent characters.
    const bool complete = presence == Presence::complete;
    if (complete && holdsAll(target.pairMask(), token.pairs)) {
        if (target.first() == characters.front()) {
            if (text == characters)
                return base + 400;
            if (text.starts_with(characters))
                return base + 300 - std::min<qint64>(qint64(text.size()) - tokenLength, 40);
        }
        const size_t hit = text.find(characters);
        if (hit != CharactersView::npos) {
            for (size_t i = 0; i < target.wordCount(); ++i) {
                const CharactersView word = target.word(i);
                const qint64 penalty = std::min<qint64>(8 * qint64(i), 30);
                if (word == characters)
                    return base + 280 - penalty;
                if (word.starts_with(characters))
                    return base + 220 - penalty - std::min<qint64>(qint64(word.size()) - tokenLength, 25);
            }
            return base + 170 - std::min<qint64>(2 * qint64(hit), 50);
        }
    }
    if (!allow)
        return std::nullopt;

    // The initials and the subsequence need every token character too.
    if (complete) {
        if (tokenLength > 1 && qint64(target.wordCount()) >= tokenLength) {
            const CharactersView initials = target.initials();
            if (initials.starts_with(characters))
                return base + 200;
            if (initials.find(characters) != CharactersView::npos)
                return base + 165;
        }
        if (const std::optional<qint64> sub = subsequence(characters, target))
            return base + *sub;
    }

    if (tokenLength <= 2)
        return std::nullopt;
    return typoScore(token, target, base);
}

// An entry's score once the sets allow a match; keywords are read from the titles' block.
std::optional<qint64> scoreTargets(std::span<const Token> tokens, CharactersView whole, const Text &title,
                                   const Text &subtitle, const char32_t *keywordBlock,
                                   std::span<const TextRecord> keywords)
{
    qint64 total = 0;
    for (const Token &token : tokens) {
        // Most targets fail the quick test, which is made here before any call.
        std::optional<qint64> best;
        const auto consider = [&](const Text &target, qint64 base, bool allow) {
            const Presence presence = token.presenceIn(target.mask(), allow);
            if (presence != Presence::impossible) {
                const std::optional<qint64> candidate = scoreToken(token, target, presence, base, allow);
                if (candidate && (!best || *candidate > *best))
                    best = candidate;
            }
        };
        consider(title, 120, true);
        for (const TextRecord &keyword : keywords)
            consider(Text(keywordBlock, keyword), 65, true);
        // The subtitle scores at most 20 + 400; a better hit elsewhere makes it irrelevant.
        if (!best || *best < 420)
            consider(subtitle, 20, false);
        if (!best)
            return std::nullopt;
        total += *best;
    }

    if (title.characters() == whole)
        total += 500;
    else if (title.characters().starts_with(whole))
        total += 250;
    return total;
}

// The prepared form of the last query the plain `score` saw, so a list scored through it does not
// prepare the same query again for every entry.
const PreparedQuery &cachedQuery(QStringView query)
{
    thread_local QString text;
    thread_local std::optional<PreparedQuery> prepared;
    if (!prepared || query != text) {
        prepared.emplace(query);
        text = query.toString();
    }
    return *prepared;
}

} // namespace

PreparedQuery::PreparedQuery(QStringView query)
{
    const QString trimmed = query.trimmed().toString().toLower();
    Converted converted = convert(trimmed, false);
    m_characters = std::move(converted.characters);
    const std::vector<bool> &spaces = converted.isSpace;
    const CharactersView characters = m_characters;
    size_t start = 0;
    bool inToken = false;
    for (size_t i = 0; i <= spaces.size(); ++i) {
        const bool space = i == spaces.size() || spaces[i];
        if (space && inToken)
            m_tokens.emplace_back(characters.substr(start, i - start));
        if (!space && !inToken)
            start = i;
        inToken = !space;
    }
}

PreparedQuery::~PreparedQuery() = default;
PreparedQuery::PreparedQuery(const PreparedQuery &other) = default;
PreparedQuery &PreparedQuery::operator=(const PreparedQuery &other) = default;
PreparedQuery::PreparedQuery(PreparedQuery &&) noexcept = default;
PreparedQuery &PreparedQuery::operator=(PreparedQuery &&) noexcept = default;

void PreparedEntries::reserve(qsizetype count)
{
    m_entries.reserve(size_t(count));
}

qsizetype PreparedEntries::append(QStringView title, QStringView subtitle, const QStringList &keywords)
{
    Entry entry;
    entry.title = appendText(m_titles, title, true);
    entry.subtitle = appendText(m_subtitles, subtitle, true);
    entry.firstKeyword = quint32(m_keywords.size());
    entry.keywordCount = quint32(keywords.size());
    for (const QString &keyword : keywords)
        m_keywords.push_back(appendText(m_titles, keyword, true));
    m_entries.push_back(entry);
    return qsizetype(m_entries.size()) - 1;
}

std::optional<qint64> PreparedEntries::score(const PreparedQuery &query, qsizetype index) const
{
    if (query.m_tokens.empty())
        return 0;
    const Entry &entry = m_entries[size_t(index)];
    // Lists are scored in order, and about half their titles are read, which memory would otherwise
    // make the scoring wait for: the titles a few entries ahead are fetched meanwhile.
    if (const size_t ahead = size_t(index) + kPrefetchDistance; ahead < m_entries.size()) {
        const TextRecord &coming = m_entries[ahead].title;
        __builtin_prefetch(m_titles.data() + coming.offset);
        __builtin_prefetch(m_titles.data() + coming.offset + coming.length + coming.wordCount);
    }
    const std::span<const TextRecord> keywords(m_keywords.data() + entry.firstKeyword, entry.keywordCount);
    // One token without a match fails the entry, so each is first checked for a target that could
    // match it at all; most entries fail on their sets alone, before any text is read.
    for (const Token &token : query.m_tokens) {
        bool possible = token.lacksAtMost(entry.title.mask, token.typoTolerance) |
                        token.lacksAtMost(entry.subtitle.mask, 0);
        for (const TextRecord &keyword : keywords)
            possible = possible || token.lacksAtMost(keyword.mask, token.typoTolerance);
        if (!possible)
            return std::nullopt;
    }
    return scoreTargets(query.m_tokens, query.m_characters, Text(m_titles.data(), entry.title),
                        Text(m_subtitles.data(), entry.subtitle), m_titles.data(), keywords);
}

std::optional<qint64> score(QStringView query, QStringView title, QStringView subtitle, const QStringList &keywords)
{
    const PreparedQuery &prepared = cachedQuery(query);
    if (prepared.isBlank())
        return 0;
    PreparedEntries entry;
    entry.append(title, subtitle, keywords);
    return entry.score(prepared, 0);
}

std::optional<qint64> scoreSingleToken(QStringView token, QStringView target, qint64 baseBonus,
                                       bool allowFuzzyAndTypos)
{
    const OwnedText preparedToken(token, false);
    const Token prepared(preparedToken.view().characters());
    const OwnedText preparedTarget(target, false);
    if (prepared.characters.empty())
        return std::nullopt;
    const Presence presence = prepared.presenceIn(preparedTarget.record.mask, allowFuzzyAndTypos);
    if (presence == Presence::impossible)
        return std::nullopt;
    return scoreToken(prepared, preparedTarget.view(), presence, baseBonus, allowFuzzyAndTypos);
}

std::optional<qint64> subsequenceScore(QStringView token, QStringView target)
{
    const OwnedText preparedToken(token, false);
    return subsequence(preparedToken.view().characters(), OwnedText(target, false).view());
}

qint64 damerauLevenshtein(QStringView a, QStringView b, qint64 maxDistance)
{
    const OwnedText first(a, false);
    return distance(Token(first.view().characters()), OwnedText(b, false).view().characters(), maxDistance);
}

} // namespace brindlemoor::FuzzyMatcher
