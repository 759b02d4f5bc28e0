/*
 * Checks the undo journal record as a plain value and as JSON, together with the outcome value an
 * undo reports. Two builders feed the tests: a bare record with nothing captured and a full one
 * with varied fields set, and the JSON cases start from the bare record's own encoding. The
 * table-driven tests make a new record or object for each row and change one aspect of it, so a
 * failure points at that change. Decoding errors are checked by kind and by the dotted path of the
 * offending key. No repository, store or file is touched, and the tests share no state.
 */
#include "Undo/UndoJournalRecord.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <functional>

namespace brindlemoor {
namespace {

// Sets five identifying fields and leaves the rest at their defaults. Tests rely on those defaults
// counting as nothing captured, so a field set here would shift the expected values in the
// derived-property table and the list of absent JSON keys.
UndoJournalRecord bareRecord()
{
    UndoJournalRecord record;
    record.id = QStringLiteral("0f8e4c1a-5b7d-4e2a-9c3b-1d2e3f4a5b6c");
    // The 456 milliseconds are deliberate input for the date checks: a codec that kept whole
    // seconds would return 1,700,000,123,000 and fail the round trip.
    record.createdAt = QDateTime::fromMSecsSinceEpoch(1'700'000'123'456, Qt::UTC);
    record.label = QStringLiteral("Commit");
    record.worktreePath = QStringLiteral("/work/repo");
    record.commonGitDirPath = QStringLiteral("/work/repo/.git");
    return record;
}

// Describes a file whose content was not captured because of its size. The byte count is what
// marks it as skipped; there is no payload path, and the fingerprint carries the same 300,000,000
// bytes instead of a content hash.
FileUndoSnapshot oversizeFile(const QString &path)
{
    FileUndoSnapshot file;
    file.relativePath = path;
    file.existedBefore = true;
    file.originalSHA256 = QStringLiteral("large:300000000:1700000000");
    file.skippedOversizeByteCount = 300'000'000;
    return file;
}

// Gives the round trip something to lose in nested lists, optionals and numbers. Values that sit
// side by side differ where they can, so that two fields swapped by the codec do not compare
// equal.
UndoJournalRecord fullRecord()
{
    UndoJournalRecord record = bareRecord();
    // The quotes in the label have to be escaped in the JSON and restored on reading.
    record.label = QStringLiteral("Rebase \"feature\" (partial)");
    record.headSymbolicRefBefore = QStringLiteral("refs/heads/main");
    record.headOIDBefore = QStringLiteral("1111111111111111111111111111111111111111");
    record.headSymbolicRefAfter = QStringLiteral("refs/heads/main");
    record.headOIDAfter = QStringLiteral("2222222222222222222222222222222222222222");
    record.switchBackOnUndo = true;
    // The first ref existed before and moved, so it has an old commit and a pin ref. The second
    // was created by the operation, so both of those are empty and only the commit after it is
    // known.
    record.refSnapshots = {RefUndoSnapshot{QStringLiteral("refs/heads/main"),
                                           QStringLiteral("1111111111111111111111111111111111111111"),
                                           QStringLiteral("refs/brindlemoor-undo/x/0123456789abcdef"),
                                           QStringLiteral("2222222222222222222222222222222222222222")},
                           RefUndoSnapshot{QStringLiteral("refs/heads/new"), std::nullopt, std::nullopt,
                                           QStringLiteral("3333333333333333333333333333333333333333")}};
    FileUndoSnapshot link;
    link.relativePath = QStringLiteral("dir/link");
    link.existedBefore = true;
    link.isSymlink = true;
    link.symlinkDestination = QStringLiteral("../target");
    // Octal 0777 is 511 in decimal, which is how a JSON number shows it.
    link.originalPOSIXMode = 0777;
    link.originalSHA256 = QStringLiteral("symlink:../target");
    FileUndoSnapshot file;
    file.relativePath = QStringLiteral("src/main.cpp");
    file.existedBefore = true;
    file.journalPayloadPath = QStringLiteral("/data/undo-payloads/x.pack");
    // Larger than 4,294,967,295, so an offset squeezed through 32 bits anywhere on the way would
    // come back changed.
    file.payloadOffset = 5'000'000'000;
    file.payloadLength = 42;
    file.originalSHA256 = QString(64, QLatin1Char('a'));
    file.expectedPostOpFingerprint = QString(64, QLatin1Char('b'));
    file.originalIndexMode = QStringLiteral("100644");
    file.originalIndexOID = QStringLiteral("4444444444444444444444444444444444444444");
    // Stages 2 and 3 without stage 1 are what Git keeps for a path added on both sides with no
    // common ancestor. The modes differ as well, so the entries cannot be mixed up unnoticed.
    file.originalUnmergedStages = QList<IndexStageSnapshot>{
        {QStringLiteral("100644"), QStringLiteral("5555555555555555555555555555555555555555"), 2},
        {QStringLiteral("100755"), QStringLiteral("6666666666666666666666666666666666666666"), 3}};
    // The order matters to other tests, which read the regular file at position 1 and the oversize
    // file at position 2. New snapshots belong at the end.
    record.fileSnapshots = {link, file, oversizeFile(QStringLiteral("big.bin"))};
    record.indexTreeBefore = QStringLiteral("7777777777777777777777777777777777777777");
    record.indexTreeAfter = QStringLiteral("8888888888888888888888888888888888888888");
    record.worktreeHadUnmergedIndex = true;
    record.isPartialFailure = true;
    record.checkoutRestoredRefOnUndo = QStringLiteral("refs/heads/main");
    // A stored false is not the same as no value. The bare record leaves this optional empty, so
    // between them the two records make the codec keep both states apart.
    record.recoverFilesToSeparateDirectoryOnUndo = false;
    // The dropped entry also appears in the stack below with the same position, 1, as it would
    // after dropping the second newest stash.
    record.droppedStashes = QList<StashUndoEntry>{{QStringLiteral("9999"), QStringLiteral("On main: wip"), 1}};
    record.stashStackBeforeDrop = QList<StashUndoEntry>{{QStringLiteral("aaaa"), QStringLiteral("newest"), 0},
                                                        {QStringLiteral("9999"), QStringLiteral("On main: wip"), 1}};
    record.createdStashOIDs = QStringList{QStringLiteral("bbbb")};
    record.stashPinRefs = QStringList{QStringLiteral("refs/brindlemoor-undo/x/stash-1")};
    // The two flags differ, so a decoder that exchanged them would fail the comparison.
    record.inFlight = UndoInFlightStep{true, false};
    return record;
}

// Returns a new object on each call, so a test may remove or replace keys without affecting the
// next case.
QJsonObject bareJson()
{
    return bareRecord().toJson();
}

// One row of the table below: a change applied to a bare record, and the answers expected from the
// three derived properties afterwards.
struct DerivedCase {
    const char *name;
    std::function<void(UndoJournalRecord &)> change;
    bool movesRefsOrHead;
    bool restoresStashes;
    bool isHollow;
};

// Pins down when a record counts as moving refs or HEAD, as restoring stashes, and as hollow. The
// properties are not simple opposites: a captured index tree moves nothing and restores no stash,
// yet the record is not hollow.
TEST(UndoJournalRecordTest, DerivedPropertiesFollowTheirRules)
{
    const QString a = QStringLiteral("aaaa");
    const QString b = QStringLiteral("bbbb");
    const std::vector<DerivedCase> cases = {
        {"nothing captured", [](UndoJournalRecord &) {}, false, false, true},
        {"switch back only", [](UndoJournalRecord &r) { r.switchBackOnUndo = true; }, true, false, false},
        {"ref unchanged",
         [&](UndoJournalRecord &r) { r.refSnapshots = {{QStringLiteral("refs/heads/x"), a, std::nullopt, a}}; }, false,
         false, true},
        {"ref created",
         [&](UndoJournalRecord &r) { r.refSnapshots = {{QStringLiteral("refs/heads/x"), std::nullopt, std::nullopt, a}}; },
         true, false, false},
        {"ref deleted",
         [&](UndoJournalRecord &r) { r.refSnapshots = {{QStringLiteral("refs/heads/x"), a, std::nullopt, std::nullopt}}; },
         true, false, false},
        {"ref absent both sides",
         [](UndoJournalRecord &r) { r.refSnapshots = {{QStringLiteral("refs/heads/x"), {}, {}, {}}}; }, false, false,
         true},
        {"head moved, checkout ref restores it",
         [&](UndoJournalRecord &r) {
             // The commit changes from a to b, which alone would count as a move, as the next case
             // shows. Naming the ref that checkout restores takes HEAD out of the count, and with
             // nothing else captured the record is hollow.
             r.headOIDBefore = a;
             r.headOIDAfter = b;
             r.checkoutRestoredRefOnUndo = QStringLiteral("refs/heads/main");
         },
         false, false, true},
        {"head moved",
         [&](UndoJournalRecord &r) {
             r.headOIDBefore = a;
             r.headOIDAfter = b;
         },
         true, false, false},
        {"head detached at the same commit",
         [&](UndoJournalRecord &r) {
             // The commit is the same on both sides, but HEAD was on a branch before and on none
             // after. Comparing commits alone would miss this move.
             r.headSymbolicRefBefore = QStringLiteral("refs/heads/main");
             r.headOIDBefore = a;
             r.headOIDAfter = a;
         },
         true, false, false},
        {"index captured", [&](UndoJournalRecord &r) { r.indexTreeBefore = a; }, false, false, false},
        {"only the stack before a drop",
         [&](UndoJournalRecord &r) { r.stashStackBeforeDrop = QList<StashUndoEntry>{{a, QStringLiteral("m"), 0}}; },
         false, false, true},
        {"empty dropped list", [](UndoJournalRecord &r) { r.droppedStashes = QList<StashUndoEntry>{}; }, false, false,
         true},
        {"stash dropped",
         [&](UndoJournalRecord &r) { r.droppedStashes = QList<StashUndoEntry>{{a, QStringLiteral("m"), 0}}; }, false,
         true, false},
        {"stash created", [&](UndoJournalRecord &r) { r.createdStashOIDs = QStringList{a}; }, false, true, false},
        {"only an oversize file",
         [](UndoJournalRecord &r) { r.fileSnapshots = {oversizeFile(QStringLiteral("big.bin"))}; }, false, false, true},
        {"oversize file and a file that did not exist",
         [](UndoJournalRecord &r) {
             // This snapshot has no skipped byte count, and adding it is enough to turn the hollow
             // answer from true, in the case above, to false.
             FileUndoSnapshot created;
             created.relativePath = QStringLiteral("new.txt");
             r.fileSnapshots = {oversizeFile(QStringLiteral("big.bin")), created};
         },
         false, false, false},
    };
    for (const DerivedCase &c : cases) {
        SCOPED_TRACE(c.name);
        UndoJournalRecord record = bareRecord();
        c.change(record);
        EXPECT_EQ(record.movesRefsOrHead(), c.movesRefsOrHead);
        EXPECT_EQ(record.restoresStashes(), c.restoresStashes);
        EXPECT_EQ(record.isHollow(), c.isHollow);
    }
}

// The list of skipped paths leaves out the link and the regular file and keeps the order of the
// snapshots, without sorting: big.bin comes before also/big.iso.
TEST(UndoJournalRecordTest, SkippedLargeFilesAreListedInSnapshotOrder)
{
    UndoJournalRecord record = fullRecord();
    record.fileSnapshots.append(oversizeFile(QStringLiteral("also/big.iso")));
    EXPECT_EQ(record.skippedLargeFilePaths(), (QStringList{QStringLiteral("big.bin"), QStringLiteral("also/big.iso")}));
    // Position 2 is the oversize file and position 1 the regular file with a stored payload, so
    // both answers of the property are covered.
    EXPECT_TRUE(record.fileSnapshots.at(2).isContentUnrecoverable());
    EXPECT_FALSE(record.fileSnapshots.at(1).isContentUnrecoverable());
}

// Encodes to bytes and decodes again, once with nearly everything absent and once with nearly
// everything present.
TEST(UndoJournalRecordTest, RoundTripKeepsEveryFieldAndTheExactDate)
{
    for (const UndoJournalRecord &record : {bareRecord(), fullRecord()}) {
        const UndoJournalRecord back = UndoJournalRecord::fromJsonBytes(record.toJsonBytes());
        EXPECT_EQ(back, record);
        // Compares the milliseconds as numbers as well, because the date travels as fractional
        // seconds and a rounding slip of one millisecond is easiest to see here.
        EXPECT_EQ(back.createdAt.toMSecsSinceEpoch(), record.createdAt.toMSecsSinceEpoch());
    }
}

TEST(UndoJournalRecordTest, WritesCompactJsonWithReferenceDatesAndNoNulls)
{
    const QByteArray bytes = bareRecord().toJsonBytes();
    EXPECT_FALSE(bytes.contains('\n'));
    // A plain byte search is enough because no text in the bare record contains this word. Empty
    // optionals must leave their key out, not write a null.
    EXPECT_FALSE(bytes.contains("null"));
    const QJsonObject object = QJsonDocument::fromJson(bytes).object();
    // 1,700,000,123.456 seconds after 1970 is that minus 978,307,200 after 2001.
    EXPECT_DOUBLE_EQ(object.value(QStringLiteral("createdAt")).toDouble(), 721'692'923.456);
    for (const char *absent : {"headOIDBefore", "indexTreeBefore", "droppedStashes", "createdStashOIDs",
                               "recoverFilesToSeparateDirectoryOnUndo", "checkoutRestoredRefOnUndo", "inFlight"})
        EXPECT_FALSE(object.contains(QLatin1String(absent))) << absent;
    EXPECT_EQ(object.value(QStringLiteral("refSnapshots")).toArray(), QJsonArray());
    // A false flag is still written, since decoding rejects a record that lacks this key.
    EXPECT_EQ(object.value(QStringLiteral("switchBackOnUndo")), QJsonValue(false));

    // Position 1 is src/main.cpp, the regular file of the full record.
    const QJsonObject file = fullRecord().toJson().value(QStringLiteral("fileSnapshots")).toArray().at(1).toObject();
    // The full record never sets a mode for this file, so this is the default: octal 0644, which
    // is 6 × 64 + 4 × 8 + 4 = 420.
    EXPECT_EQ(file.value(QStringLiteral("originalPOSIXMode")).toInteger(), 420);
    EXPECT_EQ(file.value(QStringLiteral("payloadOffset")).toInteger(), 5'000'000'000);
    EXPECT_FALSE(file.contains(QStringLiteral("skippedOversizeByteCount")));
}

// Removes one key at a time and expects the error to name exactly that key. A field that becomes
// required in the decoder needs an entry in this list to be covered.
TEST(UndoJournalRecordTest, EveryRequiredKeyIsNeeded)
{
    const QStringList required = {QStringLiteral("id"), QStringLiteral("createdAt"), QStringLiteral("label"),
                                  QStringLiteral("worktreePath"), QStringLiteral("commonGitDirPath"),
                                  QStringLiteral("switchBackOnUndo"), QStringLiteral("refSnapshots"),
                                  QStringLiteral("fileSnapshots"), QStringLiteral("worktreeHadUnmergedIndex"),
                                  QStringLiteral("isPartialFailure")};
    for (const QString &key : required) {
        // Starts from a complete object in each round, so only one key is missing at a time.
        QJsonObject object = bareJson();
        object.remove(key);
        try {
            (void)UndoJournalRecord::fromJson(object);
            // Records the failure without leaving the loop, so the remaining keys are still tried.
            ADD_FAILURE() << "decoded without " << key.toStdString();
        } catch (const UndoRecordDecodingError &error) {
            EXPECT_EQ(error.kind(), UndoRecordDecodingError::Kind::keyNotFound);
            EXPECT_EQ(error.codingPath(), key);
        }
    }
}

TEST(UndoJournalRecordTest, OptionalKeysMayBeNullOrMissingAndUnknownKeysAreIgnored)
{
    QJsonObject object = bareJson();
    // For an optional key an explicit null reads the same as a missing key. For a required key it
    // is a type mismatch, which the test of wrong types checks.
    object.insert(QStringLiteral("checkoutRestoredRefOnUndo"), QJsonValue::Null);
    object.insert(QStringLiteral("droppedStashes"), QJsonValue::Null);
    // Unknown keys are skipped, so a record with an additional field still decodes to an equal
    // value.
    object.insert(QStringLiteral("someFutureField"), QStringLiteral("x"));
    const UndoJournalRecord record = UndoJournalRecord::fromJson(object);
    EXPECT_EQ(record, bareRecord());
    EXPECT_FALSE(record.recoverFilesToSeparateDirectoryOnUndo.has_value());

    // Escaped slashes and any key order are valid JSON of the same record.
    const QByteArray text = "{\"isPartialFailure\":false,\"worktreeHadUnmergedIndex\":false,\"fileSnapshots\":[],"
                            "\"refSnapshots\":[],\"switchBackOnUndo\":false,\"commonGitDirPath\":\"\\/r\\/.git\","
                            "\"worktreePath\":\"\\/r\",\"label\":\"L\",\"createdAt\":0.5,\"id\":\"i\"}";
    const UndoJournalRecord parsed = UndoJournalRecord::fromJsonBytes(text);
    EXPECT_EQ(parsed.worktreePath, QStringLiteral("/r"));
    EXPECT_FALSE(parsed.inFlight); // a record from before steps were kept in flight is a completed one
    // Half a second after the start of 2001 is 978,307,200 + 0.5 seconds after 1970, or
    // 978,307,200,500 milliseconds.
    EXPECT_EQ(parsed.createdAt.toMSecsSinceEpoch(), 978'307'200'500);
}

// Separates three kinds of failure: a missing key, a value of the wrong JSON type, and a number of
// the right type that is out of range. The path joins keys and list positions with dots.
TEST(UndoJournalRecordTest, WrongTypesAndBrokenTextDoNotDecode)
{
    struct Case {
        const char *name;
        std::function<void(QJsonObject &)> change;
        UndoRecordDecodingError::Kind kind;
        QString codingPath;
    };
    // Turns a change to one file object into a change to the whole record. The file becomes the
    // only list element, which is why the expected paths contain position 0.
    const auto withFile = [](const std::function<void(QJsonObject &)> &changeFile) {
        // The inner function is copied because the parameter refers to a temporary that is gone
        // once the case table has been built. Capturing it by reference would leave it dangling
        // when the loop runs.
        return [changeFile](QJsonObject &object) {
            FileUndoSnapshot snapshot;
            snapshot.relativePath = QStringLiteral("a.txt");
            QJsonObject file = snapshot.toJson();
            changeFile(file);
            object.insert(QStringLiteral("fileSnapshots"), QJsonArray{file});
        };
    };
    // A mode of 70000 is a proper integer but exceeds 65535, so it is corrupted data, while 1.5 is
    // not an integer at all and counts as a type mismatch.
    const std::vector<Case> cases = {
        {"label is a number", [](QJsonObject &o) { o.insert(QStringLiteral("label"), 3); },
         UndoRecordDecodingError::Kind::typeMismatch, QStringLiteral("label")},
        {"required key is null", [](QJsonObject &o) { o.insert(QStringLiteral("id"), QJsonValue::Null); },
         UndoRecordDecodingError::Kind::typeMismatch, QStringLiteral("id")},
        {"present optional of the wrong type", [](QJsonObject &o) { o.insert(QStringLiteral("headOIDAfter"), true); },
         UndoRecordDecodingError::Kind::typeMismatch, QStringLiteral("headOIDAfter")},
        {"date as text", [](QJsonObject &o) { o.insert(QStringLiteral("createdAt"), QStringLiteral("2024")); },
         UndoRecordDecodingError::Kind::typeMismatch, QStringLiteral("createdAt")},
        {"nested required key missing",
         withFile([](QJsonObject &f) { f.remove(QStringLiteral("relativePath")); }),
         UndoRecordDecodingError::Kind::keyNotFound, QStringLiteral("fileSnapshots.0.relativePath")},
        {"integer with a fraction", withFile([](QJsonObject &f) { f.insert(QStringLiteral("payloadLength"), 1.5); }),
         UndoRecordDecodingError::Kind::typeMismatch, QStringLiteral("fileSnapshots.0.payloadLength")},
        {"mode beyond 16 bits",
         withFile([](QJsonObject &f) { f.insert(QStringLiteral("originalPOSIXMode"), 70000); }),
         UndoRecordDecodingError::Kind::dataCorrupted, QStringLiteral("fileSnapshots.0.originalPOSIXMode")},
        {"list element not an object",
         [](QJsonObject &o) { o.insert(QStringLiteral("refSnapshots"), QJsonArray{QStringLiteral("refs/heads/x")}); },
         UndoRecordDecodingError::Kind::typeMismatch, QStringLiteral("refSnapshots.0")},
        {"in-flight mark not an object", [](QJsonObject &o) { o.insert(QStringLiteral("inFlight"), true); },
         UndoRecordDecodingError::Kind::typeMismatch, QStringLiteral("inFlight")},
        {"in-flight mark without its flags", [](QJsonObject &o) { o.insert(QStringLiteral("inFlight"), QJsonObject()); },
         UndoRecordDecodingError::Kind::keyNotFound, QStringLiteral("inFlight.capturesHead")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QJsonObject object = bareJson();
        c.change(object);
        try {
            (void)UndoJournalRecord::fromJson(object);
            ADD_FAILURE() << "decoded";
        } catch (const UndoRecordDecodingError &error) {
            EXPECT_EQ(error.kind(), c.kind);
            EXPECT_EQ(error.codingPath(), c.codingPath);
        }
    }
    // Cut-off text fails to parse, and the next line is valid JSON whose root is not an object.
    // Both must surface as the same error type, so callers need only one handler.
    EXPECT_THROW((void)UndoJournalRecord::fromJsonBytes("{\"id\":"), UndoRecordDecodingError);
    EXPECT_THROW((void)UndoJournalRecord::fromJsonBytes("[]"), UndoRecordDecodingError);
}

TEST(UndoJournalRecordTest, PathsWithStrayBytesSurviveTheJson)
{
    // A file name that is not UTF-8 reaches the record as text holding lone surrogates (PathBytes.h).
    UndoJournalRecord record = bareRecord();
    FileUndoSnapshot file;
    // 0xDCE9 is a low surrogate without a high one before it, which well-formed UTF-8 cannot
    // express. An ordinary conversion would replace it, and the path would no longer name the same
    // file.
    file.relativePath = QStringLiteral("caf") + QChar(0xDCE9) + QStringLiteral(".txt");
    record.fileSnapshots = {file};
    const UndoJournalRecord back = UndoJournalRecord::fromJsonBytes(record.toJsonBytes());
    EXPECT_EQ(back.fileSnapshots.at(0).relativePath, file.relativePath);
}

TEST(UndoJournalRecordTest, OutcomesCompareCaseLabelAndRecoveryDetails)
{
    const auto recovered = UndoOutcome::recoveredToSeparateDirectory(
        QStringLiteral("Commit"), QStringLiteral("/data/recoveries/x"), {QStringLiteral("a.txt")});
    EXPECT_EQ(recovered.label(), QStringLiteral("Commit"));
    EXPECT_EQ(UndoOutcome::restoredCleanly(QStringLiteral("Commit")), UndoOutcome::restoredCleanly(QStringLiteral("Commit")));
    EXPECT_NE(UndoOutcome::restoredCleanly(QStringLiteral("Commit")), recovered);
    // Same label and same directory as the first outcome, but with an empty file list in place of
    // a.txt, so the list has to take part in the comparison.
    EXPECT_NE(recovered, UndoOutcome::recoveredToSeparateDirectory(QStringLiteral("Commit"),
                                                                   QStringLiteral("/data/recoveries/x"), {}));
}

} // namespace
} // namespace brindlemoor
