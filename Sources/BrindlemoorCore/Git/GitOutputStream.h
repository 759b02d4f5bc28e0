#pragma once
// The consumer's end of a streamed git run: chunks of standard output in order, then the end, or the
// run's failure (GitError::commandFailed when git failed or was killed, ProcessLaunchError when it
// could not start). Dropping or cancelling it stops the child (SIGTERM, then SIGKILL after 2 s).

#include "Concurrency/Stream.h"

#include <QByteArray>

namespace brindlemoor {

using GitOutputStream = Stream<QByteArray>;

} // namespace brindlemoor
