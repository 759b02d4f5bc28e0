#pragma once
// Finding, off the GUI thread, the repository a folder lies in.

#include "Git/GitRunner.h"
#include "Git/RepositoryContext.h"
#include "Support/EngineCall.h"

#include <QObject>
#include <QString>

#include <memory>
#include <utility>

namespace brindlemoor {

// Resolves the repository `folder` lies in with `runner` on the I/O pool, and hands its context (or
// the failure) to `located` on the GUI thread while `receiver` lives.
template <class Located>
void locateRepository(QObject *receiver, const QString &folder, std::shared_ptr<GitRunner> runner, Located located)
{
    EngineCall::start(
        receiver,
        [folder, runner = std::move(runner)](const CancellationToken &token) {
            return RepositoryContext::resolve(folder, *runner, token);
        },
        std::move(located));
}

} // namespace brindlemoor
