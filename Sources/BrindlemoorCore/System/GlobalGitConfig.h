#pragma once
// The user's global git configuration as the settings edit it: identity, signing, and (read only)
// the signature format and the configured diff and merge tools, all through `git config --global`.

#include "Git/GitEnvironment.h"

#include <QString>
#include <QStringList>

namespace brindlemoor {

class GitRunner;

struct GlobalGitConfigSnapshot {
    QString userName;
    QString userEmail;
    QString signingKey;
    bool signCommits = false;
    QString gpgFormat;
    QString allowedSignersFile;
    QString diffTool;
    QString mergeTool;
    // Keys git could not read (as opposed to keys that are not set). Their fields are empty only
    // because nothing was learnt, so a save does not take that emptiness as a request to remove them.
    QStringList unreadableKeys;

    bool operator==(const GlobalGitConfigSnapshot &) const = default;
};

namespace SystemEnvironmentHelper {

// The eight keys, in the order they are read.
[[nodiscard]] const QStringList &globalGitConfigKeys();

// Reads all keys at once; never fails. Each string is trimmed, empty when unset or unreadable.
[[nodiscard]] GlobalGitConfigSnapshot loadGlobalGitConfig(const GitRunner &runner);

// Writes user.name, user.email, user.signingkey, commit.gpgsign and gpg.ssh.allowedSignersFile in
// that order; an empty value removes the key. Throws the runner's error of the first write that
// fails; the writes before it stay.
void saveGlobalGitConfig(const GlobalGitConfigSnapshot &snapshot, const GitRunner &runner);
// The same, writing only the keys whose value differs from `loaded` (what the load gave), so a key
// the user left alone keeps its own spelling ("yes", a quoted name) or stays unset.
void saveGlobalGitConfig(const GlobalGitConfigSnapshot &edited, const GlobalGitConfigSnapshot &loaded,
                         const GitRunner &runner);

// The file `git config --global` writes under `environment`: GIT_CONFIG_GLOBAL when set, else
// ~/.gitconfig, unless only $XDG_CONFIG_HOME/git/config (~/.config/git/config) can be read.
[[nodiscard]] QString globalGitConfigFile(const GitEnvironment &environment);

} // namespace SystemEnvironmentHelper

} // namespace brindlemoor
