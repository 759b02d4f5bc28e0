#include "Git/GitTranscript.h"

#include <QTextBoundaryFinder>

#include <algorithm>
#include <deque>
#include <map>
#include <mutex>

namespace brindlemoor {

namespace {

// ICU's \s is the White_Space property; PCRE2's is ASCII unless told otherwise.
constexpr auto kIcuSpaceSet = u"\\p{White_Space}";

// ICU's \b: a word character (ICU's \w) on exactly one side, never just before a combining mark or
// format character, and looking past those to the character before them.
QString icuWordBoundary()
{
    const QString word = QStringLiteral("[\\p{Alphabetic}\\p{M}\\p{Nd}\\p{Pc}\\x{200C}\\x{200D}]");
    const QString skipped = QStringLiteral("[\\p{Gr_Ext}\\p{Cf}]");
    // Look-behinds must have a fixed length, so up to three skipped characters are looked past.
    QStringList behind;
    for (int skippedCount = 0; skippedCount <= 3; ++skippedCount)
        behind << QStringLiteral("(?<=(?!%1)%2%3)").arg(skipped, word, skipped.repeated(skippedCount));
    const QString previousIsWord = QStringLiteral("(?:%1)").arg(behind.join(QLatin1Char('|')));
    return QStringLiteral("(?:(?!%1)(?:(?=%2)(?!%3)|(?!%2)%3))").arg(skipped, word, previousIsWord);
}

bool isUnpairedSurrogate(const QString &text, qsizetype i)
{
    const QChar unit = text.at(i);
    if (unit.isHighSurrogate())
        return i + 1 >= text.size() || !text.at(i + 1).isLowSurrogate();
    if (unit.isLowSurrogate())
        return i == 0 || !text.at(i - 1).isHighSurrogate();
    return false;
}

// PCRE2 refuses to match invalid UTF-16 at all; ICU treats a lone surrogate as a character of its
// own. U+FFFD takes its place one for one, so offsets stay valid for the original text.
QString withPairedSurrogates(const QString &text)
{
    QString repaired;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i).isSurrogate() && isUnpairedSurrogate(text, i)) {
            if (repaired.isNull())
                repaired = text;
            repaired[i] = QChar::ReplacementCharacter;
        }
    }
    return repaired.isNull() ? text : repaired;
}

void appendReplacement(QString &out, const QString &replacement, const QRegularExpressionMatch &match,
                       const QString &original)
{
    for (qsizetype i = 0; i < replacement.size(); ++i) {
        const QChar c = replacement.at(i);
        if (c == QLatin1Char('\\') && i + 1 < replacement.size()) {
            out += replacement.at(++i);
        } else if (c == QLatin1Char('$') && i + 1 < replacement.size() && replacement.at(i + 1).isDigit()) {
            const int group = replacement.at(++i).digitValue();
            const qsizetype start = match.capturedStart(group);
            if (start >= 0)
                out += QStringView(original).mid(start, match.capturedLength(group));
        } else {
            out += c;
        }
    }
}

struct RedactionRule {
    QRegularExpression regex;
    QString replacement;
};

const std::vector<RedactionRule> &transcriptRules()
{
    static const std::vector<RedactionRule> rules = [] {
        const std::pair<QString, QString> table[] = {
            {QStringLiteral(R"(([A-Za-z][A-Za-z0-9+.\-]*://)[^/\s@]+@)"), QStringLiteral("$1***@")},
            {QStringLiteral(R"((?i)\b((?:proxy-)?authorization\s*[:=]\s*)(?:(bearer|basic|token|digest)\s+)?[^\s"']+)"),
             QStringLiteral("$1$2 ***")},
            {QStringLiteral(R"((?i)\b((?:access|private|oauth|auth)_?token=)[^&\s"']+)"), QStringLiteral("$1***")},
            // GitHub classic (personal, OAuth, user-to-server, server-to-server, refresh), GitHub
            // fine-grained, GitLab personal access and Bitbucket app tokens.
            {QStringLiteral(R"(\b(?:gh[pousr]_[A-Za-z0-9]{16,}|github_pat_[A-Za-z0-9_]{20,})"
                            R"(|glpat-[A-Za-z0-9_\-]{16,}|ATBB[A-Za-z0-9]{24,})\b)"),
             QStringLiteral("***")},
        };
        std::vector<RedactionRule> compiled;
        for (const auto &[pattern, replacement] : table) {
            QRegularExpression regex = compileIcuPattern(pattern);
            if (regex.isValid())
                compiled.push_back({regex, replacement});
        }
        return compiled;
    }();
    return rules;
}

QString firstGraphemes(const QString &text, int count, bool *wasCut)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int seen = 0;
    qsizetype position = 0;
    while (seen < count) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0) {
            *wasCut = false;
            return text;
        }
        position = next;
        ++seen;
    }
    *wasCut = position < text.size();
    return text.left(position);
}

