#include "Safety/RepositoryTrustStore.h"

#include "Support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace brindlemoor;
using namespace brindlemoor::test;

namespace {

using FindingKind = RepositoryTrustFinding::Kind;

RepositoryTrustReport reportOf(const QString &directory, const QString &pagerValue)
{
    return {directory, {{FindingKind::configKey, QStringLiteral("core.pager"), pagerValue, QStringLiteral("file:c")}}};
}

struct StoreFixture {
    TemporaryDirectory folder{QStringLiteral("defaults")};
    UserDefaults defaults{folder.filePath(QStringLiteral("Brindlemoor.conf"))};
    RepositoryTrustStore store{defaults};
};

} // namespace

TEST(RepositoryTrustStoreTest, TrustsExactlyTheAcceptedFindings)
{
    StoreFixture f;
    EXPECT_TRUE(f.store.isTrusted({QStringLiteral("/repos/clean"), {}}));
    EXPECT_FALSE(f.defaults.contains(QString::fromLatin1(RepositoryTrustStore::defaultsKey)));

    const RepositoryTrustReport accepted = reportOf(QStringLiteral("/repos/a"), QStringLiteral("less"));
    EXPECT_FALSE(f.store.isTrusted(accepted));
    f.store.markTrusted(accepted);
    EXPECT_TRUE(f.store.isTrusted(accepted));
    // A fresh store on the same domain sees it too.
    EXPECT_TRUE(RepositoryTrustStore(f.defaults).isTrusted(accepted));

    RepositoryTrustReport added = accepted;
    added.findings.append({FindingKind::executableHook, QStringLiteral("pre-commit"), QStringLiteral("p#sha256:00"), {}});
    for (const RepositoryTrustReport &changed :
         {reportOf(QStringLiteral("/repos/a"), QStringLiteral("more")), added,
          reportOf(QStringLiteral("/repos/moved"), QStringLiteral("less"))})
        EXPECT_FALSE(f.store.isTrusted(changed));

    // Another repository's acceptance keeps this one's.
    const RepositoryTrustReport other = reportOf(QStringLiteral("/repos/b"), QStringLiteral("cat"));
    f.store.markTrusted(other);
    EXPECT_TRUE(f.store.isTrusted(accepted));
    EXPECT_TRUE(f.store.isTrusted(other));
}

TEST(RepositoryTrustStoreTest, AReportThatCouldNotBeCheckedIsNeverTrusted)
{
    StoreFixture f;
    const RepositoryTrustReport failed{
        QStringLiteral("/repos/a"),
        {{FindingKind::scanError, QStringLiteral("repository"), QStringLiteral("timed out"), QStringLiteral("/repos/a")}}};
    f.store.markTrusted(failed);
    EXPECT_FALSE(f.store.isTrusted(failed));
    EXPECT_FALSE(f.defaults.contains(QString::fromLatin1(RepositoryTrustStore::defaultsKey)));
}

TEST(RepositoryTrustStoreTest, AMalformedEntryReadsAsEmptyAndIsReplaced)
{
    StoreFixture f;
    const RepositoryTrustReport report = reportOf(QStringLiteral("/repos/a"), QStringLiteral("less"));
    const QString key = QString::fromLatin1(RepositoryTrustStore::defaultsKey);
    // The right fingerprint beside a value that is not text, a list, broken JSON.
    const QStringList malformed{QStringLiteral("{\"/repos/a\": \"") + report.trustFingerprint() +
                                    QStringLiteral("\", \"/repos/z\": 5}"),
                                QStringLiteral("[1, 2]"), QStringLiteral("{")};
    for (const QString &stored : malformed) {
        f.defaults.setValue(key, stored);
        EXPECT_FALSE(f.store.isTrusted(report)) << stored.toStdString();
    }
    f.store.markTrusted(report);
    EXPECT_EQ(f.defaults.string(key), QStringLiteral("{\"/repos/a\":\"") + report.trustFingerprint() +
                                          QStringLiteral("\"}"));
}

TEST(RepositoryTrustStoreTest, SimultaneousAcceptancesFromSeveralStoresAllSurvive)
{
    StoreFixture f;
    std::vector<RepositoryTrustReport> reports;
    for (int i = 0; i < 8; ++i)
        reports.push_back(reportOf(QStringLiteral("/repos/") + QString::number(i), QStringLiteral("less")));
    std::vector<std::thread> threads;
    for (const RepositoryTrustReport &report : reports)
        threads.emplace_back([&f, report] { RepositoryTrustStore(f.defaults).markTrusted(report); });
    for (std::thread &thread : threads)
        thread.join();
    for (const RepositoryTrustReport &report : reports)
        EXPECT_TRUE(f.store.isTrusted(report)) << report.directory.toStdString();
}
