/*
 * Checks that stashes dropped through the undo engine come back in their old places, and that the
 * engine reads repository state correctly. A drop stores the whole stash list in its record and
 * pins the dropped commits with refs; the undo rebuilds the list from these and removes the pins.
 * Two tests recreate by hand what a stopped undo or drop leaves behind. The probe tests then
 * compare reads of HEAD, refs and index with git's own answers, and the last one feeds raw bytes
 * to the index entry parser without a repository.
 */
#include "UndoEngineFixture.h"

#include <QSet>

using namespace brindlemoor;
using namespace brindlemoor::test;

class UndoStashDropTest : public UndoEngineFixture {
protected:
    // Stashes s0 (newest) .. s<n-1>, each with its own message.
    QStringList makeStashes(int count)
    {
        // Counts down because git puts the newest stash at index 0. For a count of 3 it pushes s2,
        // s1, s0, so that in the returned list position i holds the stash with message s<i>.
        for (int i = count - 1; i >= 0; --i) {
            repository.writeFile(QStringLiteral("a.txt"), QByteArray("change ") + QByteArray::number(i) + "\n");
            git({QStringLiteral("stash"), QStringLiteral("push"), QStringLiteral("-q"), QStringLiteral("-m"),
                 QStringLiteral("s%1").arg(i)});
        }
        return stashOids();
    }
    // Reads the list afresh through the engine, newest first, so each call shows the state at that
    // moment.
    QStringList stashOids() const
    {
        QStringList oids;
        for (const StashUndoEntry &entry : engine->readStashStack(context))
            oids.append(entry.oid);
        return oids;
    }
    QStringList stashMessages() const
    {
        QStringList messages;
        for (const StashUndoEntry &entry : engine->readStashStack(context))
            messages.append(entry.message);
        return messages;
    }
};

// Drops stashes 1 and 3 out of five and expects the undo to slot them back between the others,
// messages included, rather than pile them on top.
TEST_F(UndoStashDropTest, DropsDeepestFirstAndUndoRestoresTheExactOrder)
{
    const QStringList oids = makeStashes(5);
    const QStringList messagesBefore = stashMessages();
    EXPECT_EQ(messagesBefore.first(), QStringLiteral("On ") + repository.currentBranch() + QStringLiteral(": s0"));

    // The third id belongs to no stash. Unknown ids are passed over as long as at least one of the
    // others is found, so the count below is 2.
    const UndoableStashDropResult result = engine->performUndoableStashDrop(
        {oids.at(3), oids.at(1), QStringLiteral("0000000000000000000000000000000000000000")}, QStringLiteral("Drop"),
        context, *coordinator);
    EXPECT_EQ(result.droppedCount, 2);
    ASSERT_TRUE(result.record);
    const UndoJournalRecord &record = *result.record;
    ASSERT_EQ(record.droppedStashes->size(), 2);
    // Index 3 goes before index 1. Dropping from the deep end leaves the positions nearer the top
    // as they were; the other way round, stash 3 would have moved up to index 2 by the time its
    // turn came.
    EXPECT_EQ(record.droppedStashes->at(0).originalIndex, 3);
    EXPECT_EQ(record.droppedStashes->at(1).originalIndex, 1);
    EXPECT_EQ(record.stashStackBeforeDrop->size(), 5);
    // The pins are listed from the top of the stack down, the reverse of the drop order, and are
    // numbered by the original index.
    EXPECT_EQ(*record.stashPinRefs, (QStringList{UndoManagerEngine::stashPinRefName(record.id, 1),
                                                 UndoManagerEngine::stashPinRefName(record.id, 3)}));
    EXPECT_EQ(stashOids(), (QStringList{oids.at(0), oids.at(2), oids.at(4)}));
    EXPECT_EQ(undoRefs().size(), 2);

    engine->undoLatest(context, *coordinator);
    EXPECT_EQ(stashOids(), oids);
    EXPECT_EQ(stashMessages(), messagesBefore);
    EXPECT_TRUE(undoRefs().isEmpty());
}

// Once a new stash lies on top, the list is no longer the recorded one minus the drops, and the
// old positions mean nothing. The undo then puts the dropped stashes on top in their old relative
// order and leaves the present ones alone: 1, 3, newer, 0, 2.
TEST_F(UndoStashDropTest, AStashSavedMeanwhileSendsTheDroppedOnesOnTop)
{
    const QStringList oids = makeStashes(4);
    engine->performUndoableStashDrop({oids.at(1), oids.at(3)}, QStringLiteral("Drop"), context, *coordinator);
    repository.writeFile(QStringLiteral("a.txt"), "newer\n");
    git({QStringLiteral("stash"), QStringLiteral("push"), QStringLiteral("-q")});
    const QString newer = stashOids().first();

    engine->undoLatest(context, *coordinator);
    EXPECT_EQ(stashOids(), (QStringList{oids.at(1), oids.at(3), newer, oids.at(0), oids.at(2)}));
}

