/*
 * Checks that PackedCommit returns exactly the CommitRecord it was built from, that
 * CommitAuthorPool shares one author object per name and address, and that GraphEdgeList behaves
 * like the vector of edges it was given. The commit cases come from two helpers, one for making
 * long hexadecimal ids and one for filling a record, with single fields changed afterwards.
 * Sharing in the pool is tested by comparing object addresses, not contents.
 */
#include "History/CommitGraph.h"
#include "History/PackedCommit.h"

#include <gtest/gtest.h>

using namespace brindlemoor;

namespace {

// Twenty repeats of a two-digit pair give a 40-digit id, the length of SHA-1; thirty-two give the
// 64 digits of SHA-256.
QString repeated(const char *pair, int times)
{
    return QString::fromLatin1(pair).repeated(times);
}

// The name and subject hold characters outside ASCII, and the subject also a 0x1f control
// character, so a lossy text conversion would show up in the comparison.
CommitRecord record(const QString &oid, const QString &shortOID, const QStringList &parents)
{
    CommitRecord commit;
    commit.oid = oid;
    commit.shortOID = shortOID;
    commit.parentOIDs = parents;
    commit.authorName = QStringLiteral("Zoë Ångström");
    commit.authorEmail = QStringLiteral("zoe@example.com");
    commit.authorDate = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
    commit.subject = QStringLiteral("Fix ✓ the \x1f odd bytes");
    commit.decorations = QStringList{QStringLiteral("HEAD -> main"), QStringLiteral("tag: v1")};
    return commit;
}

} // namespace

// Every record reads back as it was given, whichever way its ids are held.
TEST(PackedCommitTest, EveryRecordReadsBackAsGiven)
{
    const QString sha1 = repeated("a1", 20);
    const QString sha256 = repeated("0f", 32);
    struct Case {
        const char *name;
        CommitRecord commit;
    };
    CommitRecord bare;
    CommitRecord noDate = record(sha1, sha1.left(7), {});
    noDate.authorDate = QDateTime();
    noDate.decorations.clear();
    noDate.subject.clear();
    // The added "x" makes the short id one character longer than the full id, so it cannot be kept
    // as a mere prefix length.
    CommitRecord longShort = record(sha1, sha1 + QStringLiteral("x"), {repeated("b2", 20)});
    // Odd lengths, upper case, plain names and parents of another length are all forms that
    // packing lower-case digits two to a byte could not give back unchanged. Each row has to
    // survive the round trip all the same.
    const std::vector<Case> cases{
        {"sha-1 merge", record(sha1, sha1.left(9), {repeated("b2", 20), repeated("c3", 20)})},
        {"sha-256 root", record(sha256, sha256.left(12), {})},
        {"odd-length short id", record(sha1, sha1.left(7), {repeated("d4", 20)})},
        {"short id not a prefix", record(sha1, QStringLiteral("deadbee"), {repeated("d4", 20)})},
        {"short id longer than the id", longShort},
        {"names for ids", record(QStringLiteral("A"), QStringLiteral("A"), {QStringLiteral("P"), QStringLiteral("Q")})},
        {"upper-case hex", record(sha1.toUpper(), sha1.left(7).toUpper(), {repeated("b2", 20)})},
        {"odd-length hex", record(QStringLiteral("abc"), QStringLiteral("ab"), {})},
        {"parents of another length", record(sha1, sha1.left(7), {sha256})},
        {"no date, subject or refs", noDate},
        {"nothing at all", bare},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        const PackedCommit packed(test.commit);
        EXPECT_EQ(packed.toRecord(), test.commit);
        EXPECT_EQ(packed.parentCount(), test.commit.parentOIDs.size());
        EXPECT_EQ(packed.isMerge(), test.commit.isMerge());
        EXPECT_TRUE(packed.hasOID(test.commit.oid));
        // One extra digit must be enough to miss, so a comparison of the common prefix alone would
        // fail here.
        EXPECT_FALSE(packed.hasOID(test.commit.oid + QStringLiteral("0")));
        // An empty id has no last character to change.
        if (!test.commit.oid.isEmpty()) {
            QString other = test.commit.oid;
            // Picks a digit that surely differs from the present one: "abc" becomes "ab0", and an
            // id ending in 0 ends in 1. Only the final character changes, which catches a
            // comparison that stops early.
            other[other.size() - 1] = other.back() == u'0' ? u'1' : u'0';
            EXPECT_FALSE(packed.hasOID(other));
        }
        const PackedCommit copy = packed;
        EXPECT_EQ(copy, test.commit);
    }
    // A default PackedCommit and one packed from a default record must be the same value.
    EXPECT_EQ(PackedCommit(), PackedCommit(bare));
    EXPECT_NE(PackedCommit(record(sha1, sha1.left(7), {})), PackedCommit(record(sha256, sha256.left(7), {})));
}

