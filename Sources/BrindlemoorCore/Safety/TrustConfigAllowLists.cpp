/*
 * Decides whether one configuration entry passes without a question to the user. The key is
 * lower-cased and goes through the rules in turn: core.fsmonitor by its value, exact keys,
 * prefixes, then the branch, remote and submodule sections by the last part of the key, and at the
 * end the diff keys. The first rule that applies gives the answer, and a key that none of them
 * names does not pass. The lists are built on first use and only read afterwards.
 */
#include "Safety/TrustConfigAllowLists.h"

#include <QSet>
#include <QStringList>

namespace brindlemoor::RepositoryTrustScanner {

namespace {

// The sets are searched with lower-cased text, so a new entry in them must be written in lower
// case or it will never match.
struct AllowLists {
    QSet<QString> booleanLiterals{
        QStringLiteral("true"), QStringLiteral("false"), QStringLiteral("yes"), QStringLiteral("no"),
        QStringLiteral("on"),   QStringLiteral("off"),   QStringLiteral("1"),   QStringLiteral("0"),
        QString(),
    };
    // A key listed here passes with any value, so it belongs here only if no value can make git
    // run a program. That is why core.sshcommand, core.hookspath, core.editor, core.pager and
    // gpg.program are absent, and why core.fsmonitor is judged by its value instead.
    QSet<QString> safeExactKeys{
        // core
        QStringLiteral("core.repositoryformatversion"), QStringLiteral("core.filemode"), QStringLiteral("core.bare"),
        QStringLiteral("core.logallrefupdates"), QStringLiteral("core.ignorecase"),
        QStringLiteral("core.precomposeunicode"), QStringLiteral("core.autocrlf"), QStringLiteral("core.eol"),
        QStringLiteral("core.safecrlf"), QStringLiteral("core.quotepath"), QStringLiteral("core.symlinks"),
        QStringLiteral("core.longpaths"), QStringLiteral("core.untrackedcache"), QStringLiteral("core.manyfiles"),
        QStringLiteral("core.commitgraph"), QStringLiteral("core.splitindex"), QStringLiteral("core.excludesfile"),
        QStringLiteral("core.attributesfile"), QStringLiteral("core.trustctime"), QStringLiteral("core.checkstat"),
        QStringLiteral("core.compression"), QStringLiteral("core.packedgitlimit"),
        QStringLiteral("core.deltacachesize"), QStringLiteral("core.preloadindex"), QStringLiteral("core.fscache"),
        QStringLiteral("core.protecthfs"), QStringLiteral("core.protectntfs"), QStringLiteral("core.hidedotfiles"),
        QStringLiteral("core.whitespace"), QStringLiteral("core.commentchar"), QStringLiteral("core.commentstring"),
        // init, pull, push, fetch
        QStringLiteral("init.defaultbranch"), QStringLiteral("pull.rebase"), QStringLiteral("pull.ff"),
        QStringLiteral("push.default"), QStringLiteral("push.autosetupremote"), QStringLiteral("push.followtags"),
        QStringLiteral("fetch.prune"), QStringLiteral("fetch.prunetags"), QStringLiteral("fetch.all"),
        QStringLiteral("fetch.recursesubmodules"), QStringLiteral("fetch.writecommitgraph"),
        // gc, feature, index
        QStringLiteral("gc.auto"), QStringLiteral("gc.writecommitgraph"), QStringLiteral("feature.manyfiles"),
        QStringLiteral("index.version"), QStringLiteral("index.threads"), QStringLiteral("index.skiphash"),
        // merge, rebase, rerere, status, log
        QStringLiteral("merge.ff"), QStringLiteral("merge.conflictstyle"), QStringLiteral("rebase.autostash"),
        QStringLiteral("rebase.autosquash"), QStringLiteral("rebase.updaterefs"), QStringLiteral("rerere.enabled"),
        QStringLiteral("rerere.autoupdate"), QStringLiteral("status.showuntrackedfiles"),
        QStringLiteral("status.submodulesummary"), QStringLiteral("log.date"), QStringLiteral("log.decorate"),
        // signing and identity
        QStringLiteral("commit.gpgsign"), QStringLiteral("tag.gpgsign"), QStringLiteral("gpg.format"),
        QStringLiteral("user.name"), QStringLiteral("user.email"), QStringLiteral("user.signingkey"),
        QStringLiteral("user.useconfigonly"), QStringLiteral("lfs.repositoryformatversion"),
        // extensions
        QStringLiteral("extensions.objectformat"), QStringLiteral("extensions.worktreeconfig"),
        QStringLiteral("extensions.refstorage"), QStringLiteral("extensions.partialclone"),
        QStringLiteral("extensions.preciousobjects"), QStringLiteral("extensions.relativeworktrees"),
    };
    // Compared with the part after the last dot, whatever the remote is called. The url and
    // pushurl leaves depend on their value and are handled in isSafeConfigEntry; uploadpack and
    // receivepack name programs and are left to be findings.
    QSet<QString> safeRemoteLeaves{
        QStringLiteral("fetch"),    QStringLiteral("push"),      QStringLiteral("mirror"),
        QStringLiteral("tagopt"),   QStringLiteral("prune"),     QStringLiteral("prunetags"),
        QStringLiteral("promisor"), QStringLiteral("partialclonefilter"), QStringLiteral("skipfetchall"),
        QStringLiteral("skipdefaultupdate"),
    };
    // The last two are set for the whole section, as in branch.autosetuprebase, and the others for
    // one branch; the leaf comparison covers both forms.
    QSet<QString> safeBranchLeaves{
        QStringLiteral("remote"),      QStringLiteral("pushremote"),     QStringLiteral("merge"),
        QStringLiteral("rebase"),      QStringLiteral("description"),    QStringLiteral("autosetupmerge"),
        QStringLiteral("autosetuprebase"),
    };
    // The url and update leaves are missing on purpose, since their values decide. A key without a
    // submodule name, such as submodule.recurse, is matched by its leaf too.
    QSet<QString> safeSubmoduleLeaves{
        QStringLiteral("active"),  QStringLiteral("branch"),  QStringLiteral("ignore"),
        QStringLiteral("recurse"), QStringLiteral("fetchrecursesubmodules"), QStringLiteral("shallow"),
    };
    // One of them is written in mixed case; both sides are lower-cased when compared.
    QStringList safeDiffKeys{
        QStringLiteral("diff.algorithm"), QStringLiteral("diff.colorMoved"),     QStringLiteral("diff.renames"),
        QStringLiteral("diff.noprefix"),  QStringLiteral("diff.mnemonicprefix"), QStringLiteral("diff.submodule"),
        QStringLiteral("diff.context"),
    };
    // The update strategies git knows by name. A value that starts with "!" is a shell command
    // instead.
    QStringList safeUpdateValues{QStringLiteral("checkout"), QStringLiteral("rebase"), QStringLiteral("merge"),
                                 QStringLiteral("none")};
    // Everything under these sections passes with any value. The closing dot belongs to the match:
    // without it "color" would also let through a section whose name merely begins that way.
    QStringList safePrefixes{QStringLiteral("color."), QStringLiteral("brindlemoor."), QStringLiteral("column.")};
};

const AllowLists &allowLists()
{
    static const AllowLists lists; // built once, safely against concurrent first use
    return lists;
}

// The last dot counts because the middle part may hold dots: "branch.release/1.2.merge" gives
// "merge". Without a dot lastIndexOf returns -1, and the whole key is the leaf.
QString leafOf(const QString &key)
{
    return key.mid(key.lastIndexOf(QLatin1Char('.')) + 1);
}

// "ext::" runs an arbitrary command as the transport, also when nested inside another helper's URL.
bool isSafeTransportURL(const QString &value)
{
    const QString lower = value.toLower();
    // The second test finds the helper behind another one, as in "foo::ext::command", which the
    // first misses. Ordinary https, ssh and file URLs contain neither form.
    return !lower.startsWith(QLatin1String("ext::")) && !lower.contains(QLatin1String("::ext:"));
}

} // namespace

// Each section branch returns its own answer, so a branch, remote or submodule key that its list
// does not name is refused there and never reaches the later rules.
bool isSafeConfigEntry(const QString &key, const QString &value)
{
    const AllowLists &lists = allowLists();
    const QString k = key.toLower();
    // Trimmed first, so that blanks before "ext::" or "!" cannot hide them from the tests on the
    // start of the value.
    const QString v = value.trimmed();

    // This setting takes either a boolean or the path of a hook program that git runs. "true"
    // therefore passes, while "/tmp/hook" is a finding.
    if (k == QLatin1String("core.fsmonitor"))
        return lists.booleanLiterals.contains(v.toLower());
    if (lists.safeExactKeys.contains(k))
        return true;
    // Prefixes are tried before the sections, and like the exact keys they accept without looking
    // at the value.
    for (const QString &prefix : lists.safePrefixes) {
        if (k.startsWith(prefix))
            return true;
    }
    if (k.startsWith(QLatin1String("branch.")))
        return lists.safeBranchLeaves.contains(leafOf(k));
    if (k.startsWith(QLatin1String("remote."))) {
        const QString leaf = leafOf(k);
        if (leaf == QLatin1String("url") || leaf == QLatin1String("pushurl"))
            return isSafeTransportURL(v);
        return lists.safeRemoteLeaves.contains(leaf);
    }
    if (k.startsWith(QLatin1String("submodule."))) {
        const QString leaf = leafOf(k);
        if (leaf == QLatin1String("url"))
            return isSafeTransportURL(v);
        // None of the listed strategies begins with "!", so the list alone would refuse a command;
        // the first test states the rule outright and holds even if the list grows.
        if (leaf == QLatin1String("update"))
            return !v.startsWith(QLatin1Char('!')) && lists.safeUpdateValues.contains(v.toLower());
        return lists.safeSubmoduleLeaves.contains(leaf);
    }
    // Only whole keys match here, so diff.external and the command or textconv of a diff driver,
    // which name programs, go on to the refusal below.
    for (const QString &diffKey : lists.safeDiffKeys) {
        if (k == diffKey.toLower())
            return true;
    }
    // Unknown keys are refused, not let through. This covers alias, filter, credential and include
    // entries, and also settings that a later git may add.
    return false;
}

// The exact opposite of isSafeConfigEntry: there is no third answer for an unknown key, and a
// change to the lists changes both at once.
bool isDangerousConfigEntry(const QString &key, const QString &value)
{
    return !isSafeConfigEntry(key, value);
}

} // namespace brindlemoor::RepositoryTrustScanner