// Both refusals must come before anything is written, so neither a pin nor a journal record may be
// left behind.
TEST_F(UndoStashDropTest, SelectionErrors)
{
    expectPrecondition([&] { engine->performUndoableStashDrop({}, QStringLiteral("Drop"), context, *coordinator); },
                       QStringLiteral("No stashes selected."));
    // With one stash present, the second error can only come from the selection and not from an
    // empty list.
    makeStashes(1);
    expectPrecondition(
        [&] {
            engine->performUndoableStashDrop({QStringLiteral("abc")}, QStringLiteral("Drop"), context, *coordinator);
        },
        QStringLiteral("None of the selected stashes exist anymore (stash list changed)."));
    EXPECT_TRUE(undoRefs().isEmpty());
    EXPECT_FALSE(engine->latestRecord(context));
}

// To put stash 3 back at the bottom, the undo has to lift the stashes above it off the list for a
// time. The test stops after the first lift, with only stashes 1 and 2 listed, and the next undo
// must bring back both 0 and 3.
TEST_F(UndoStashDropTest, ALiftInterruptedPartWayLosesNoStashAndTheNextUndoFinishes)
{
    const QStringList oids = makeStashes(4);
    const UndoJournalRecord record =
        *engine->performUndoableStashDrop({oids.at(3)}, QStringLiteral("Drop"), context, *coordinator).record;
    // As an undo stopped after lifting stash 0 leaves it: lifted off the list, held by its pin.
    git({QStringLiteral("update-ref"), UndoManagerEngine::recoveryRefPrefix() + record.id + QStringLiteral("/lift-0"),
         oids.at(0)});
    git({QStringLiteral("stash"), QStringLiteral("drop"), QStringLiteral("-q"), QStringLiteral("stash@{0}")});

    engine->undoLatest(context, *coordinator);
    EXPECT_EQ(stashOids(), oids);
    EXPECT_TRUE(undoRefs().isEmpty());
}

// A record may claim more than really happened. Stash 2 was dropped, stash 1 is only marked as
// dropped, and finishing the step must cut the record down to what the stash list confirms.
TEST_F(UndoStashDropTest, ADropInterruptedPartWayKeepsWhatItDroppedForUndo)
{
    const QStringList oids = makeStashes(3);
    UndoJournalRecord record =
        *engine->performUndoableStashDrop({oids.at(2)}, QStringLiteral("Drop"), context, *coordinator).record;
    // As a program killed after the first of two drops leaves it: the record still means to drop both.
    StashUndoEntry second = record.stashStackBeforeDrop->at(1);
    record.droppedStashes->append(second);
    // An in-flight step marks the record as unfinished; finishInterruptedSteps looks for it and
    // clears it.
    record.inFlight = UndoInFlightStep{};
    UndoJournalTable(store).save(record);

    engine->finishInterruptedSteps(context, *coordinator);
    const auto completed = engine->latestRecord(context);
    ASSERT_TRUE(completed);
    EXPECT_FALSE(completed->inFlight);
    EXPECT_EQ(completed->label, QStringLiteral("Drop (interrupted)"));
    ASSERT_EQ(completed->droppedStashes->size(), 1);
    EXPECT_EQ(completed->droppedStashes->first().oid, oids.at(2));

    // Only stash 2 is put back. Had stash 1 stayed in the record, the undo could have listed it
    // twice.
    engine->undoLatest(context, *coordinator);
    EXPECT_EQ(stashOids(), oids);
    EXPECT_TRUE(undoRefs().isEmpty());
}

class UndoStateProbesTest : public UndoEngineFixture {};

// Goes through the three states of HEAD: on a branch with a commit, detached with no branch name,
// and on an unborn branch with no commit. In between it checks what counts as a resolvable ref.
TEST_F(UndoStateProbesTest, HeadRefsAndTheIndex)
{
    const UndoStateProbes &probes = engine->probes();
    const QString head = repository.headOid();
    EXPECT_EQ(probes.readHeadState(context), (HeadState{branchRef(), head}));
    // An annotated tag is an object of its own. The probe must return the id of that object and
    // not the commit behind it, or a restored tag would lose its annotation.
    git({QStringLiteral("tag"), QStringLiteral("-a"), QStringLiteral("-m"), QStringLiteral("t"), QStringLiteral("v1")});
    EXPECT_EQ(probes.resolveRefOID(QStringLiteral("refs/tags/v1"), context), rev(QStringLiteral("refs/tags/v1")));
    EXPECT_NE(probes.resolveRefOID(QStringLiteral("refs/tags/v1"), context), head);
    EXPECT_FALSE(probes.resolveRefOID(QStringLiteral("refs/heads/nope"), context));
    // A ref that points at a tree instead of a commit or tag is reported as absent.
    git({QStringLiteral("update-ref"), QStringLiteral("refs/custom/tree"), rev(QStringLiteral("HEAD^{tree}"))});
    EXPECT_FALSE(probes.resolveRefOID(QStringLiteral("refs/custom/tree"), context));
    EXPECT_EQ(probes.writeIndexTree(context), rev(QStringLiteral("HEAD^{tree}")));
    // An empty path list means no entries. Handed to git as it stands, a missing path filter would
    // list the whole index.
    EXPECT_TRUE(probes.readIndexEntries({}, context).isEmpty());

    git({QStringLiteral("switch"), QStringLiteral("-q"), QStringLiteral("--detach")});
    EXPECT_EQ(probes.readHeadState(context), (HeadState{std::nullopt, head}));
    git({QStringLiteral("switch"), QStringLiteral("-q"), QStringLiteral("--orphan"), QStringLiteral("unborn")});
    EXPECT_EQ(probes.readHeadState(context), (HeadState{QStringLiteral("refs/heads/unborn"), std::nullopt}));
}

