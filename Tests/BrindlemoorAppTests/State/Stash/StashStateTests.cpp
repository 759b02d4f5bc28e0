// The stash topic's pure rules: which stashes a filter lists, the name of an exported patch and the
// branch name proposed for a stash.

#include "State/Stash/StashState.h"

#include "QStringPrinter.h"

#include <gtest/gtest.h>

namespace brindlemoor {
namespace {

// Without an id, the index is padded to forty digits: stash 7 gets thirty-nine zeros and a 7, so
// no two indexes share an id.
StashInfo stash(int index, const QString &message, const QString &oid = {})
{
    StashInfo info;
    info.index = index;
    info.oid = oid.isEmpty() ? QStringLiteral("%1").arg(index, 40, 10, QLatin1Char('0')) : oid;
    info.refName = QStringLiteral("stash@{%1}").arg(index);
    info.message = message;
    return info;
}

TEST(StashRules, TheFilterIsASubstringOfReferenceMessageIdOrBranch)
{
    QList<StashInfo> stashes;
    // Indexes 0, 3, 6 and 9 get the branch message, the other eight the one with a non-ASCII
    // capital.
    for (int i = 0; i < 12; ++i)
        stashes.append(stash(i, i % 3 == 0 ? QStringLiteral("WIP on feature/Login: step %1").arg(i)
                                           : QStringLiteral("On main: Über %1").arg(i)));
    stashes[5].oid = QStringLiteral("deadbeef") + QString(32, QLatin1Char('1'));
    // Blanks around a query are dropped, and a query of nothing else lists all twelve stashes.
    // Case is ignored, for Ü too, but u does not find ü. The query is matched as one piece: "step
    // 3 more" finds nothing although stash 3 says "step 3", and "STASH@{1" has no closing brace,
    // so it finds 1, 10 and 11.
    const struct {
        QString query;
        QList<int> listed;
    } cases[] = {
        {QStringLiteral(" \n\t"), {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
        {QStringLiteral("feature/login"), {0, 3, 6, 9}},
        {QStringLiteral("STASH@{1"), {1, 10, 11}},
        {QStringLiteral("  deadbeef "), {5}},
        {QStringLiteral("über 7"), {7}},
        {QStringLiteral("uber"), {}},
        {QStringLiteral("step 3 more"), {}},
    };
    for (const auto &c : cases) {
        QList<int> listed;
        for (const StashInfo &info : StashState::filtered(stashes, c.query))
            listed.append(int(info.index));
        EXPECT_EQ(listed, c.listed) << c.query.toStdString();
    }
}

TEST(StashRules, PatchNamesAndProposedBranches)
{
    // The patch name carries the first seven characters of this id, abcdef1.
    const QString oid = QStringLiteral("abcdef1234567890abcdef1234567890abcdef12");
    EXPECT_EQ(StashState::patchFileName(stash(0, QString(), oid)), QStringLiteral("stash-0-abcdef1.patch"));
    EXPECT_EQ(StashState::patchFileName(stash(12, QString(), oid)), QStringLiteral("stash-12-abcdef1.patch"));
    // The branch named before the colon gets "-stash" appended. A detached head, or a message
    // without that form, names no branch, so the short id takes its place.
    const struct {
        QString message;
        QString proposed;
    } cases[] = {
        {QStringLiteral("WIP on feature/login: abc1234 work"), QStringLiteral("feature/login-stash")},
        {QStringLiteral("On main: saved"), QStringLiteral("main-stash")},
        {QStringLiteral("WIP on (no branch): abc1234 detached"), QStringLiteral("stash-abcdef1")},
        {QStringLiteral("a message of its own"), QStringLiteral("stash-abcdef1")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(StashState::proposedBranchName(stash(0, c.message, oid)), c.proposed) << c.message.toStdString();
}

} // namespace
} // namespace brindlemoor
