/*
 * Discards selected lines of a work tree change and checks the file, the index and the undo
 * journal. The fixture commits a four-line f.txt and edits it, and the tests parse git's diff of
 * that edit and pick lines from its hunk by their text. The parsed diff is a snapshot, so a
 * discard must notice when the index or the file has moved on. Two guards do that: the expected
 * index blob, if given, and a dry run of the patch.
 */
#include "Rewrite/LineDiscard.h"

#include "Diff/DiffParser.h"

#include "RewriteFixture.h"

#include "Support/DiffLineSelection.h"

using namespace brindlemoor;
using namespace brindlemoor::test;

class LineDiscardTest : public RewriteFixture {
protected:
    void SetUp() override
    {
        RewriteFixture::SetUp();
        repository.writeFile(QStringLiteral("g.txt"), "g\n");
        repository.commitFile(QStringLiteral("f.txt"), "one\ntwo\nthree\nfour\n", QStringLiteral("f"));
        // One line replaced and two appended, with two unchanged lines between. That is within
        // git's three lines of context, so everything lands in a single hunk with four changed
        // lines.
        repository.writeFile(QStringLiteral("f.txt"), "one\nTWO\nthree\nfour\nfive\nsix\n");
    }
    [[nodiscard]] DiffDocument workingDiff(const QString &path = QStringLiteral("f.txt")) const
    {
        // A plain diff compares the work tree with the index, not with HEAD. The "--" keeps the
        // path from being taken for a revision, which matters once the file is deleted.
        return DiffParser::parse(repository.git({QStringLiteral("diff"), QStringLiteral("--no-color"), QStringLiteral("--"), path}));
    }
    [[nodiscard]] QString indexBlob(const QString &path) const
    {
        // ":path" names the blob the index holds for the path.
        return repository.gitText({QStringLiteral("rev-parse"), QStringLiteral(":") + path});
    }
};

TEST_F(LineDiscardTest, Labels)
{
    const DiffDocument document = workingDiff();
    ASSERT_EQ(document.hunks.size(), 1);
    const qint64 header = document.hunks[0].headerLineIndex;
    // All four changed lines together are a chunk; fewer are counted, with a singular for one.
    // Context lines and indexes outside the hunk must not count, so "+five" with three strays is
    // still "1 line".
    const struct {
        QList<QByteArray> lines;
        bool withContextAndStrays;
        const char *label;
    } cases[] = {
        {{"-two", "+TWO", "+five", "+six"}, false, "Discard chunk in f.txt"},
        {{"-two", "+TWO", "+five", "+six"}, true, "Discard chunk in f.txt"},
        {{"+five"}, true, "Discard 1 line in f.txt"},
        {{"+five", "+six"}, false, "Discard 2 lines in f.txt"},
    };
    for (const auto &c : cases) {
        std::set<qint64> selected = linesWithText(document, 0, c.lines);
        if (c.withContextAndStrays) {
            selected.insert(header + 1); // the context line "one"
            // This index lies beyond the last line of the document, and 0 lies before the hunk
            // header.
            selected.insert(document.lines.size() + 5);
            selected.insert(0);
        }
        EXPECT_EQ(LineDiscard::label(document, 0, selected, QStringLiteral("f.txt")), QString::fromUtf8(c.label));
    }
}

TEST_F(LineDiscardTest, DiscardsSelectedLinesAndUndoesByteForByte)
{
    // A staged change in another file gives the index content of its own that the discard could
    // disturb.
    repository.writeFile(QStringLiteral("g.txt"), "g staged\n");
    repository.git({QStringLiteral("add"), QStringLiteral("g.txt")});
    // write-tree turns the index into a tree id, so equal ids before and after mean equal index
    // content.
    const QString indexTree = repository.gitText({QStringLiteral("write-tree")});
    const QByteArray edited = repository.readFile(QStringLiteral("f.txt"));
    const DiffDocument document = workingDiff();

    const UndoJournalingResult journal = service().lines().discardLines(
        document, 0, linesWithText(document, 0, {"-two", "+TWO", "+six"}), indexBlob(QStringLiteral("f.txt")), std::nullopt);
    ASSERT_TRUE(journal.record);
    EXPECT_EQ(journal.record->label, QStringLiteral("Discard 3 lines in f.txt"));
    // "two" is back and "six" is gone, while "five", which was not selected, stays.
    EXPECT_EQ(repository.readFile(QStringLiteral("f.txt")), "one\ntwo\nthree\nfour\nfive\n");
    EXPECT_EQ(repository.gitText({QStringLiteral("write-tree")}), indexTree);

    undoLatest();
    EXPECT_EQ(repository.readFile(QStringLiteral("f.txt")), edited);
    EXPECT_EQ(repository.gitText({QStringLiteral("write-tree")}), indexTree);
}

