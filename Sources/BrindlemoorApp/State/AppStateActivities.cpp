// Activities and status texts: activities that show only when they outlast their delay, the
// completion message that clears itself after 2.6 s, and the last error with its dismissal.

#include "State/AppState.h"

#include "Diff/DiffDocument.h"
#include "Support/Clock.h"
#include "Support/ErrorText.h"

#include <algorithm>
#include <cmath>

namespace brindlemoor {

namespace {

double clampedProgress(double progress)
{
    // NaN needs its own test because clamp compares, and every comparison with NaN is false, so it
    // would pass through. 1.2 becomes 1.0 and -0.1 becomes 0.0.
    return std::isnan(progress) ? 0.0 : std::clamp(progress, 0.0, 1.0);
}

} // namespace

// An activity is either pending or visible, never both. A delay below 1 ms shows it at once;
// otherwise it waits in the pending maps and an endActivity before the delay is over means it
// never appears. Beginning one also takes away the previous completion message and its timer.
QUuid AppState::beginActivity(const QString &title, std::optional<double> progress, int delayMilliseconds)
{
    const QUuid id = QUuid::createUuid();
    m_transientStatusTask.cancel();
    transientStatusMessage = std::nullopt;
    ActivityItem item{id, ErrorText::redacted(title), progress, m_clock->now()};
    if (delayMilliseconds < 1) {
        activeActivities.mutate([&](QList<ActivityItem> &items) { items.append(std::move(item)); });
        return id;
    }
    m_pendingActivityItems.insert(id, std::move(item));
    const TaskHandle task = TaskHandle::start();
    m_pendingActivityTasks.insert(id, task);
    m_clock->sleep(std::chrono::milliseconds(delayMilliseconds), task.token(), this, [this, id, task] {
        // Removing the handle doubles as the check that the activity has not ended, since
        // endActivity takes the same entry out.
        if (task.isCancelled() || !m_pendingActivityTasks.remove(id))
            return;
        const auto pending = m_pendingActivityItems.constFind(id);
        if (pending == m_pendingActivityItems.cend())
            return;
        // Copied before the erase, which invalidates the iterator. Updates made during the delay
        // went into this item, so it appears with its latest title and progress.
        ActivityItem shown = *pending;
        m_pendingActivityItems.erase(pending);
        activeActivities.mutate([&](QList<ActivityItem> &items) { items.append(std::move(shown)); });
    });
    return id;
}

// An empty argument leaves that field as it is. The id is looked up among the visible items first,
// then the pending ones; an unknown or ended id is ignored.
void AppState::updateActivity(const QUuid &id, const std::optional<QString> &title, std::optional<double> progress)
{
    const auto apply = [&](ActivityItem &item) {
        if (title)
            item.title = ErrorText::redacted(*title);
        if (progress)
            item.progress = clampedProgress(*progress);
    };
    const QList<ActivityItem> &visible = activeActivities.get();
    const auto found =
        std::find_if(visible.cbegin(), visible.cend(), [&](const ActivityItem &item) { return item.id == id; });
    if (found != visible.cend()) {
        // The search uses const iterators, so the position is carried into mutate, where the list
        // can be written.
        const qsizetype index = found - visible.cbegin();
        activeActivities.mutate([&](QList<ActivityItem> &items) { apply(items[index]); });
        return;
    }
    if (const auto pending = m_pendingActivityItems.find(id); pending != m_pendingActivityItems.end())
        apply(*pending);
}

void AppState::endActivity(const QUuid &id, const std::optional<QString> &completionMessage)
{
    m_pendingActivityTasks.take(id).cancel();
    m_pendingActivityItems.remove(id);
    const auto matches = [&](const ActivityItem &item) { return item.id == id; };
    // Asked first so that the list is not mutated for an activity that ended before it was ever
    // shown.
    const bool removed = std::any_of(activeActivities->cbegin(), activeActivities->cend(), matches);
    if (removed)
        activeActivities.mutate([&](QList<ActivityItem> &items) { items.removeIf(matches); });

    // An error on screen is never covered by a success message.
    if (!completionMessage || lastError->has_value())
        return;
    transientStatusMessage = *completionMessage;
    const QString message = transientStatusMessage->value_or(QString());
    m_transientStatusTask.cancel();
    const TaskHandle task = TaskHandle::start();
    m_transientStatusTask = task;
    m_clock->sleep(transientStatusDuration, task.token(), this, [this, task, message] {
        // The text is compared as well as the token, so the timer clears only the message it was
        // started for.
        if (task.isCancelled() || transientStatusMessage.get() != message)
            return;
        transientStatusMessage = std::nullopt;
    });
}

void AppState::dismissLastError()
{
    if (!lastError->has_value())
        return;
    lastError = std::nullopt;
}

void AppState::reportUnrecoverableLargeFiles(const QStringList &paths)
{
    if (paths.isEmpty())
        return;
    lastError = QStringLiteral("Undo cannot restore ") + paths.join(QStringLiteral(", "))
                 + QStringLiteral(": larger than ") + DiffRenderedLine::formatByteCount(largeFileJournalLimitBytes)
                + QStringLiteral(", so its content was not journaled.");
}

} // namespace brindlemoor