// Reads index entries for a path with a space, a tab and a line break, next to a file in conflict.
// Tab and line break are also separators in git's plain listing, so the path survives only if the
// output is read NUL-separated and split at the first tab.
TEST_F(UndoStateProbesTest, IndexEntriesOfOddPathsAndConflicts)
{
    const QString odd = QStringLiteral("sp ace\ttab\nline.txt");
    repository.writeFile(odd, "odd\n");
    repository.commitAll(QStringLiteral("odd"));
    repository.makeMergeConflict(QStringLiteral("c.txt"));
    const UndoStateProbes &probes = engine->probes();
    EXPECT_TRUE(probes.hasUnmergedIndexEntries(context));
    // Git cannot write a tree from an index with unresolved entries, so the probe returns nothing.
    EXPECT_FALSE(probes.writeIndexTree(context));

    QStringList many;
    // Adds about 284 KB of paths that are not in the index. The long request must give exactly the
    // same entries as the short one.
    for (int i = 0; i < 5000; ++i)
        many.append(QStringLiteral("not/there/%1-with-a-long-name-to-make-the-list-long.txt").arg(i));
    many += {odd, QStringLiteral("c.txt"), QStringLiteral("a.txt")};
    const auto few = probes.readIndexEntries({odd, QStringLiteral("c.txt"), QStringLiteral("a.txt"), QStringLiteral("x")}, context);
    const auto entries = probes.readIndexEntries(many, context);
    EXPECT_EQ(few, entries);
    EXPECT_EQ(QSet<QString>(entries.keyBegin(), entries.keyEnd()),
              (QSet<QString>{odd, QStringLiteral("c.txt"), QStringLiteral("a.txt")}));
    EXPECT_EQ(entries.value(odd).stage0->mode, QStringLiteral("100644"));
    EXPECT_FALSE(entries.value(QStringLiteral("c.txt")).stage0);
    // A conflict on both sides leaves stages 1, 2 and 3, for the base, ours and theirs, and no
    // stage 0.
    EXPECT_EQ(entries.value(QStringLiteral("c.txt")).unmergedStages.size(), 3);
    EXPECT_EQ(entries.value(QStringLiteral("c.txt")).unmergedStages.at(2).stage, 3);

    git({QStringLiteral("add"), QStringLiteral("c.txt")});
    EXPECT_FALSE(probes.hasUnmergedIndexEntries(context));
}

// A record counts only if it ends in NUL, has a tab before the path and a header of mode, id and
// numeric stage. Broken records are skipped one by one, so "link" is still found after three of
// them.
TEST(UndoIndexEntryParserTest, SkipsMalformedRecords)
{
    const QByteArray output("100644 abc 0\tgood\0"
                            "no tab here\0"
                            "100644 abc\tshort header\0"
                            "100644 abc x\tbad stage\0"
                            "120000 def 0\tlink\0"
                            "100644 aaa 7\todd stage\0"
                            "100644 abc 0\ttrailing without nul",
                            sizeof("100644 abc 0\tgood\0no tab here\0100644 abc\tshort header\0100644 abc x\tbad "
                                   "stage\0120000 def 0\tlink\0100644 aaa 7\todd stage\0100644 abc 0\ttrailing "
                                   "without nul") -
                                1);
    const auto entries = UndoStateProbes::parseIndexEntries(output);
    EXPECT_EQ(QSet<QString>(entries.keyBegin(), entries.keyEnd()),
              (QSet<QString>{QStringLiteral("good"), QStringLiteral("link"), QStringLiteral("odd stage")}));
    EXPECT_EQ(entries.value(QStringLiteral("link")).stage0, (IndexStage0{QStringLiteral("120000"), QStringLiteral("def")}));
    // Stage 7 is a number, so the path gets its entry, but it is neither stage 0 nor one of the
    // conflict stages and both parts stay empty.
    EXPECT_FALSE(entries.value(QStringLiteral("odd stage")).stage0);
    EXPECT_TRUE(entries.value(QStringLiteral("odd stage")).unmergedStages.isEmpty());
}
