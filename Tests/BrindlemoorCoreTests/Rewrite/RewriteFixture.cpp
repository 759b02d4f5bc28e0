#include "RewriteFixture.h"

#include "Support/Thrown.h"

#include <QDir>

namespace brindlemoor::test {

void RewriteFixture::SetUp()
{
    makeEngine(UndoManagerEngine::defaultMaxSnapshotFileBytes);
    repository.commitFile(QStringLiteral("seed.txt"), "seed\n", QStringLiteral("seed"));
    useRepository(repository.path());
}

void RewriteFixture::useRepository(const QString &path)
{
    resolve(path);
    repositoryService = std::make_shared<GitRepositoryService>(context, runner, coordinator, engine, store);
}

RewriteContext RewriteFixture::parts(std::shared_ptr<const GitRunner> withRunner,
                                   std::optional<QString> sequenceEditor) const
{
    return RewriteContext{repositoryService, context,          std::move(withRunner), coordinator, engine,
                        std::move(sequenceEditor)};
}

HistoryRewriteService RewriteFixture::service(std::optional<QString> sequenceEditor) const
{
    return HistoryRewriteService(parts(runner, std::move(sequenceEditor)));
}

std::optional<RepositoryOperationState> RewriteFixture::operation() const
{
    return RepositoryOperationState::detect(context.gitDir);
}

QStringList RewriteFixture::undoLabels() const
{
    QStringList labels;
    for (const UndoJournalRecord &record : engine->listRecords(context, 50))
        labels.append(record.label);
    return labels;
}

QStringList RewriteFixture::transcriptCommands() const
{
    QStringList commands;
    for (const GitTranscriptEntry &entry : runner->transcript()->snapshot())
        commands.append(entry.arguments.join(QLatin1Char(' ')));
    return commands;
}

QString RewriteFixture::rev(const QString &revision) const
{
    return repository.gitText({QStringLiteral("rev-parse"), revision});
}

QStringList RewriteFixture::subjects(const QString &range) const
{
    return repository.gitText({QStringLiteral("log"), QStringLiteral("--format=%s"), QStringLiteral("--reverse"), range})
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void RewriteFixture::stopIn(RepositoryOperationKind kind)
{
    const QString f = QStringLiteral("f.txt");
    GitOutput stopped;
    switch (kind) {
    case RepositoryOperationKind::merge:
        repository.makeMergeConflict(f);
        return;
    case RepositoryOperationKind::cherryPick:
        stopped = repository.gitAtNextDate({QStringLiteral("cherry-pick"), repository.makeDivergingBranches(f)});
        break;
    case RepositoryOperationKind::revert:
        repository.commitFile(f, "base\n", QStringLiteral("base"));
        repository.commitFile(f, "theirs\n", QStringLiteral("theirs"));
        repository.commitFile(f, "ours\n", QStringLiteral("ours"));
        stopped = repository.gitAtNextDate({QStringLiteral("revert"), QStringLiteral("--no-edit"), QStringLiteral("HEAD~1")});
        break;
    case RepositoryOperationKind::rebase: {
        const QString other = repository.makeDivergingBranches(f);
        stopped = repository.gitAtNextDate({QStringLiteral("rebase"), other});
        break;
    }
    case RepositoryOperationKind::applyMailbox: {
        const QString other = repository.makeDivergingBranches(f);
        const QByteArray patch =
            repository.git({QStringLiteral("format-patch"), QStringLiteral("--stdout"), QStringLiteral("-1"), other});
        stopped = repository.gitAtNextDate({QStringLiteral("am"), QStringLiteral("-3")}, patch);
        break;
    }
    }
    ASSERT_NE(stopped.exitCode, 0) << stopped.err.toStdString();
    ASSERT_TRUE(operation().has_value());
    ASSERT_EQ(operation()->kind, kind);
}

QString gitErrorText(const std::function<void()> &body)
{
    const std::optional<GitError> error = thrown<GitError>(body);
    return error ? error->errorDescription() : QStringLiteral("no error");
}

std::optional<GitError::Kind> gitErrorKind(const std::function<void()> &body)
{
    const std::optional<GitError> error = thrown<GitError>(body);
    if (!error)
        ADD_FAILURE() << "no error";
    return error ? std::optional(error->kind()) : std::nullopt;
}

} // namespace brindlemoor::test