constexpr int kSnippetGraphemes = 240;

QString redactedStderr(const QByteArray &stderrBytes)
{
    return GitTranscriptEntry::redactCredentials(QString::fromUtf8(stderrBytes).trimmed());
}

} // namespace

QRegularExpression compileIcuPattern(const QString &pattern)
{
    static const QString boundary = icuWordBoundary();
    QString translated;
    translated.reserve(pattern.size() * 2);
    bool inClass = false;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        if (c == QLatin1Char('\\') && i + 1 < pattern.size()) {
            const QChar escaped = pattern.at(++i);
            if (escaped == QLatin1Char('s'))
                translated += inClass ? QString::fromUtf16(kIcuSpaceSet)
                                      : QLatin1Char('[') + QString::fromUtf16(kIcuSpaceSet) + QLatin1Char(']');
            else if (escaped == QLatin1Char('S') && !inClass)
                translated += QStringLiteral("[^") + QString::fromUtf16(kIcuSpaceSet) + QLatin1Char(']');
            else if (escaped == QLatin1Char('b') && !inClass)
                translated += boundary;
            else
                translated += c + QString(escaped);
            continue;
        }
        if (!inClass && c == QLatin1Char('[')) {
            inClass = true;
            translated += c;
            // A ']' right after '[' or '[^' is a member, not the end.
            if (i + 1 < pattern.size() && pattern.at(i + 1) == QLatin1Char('^'))
                translated += pattern.at(++i);
            if (i + 1 < pattern.size() && pattern.at(i + 1) == QLatin1Char(']')) {
                translated += QStringLiteral("\\]");
                ++i;
            }
            continue;
        }
        if (inClass && c == QLatin1Char(']'))
            inClass = false;
        translated += c;
    }
    QRegularExpression regex(translated);
    if (regex.isValid())
        regex.optimize(); // compiled once, before threads share it
    return regex;
}

QString replaceIcuMatches(const QString &text, const QRegularExpression &regex, const QString &replacement)
{
    if (!regex.isValid())
        return text;
    const QString subject = withPairedSurrogates(text);
    QRegularExpressionMatchIterator it = regex.globalMatch(subject);
    if (!it.hasNext())
        return text;
    QString out;
    out.reserve(text.size());
    qsizetype copied = 0;
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        out += QStringView(text).mid(copied, match.capturedStart() - copied);
        appendReplacement(out, replacement, match, text);
        copied = match.capturedEnd();
    }
    out += QStringView(text).mid(copied);
    return out;
}

QString GitTranscriptEntry::redactCredentials(const QString &text)
{
    QString result = text;
    for (const RedactionRule &rule : transcriptRules())
        result = replaceIcuMatches(result, rule.regex, rule.replacement);
    return result;
}

GitTranscriptEntry GitTranscriptEntry::finished(const QString &workingDirectory, const QStringList &arguments,
                                                qint32 exitCode, double durationMs, const QString &stderrSnippet)
{
    return GitTranscriptEntry{QUuid::createUuid(), QDateTime::currentDateTimeUtc(), workingDirectory, arguments,
                              exitCode,           durationMs,                   stderrSnippet};
}

QString GitTranscriptEntry::commandLine() const
{
    QStringList words;
    words.reserve(arguments.size());
    for (const QString &argument : arguments) {
        QString word = redactCredentials(argument);
        // Only the plain space forces quotes; nothing inside is escaped.
        if (word.isEmpty() || word.contains(QLatin1Char(' ')))
            word = QLatin1Char('"') + word + QLatin1Char('"');
        words << word;
    }
    return QStringLiteral("git ") + words.join(QLatin1Char(' '));
}

