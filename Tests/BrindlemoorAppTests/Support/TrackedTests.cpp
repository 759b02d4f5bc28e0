// The accessor rule as one mechanism, and the observer that turns a turn's changes into one render.

#include "Support/StateObserver.h"
#include "Support/Tracked.h"

#include <QCoreApplication>
#include <QList>
#include <QSignalSpy>
#include <QString>

#include <gtest/gtest.h>

#include <functional>

namespace brindlemoor {
namespace {

// Checks tracked fields in two layers: first the writes, counted through the owner's changed
// signal, then an observer that gathers such changes and calls a render callback from the event
// loop. The keys join the layers: a field is built with one, and an observer is told which keys of
// which owner to react to. A write alone renders nothing, so the observer tests must run
// processEvents before they expect a new count.
enum class TrackedKey { text, list, always };

class Owner final : public TrackedObject {
public:
    Tracked<QString> text{this, TrackedKey::text, QStringLiteral("a")};
    Tracked<QList<int>> list{this, TrackedKey::list, {1, 2}};
    // Same type and starting value as text, so writing "a" to both shows the difference between
    // the wrappers alone.
    AlwaysTracked<QString> always{this, TrackedKey::always, QStringLiteral("a")};
};

TEST(Tracked, NotifiesWhenTheRuleSaysSo)
{
    struct Case {
        const char *name;
        std::function<void(Owner &)> write;
        int notifications;
    };
    // Assignment compares with the stored value, so writing {1, 2} over {1, 2} is quiet. mutate
    // does not compare: even an empty change notifies once.
    const Case cases[] = {
        {"equal text", [](Owner &o) { o.text = QStringLiteral("a"); }, 0},
        {"different text", [](Owner &o) { o.text = QStringLiteral("b"); }, 1},
        {"equal list", [](Owner &o) { o.list = QList<int>{1, 2}; }, 0},
        {"in-place change that changes nothing", [](Owner &o) { o.list.mutate([](QList<int> &) {}); }, 1},
        {"append", [](Owner &o) { o.list.mutate([](QList<int> &l) { l.append(3); }); }, 1},
        {"equal value of an always-notifying value", [](Owner &o) { o.always = QStringLiteral("a"); }, 1},
    };
    for (const Case &c : cases) {
        // A fresh owner for each case, since an earlier write would change which value counts as
        // equal.
        Owner owner;
        QSignalSpy spy(&owner, &TrackedObject::changed);
        c.write(owner);
        EXPECT_EQ(spy.count(), c.notifications) << c.name;
    }
}

TEST(Tracked, WriteBackRunsOnQuietWritesAndBeforeTheNotification)
{
    Owner owner;
    QSignalSpy spy(&owner, &TrackedObject::changed);
    QList<int> notificationsSeenByWriteBack;
    // Records how many signals had gone out when the write-back ran. The equal "a" records 0 and
    // sends none; "b" records 0 and then sends one. Notifying first would give {0, 1}.
    owner.text.setWriteBack([&](const QString &) { notificationsSeenByWriteBack.append(int(spy.count())); });

    owner.text = QStringLiteral("a");
    owner.text = QStringLiteral("b");
    EXPECT_EQ(notificationsSeenByWriteBack, (QList<int>{0, 0}));
    EXPECT_EQ(spy.count(), 1);
}

TEST(Tracked, NormalizerDecidesEqualityOnTheNormalizedValue)
{
    Owner owner;
    owner.text.setNormalizer([](QString &value) { value = value.toLower(); });
    QSignalSpy spy(&owner, &TrackedObject::changed);
    // "A" is lowered to "a" before the comparison and so equals the stored value; comparing the
    // raw text would notify.
    owner.text = QStringLiteral("A");
    EXPECT_EQ(owner.text.get(), QStringLiteral("a"));
    EXPECT_EQ(spy.count(), 0);
}

TEST(StateObserver, RendersOnceForAllChangesOfATurn)
{
    Owner owner;
    int renders = 0;
    StateObserver observer(&owner, {TrackedKey::text, TrackedKey::list}, [&] { ++renders; });

    owner.text = QStringLiteral("b");
    owner.list.mutate([](QList<int> &l) { l.append(3); });
    owner.text = QStringLiteral("c");
    owner.always = QStringLiteral("unwatched");
    EXPECT_EQ(renders, 0) << "rendering waits for the next turn";
    QCoreApplication::processEvents();
    EXPECT_EQ(renders, 1);

    // Written alone this time: in the turn above, the watched writes would have hidden a render
    // caused by this key.
    owner.always = QStringLiteral("still unwatched");
    QCoreApplication::processEvents();
    EXPECT_EQ(renders, 1);

    owner.text = QStringLiteral("d");
    QCoreApplication::processEvents();
    EXPECT_EQ(renders, 2);
}

TEST(StateObserver, RendersOnceATurnAcrossSourcesAndTellsTheirKeysApart)
{
    Owner first;
    Owner second;
    int renders = 0;
    StateObserver observer(&first, {TrackedKey::text}, [&] { ++renders; });
    observer.watch(&second, {TrackedKey::list});

    first.text = QStringLiteral("b");
    second.list.mutate([](QList<int> &l) { l.append(3); });
    QCoreApplication::processEvents();
    EXPECT_EQ(renders, 1) << "changes of both sources in one turn";

    // Equal key numbers of different sources are different keys.
    second.text = QStringLiteral("b");
    // Each owner now changes the key watched only on the other. Pooling the keys of both sources
    // would render here and give 2.
    first.list.mutate([](QList<int> &l) { l.append(3); });
    QCoreApplication::processEvents();
    EXPECT_EQ(renders, 1);

    // A watched pair again, which shows the silence above came from the keys and not from an
    // observer that had stopped.
    second.list.mutate([](QList<int> &l) { l.append(4); });
    QCoreApplication::processEvents();
    EXPECT_EQ(renders, 2);
}

} // namespace
} // namespace brindlemoor
