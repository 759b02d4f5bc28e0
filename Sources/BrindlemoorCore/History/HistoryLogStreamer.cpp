#include "History/HistoryLogStreamer.h"

#include "Concurrency/ThreadPool.h"
#include "Git/GitRunner.h"
#include "Git/PinnedOutput.h"

#include <QSet>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <future>
#include <optional>
#include <utility>

namespace brindlemoor::CommitLogStreamer {

namespace {

constexpr char kFieldSeparator = '\0';

QString decodeField(const char *begin, const char *end)
{
    return QString::fromUtf8(begin, end - begin);
}

bool isSpaceOrTab(char c)
{
    return c == ' ' || c == '\t';
}

// The parents field: ids split at spaces, empty pieces dropped.
template<typename Take>
void forEachParent(const char *begin, const char *end, Take take)
{
    const char *piece = begin;
    for (const char *p = begin;; ++p) {
        if (p == end || *p == ' ') {
            if (p > piece)
                take(QByteArrayView(piece, p - piece));
            if (p == end)
                break;
            piece = p + 1;
        }
    }
}

// The ref names: split at commas, each trimmed of spaces and tabs, empty ones dropped.
template<typename Take>
void forEachDecoration(const char *begin, const char *end, Take take)
{
    const char *piece = begin;
    for (const char *p = begin;; ++p) {
        if (p == end || *p == ',') {
            const char *from = piece;
            const char *to = p;
            while (from < to && isSpaceOrTab(*from))
                ++from;
            while (to > from && isSpaceOrTab(to[-1]))
                --to;
            if (to > from)
                take(QByteArrayView(from, to - from));
            if (p == end)
                break;
            piece = p + 1;
        }
    }
}

// Where each of a record's eight fields starts and ends.
struct RecordFields {
    const char *begin[recordFieldCount];
    const char *end[recordFieldCount];

