// Times reading small blobs through the long-lived `git cat-file --batch` child of
// CatFileBatchWorker against starting one `git cat-file -p` per blob through GitRunner, and prints
// how many times faster the batch child is (it should be well over 10x).
//
//   ObjectReaderBenchmark [--blobs=N] [benchmark options]
//
// The repository is built in a temporary folder and removed afterwards.

#include "Git/CatFileBatchWorker.h"
#include "Git/GitCommandResult.h"
#include "Git/GitRunner.h"
#include "Git/GitTranscript.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include "BenchmarkSupport.h"

#include <benchmark/benchmark.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

using brindlemoor::benchmarks::BenchmarkOptions;
using brindlemoor::benchmarks::timeTogether;
using brindlemoor::benchmarks::prepareBenchmarkProcess;
using brindlemoor::benchmarks::runProgram;

namespace {

using namespace brindlemoor;

// The index makes every blob's content different, so git stores as many objects as were asked for,
// and main can work out the expected bytes again to check what the readers return.
QByteArray blobContent(qint64 i)
{
    return "blob " + QByteArray::number(i) + " of the object reader benchmark\n";
}

// A bare repository holding `count` small loose blobs; returns their ids in order.
QStringList buildRepository(const GitRunner &runner, const QString &root, const QString &gitDir, qint64 count)
{
    std::fprintf(stderr, "writing %lld blobs to %s\n", static_cast<long long>(count), qPrintable(gitDir));
    const GitRunOptions options = GitRunOptions::write().inTranscript(false);
    const GitCommandResult init =
        runner.run({QStringLiteral("init"), QStringLiteral("--quiet"), QStringLiteral("--bare"), gitDir}, root, options);
    if (!init.succeeded())
        throw std::runtime_error("git init failed");

    const QString files = root + QStringLiteral("/files");
    QDir().mkpath(files);
    // One path per line, each ended by a newline, is what --stdin-paths reads. A single git
    // process can so write all the blobs.
    QByteArray paths;
    for (qint64 i = 0; i < count; ++i) {
        const QString path = files + QStringLiteral("/%1.txt").arg(i);
        // The file is closed by its destructor at the end of each round, so all the content has
        // reached the disk before hash-object opens it.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            throw std::runtime_error("cannot write " + path.toStdString());
        file.write(blobContent(i));
        paths += QFile::encodeName(path) + '\n';
    }
    // hash-object prints one id per input path in the order given, so the id at position i belongs
    // to blobContent(i). The check in main relies on that order.
    const GitCommandResult hashed = runner.run({QStringLiteral("--git-dir"), gitDir, QStringLiteral("hash-object"),
                                                QStringLiteral("-w"), QStringLiteral("--stdin-paths")},
                                               root, options.withStdin(paths));
    if (!hashed.succeeded())
        throw std::runtime_error("git hash-object failed");
    // The output ends in a newline, so a plain split would give one empty part too many: three
    // parts for two ids. Skipping empty parts makes the count below exact.
    const QStringList oids = QString::fromLatin1(hashed.stdoutBytes).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (oids.size() != count)
        throw std::runtime_error("git hash-object printed the wrong number of ids");
    return oids;
}

// Pays for a process start on every call, which is the cost being compared. For a blob, -p prints
// the content unchanged, so the result can be compared byte for byte.
QByteArray readByProcess(const GitRunner &runner, const QString &gitDir, const QString &oid)
{
    const GitCommandResult result = runner.run(
        {QStringLiteral("--git-dir"), gitDir, QStringLiteral("cat-file"), QStringLiteral("-p"), oid}, gitDir,
        GitRunOptions::read());
    if (!result.succeeded())
        throw std::runtime_error("git cat-file -p " + oid.toStdString() + " failed");
    return result.stdoutBytes;
}

// A missing object throws instead of returning empty bytes, so a failed lookup cannot be timed as
// a fast read.
QByteArray readByBatch(CatFileBatchWorker &worker, const QString &oid)
{
    const std::optional<GitObjectPayload> payload = worker.readObject(oid);
    if (!payload)
        throw std::runtime_error("the batch reader found no " + oid.toStdString());
    return payload->data;
}

} // namespace

