// The transcript mirror: the window's own copy of its runner's transcript, the newest 400 entries,
// fed by one listener that replays what the store holds and then follows it.

#include "State/AppState.h"

#include "Git/GitRunner.h"
#include "Git/GitTranscript.h"
#include "Support/StreamPump.h"

namespace brindlemoor {

void AppState::startTranscriptListener()
{
    transcriptTask->cancel();
    const TaskHandle task = TaskHandle::start();
    transcriptTask = task;
    // The stream alone, not the store: it ends by itself when the store goes with the last runner.
    std::shared_ptr<GitTranscriptSubscription> subscription = m_runner->transcript()->stream();
    StreamPump<GitTranscriptEntry>::start(
        this, task.token(),
        [subscription](const CancellationToken &token) { return subscription->next(token); },
        [this](QList<GitTranscriptEntry> entries) {
            transcriptEntries.mutate([&](QList<GitTranscriptEntry> &mirror) {
                mirror.append(std::move(entries));
                if (mirror.size() > transcriptMirrorLimit)
                    mirror.remove(0, mirror.size() - transcriptMirrorLimit);
            });
        });
}

} // namespace brindlemoor
