#pragma once
// What the pull-request tests share: a window on a real repository whose hosting client talks to a
// loopback server replaying the providers' replies, tokens in the test session's keyring (removed
// afterwards), replies held until the test lets them go, and GitHub pages made to measure.

#include "State/PullRequests/PullRequestsState.h"
#include "State/StateTestSupport.h"

#include "HostingTestServer.h"
#include "TestRepository.h"

#include <QByteArray>
#include <QSemaphore>
#include <QStringList>

#include <gtest/gtest.h>

#include <atomic>
#include <initializer_list>
#include <memory>

namespace brindlemoor::test {

// A GitHub page of open pull requests with these numbers, each headed by its number padded to 40 digits.
[[nodiscard]] QByteArray githubPulls(std::initializer_list<int> numbers);
[[nodiscard]] QString headOf(int number);
// Where GitHub's check runs of pull request n's head are asked for.
[[nodiscard]] QByteArray githubCheckRunsTarget(int number);
// That page, with a link to the next one when a target is given.
[[nodiscard]] CannedResponse githubPage(std::initializer_list<int> numbers, const QByteArray &nextTarget = {});
[[nodiscard]] QList<qint64> numbersOf(const QList<PullRequestItem> &items);

// A reply that waits until released; every waiter is let go when the gate goes.
class HeldReply final {
public:
    ~HeldReply() { m_gate.release(1000); }
    [[nodiscard]] HostingReplayServer::Handler holding(CannedResponse response);
    void release(int count = 1) { m_gate.release(count); }
    [[nodiscard]] int waiting() const { return m_waiting; }

private:
    QSemaphore m_gate;
    std::atomic<int> m_waiting{0};
};

class PullRequestsTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    [[nodiscard]] PullRequestsState &prs() const { return state->pullRequests(); }
    // Saved under the key for the length of the test.
    void saveToken(const QString &key, const QString &token);
    [[nodiscard]] bool loaded() { return finishes([&](auto done) { prs().loadPullRequests(done); }); }
    [[nodiscard]] bool loadedMore() { return finishes([&](auto done) { prs().loadMorePullRequests(done); }); }
    [[nodiscard]] int requestsTo(const QByteArray &methodAndTarget) const;

    HostingReplayServer server;
    StateHarness harness;
    TestRepository repository = TestRepository::init();
    std::unique_ptr<AppState> state;
    QStringList savedKeys;
};

} // namespace brindlemoor::test
