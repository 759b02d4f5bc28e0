#pragma once
// The environment every git child receives: inherited variables that would point git at another
// repository removed, common tool folders on PATH, no terminal prompts, credential prompts routed to
// our helpers, and two safety settings passed through git's environment configuration.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <vector>

namespace brindlemoor {

using GitEnvironment = std::map<QString, QString>;

struct GitEnvironmentInputs {
    GitEnvironment processEnvironment;
    std::optional<QString> sshAuthSockOverride;
    GitEnvironment customEnvironment;
    std::optional<QString> askpassPath;
    std::optional<QString> sshAskpassPath;
    bool readOnly = false;
    bool literalPathspecs = false;
    GitEnvironment extra;
    QString homeDirectory;
};

[[nodiscard]] GitEnvironment buildGitEnvironment(const GitEnvironmentInputs &inputs);

// The seven inherited variables that locate a repository.
[[nodiscard]] const QStringList &strippedGitEnvKeys();
// Folders appended to PATH when missing, in order.
[[nodiscard]] QStringList gitPathAdditions(const QString &homeDirectory);
// A name a child can receive: not empty, no "=" and no NUL (either would let a value pose as another variable).
[[nodiscard]] bool isUsableEnvironmentName(const QString &name);

[[nodiscard]] GitEnvironment currentProcessEnvironment();
// The process's "NAME=value" entries as they stand, in order, and the environment they make.
[[nodiscard]] std::vector<QByteArray> currentProcessEnvironmentEntries();
[[nodiscard]] GitEnvironment processEnvironmentFrom(const std::vector<QByteArray> &entries);
// Whether the process's entries are still exactly `entries`.
[[nodiscard]] bool isCurrentProcessEnvironment(const std::vector<QByteArray> &entries);
[[nodiscard]] std::vector<QByteArray> encodeEnvironment(const GitEnvironment &environment);

} // namespace brindlemoor