QString GitTranscriptEntry::runSnippet(const QByteArray &stderrBytes, const QString &tag)
{
    const QString snippet = tag + redactedStderr(stderrBytes);
    bool wasCut = false;
    const QString head = firstGraphemes(snippet, kSnippetGraphemes, &wasCut);
    return wasCut ? head + QChar(0x2026) : snippet;
}

QString GitTranscriptEntry::streamSnippet(const QByteArray &stderrBytes)
{
    bool wasCut = false;
    return firstGraphemes(redactedStderr(stderrBytes), kSnippetGraphemes, &wasCut);
}

namespace detail {

struct GitTranscriptState {
    explicit GitTranscriptState(int limit) : maxEntries(limit) {}

    const int maxEntries;
    mutable std::mutex mutex;
    std::deque<GitTranscriptEntry> entries;
    std::map<QUuid, std::shared_ptr<Channel<GitTranscriptEntry>>> subscribers;
};

} // namespace detail

GitTranscriptSubscription::GitTranscriptSubscription(std::weak_ptr<detail::GitTranscriptState> state, QUuid key,
                                                     std::shared_ptr<Channel<GitTranscriptEntry>> channel)
    : m_state(std::move(state)), m_key(key), m_channel(std::move(channel))
{
}

GitTranscriptSubscription::~GitTranscriptSubscription()
{
    cancel();
}

std::optional<GitTranscriptEntry> GitTranscriptSubscription::next(const CancellationToken &token)
{
    if (token.isCancelled()) {
        cancel();
        return std::nullopt;
    }
    try {
        return m_channel->next(token);
    } catch (const CancelledError &) {
        cancel();
        return std::nullopt;
    }
}

void GitTranscriptSubscription::cancel()
{
    m_channel->cancel();
    if (const auto state = m_state.lock()) {
        std::lock_guard lock(state->mutex);
        state->subscribers.erase(m_key);
    }
}

GitTranscriptStore::GitTranscriptStore(int maxEntries)
    : m_state(std::make_shared<detail::GitTranscriptState>(std::max(0, maxEntries)))
{
}

GitTranscriptStore::~GitTranscriptStore()
{
    std::map<QUuid, std::shared_ptr<Channel<GitTranscriptEntry>>> subscribers;
    {
        std::lock_guard lock(m_state->mutex);
        subscribers.swap(m_state->subscribers);
    }
    for (const auto &[key, channel] : subscribers)
        channel->close();
}

void GitTranscriptStore::record(const GitTranscriptEntry &entry)
{
    std::lock_guard lock(m_state->mutex);
    m_state->entries.push_back(entry);
    while (m_state->entries.size() > static_cast<std::size_t>(m_state->maxEntries))
        m_state->entries.pop_front();
    // Delivered under the lock so every subscriber sees the recording order and a new subscriber
    // neither misses nor repeats an entry; the channels are unbounded, so sending never waits.
    for (const auto &[key, channel] : m_state->subscribers)
        channel->send(entry);
}

std::vector<GitTranscriptEntry> GitTranscriptStore::snapshot() const
{
    std::lock_guard lock(m_state->mutex);
    return {m_state->entries.begin(), m_state->entries.end()};
}

void GitTranscriptStore::clear()
{
    std::lock_guard lock(m_state->mutex);
    m_state->entries.clear();
}

std::unique_ptr<GitTranscriptSubscription> GitTranscriptStore::stream()
{
    auto channel = std::make_shared<Channel<GitTranscriptEntry>>();
    const QUuid key = QUuid::createUuid();
    {
        std::lock_guard lock(m_state->mutex);
        for (const GitTranscriptEntry &entry : m_state->entries)
            channel->send(entry);
        m_state->subscribers.emplace(key, channel);
    }
    return std::unique_ptr<GitTranscriptSubscription>(new GitTranscriptSubscription(m_state, key, channel));
}

int GitTranscriptStore::maxEntries() const
{
    return m_state->maxEntries;
}

int GitTranscriptStore::subscriberCount() const
{
    std::lock_guard lock(m_state->mutex);
    return static_cast<int>(m_state->subscribers.size());
}

} // namespace brindlemoor
