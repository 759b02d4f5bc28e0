#pragma once
// The in-memory record of finished git commands that the transcript panel and the diagnostics show,
// with the credential redaction every rendered command line and stderr excerpt passes through.

#include "Concurrency/Stream.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <memory>
#include <optional>
#include <vector>

namespace brindlemoor {

// One finished git run. The `arguments` of an entry made by finished() hold no credentials; whatever
// is shown or exported of an entry goes through commandLine(), which redacts them too.
struct GitTranscriptEntry {
    QUuid id;
    QDateTime timestamp;
    QString workingDirectory;
    QStringList arguments;
    qint32 exitCode = 0;
    double durationMs = 0;
    QString stderrSnippet;

    bool operator==(const GitTranscriptEntry &) const = default;

    // An entry for a run that has just finished: a fresh id, the current time.
    [[nodiscard]] static GitTranscriptEntry finished(const QString &workingDirectory, const QStringList &arguments,
                                                     qint32 exitCode, double durationMs, const QString &stderrSnippet);

    [[nodiscard]] QString commandLine() const;
    [[nodiscard]] static QString redactCredentials(const QString &text);
    // After GitRunner::run: `tag` (e.g. "[timed out] ", may be empty) + trimmed, redacted stderr; more
    // than 240 graphemes become the first 240 + "…".
    [[nodiscard]] static QString runSnippet(const QByteArray &stderrBytes, const QString &tag);
    // After a streamed run: trimmed, redacted, first 240 graphemes, no ellipsis.
    [[nodiscard]] static QString streamSnippet(const QByteArray &stderrBytes);
};

namespace detail {
struct GitTranscriptState;
}

// A subscriber's view of the store: retained entries first, then every new one. It never throws:
// next() gives nothing once the subscription is cancelled (also through its token, which cancels it
// for good) or its store is gone. Cancelling or dropping it unregisters it from the store.
using GitTranscriptSubscription = Stream<GitTranscriptEntry>;

// Bounded store of the latest entries, oldest first. Thread-safe: one mutex, never held while a
// subscriber runs.
class GitTranscriptStore final {
public:
    explicit GitTranscriptStore(int maxEntries = 500);
    GitTranscriptStore(const GitTranscriptStore &) = delete;
    GitTranscriptStore &operator=(const GitTranscriptStore &) = delete;
    // Ends the open subscriptions, so their consumers do not wait for ever.
    ~GitTranscriptStore();

    void record(const GitTranscriptEntry &entry);
    [[nodiscard]] std::vector<GitTranscriptEntry> snapshot() const;
    // Subscribers are not told; what they already received stays with them.
    void clear();
    [[nodiscard]] std::unique_ptr<GitTranscriptSubscription> stream();
    [[nodiscard]] int maxEntries() const;
    [[nodiscard]] int subscriberCount() const;

private:
    std::shared_ptr<detail::GitTranscriptState> m_state;
};

} // namespace brindlemoor
