/*
 * Runs real git in temporary repositories, so the diffs under test are the text git prints. A file
 * is committed and then rewritten, its diff is parsed into a document, and chosen lines of that
 * document can go back to git as a patch for the index.
 */
#include "DiffViews/DiffViewTestSupport.h"

#include "Diff/DiffParser.h"

#include <QAction>
#include <QMenu>

namespace brindlemoor::test {

DiffDocument gitDiff(const TestRepository &repository, const QStringList &extraArguments)
{
    // A git configuration that forces colour would otherwise put escape codes into the text the
    // parser reads.
    return DiffParser::parse(repository.git(QStringList{QStringLiteral("diff"), QStringLiteral("--no-color")} +
                                            extraArguments));
}

TestRepository repositoryWithChange(const QString &path, const QByteArray &before, const QByteArray &after)
{
    TestRepository repository = TestRepository::init();
    repository.commitFile(path, before, QStringLiteral("Start"));
    repository.writeFile(path, after);
    return repository;
}

void applyToIndex(const TestRepository &repository, const DiffDocument &document, qint64 hunk,
                  const std::set<qint64> &lines, PatchStagingEngine::Mode mode)
{
    const QByteArray patch = PatchStagingEngine::buildPatch(document, hunk, lines, mode);
    // git apply refuses hunks without context unless --unidiff-zero is given, and --cached leaves
    // the working file untouched.
    QStringList arguments{QStringLiteral("apply"), QStringLiteral("--cached"), QStringLiteral("--unidiff-zero")};
    if (mode == PatchStagingEngine::Mode::unstage)
        arguments.append(QStringLiteral("--reverse"));
    arguments.append(QStringLiteral("-"));
    repository.git(arguments, patch);
}

QStringList menuTitles(QMenu *menu)
{
    QStringList titles;
    if (!menu)
        return titles;
    for (QAction *action : menu->actions())
        titles.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    return titles;
}

QByteArray numberedLines(int count, int from)
{
    QByteArray text;
    for (int k = from; k < from + count; ++k)
        text += "line " + QByteArray::number(k) + "\n";
    return text;
}

DiffDocument diffChangingLine(int lineCount, int changed)
{
    QByteArray before;
    before.reserve(2 * lineCount);
    for (int k = 0; k < lineCount; ++k)
        before += "x\n";
    QByteArray after = before;
    after.replace(2 * (changed - 1), 1, "y");
    return gitDiff(repositoryWithChange(QStringLiteral("long.txt"), before, after));
}

} // namespace brindlemoor::test
