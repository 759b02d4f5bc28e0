#include "Safety/TrustConfigAllowLists.h"

#include <gtest/gtest.h>

using namespace brindlemoor;

namespace {

struct EntryCase {
    const char *key;
    const char *value;
    bool safe;
};

const EntryCase entryCases[] = {
    // core.fsmonitor is safe only as a boolean
    {"core.fsmonitor", "false", true},
    {"core.fsmonitor", "0", true},
    {"core.fsmonitor", "", true},
    {"core.fsmonitor", "  TRUE \n", true},
    {"core.fsmonitor", "/tmp/watch.sh", false},
    {"core.fsmonitor", "rm -rf ~", false},
    // letter case of keys
    {"Core.FileMode", "true", true},
    {"diff.colormoved", "zebra", true},
    {"DIFF.COLORMOVED", "zebra", true},
    // remote URLs
    {"remote.origin.url", "https://example.com/repo.git", true},
    {"remote.origin.pushurl", "git@example.com:repo.git", true},
    {"remote.origin.url", "EXT::sh -c touch% /tmp/x", false},
    {"remote.origin.url", "https::ext:evil", false},
    {"remote.origin.proxy", "http://proxy", false},
    {"remote.origin.uploadpack", "touch /tmp/x; git-upload-pack", false},
    {"remote.origin.receivepack", "evil", false},
    {"remote.origin.fetch", "+refs/heads/*:refs/remotes/origin/*", true},
    {"remote.pushdefault", "origin", false},
    // submodule URLs take the same transport rule as remote URLs
    {"submodule.lib.url", "../lib.git", true},
    {"submodule.lib.url", "Ext::ssh -c evil", false},
    {"submodule.lib.url", "https::ext:evil", false},
    {"submodule.lib.update", "Rebase", true},
    {"submodule.lib.update", "!touch /tmp/x", false},
    {"submodule.lib.update", "checkout-ish", false},
    {"submodule.recurse", "true", true},
    // branches
    {"branch.main.merge", "refs/heads/main", true},
    {"branch.main.remote", "origin", true},
    {"branch.autosetupmerge", "always", true},
    {"branch.sort", "-committerdate", false},
    // prefixes
    {"brindlemoor.archived", "anything at all", true},
    {"color.ui", "!evil", true},
    // program and command settings
    {"core.hookspath", ".githooks", false},
    {"core.pager", "less", false},
    {"core.editor", "vim", false},
    {"core.sshcommand", "ssh -i key", false},
    {"core.askpass", "/bin/askpass", false},
    {"gpg.program", "gpg2", false},
    {"diff.external", "difftool", false},
    {"diff.word.textconv", "strings", false},
    {"filter.lfs.process", "git-lfs filter-process", false},
    {"credential.helper", "store", false},
    {"include.path", "other.cfg", false},
    {"includeif.gitdir:/.path", "other.cfg", false},
    {"alias.st", "status", false},
    {"core.worktree", "../..", false},
    {"made.up", "1", false},
};

} // namespace

TEST(TrustConfigAllowListsTest, ClassifiesEachEntry)
{
    for (const EntryCase &entry : entryCases) {
        const QString key = QString::fromUtf8(entry.key);
        const QString value = QString::fromUtf8(entry.value);
        EXPECT_EQ(RepositoryTrustScanner::isSafeConfigEntry(key, value), entry.safe) << entry.key << " = " << entry.value;
        EXPECT_EQ(RepositoryTrustScanner::isDangerousConfigEntry(key, value), !entry.safe) << entry.key;
    }
}