int main(int argc, char **argv)
{
    prepareBenchmarkProcess();

    // At least two blobs are needed for a fair timing: with one, the same id would be asked for
    // every time and the worker's single cache entry could answer it.
    qint64 blobs = 1000;
    if (!BenchmarkOptions().add("--blobs", blobs, 2).parse(argc, argv))
        return 2;

    return runProgram("ObjectReaderBenchmark", [&](QString &temporaryRoot, QString &) {
        // mkdtemp replaces the six X characters in place, so it needs a writable buffer, and templ
        // holds the real folder name afterwards.
        QByteArray templ = QDir::tempPath().toLocal8Bit() + "/brindlemoor-object-reader-benchmark-XXXXXX";
        if (!::mkdtemp(templ.data()))
            throw std::runtime_error("cannot create a temporary folder");
        // Handed to runProgram's variable before anything is built, so the path is known there
        // even when a later step throws.
        temporaryRoot = QString::fromLocal8Bit(templ);
        const QString gitDir = temporaryRoot + QStringLiteral("/repo.git");
        const auto runner = std::make_shared<const GitRunner>(std::make_shared<GitTranscriptStore>(500));
        const QStringList oids = buildRepository(*runner, temporaryRoot, gitDir, blobs);

        // A cache of one entry is emptied before every new answer, so reading the blobs in turn
        // always asks the child: the batch timing is the pipe exchange, not a cache lookup.
        CatFileBatchWorker worker(gitDir, runner, 1);
        // An untimed pass reads every blob both ways. It proves that the two readers return the
        // same correct bytes, and it keeps the cost of the first reads out of the figures.
        for (qint64 i = 0; i < blobs; ++i) {
            const QString &oid = oids.at(i);
            if (readByBatch(worker, oid) != blobContent(i) || readByProcess(*runner, gitDir, oid) != blobContent(i))
                throw std::runtime_error("blob " + oid.toStdString() + " read back wrong");
        }

        // One iteration of either side reads the whole list, so the two times cover equal work.
        // The batch side is given first and is therefore seconds->first below.
        const auto seconds = timeTogether({"CatFileBatch", [&](benchmark::State &state) {
                                               for (auto _ : state) {
                                                   for (const QString &oid : oids)
                                                       benchmark::DoNotOptimize(readByBatch(worker, oid));
                                               }
                                               // An iteration counts as `blobs` items, so the
                                               // reported rate is blobs per second and not list
                                               // passes per second.
                                               state.SetItemsProcessed(state.iterations() * blobs);
                                           }},
                                          {"CatFileProcessPerBlob", [&](benchmark::State &state) {
                                               for (auto _ : state) {
                                                   for (const QString &oid : oids)
                                                       benchmark::DoNotOptimize(readByProcess(*runner, gitDir, oid));
                                               }
                                               state.SetItemsProcessed(state.iterations() * blobs);
                                           }});
        // The child is stopped after its last timed read, while the repository it has open still
        // exists.
        worker.shutdown();

        // No ratio is printed when either time is missing or the batch time is zero, which would
        // be divided by. With 1000 blobs, 0.05 s for the batch and 2 s for the processes print a
        // ratio of 40.0, with 0.050 ms and 2.000 ms per blob.
        if (seconds && seconds->first > 0) {
            const auto [batchSeconds, processSeconds] = *seconds;
            std::printf("RATIO ObjectReader process-per-blob/batch %.1f (%lld blobs: batch %.3f ms, "
                        "process per blob %.3f ms per blob)\n",
                        processSeconds / batchSeconds, static_cast<long long>(blobs),
                        batchSeconds * 1e3 / double(blobs), processSeconds * 1e3 / double(blobs));
        }
        return 0;
    });
}