    [[nodiscard]] QByteArrayView field(int i) const { return QByteArrayView(begin[i], end[i] - begin[i]); }
    [[nodiscard]] QString text(int i) const { return decodeField(begin[i], end[i]); }
    [[nodiscard]] qint64 seconds() const
    {
        bool ok = false;
        const qint64 value = field(5).toLongLong(&ok);
        return ok ? value : 0;
    }
};

// None when the record is empty or short of the eight fields; bytes after an eighth separator are
// ignored.
std::optional<RecordFields> splitRecord(QByteArrayView record)
{
    if (record.isEmpty())
        return std::nullopt;
    RecordFields fields;
    const char *const end = record.data() + record.size();
    const char *p = record.data();
    for (int i = 0; i < recordFieldCount; ++i) {
        const char *separator = static_cast<const char *>(std::memchr(p, kFieldSeparator, size_t(end - p)));
        if (!separator && i < recordFieldCount - 1)
            return std::nullopt;
        fields.begin[i] = p;
        fields.end[i] = separator ? separator : end;
        p = fields.end[i] + 1;
    }
    return fields;
}

// Short checks that only steer the page: read-only, outside the transcript, and a command that
// cannot run reads as a failed check.
std::optional<GitCommandResult> runCheck(const GitRunner &runner, const QString &folder, const QStringList &arguments,
                                         const CancellationToken &token)
{
    try {
        return runner.run(arguments, folder, GitRunOptions::probe(token));
    } catch (const CancelledError &) {
        throw;
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

bool checkSucceeded(const std::optional<GitCommandResult> &result)
{
    return result && result->exitCode == 0;
}

std::future<std::optional<GitCommandResult>> runCheckLater(const std::shared_ptr<const GitRunner> &runner,
                                                           const QString &folder, const QStringList &arguments,
                                                           const CancellationToken &token)
{
    return ThreadPool::io().async([runner, folder, arguments, token] { return runCheck(*runner, folder, arguments, token); });
}

// Called once HEAD^{commit} did not resolve: an unborn branch has nothing to show, but a HEAD that
// names an id of no commit (a lost object, a damaged ref) is a fault, reported in git's own words as
// status reports it rather than shown as an empty history.
void requireHeadNotBroken(const GitRunner &runner, const QString &folder, const CancellationToken &token)
{
    const QStringList readHead{QStringLiteral("rev-parse"), QStringLiteral("--verify"), QStringLiteral("-q"),
                               QStringLiteral("HEAD")};
    if (!checkSucceeded(runCheck(runner, folder, readHead, token)))
        return;
    (void)runner.run({QStringLiteral("rev-list"), QStringLiteral("-1"), QStringLiteral("HEAD"), QStringLiteral("--")},
                     folder, GitRunOptions::read(token));
}

QStringList tipsOf(const GitCommandResult &listed);

// The tips of a query, or none when they cannot be listed. Checks whose answers do not depend on
// each other run side by side.
std::optional<QStringList> resolveTips(const RepositoryContext &context, const std::shared_ptr<const GitRunner> &runner,
                                       const std::optional<QString> &ref, bool allRefs, const CancellationToken &token)
{
    const QString &folder = context.worktreeRoot;
    const QStringList verifyHead{QStringLiteral("rev-parse"), QStringLiteral("--verify"), QStringLiteral("-q"),
                                 QStringLiteral("HEAD^{commit}")};
    std::optional<GitCommandResult> listed;
    if (ref) {
        listed = runCheck(*runner, folder, tipResolutionArguments(ref, false, false), token);
    } else if (!allRefs) {
        auto tips = runCheckLater(runner, folder, tipResolutionArguments(std::nullopt, false, false), token);
        const bool headHasCommit = checkSucceeded(runCheck(*runner, folder, verifyHead, token));
        listed = tips.get();
        if (!headHasCommit) {
            requireHeadNotBroken(*runner, folder, token);
            return QStringList();
        }
    } else {
        // One listing that names HEAD as well does for a valid HEAD, on a branch (whose tip is listed
        // anyway) or detached; only an unborn or broken HEAD makes it fail and asks which it is.
        listed = runCheck(*runner, folder, tipResolutionArguments(std::nullopt, true, true), token);
        if (checkSucceeded(listed))
            return tipsOf(*listed);
        auto detachedCheck = runCheckLater(runner, folder, verifyHead, token);
        const bool onBranch = checkSucceeded(runCheck(
            *runner, folder, {QStringLiteral("symbolic-ref"), QStringLiteral("-q"), QStringLiteral("HEAD")}, token));
        const bool detached = !onBranch && checkSucceeded(detachedCheck.get());
        if (!onBranch && !detached)
            requireHeadNotBroken(*runner, folder, token);
        listed = runCheck(*runner, folder, tipResolutionArguments(std::nullopt, true, detached), token);
    }
    if (!checkSucceeded(listed))
        return std::nullopt;
    return tipsOf(*listed);
}

// The tips a listing printed, each once, in its order.
QStringList tipsOf(const GitCommandResult &listed)
{
    QStringList tips;
    QSet<QString> seen;
    const QString output = listed.stdoutString();
    for (QStringView line : QStringView(output).tokenize(QLatin1Char('\n'))) {
        // Any newline character ends a line.
        for (QStringView part : line.tokenize(QLatin1Char('\r'))) {
            qsizetype from = 0;
            qsizetype to = part.size();
            while (from < to && (part[from] == u' ' || part[from] == u'\t'))
                ++from;
            while (to > from && (part[to - 1] == u' ' || part[to - 1] == u'\t'))
                --to;
            if (to == from)
                continue;
            const QString id = part.sliced(from, to - from).toString();
            if (!seen.contains(id)) {
                seen.insert(id);
                tips.append(id);
            }
        }
    }
    return tips;
}

// One page's whole state; it lives in the page's job.
class PageTask {
public:
    PageTask(RepositoryContext context, std::shared_ptr<const GitRunner> runner, HistoryPageRequest request,
             std::shared_ptr<Channel<HistoryStreamEvent>> channel, FirstRowsTap firstRows = {})
        : m_context(std::move(context)), m_runner(std::move(runner)), m_request(std::move(request)),
          m_channel(std::move(channel)), m_firstRows(std::move(firstRows)), m_layout(m_request.layout),
          m_authors(m_request.authors ? m_request.authors : std::make_shared<CommitAuthorPool>())
    {
    }

    // Called once, before the job runs: the reader's cancel reaches git through the token.
    void linkCancellation()
    {
        auto source = m_source;
        m_channel->setOnCancel([source] { source->cancel(); });
    }

    void run()
    {
        try {
            runPage();
            m_channel->close();
        } catch (const CancelledError &) {
            m_channel->close();
        } catch (...) {
            m_channel->close(std::current_exception());
        }
    }

private:
    // What the first cursor page knows of its tips while its log already runs.
    enum class Tips { resolving, listed, none, unlisted };

    void runPage();
    bool runFirstCursorPage();
    void runSkipPage();
    void streamLog(const QStringList &arguments, const std::optional<QByteArray> &input);
    void startResolvingTips();
    // False once the page needs no more of git's output.
    bool readChunk(QByteArrayView chunk);
    void consume(QByteArrayView bytes, qsizetype &consumed);
    // False when the hash search's match limit stops the page.
    bool handleRecord(QByteArrayView bytes);
    void settleTips(bool wait);
    void takeTips(const std::optional<QStringList> &tips);
    [[nodiscard]] bool stopReading() const { return m_stoppedByLimit; }
    void deliverBatch();
    void finishCursorPage();
    // `nothingToShow`: the page ended before git ran, so it is the end whatever maxCount says.
    void finish(std::optional<HistoryCursor> cursor, bool nothingToShow = false);

    RepositoryContext m_context;
    std::shared_ptr<const GitRunner> m_runner;
    HistoryPageRequest m_request;
    std::shared_ptr<Channel<HistoryStreamEvent>> m_channel;
    FirstRowsTap m_firstRows;
    std::shared_ptr<CancellationSource> m_source = std::make_shared<CancellationSource>();

    CommitGraphLayoutEngine m_layout;
    bool m_cursorPaging = false;
    bool m_hashSearch = false;
    QString m_oidPrefix;
    bool m_flatten = false;
    QStringList m_pendingTips;
    QSet<QString> m_pendingTipSet;
    Tips m_tips = Tips::listed;
    std::future<std::optional<QStringList>> m_tipsJob;
    QStringList m_shownWhileResolving;
    std::vector<CommitGraphRow> m_batch;
    // Few people write most commits: rows kept in a list share one copy of each name and address.
    std::shared_ptr<CommitAuthorPool> m_authors;
    QByteArray m_pending; // the start of a record whose last NUL has not arrived yet
    int m_fieldsInPending = 0; // the NULs that start holds
    bool m_firstBatchDelivered = false;
    qint64 m_rowCount = 0;
    qint64 m_matchCount = 0;
    bool m_stoppedByLimit = false;
};

void PageTask::runPage()
{
    const HistoryPageRequest &request = m_request;
    m_hashSearch = request.search && request.search->scope == HistorySearchScope::hash;
    m_flatten = request.search.has_value();
    if (m_hashSearch) {
        const auto prefix = request.search->oidPrefix();
        if (!prefix) {
            finish(std::nullopt, true);
            return;
        }
        m_oidPrefix = *prefix;
    }

    m_cursorPaging = supportsCursorPaging(request.search) && (request.cursor || request.skip == 0);
    if (m_cursorPaging && request.cursor) {
        const QStringList startingPoints = request.cursor->startingPoints();
        if (startingPoints.isEmpty()) {
            finish(HistoryCursor{}, true);
            return;
        }
        m_pendingTips = request.cursor->pendingTips;
        for (const QString &tip : std::as_const(m_pendingTips))
            m_pendingTipSet.insert(tip);
        QByteArray input;
        for (const QString &point : startingPoints)
            input += point.toUtf8() + '\n';
        streamLog(historyArguments(request.ref, request.allRefs, request.search, request.firstParentOnly,
                                   request.sortByDate, 0, request.maxCount, true),
                  input);
        finishCursorPage();
        return;
    }
    if (m_cursorPaging) {
        if (runFirstCursorPage())
            return;
        m_cursorPaging = false; // the tips cannot be listed
    }
    runSkipPage();
}

// The first page of cursor paging. Its log would wait for the tips only to be handed them on
// standard input; instead it starts at once from the revisions the tips are listed from (a HEAD
// without commits is ignored, as the tip listing leaves it out), while the tips are resolved beside
// it, so the first rows arrive as soon as git prints them. The same revisions give the same rows;
// the tips then only decide the cursor. Returns false when the page must fall back to skip paging
// before any row was shown.
bool PageTask::runFirstCursorPage()
{
    const HistoryPageRequest &request = m_request;
    QStringList arguments = historyArguments(request.ref, request.allRefs, request.search, request.firstParentOnly,
                                             request.sortByDate, 0, request.maxCount, false);
    if (!request.ref)
        arguments << QStringLiteral("--ignore-missing") << QStringLiteral("HEAD");
    // Revisions end here, so one named like a file or folder of the worktree is never ambiguous.
    arguments << QStringLiteral("--");
    // The tips are listed beside the log, so the page's end never waits for a listing started late.
    // A log from HEAD alone needs no listing: its first row is its one tip.
    const bool headOnly = !request.ref && !request.allRefs;
    m_tips = Tips::resolving;
    if (!headOnly)
        startResolvingTips();
    try {
        streamLog(arguments, std::nullopt);
    } catch (const CancelledError &) {
        throw;
    } catch (...) {
        startResolvingTips();
        settleTips(true);
        // With no tips, or none that can be listed, the page would not have run this log; with a
        // ref, skip paging would run this very log again.
        if (m_tips == Tips::listed || m_rowCount > 0 || (m_tips == Tips::unlisted && request.ref))
            throw;
        if (m_tips == Tips::none) {
            finish(HistoryCursor{}, true);
            return true;
        }
        return false;
    }
    if (headOnly && !m_shownWhileResolving.isEmpty())
        takeTips(QStringList{m_shownWhileResolving.front()});
    startResolvingTips();
    settleTips(true);
    if (m_tips == Tips::none && m_rowCount == 0) {
        finish(HistoryCursor{}, true);
        return true;
    }
    if (m_tips == Tips::unlisted) {
        // Skip paging from the same revisions would have shown these very rows.
        m_cursorPaging = false;
        finish(std::nullopt);
        return true;
    }
    finishCursorPage();
    return true;
}

void PageTask::runSkipPage()
{
    const HistoryPageRequest &request = m_request;
    const CancellationToken token = m_source->token();
    QStringList arguments = historyArguments(request.ref, request.allRefs, request.search, request.firstParentOnly,
                                             request.sortByDate, request.skip, request.maxCount, false);
    if (!request.ref) {
        const QString &folder = m_context.worktreeRoot;
        const QStringList verifyHead{QStringLiteral("rev-parse"), QStringLiteral("--verify"), QStringLiteral("HEAD")};
        if (!request.allRefs) {
            if (!checkSucceeded(runCheck(*m_runner, folder, verifyHead, token))) {
                finish(std::nullopt, true);
                return;
            }
            arguments.append(QStringLiteral("HEAD"));
        } else if (!checkSucceeded(runCheck(*m_runner, folder,
                                            {QStringLiteral("symbolic-ref"), QStringLiteral("-q"), QStringLiteral("HEAD")},
                                            token))
                   && checkSucceeded(runCheck(*m_runner, folder, verifyHead, token))) {
            arguments.append(QStringLiteral("HEAD"));
        }
    }
    arguments << QStringLiteral("--");
    if (request.search)
        arguments << request.search->pathspecs();
    streamLog(arguments, std::nullopt);
    finish(std::nullopt);
}

void PageTask::startResolvingTips()
{
    if (m_tips != Tips::resolving || m_tipsJob.valid())
        return;
    m_tipsJob = ThreadPool::io().async([context = m_context, runner = m_runner, ref = m_request.ref,
                                        allRefs = m_request.allRefs, token = m_source->token()] {
        return resolveTips(context, runner, ref, allRefs, token);
    });
}

void PageTask::streamLog(const QStringList &arguments, const std::optional<QByteArray> &input)
{
    const CancellationToken token = m_source->token();
    token.throwIfCancelled();
    GitStreamOptions options;
    options.chunkSize = chunkSize;
    options.literalPathspecs = !(m_request.search && m_request.search->usesGlobPathspec());
    options.logToTranscript = true;
    options.stdinData = input;
    m_pending.clear();
    m_fieldsInPending = 0;
    // Records are laid out on this thread as git writes them; returning false stops git early.
    m_runner->runStreaming(arguments, m_context.worktreeRoot, options, token,
                           [this](QByteArrayView chunk) { return readChunk(chunk); });
    if (!m_pending.isEmpty() && !stopReading() && !token.isCancelled())
        handleRecord(m_pending); // output that does not end with a NUL
    m_pending.clear();
}

void PageTask::settleTips(bool wait)
{
    if (m_tips != Tips::resolving)
        return;
    if (!wait && (!m_tipsJob.valid() || m_tipsJob.wait_for(std::chrono::seconds(0)) != std::future_status::ready))
        return;
    startResolvingTips();
    takeTips(m_tipsJob.get());
}

void PageTask::takeTips(const std::optional<QStringList> &tips)
{
    m_tips = !tips ? Tips::unlisted : tips->isEmpty() ? Tips::none : Tips::listed;
    if (tips)
        m_pendingTips = *tips;
    for (const QString &tip : std::as_const(m_pendingTips))
        m_pendingTipSet.insert(tip);
    for (const QString &oid : std::as_const(m_shownWhileResolving))
        m_pendingTipSet.remove(oid);
    m_shownWhileResolving.clear();
}

bool PageTask::readChunk(QByteArrayView chunk)
{
    if (m_source->token().isCancelled())
        return false;
    settleTips(false);
    qsizetype consumed = 0;
    if (m_pending.isEmpty()) {
        // The common case: records are cut straight out of the chunk, only a tail is copied.
        consume(chunk, consumed);
        if (stopReading())
            return false;
        m_pending = chunk.sliced(consumed).toByteArray();
        m_fieldsInPending = int(std::count(m_pending.cbegin(), m_pending.cend(), '\0'));
        return true;
    }
    const qsizetype before = m_pending.size();
    const qsizetype end = findRecordEnd(chunk, m_fieldsInPending);
    m_pending.append(chunk);
    if (end < 0)
        return true;
    if (!handleRecord(QByteArrayView(m_pending.constData(), before + end)))
        return false;
    const QByteArrayView rest = QByteArrayView(m_pending).sliced(before + end + 1);
    consume(rest, consumed);
    if (stopReading())
        return false;
    m_pending = rest.sliced(consumed).toByteArray();
    m_fieldsInPending = int(std::count(m_pending.cbegin(), m_pending.cend(), '\0'));
    return true;
}

// Handles every complete record in `bytes`; `consumed` is where the incomplete tail begins.
void PageTask::consume(QByteArrayView bytes, qsizetype &consumed)
{
    qsizetype position = 0;
    while (position < bytes.size()) {
        int fields = 0;
        const qsizetype length = findRecordEnd(bytes.sliced(position), fields);
        if (length < 0)
            break;
        const bool goOn = handleRecord(bytes.sliced(position, length));
        position += length + 1;
        if (!goOn)
            break;
    }
    consumed = position;
}

bool PageTask::handleRecord(QByteArrayView bytes)
{
    const std::optional<RecordFields> fields = splitRecord(bytes);
    if (!fields)
        return true;
    const QString oid = fields->text(0);
    if (m_hashSearch) {
        if (!oid.startsWith(m_oidPrefix))
            return true;
        ++m_matchCount;
        if (m_matchCount <= m_request.skip)
            return true;
        if (m_request.maxCount && m_matchCount > m_request.skip + *m_request.maxCount) {
            m_stoppedByLimit = true;
            return false;
        }
    }
    // The row keeps the record packed from git's bytes; only the ids the lanes follow are decoded.
    PackedCommitFields packed;
    packed.oid = fields->field(0);
    packed.shortOID = fields->field(1);
    QStringList parents;
    forEachParent(fields->begin[2], fields->end[2], [&](QByteArrayView parent) {
        packed.parentOIDs.append(parent);
        if (!m_flatten && (!m_request.firstParentOnly || parents.isEmpty()))
            parents.append(QString::fromUtf8(parent));
    });
    packed.author = m_authors->intern(fields->field(3), fields->field(4));
    packed.authorMSecs = fields->seconds() * 1000;
    forEachDecoration(fields->begin[6], fields->end[6], [&](QByteArrayView name) { packed.decorations.append(name); });
    packed.subject = fields->field(7);

    if (m_tips == Tips::resolving)
        m_shownWhileResolving.append(oid);
    else if (m_cursorPaging && !m_pendingTipSet.isEmpty())
        m_pendingTipSet.remove(oid);
    m_batch.push_back(m_layout.append(PackedCommit::pack(packed), oid, parents));
    ++m_rowCount;
    const qint64 limit = m_firstBatchDelivered ? m_request.batchSize
                                               : std::min(m_request.batchSize, firstBatchLimit);
    if (qint64(m_batch.size()) >= std::max<qint64>(1, limit))
        deliverBatch();
    return true;
}

void PageTask::deliverBatch()
{
    const size_t capacity = m_batch.capacity();
    std::optional<std::vector<CommitGraphRow>> tapped;
    if (!m_firstBatchDelivered && m_firstRows)
        tapped = m_batch;
    m_channel->send(HistoryStreamRows{std::move(m_batch)});
    if (tapped)
        std::exchange(m_firstRows, nullptr)(std::move(*tapped));
    m_batch = {};
    // Later batches are full-size; the first is smaller so the list paints early.
    m_batch.reserve(std::max(capacity, size_t(std::clamp<qint64>(m_request.batchSize, 1, 4096))));
    m_firstBatchDelivered = true;
}

void PageTask::finishCursorPage()
{
    HistoryCursor next;
    for (const QString &tip : std::as_const(m_pendingTips)) {
        if (m_pendingTipSet.contains(tip))
            next.pendingTips.append(tip);
    }
    next.frontier = m_layout.pendingParentOIDs();
    finish(std::move(next));
}

void PageTask::finish(std::optional<HistoryCursor> cursor, bool nothingToShow)
{
    if (!m_batch.empty())
        deliverBatch();
    HistoryPageResult result;
    result.layout = m_layout;
    result.authors = m_authors;
    result.rowCount = m_rowCount;
    if (m_hashSearch)
        result.reachedEnd = !m_stoppedByLimit;
    else
        result.reachedEnd = !m_request.maxCount || m_rowCount < *m_request.maxCount;
    if (nothingToShow || (cursor && cursor->isExhausted()))
        result.reachedEnd = true;
    result.cursor = std::move(cursor);
    m_channel->send(HistoryStreamFinished{std::move(result)});
}

} // namespace

QString logFormatArgument()
{
    return QStringLiteral("--format=%H%x00%h%x00%P%x00%an%x00%ae%x00%at%x00%D%x00%s");
}

qsizetype findRecordEnd(QByteArrayView bytes, int &fieldsSeen)
{
    const char *const begin = bytes.data();
    const char *const end = begin + bytes.size();
    for (const char *p = begin; p < end; ++p) {
        p = static_cast<const char *>(std::memchr(p, 0, size_t(end - p)));
        if (!p)
            break;
        if (++fieldsSeen == recordFieldCount) {
            fieldsSeen = 0;
            return p - begin;
        }
    }
    return -1;
}

QStringList decorationArguments()
{
    return {QStringLiteral("--decorate-refs=refs/heads/*"), QStringLiteral("--decorate-refs=refs/remotes/*"),
            QStringLiteral("--decorate-refs=refs/tags/*"), QStringLiteral("--decorate-refs=HEAD"),
            QStringLiteral("--decorate-refs-exclude=refs/brindlemoor-undo/")};
}

QStringList historyArguments(const std::optional<QString> &ref, bool allRefs,
                             const std::optional<HistorySearchQuery> &search, bool firstParentOnly, bool sortByDate,
                             qint64 skip, std::optional<qint64> maxCount, bool revisionsFromStdin)
{
    const bool hashSearch = search && search->scope == HistorySearchScope::hash;
    QStringList arguments = PinnedOutput::configuration();
    arguments << QStringLiteral("log") << PinnedOutput::logOptions()
              << (sortByDate ? QStringLiteral("--date-order") : QStringLiteral("--topo-order"));
    arguments << decorationArguments() << logFormatArgument() << QStringLiteral("-z");
    // A search on one path lists the commits that touched it, not those of its names before a rename.
    if (search && !search->pathspecs().isEmpty())
        arguments << QStringLiteral("--no-follow");
    if (firstParentOnly)
        arguments << QStringLiteral("--first-parent");
    if (skip > 0 && !hashSearch)
        arguments << QStringLiteral("--skip=") + QString::number(skip);
    if (maxCount && !hashSearch)
        arguments << QStringLiteral("-n") << QString::number(*maxCount);
    if (search)
        arguments << search->logOptions();
    if (revisionsFromStdin)
        arguments << QStringLiteral("--stdin");
    else if (ref)
        arguments << QStringLiteral("--end-of-options") << *ref;
    else if (allRefs)
        arguments << QStringLiteral("--branches") << QStringLiteral("--tags") << QStringLiteral("--remotes");
    return arguments;
}

bool supportsCursorPaging(const std::optional<HistorySearchQuery> &search)
{
    return !search.has_value();
}

std::optional<CommitRecord> parseRecord(QByteArrayView record)
{
    const std::optional<RecordFields> fields = splitRecord(record);
    if (!fields)
        return std::nullopt;
    CommitRecord commit;
    commit.oid = fields->text(0);
    commit.shortOID = fields->text(1);
    forEachParent(fields->begin[2], fields->end[2],
                  [&](QByteArrayView parent) { commit.parentOIDs.append(QString::fromUtf8(parent)); });
    commit.authorName = fields->text(3);
    commit.authorEmail = fields->text(4);
    commit.authorDate = QDateTime::fromSecsSinceEpoch(fields->seconds(), Qt::UTC);
    forEachDecoration(fields->begin[6], fields->end[6],
                      [&](QByteArrayView name) { commit.decorations.append(QString::fromUtf8(name)); });
    commit.subject = fields->text(7);
    return commit;
}

QStringList tipResolutionArguments(const std::optional<QString> &ref, bool allRefs, bool includeDetachedHead)
{
    QStringList arguments{QStringLiteral("rev-list"), QStringLiteral("--no-walk=unsorted")};
    if (ref) {
        arguments << QStringLiteral("--end-of-options") << *ref;
    } else if (allRefs) {
        arguments << QStringLiteral("--branches") << QStringLiteral("--tags") << QStringLiteral("--remotes");
        if (includeDetachedHead)
            arguments << QStringLiteral("HEAD");
    } else {
        arguments << QStringLiteral("HEAD");
    }
    arguments << QStringLiteral("--");
    return arguments;
}

std::unique_ptr<HistoryPageStream> streamHistoryPage(const RepositoryContext &context,
                                                     std::shared_ptr<const GitRunner> runner,
                                                     HistoryPageRequest request, FirstRowsTap firstRows)
{
    auto channel = std::make_shared<Channel<HistoryStreamEvent>>(); // unbounded
    auto task = std::make_shared<PageTask>(context, std::move(runner), std::move(request), channel,
                                           std::move(firstRows));
    task->linkCancellation();
    ThreadPool::io().submit([task] { task->run(); });
    return std::make_unique<HistoryPageStream>(channel);
}

std::unique_ptr<HistoryRowStream> streamHistory(const RepositoryContext &context,
                                                std::shared_ptr<const GitRunner> runner,
                                                const std::optional<QString> &ref, bool allRefs,
                                                const std::optional<QString> &searchQuery, bool firstParentOnly,
                                                bool sortByDate, std::optional<qint64> maxCount, qint64 batchSize)
{
    HistoryPageRequest request;
    request.ref = ref;
    request.allRefs = allRefs;
    if (searchQuery)
        request.search = HistorySearchQuery::parse(*searchQuery, HistorySearchScope::message);
    request.firstParentOnly = firstParentOnly;
    request.sortByDate = sortByDate;
    request.maxCount = maxCount;
    request.batchSize = batchSize;
    std::shared_ptr<HistoryPageStream> page = streamHistoryPage(context, std::move(runner), std::move(request));

    auto channel = std::make_shared<Channel<std::vector<CommitGraphRow>>>();
    channel->setOnCancel([page] { page->cancel(); }); // stopping the outer stream stops the page
    ThreadPool::io().submit([page, channel] {
        try {
            while (auto event = page->next()) {
                if (auto *rows = std::get_if<HistoryStreamRows>(&*event))
                    channel->send(std::move(rows->rows));
            }
            channel->close();
        } catch (...) {
            channel->close(std::current_exception());
        }
    });
    return std::make_unique<HistoryRowStream>(channel);
}

} // namespace brindlemoor::CommitLogStreamer
