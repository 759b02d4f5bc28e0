#pragma once
// A runner whose "git" is the misbehaving test child, with its own transcript, activity monitor and
// scratch folder, for tests of the runner's mechanics.

#include "TemporaryDirectory.h"
#include "TestEnvironment.h"

#include "Git/GitActivityMonitor.h"
#include "Git/GitRunner.h"
#include "Git/GitTranscript.h"

#include <QFile>

#include <memory>

namespace brindlemoor::test {

struct FakeGit {
    std::shared_ptr<GitTranscriptStore> transcript = std::make_shared<GitTranscriptStore>(500);
    GitActivityMonitor monitor;
    GitRunner runner{transcript, GitRunnerConfiguration{testChildPath(), std::nullopt, std::nullopt, std::nullopt}};
    TemporaryDirectory folder;

    FakeGit() { runner.setActivityMonitor(&monitor); }
    // The file the child's "count" and "lock-fail" modes count their runs in.
    [[nodiscard]] QString counter() const { return folder.filePath(QStringLiteral("counter")); }
    [[nodiscard]] int runs() const
    {
        QFile file(counter());
        return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toInt() : 0;
    }
};

} // namespace brindlemoor::test