TEST_F(LineDiscardTest, StaleIndexAndStaleFileChangeNothing)
{
    const DiffDocument document = workingDiff();
    const std::set<qint64> five = linesWithText(document, 0, {"+five"});
    const QString blob = indexBlob(QStringLiteral("f.txt"));
    const LineDiscard lines = service().lines();

    // Staging gives the index a new blob, so the one noted with the diff no longer matches.
    repository.git({QStringLiteral("add"), QStringLiteral("f.txt")});
    const QString staged = indexBlob(QStringLiteral("f.txt"));
    EXPECT_EQ(gitErrorText([&] { lines.discardLines(document, 0, five, blob, std::nullopt); }),
              QStringLiteral("Index changed before staging f.txt: Expected index blob ") + blob +
                  QStringLiteral(", found ") + staged + QLatin1Char('.'));
    // With no index entry left there is no blob to name, and the message says "none".
    repository.git({QStringLiteral("rm"), QStringLiteral("-q"), QStringLiteral("--cached"), QStringLiteral("f.txt")});
    EXPECT_TRUE(gitErrorText([&] { lines.discardLines(document, 0, five, blob, std::nullopt); })
                    .endsWith(QStringLiteral(", found none.")));
    // Puts the index back to HEAD without touching the work tree, so the cases below are about the
    // file alone.
    repository.git({QStringLiteral("reset"), QStringLiteral("-q")});

    // Without an expected blob the dry run is the guard: the file no longer holds the selected line.
    repository.writeFile(QStringLiteral("f.txt"), "one\nTWO\nthree\nfour\nFIVE\nsix\n");
    EXPECT_EQ(gitErrorKind([&] { lines.discardLines(document, 0, five, std::nullopt, std::nullopt); }),
              GitError::Kind::staleIndex);
    EXPECT_EQ(repository.readFile(QStringLiteral("f.txt")), "one\nTWO\nthree\nfour\nFIVE\nsix\n");
    // The context line "one" is the whole selection. The file is still stale here, but the empty
    // selection is what gets reported.
    EXPECT_EQ(gitErrorText([&] { lines.discardLines(document, 0, {document.hunks[0].headerLineIndex + 1}, std::nullopt,
                                                    std::nullopt); }),
              QStringLiteral("Invalid patch: No addition or deletion lines selected."));
    EXPECT_TRUE(undoLabels().isEmpty());
}

// For a deletion the new path is /dev/null, so label and journal have to use the old one.
// Discarding the deletion brings the file back.
TEST_F(LineDiscardTest, ADeletedFileIsJournaledUnderItsOldPath)
{
    repository.removeFile(QStringLiteral("seed.txt"));
    const DiffDocument document = workingDiff(QStringLiteral("seed.txt"));
    ASSERT_EQ(document.files[0].newPath, QStringLiteral("/dev/null"));
    const std::set<qint64> all = linesWithText(document, 0, {"-seed"});
    const UndoJournalingResult journal = service().lines().discardLines(document, 0, all, std::nullopt, std::nullopt);
    ASSERT_TRUE(journal.record);
    EXPECT_EQ(journal.record->label, QStringLiteral("Discard chunk in seed.txt"));
    EXPECT_EQ(repository.readFile(QStringLiteral("seed.txt")), "seed\n");

    repository.removeFile(QStringLiteral("seed.txt"));
    // The second deletion gives the same diff, so the line indexes in "all" still fit the newly
    // parsed document. A name passed in replaces the path in the label.
    const UndoJournalingResult named =
        service().lines().discardLines(workingDiff(QStringLiteral("seed.txt")), 0, all, std::nullopt, QStringLiteral("shown.txt"));
    ASSERT_TRUE(named.record);
    EXPECT_EQ(named.record->label, QStringLiteral("Discard chunk in shown.txt"));
}
