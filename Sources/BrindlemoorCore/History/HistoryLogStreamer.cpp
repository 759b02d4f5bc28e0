#include "History/HistoryLogStreamer.h"

#include "Concurrency/ThreadPool.h"
#include "Git/GitRunner.h"
#include "Git/PinnedOutput.h"

#include <QSet>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <future>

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
QStringList splitParents(const char *begin, const char *end)
{
    QStringList parents;
    const char *piece = begin;
    for (const char *p = begin;; ++p) {
        if (p == end || *p == ' ') {
            if (p > piece)
                parents.append(decodeField(piece, p));
            if (p == end)
                break;
            piece = p + 1;
        }
    }
    return parents;
}

// The ref names: split at commas, each trimmed of spaces and tabs, empty ones dropped.
QStringList splitDecorations(const char *begin, const char *end)
{
    QStringList names;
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
                names.append(decodeField(from, to));
            if (p == end)
                break;
            piece = p + 1;
        }
    }
    return names;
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

    QStringList tips;
    QSet<QString> seen;
    const QString output = listed->stdoutString();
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

std::optional<QStringList> layoutParents(const CommitRecord &commit, bool firstParentOnly, bool flattenForSearch)
{
    if (flattenForSearch)
        return QStringList();
    if (firstParentOnly && commit.parentOIDs.size() > 1)
        return QStringList{commit.parentOIDs.front()};
    return std::nullopt;
}

// One page's whole state; it lives in the page's job.
class PageTask {
public:
    PageTask(RepositoryContext context, std::shared_ptr<const GitRunner> runner, HistoryPageRequest request,
             std::shared_ptr<Channel<HistoryStreamEvent>> channel)
        : m_context(std::move(context)), m_runner(std::move(runner)), m_request(std::move(request)),
          m_channel(std::move(channel)), m_layout(m_request.layout)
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
    [[nodiscard]] bool stopReading() const { return m_stoppedByLimit; }
    void shareText(QString &text);
    void deliverBatch();
    void finishCursorPage();
    // `nothingToShow`: the page ended before git ran, so it is the end whatever maxCount says.
    void finish(std::optional<HistoryCursor> cursor, bool nothingToShow = false);

    RepositoryContext m_context;
    std::shared_ptr<const GitRunner> m_runner;
    HistoryPageRequest m_request;
    std::shared_ptr<Channel<HistoryStreamEvent>> m_channel;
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
    QSet<QString> m_sharedTexts;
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
    m_tips = Tips::resolving;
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
    const std::optional<QStringList> tips = m_tipsJob.get();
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
    std::optional<CommitRecord> record = parseRecord(bytes);
    if (!record)
        return true;
    if (m_hashSearch) {
        if (!record->oid.startsWith(m_oidPrefix))
            return true;
        ++m_matchCount;
        if (m_matchCount <= m_request.skip)
            return true;
        if (m_request.maxCount && m_matchCount > m_request.skip + *m_request.maxCount) {
            m_stoppedByLimit = true;
            return false;
        }
    }
    // Few people write most commits: rows kept in a list share one copy of each name and address.
    shareText(record->authorName);
    shareText(record->authorEmail);
    if (m_tips == Tips::resolving)
        m_shownWhileResolving.append(record->oid);
    else if (m_cursorPaging && !m_pendingTipSet.isEmpty())
        m_pendingTipSet.remove(record->oid);
    const auto parents = layoutParents(*record, m_request.firstParentOnly, m_flatten);
    m_batch.push_back(m_layout.append(std::move(*record), parents));
    ++m_rowCount;
    const qint64 limit = m_firstBatchDelivered ? m_request.batchSize
                                               : std::min(m_request.batchSize, firstBatchLimit);
    if (qint64(m_batch.size()) >= std::max<qint64>(1, limit))
        deliverBatch();
    return true;
}

void PageTask::shareText(QString &text)
{
    const auto found = m_sharedTexts.constFind(text);
    if (found != m_sharedTexts.cend())
        text = *found;
    else if (m_sharedTexts.size() < 65536)
        m_sharedTexts.insert(text);
}

void PageTask::deliverBatch()
{
    const size_t capacity = m_batch.capacity();
    m_channel->send(HistoryStreamRows{std::move(m_batch)});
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
    if (record.isEmpty())
        return std::nullopt;
    // The eight fields' bounds; bytes after an eighth separator are ignored.
    const char *fields[recordFieldCount + 1];
    const char *const end = record.data() + record.size();
    fields[0] = record.data();
    int count = 1;
    for (const char *p = fields[0]; count < recordFieldCount;) {
        const char *separator = static_cast<const char *>(std::memchr(p, kFieldSeparator, size_t(end - p)));
        if (!separator)
            break;
        fields[count++] = separator + 1;
        p = separator + 1;
    }
    if (count < recordFieldCount)
        return std::nullopt;
    const char *subjectEnd = static_cast<const char *>(std::memchr(fields[7], kFieldSeparator, size_t(end - fields[7])));
    fields[8] = (subjectEnd ? subjectEnd : end) + 1;
    auto fieldEnd = [&](int i) { return fields[i + 1] - 1; };

    CommitRecord commit;
    commit.oid = decodeField(fields[0], fieldEnd(0));
    commit.shortOID = decodeField(fields[1], fieldEnd(1));
    commit.parentOIDs = splitParents(fields[2], fieldEnd(2));
    commit.authorName = decodeField(fields[3], fieldEnd(3));
    commit.authorEmail = decodeField(fields[4], fieldEnd(4));
    bool ok = false;
    qint64 seconds = QByteArrayView(fields[5], fieldEnd(5) - fields[5]).toLongLong(&ok);
    if (!ok)
        seconds = 0;
    commit.authorDate = QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
    commit.decorations = splitDecorations(fields[6], fieldEnd(6));
    commit.subject = decodeField(fields[7], fieldEnd(7));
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
                                                     HistoryPageRequest request)
{
    auto channel = std::make_shared<Channel<HistoryStreamEvent>>(); // unbounded
    auto task = std::make_shared<PageTask>(context, std::move(runner), std::move(request), channel);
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
