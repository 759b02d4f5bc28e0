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
#include <memory>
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

// A reply that waits until released; every waiter is let go when the gate goes. The route keeps
// the gate alive, so a request that comes after its case (or its HeldReply) has ended waits on a
// gate already opened, never on a later case's.
class HeldReply final {
public:
    ~HeldReply() { m_gate->semaphore.release(1000); }
    [[nodiscard]] HostingReplayServer::Handler holding(CannedResponse response);
    void release(int count = 1) { m_gate->semaphore.release(count); }
    [[nodiscard]] int waiting() const { return m_gate->waiting; }

private:
    struct Gate {
        QSemaphore semaphore;
        std::atomic<int> waiting{0};
    };
    std::shared_ptr<Gate> m_gate = std::make_shared<Gate>();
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