TEST(PackedCommitTest, AuthorPoolHandsOutOneAuthorPerNameAndAddress)
{
    CommitAuthorPool pool;
    // As in a log record: the address right after the name and its NUL.
    const QByteArray fields("Ada\0ada@example.com\0Ada\0ada@example.org", 39);
    // The slices follow the layout of the buffer: name at 0 to 2, NUL at 3, address at 4 to 18,
    // NUL at 19, then the second pair at 20 and 24. The buffer is given its length of 39 because a
    // plain C string would end at the first NUL.
    const SharedCommitAuthor first = pool.intern(QByteArrayView(fields).sliced(0, 3), QByteArrayView(fields).sliced(4, 15));
    // The same text from other memory must find the same author, so the lookup goes by content and
    // not by where the views point.
    const SharedCommitAuthor again = pool.intern(QByteArrayView("Ada"), QByteArrayView("ada@example.com"));
    const SharedCommitAuthor other = pool.intern(QByteArrayView(fields).sliced(20, 3), QByteArrayView(fields).sliced(24, 15));
    EXPECT_EQ(first.data(), again.data());
    // The name is equal and only the address differs, which is enough for a separate author.
    EXPECT_NE(first.data(), other.data());
    EXPECT_EQ(first->email, QStringLiteral("ada@example.com"));
    EXPECT_EQ(other->email, QStringLiteral("ada@example.org"));
}

TEST(PackedCommitTest, AFullAuthorPoolStillHoldsEachNewAuthorOnce)
{
    CommitAuthorPool pool;
    const SharedCommitAuthor early = pool.intern(QByteArrayView("Ada"), QByteArrayView("ada@example.com"));
    // Starts at 1 because Ada already takes one place; the numbered names then bring the pool to
    // exactly maximumAuthors.
    for (qsizetype i = 1; i < CommitAuthorPool::maximumAuthors; ++i) {
        const QByteArray name = QByteArray::number(i);
        (void)pool.intern(QByteArrayView(name), QByteArrayView("someone@example.com"));
    }
    // This is the first author past the limit. Asking for it twice must still give one shared
    // object.
    const SharedCommitAuthor first = pool.intern(QByteArrayView("Late"), QByteArrayView("late@example.com"));
    const SharedCommitAuthor again = pool.intern(QByteArrayView("Late"), QByteArrayView("late@example.com"));
    EXPECT_EQ(first.data(), again.data());
    EXPECT_EQ(early->name, QStringLiteral("Ada")); // an author handed out before stays as it was
}

TEST(GraphEdgeListTest, ListsOfAnyLengthCopyAndCompareAsTheirEdges)
{
    const std::vector<GraphEdge> edges{{0, 0, 0}, {3, 1, 7}, {2, 5, 9}};
    // Runs through lengths 0 to 3, so the empty list and the single edge are covered along with
    // longer ones.
    for (size_t count = 0; count <= edges.size(); ++count) {
        SCOPED_TRACE(count);
        const std::vector<GraphEdge> given(edges.begin(), edges.begin() + qsizetype(count));
        GraphEdgeList list(given);
        EXPECT_EQ(list, given);
        EXPECT_EQ(list.toVector(), given);
        GraphEdgeList copy = list;
        copy.push_back({4, 4, 4});
        EXPECT_EQ(list, given); // the copy owns its edges
        EXPECT_EQ(copy.size(), count + 1);
        EXPECT_EQ(copy.back(), (GraphEdge{4, 4, 4}));
        GraphEdgeList moved = std::move(copy);
        EXPECT_EQ(moved.size(), count + 1);
        // Assigns over a list that holds one edge more, so the old contents must be replaced and
        // not added to.
        moved = list;
        EXPECT_EQ(moved, list);
    }
}
