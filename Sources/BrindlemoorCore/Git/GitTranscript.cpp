#include "Git/GitTranscript.h"

#include "Git/RedactionRules.h"

#include <QTextBoundaryFinder>

#include <algorithm>
#include <deque>
#include <map>
#include <mutex>

namespace brindlemoor {

namespace {

const RedactionRules &transcriptRules()
{
    static const RedactionRules rules{
        // Up to the last "@" before the path: a password may hold an unescaped "@" of its own.
        {uR"(([A-Za-z][A-Za-z0-9+.\-]*://)[^/\s?#]+@)", u"$1***@"},
        {uR"((?i)\b((?:proxy-)?authorization\s*[:=]\s*)(?:(bearer|basic|token|digest)\s+)?[^\s"']+)", u"$1$2 ***"},
        {uR"((?i)\b((?:access|private|oauth|auth)_?token=)[^&\s"']+)", u"$1***"},
        // GitHub classic (personal, OAuth, user-to-server, server-to-server, refresh), GitHub
        // fine-grained, GitLab personal access and Bitbucket app tokens.
        {uR"(\b(?:gh[pousr]_[A-Za-z0-9]{16,}|github_pat_[A-Za-z0-9_]{20,})"
         uR"(|glpat-[A-Za-z0-9_\-]{16,}|ATBB[A-Za-z0-9]{24,})\b)",
         u"***"},
    };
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

QString GitTranscriptEntry::redactCredentials(const QString &text)
{
    return transcriptRules().apply(text);
}

GitTranscriptEntry GitTranscriptEntry::finished(const QString &workingDirectory, const QStringList &arguments,
                                                qint32 exitCode, double durationMs, const QString &stderrSnippet)
{
    // A password or token of the command line is not kept even in memory, where a later rendering
    // or a crash report could reach it.
    QStringList redacted;
    redacted.reserve(arguments.size());
    for (const QString &argument : arguments)
        redacted.append(redactCredentials(argument));
    return GitTranscriptEntry{QUuid::createUuid(), QDateTime::currentDateTimeUtc(), workingDirectory, redacted,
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
    // Runs once the subscriber stops; the store may be gone by then.
    channel->setOnCancel([state = std::weak_ptr<detail::GitTranscriptState>(m_state), key] {
        if (const auto alive = state.lock()) {
            std::lock_guard lock(alive->mutex);
            alive->subscribers.erase(key);
        }
    });
    {
        std::lock_guard lock(m_state->mutex);
        for (const GitTranscriptEntry &entry : m_state->entries)
            channel->send(entry);
        m_state->subscribers.emplace(key, channel);
    }
    return std::make_unique<GitTranscriptSubscription>(channel, GitTranscriptSubscription::ConsumerCancel::ends);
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
