/*
 * Builds real git repositories by running git commands and drains page streams into plain values
 * that tests can compare. The graph builder checks out one branch after another and records each
 * new commit id under a short name, so the order of its steps decides the shape of the graph. The
 * bulk importer writes one text stream and hands it to a single git process. The collector turns a
 * stream's events, or its exception, into one value. The runner and context helpers supply what a
 * page stream needs to start.
 */
#include "HistoryFixtures.h"
#include "ListValues.h"

#include <chrono>

namespace brindlemoor::test {

namespace {

QString mergeInto(TestRepository &repository, const QStringList &branches, const QString &message)
{
    // With --no-ff the current tip stays a parent of the merge. In the octopus merge m1 is an
    // ancestor of x1, y1 and z1, yet m2 still gets four parents: m1, x1, y1 and z1.
    QStringList arguments{QStringLiteral("merge"), QStringLiteral("--no-ff"), QStringLiteral("-q"),
                          QStringLiteral("-m"), message};
    arguments << branches;
    repository.git(arguments);
    return repository.headOid();
}

} // namespace

GraphFixture buildGraphFixture()
{
    GraphFixture fixture{TestRepository::init(), {}, {}};
    TestRepository &repository = fixture.repository;
    auto &commits = fixture.commits;
    commits[QStringLiteral("c1")] = repository.commitFile(QStringLiteral("a.txt"), "one\n", QStringLiteral("c1"));
    fixture.branch = repository.currentBranch();

    // Both branches are made while c1 is the tip, so both fork there.
    repository.createBranch(QStringLiteral("side"));
    repository.createBranch(QStringLiteral("feature"));
    repository.checkout(QStringLiteral("feature"));
    commits[QStringLiteral("f1")] = repository.commitFile(QStringLiteral("a.txt"), "one\nfeature\n", QStringLiteral("f1"));
    // The move changes no content, so f2 is a pure rename of the file f1 edited.
    repository.git({QStringLiteral("mv"), QStringLiteral("a.txt"), QStringLiteral("renamed.txt")});
    commits[QStringLiteral("f2")] = repository.commitAll(QStringLiteral("f2 rename"));

    repository.checkout(QStringLiteral("side"));
    commits[QStringLiteral("s1")] = repository.commitFile(QStringLiteral("side.txt"), "side\n", QStringLiteral("s1"));

    repository.checkout(fixture.branch);
    // b.txt exists on no other branch, so merging feature into this one cannot conflict.
    commits[QStringLiteral("c2")] = repository.commitFile(QStringLiteral("b.txt"), "two\n", QStringLiteral("c2"));
    repository.git({QStringLiteral("tag"), QStringLiteral("c2tag")});
    commits[QStringLiteral("m1")] = mergeInto(repository, {QStringLiteral("feature")}, QStringLiteral("m1"));

    // Each round returns to the default branch, so x, y and z all fork from m1. Each adds its own
    // file, which lets the octopus merge combine them without conflicts.
    for (const QString &name : {QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z")}) {
        repository.createBranch(name);
        repository.checkout(name);
        commits[name + QLatin1Char('1')] = repository.commitFile(name + QStringLiteral(".txt"), name.toUtf8(), name + QLatin1Char('1'));
        repository.checkout(fixture.branch);
    }
    commits[QStringLiteral("m2")] = mergeInto(repository, {QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z")},
                                               QStringLiteral("m2 octopus"));
    repository.git({QStringLiteral("tag"), QStringLiteral("-a"), QStringLiteral("v1"), QStringLiteral("-m"), QStringLiteral("v1")});
    commits[QStringLiteral("c3")] = repository.commitFile(QStringLiteral("c.txt"), "three\n", QStringLiteral("c3"));

    // This comes last so that HEAD ends on d1: a walk from HEAD then sees only d1, c2 and c1.
    repository.git({QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("--detach"), commits[QStringLiteral("c2")]});
    commits[QStringLiteral("d1")] = repository.commitFile(QStringLiteral("d.txt"), "detached\n", QStringLiteral("d1"));
    return fixture;
}

void importLinearCommits(const TestRepository &repository, const QString &branch, int count)
{
    const QByteArray ref = "refs/heads/" + branch.toUtf8();
    // A missing branch is a normal answer here, so the exit code is read instead of failing the
    // test.
    const bool exists = runGitAllowingFailure(repository.path(), {QStringLiteral("rev-parse"), QStringLiteral("--verify"),
                                                                  QStringLiteral("-q"), QString::fromUtf8(ref)})
                            .exitCode == 0;
    QByteArray stream;
    for (int i = 0; i < count; ++i) {
        const QByteArray message = "bulk " + QByteArray::number(i);
        // The times are one second apart, so each commit is newer than its parent.
        const QByteArray when = QByteArray::number(1600000000 + i) + " +0000";
        // Marks start at 1 because fast-import reserves 0.
        stream += "commit " + ref + "\nmark :" + QByteArray::number(i + 1) + "\n";
        stream += "author Bulk <bulk@example.com> " + when + "\ncommitter Bulk <bulk@example.com> " + when + "\n";
        // The length must be the exact byte count of the text that follows, 6 for "bulk 0".
        stream += "data " + QByteArray::number(message.size()) + "\n" + message + "\n";
        // Only the first commit needs a parent line, since later ones follow the previous commit
        // on the same ref. The ^0 lets fast-import continue from the branch's existing tip.
        if (i == 0 && exists)
            stream += "from " + ref + "^0\n";
        stream += "M 644 inline bulk.txt\ndata " + QByteArray::number(message.size()) + "\n" + message + "\n\n";
    }
    repository.git({QStringLiteral("fast-import"), QStringLiteral("--quiet")}, stream);
}

std::vector<CommitGraphRow> CollectedPage::rows() const
{
    std::vector<CommitGraphRow> all;
    for (const auto &batch : batches)
        all.insert(all.end(), batch.begin(), batch.end());
    return all;
}

// Reads until the stream has nothing more. An exception is stored instead of thrown, so batches
// that arrived before it stay available and callers must look at the error themselves.
CollectedPage collectPage(HistoryPageStream &stream)
{
    CollectedPage page;
    try {
        while (auto event = stream.next()) {
            if (auto *rows = std::get_if<HistoryStreamRows>(&*event))
                page.batches.push_back(rows->rows);
            else
                page.result = std::get<HistoryStreamFinished>(*event).result;
        }
    } catch (...) {
        page.error = std::current_exception();
    }
    return page;
}

std::shared_ptr<const GitRunner> makeRunner()
{
    return std::make_shared<GitRunner>(nullptr);
}

RepositoryContext contextFor(const TestRepository &repository)
{
    // The temporary runner lives until the whole expression is done, so it outlasts the resolve
    // call.
    return RepositoryContext::resolve(repository.path(), *makeRunner());
}

QStringList pathsOf(const QList<FileHistoryEntry> &entries) { return valuesOf(entries, &FileHistoryEntry::path); }

} // namespace brindlemoor::test
