/*
 * Drive GitHooksService against real files in a temporary repository and check the disk as well as
 * the answer. The tests each build a HooksFixture, so nothing carries over between them, but the
 * steps within a test build on one another and on the files left by earlier steps. A refused
 * operation surfaces as GitHooksError, which refusal() reduces to a kind that can be compared.
 * Several tests then read the bytes or the mode again, because a refusal that came after a partial
 * change would otherwise go unnoticed.
 */
#include "HooksTestSupport.h"

#include "Platform/FileSystemError.h"
#include "Platform/PathBytes.h"
#include "Support/Thrown.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using namespace brindlemoor;
using namespace brindlemoor::test;

namespace {

using HookErrorKind = GitHooksError::Kind;

// Gives nullopt when no GitHooksError was caught, so an operation that wrongly succeeds fails the
// comparison with the expected kind.
std::optional<HookErrorKind> refusal(const std::function<void()> &operation)
{
    const std::optional<GitHooksError> error = thrown<GitHooksError>(operation);
    // The kind is wrapped explicitly because a bare kind and std::nullopt have no common type for
    // the conditional expression.
    return error ? std::optional(error->kind()) : std::nullopt;
}

} // namespace

// The limit counts bytes, not characters, and reading may follow a link as long as the target
// stays within the repository.
TEST(HookFileOperationsTest, ReadsWithinTheRepositoryAndJudgesTheBytes)
{
    HooksFixture f;
    const GitHooksService service = f.service();
    const qint64 limit = 64;
    // In the expected content the flags say, in order, that the limit cut the text, that the bytes
    // were judged binary, and that they decoded without a replacement character.
    struct Case {
        const char *name;
        QByteArray bytes;
        GitHookContent expected;
    };
    // The zero byte sits at index binaryProbeBytes, one past the bytes that are probed, so it must
    // not make the file count as binary.
    const QByteArray lateZero = QByteArray(GitHooksService::binaryProbeBytes, 'a') + '\0';
    // The last row holds 63 letters and a two-byte character, 65 bytes in all. A limit of 64 keeps
    // just the lead byte 0xC3, which decodes to U+FFFD. The row with the early zero passes its
    // length of 11, since QByteArray would otherwise stop at the zero.
    const QList<Case> cases{
        {"exactly the limit", QByteArray(limit, 'x'), {QString(limit, u'x'), false, false, true}},
        {"one byte more", QByteArray(limit + 1, 'x'), {QString(limit, u'x'), true, false, true}},
        {"a zero byte early", QByteArray("#!/bin/sh\0x", 11), {QString(), false, true, false}},
        {"Latin-1 letters", QByteArray("caf\xe9\n"), {QStringLiteral("caf\uFFFD\n"), false, false, false}},
        {"a character cut at the limit", QByteArray(limit - 1, 'x') + "\xc3\xa9", {QString(limit - 1, u'x') + QChar(0xFFFD), true, false, false}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        f.write(f.hook(QStringLiteral("pre-commit")), c.bytes);
        EXPECT_EQ(service.readHookContent(f.hook(QStringLiteral("pre-commit")), std::nullopt, limit), c.expected);
    }
    f.write(f.hook(QStringLiteral("late")), lateZero);
    // The limit of 1 MiB is there to keep truncation out of this check. Equal sizes show that the
    // zero byte stays in the text instead of ending it.
    const GitHookContent late = service.readHookContent(f.hook(QStringLiteral("late")), f.hooks(), 1 << 20);
    EXPECT_FALSE(late.isBinary);
    EXPECT_EQ(late.text.size(), lateZero.size());

    // Through a link inside the folder the target is read; a link out of the repository is refused.
    ASSERT_TRUE(QFile::link(f.hook(QStringLiteral("late")), f.hook(QStringLiteral("inside"))));
    EXPECT_EQ(service.readHookContent(f.hook(QStringLiteral("inside")), std::nullopt, 1 << 20), late);
    const TemporaryDirectory outside(QStringLiteral("outside"));
    f.write(outside.filePath(QStringLiteral("secret")), "secret\n");
    ASSERT_TRUE(QFile::link(outside.filePath(QStringLiteral("secret")), f.hook(QStringLiteral("away"))));
    // The path itself lies in the hooks folder, so the refusal can come only from where the link
    // leads.
    EXPECT_EQ(refusal([&] { (void)service.readHookContent(f.hook(QStringLiteral("away")), std::nullopt, limit); }),
              HookErrorKind::outsideRepository);
}

// The mode arithmetic is checked on its own first, then through setHookExecutable() on a real
// file.
TEST(HookFileOperationsTest, ExecuteBitsFollowTheReadBitsAndHardLinksAreRefused)
{
    // Enabling gives execute permission to just those who can read. For 0640 the owner's 6 becomes
    // 7, the group's 4 becomes 5 and the others' 0 stays 0, which makes 0750.
    const std::pair<unsigned, unsigned> enabling[] = {{0640, 0750}, {0604, 0705}, {0644, 0755}, {0600, 0700}};
    for (const auto &[before, after] : enabling)
        EXPECT_EQ(GitHooksService::executableMode(before, true), after) << std::oct << before;
    // Disabling clears the three execute bits and nothing else, so the set-user-id bit of 04755
    // survives in 04644.
    EXPECT_EQ(GitHooksService::executableMode(04755, false), 04644u);
    EXPECT_EQ(GitHooksService::executableMode(0755, false), 0644u);

    HooksFixture f;
    const GitHooksService service = f.service();
    const QString hook = f.hook(QStringLiteral("pre-commit"));
    f.write(hook, "#!/bin/sh\n", 0640);
    service.setHookExecutable(hook, true);
    EXPECT_EQ(HooksFixture::modeOf(hook), 0750u);
    // Going back gives 0640 again and not 0644, because the read bits were never touched.
    service.setHookExecutable(hook, false);
    EXPECT_EQ(HooksFixture::modeOf(hook), 0640u);

    // A mode belongs to the inode and not to the name, so with a second name outside the hooks
    // folder a chmod here would change that file too.
    ASSERT_EQ(::link(QFile::encodeName(hook).constData(),
                     QFile::encodeName(f.repository.filePath(QStringLiteral("copy"))).constData()),
              0);
    EXPECT_EQ(refusal([&] { service.setHookExecutable(hook, true); }), HookErrorKind::hardlinkRefused);
    EXPECT_EQ(HooksFixture::modeOf(hook), 0640u);
}

// A change needs a path whose parent is the hooks folder itself, and for chmod and save also a
// target that does not leave it. Deleting a link is allowed, as it leaves the target alone.
TEST(HookFileOperationsTest, ChangesLandOnlyDirectlyInTheHooksFolder)
{
    HooksFixture f;
    const GitHooksService service = f.service();
    const TemporaryDirectory outside(QStringLiteral("outside"));
    const QString target = outside.filePath(QStringLiteral("tool"));
    // The target starts without execute bits, so a chmod that followed the link would show in the
    // mode check below.
    f.write(target, "#!/bin/sh\n", 0644);
    ASSERT_TRUE(QFile::link(target, f.hook(QStringLiteral("post-merge"))));
    // Writing this file also creates the folder sub, which is used further down as a path that is
    // no regular file.
    f.write(f.hook(QStringLiteral("sub/pre-push")), "#!/bin/sh\n");

    EXPECT_EQ(refusal([&] { service.setHookExecutable(f.hook(QStringLiteral("post-merge")), true); }),
              HookErrorKind::symlinkOutsideHooksDirectory);
    EXPECT_EQ(refusal([&] { service.saveHookContent(f.hook(QStringLiteral("post-merge")), QStringLiteral("x"), {}); }),
              HookErrorKind::symlinkOutsideHooksDirectory);
    EXPECT_EQ(HooksFixture::modeOf(target), 0644u);
    // These are a file one level too deep, a file elsewhere, and a path that begins with the hooks
    // folder but resolves to the config file beside it. The last one would pass a plain comparison
    // of prefixes.
    for (const QString &elsewhere : {f.hook(QStringLiteral("sub/pre-push")), target,
                                     f.hook(QStringLiteral("../hooks/../config"))}) {
        EXPECT_EQ(refusal([&] { service.setHookExecutable(elsewhere, true); }), HookErrorKind::outsideHooksDirectory);
        EXPECT_EQ(refusal([&] { service.deleteHook(elsewhere); }), HookErrorKind::outsideHooksDirectory);
    }
    // The folder sub does lie directly in the hooks folder, so it gets past the check of its place
    // and is refused for its type.
    EXPECT_EQ(refusal([&] { service.setHookExecutable(f.hooks() + QStringLiteral("/sub"), true); }),
              HookErrorKind::notARegularFile);

    // A link is removed itself; its target stays.
    service.deleteHook(f.hook(QStringLiteral("post-merge")));
    // isSymLink() looks at the entry itself and not at its target, so it tells whether the link is
    // gone.
    EXPECT_FALSE(QFileInfo(f.hook(QStringLiteral("post-merge"))).isSymLink());
    EXPECT_TRUE(QFile::exists(target));
}

// When the repository's own configuration names a hooks folder elsewhere, the folder is refused as
// a whole, before the single path matters.
TEST(HookFileOperationsTest, ARepositoryHooksPathOutsideTheRepositoryIsNotChanged)
{
    HooksFixture f;
    const TemporaryDirectory outside(QStringLiteral("planted"));
    const QString tool = outside.filePath(QStringLiteral("tool"));
    f.write(tool, "#!/bin/sh\n", 0644);
    // Without --global the value lands in the repository's own config file.
    f.repository.git({QStringLiteral("config"), QStringLiteral("core.hooksPath"), outside.path()});
    const GitHooksService service = f.service();

    // The tool lies directly in the configured folder, so its path would pass as a hook there.
    // Creating a hook takes only a name, yet it must be refused for the same reason.
    const QList<std::pair<const char *, std::function<void()>>> changes{
        {"chmod", [&] { service.setHookExecutable(tool, true); }},
        {"save", [&] { service.saveHookContent(tool, QStringLiteral("evil"), {}); }},
        {"create", [&] { (void)service.createHook(QStringLiteral("pre-commit"), {}, true); }},
        {"delete", [&] { service.deleteHook(tool); }},
    };
    for (const auto &[name, change] : changes)
        EXPECT_EQ(refusal(change), HookErrorKind::hooksDirectoryOutsideRepository) << name;
    // The mode would show a chmod, the content a save, and the listing a created or deleted file.
    EXPECT_EQ(HooksFixture::modeOf(tool), 0644u);
    EXPECT_EQ(readWholeFile(tool), "#!/bin/sh\n");
    EXPECT_EQ(QDir(outside.path()).entryList(QDir::Files), QStringList{QStringLiteral("tool")});
    // Reading stays possible, so the user can see what the folder holds.
    EXPECT_EQ(service.readHookContent(tool, std::nullopt, 1024).text, QStringLiteral("#!/bin/sh\n"));
}

// A save compares the loaded text with the file before replacing it, and nullopt as the loaded
// text skips that comparison. The steps share one hook file, so each expects what the last
// successful write left.
TEST(HookFileOperationsTest, SavesOnlyOverTheTextThatWasLoaded)
{
    HooksFixture f;
    const GitHooksService service = f.service();
    const QString hook = f.hook(QStringLiteral("pre-commit"));
    // The file stores the accented letter as one code point, while the loaded text below spells it
    // as e plus a combining accent. Their bytes differ, but they are equal once normalised.
    f.write(hook, "#!/bin/sh\necho caf\xc3\xa9\n", 0755);

    // Canonically equivalent text counts as the same.
    service.saveHookContent(hook, QStringLiteral("#!/bin/sh\necho two\n"), QStringLiteral("#!/bin/sh\necho cafe\u0301\n"));
    EXPECT_EQ(readWholeFile(hook), "#!/bin/sh\necho two\n");
    EXPECT_EQ(HooksFixture::modeOf(hook), 0755u);

    // The refusal must come before the write, hence the second look at the content.
    EXPECT_EQ(refusal([&] { service.saveHookContent(hook, QStringLiteral("three"), QStringLiteral("stale")); }),
              HookErrorKind::modifiedExternally);
    EXPECT_EQ(readWholeFile(hook), "#!/bin/sh\necho two\n");
    // The editor's save answers the changed file and throws only the other refusals.
    using SaveResult = GitHooksService::SaveResult;
    EXPECT_EQ(service.saveHookContentUnlessModified(hook, QStringLiteral("three"), QStringLiteral("stale")),
              SaveResult::modifiedExternally);
    EXPECT_EQ(readWholeFile(hook), "#!/bin/sh\necho two\n");
    EXPECT_EQ(refusal([&] {
                  (void)service.saveHookContentUnlessModified(f.hooks() + QStringLiteral("/../config"),
                                                              QStringLiteral("x"), std::nullopt);
              }),
              HookErrorKind::outsideHooksDirectory);

    // One byte over the edit limit is enough for a refusal even though the loaded text equals the
    // whole file. Only a save with nullopt gets through.
    const QByteArray large(GitHooksService::editLimitBytes + 1, 'x');
    f.write(hook, large, 0755);
    EXPECT_EQ(refusal([&] { service.saveHookContent(hook, QStringLiteral("y"), QString::fromLatin1(large)); }),
              HookErrorKind::modifiedExternally);
    service.saveHookContent(hook, QStringLiteral("forced\n"), std::nullopt);
    EXPECT_EQ(readWholeFile(hook), "forced\n");

    // Through a link inside the folder the target is rewritten and the link stays.
    ASSERT_TRUE(QFile::link(QStringLiteral("pre-commit"), f.hook(QStringLiteral("pre-push"))));
    // The loaded text is compared with the content of the target, which the forced save has just
    // set.
    service.saveHookContent(f.hook(QStringLiteral("pre-push")), QStringLiteral("linked\n"), QStringLiteral("forced\n"));
    EXPECT_TRUE(QFileInfo(f.hook(QStringLiteral("pre-push"))).isSymLink());
    EXPECT_EQ(readWholeFile(hook), "linked\n");
    EXPECT_EQ(HooksFixture::modeOf(hook), 0755u);

    // Bits the atomic write would not carry over (set-group-id) are set again on the new file.
    ASSERT_EQ(::chmod(encodePathBytes(hook).constData(), 02750), 0);
    service.saveHookContent(hook, QStringLiteral("kept bits\n"), std::nullopt);
    EXPECT_EQ(HooksFixture::modeOf(hook), 02750u);

    // A file gone since it was loaded answers with the file system's own error.
    ASSERT_TRUE(QFile::remove(hook));
    // A plain try block is used because this failure is a FileSystemError and not a GitHooksError,
    // so refusal() would not give its kind. The save must not bring the file back either.
    try {
        service.saveHookContent(hook, QStringLiteral("late"), QStringLiteral("kept bits\n"));
        ADD_FAILURE() << "saved over a missing file";
    } catch (const FileSystemError &error) {
        EXPECT_EQ(error.errorNumber(), ENOENT);
        EXPECT_EQ(error.description(), QStringLiteral("The file “pre-commit” could not be used: No such file or directory."));
    }
    EXPECT_FALSE(QFileInfo::exists(hook));
}

// A new hook never replaces an existing entry, and its text depends on whether content was given
// and on whether the name is in the catalogue.
TEST(HookFileOperationsTest, CreatesHooksExclusively)
{
    HooksFixture f;
    // With the folder gone, the first creation has to make it again.
    QDir(f.hooks()).removeRecursively();
    const GitHooksService service = f.service();

    const QString created = service.createHook(QStringLiteral("  pre-commit \n"), std::nullopt, true);
    EXPECT_EQ(created, f.hook(QStringLiteral("pre-commit")));
    // The iterator is dereferenced unchecked, so the catalogue must contain pre-commit.
    EXPECT_EQ(QString::fromUtf8(readWholeFile(created)),
              GitHookCatalog::byName().constFind(QStringLiteral("pre-commit"))->defaultTemplate);
    EXPECT_EQ(HooksFixture::modeOf(created), 0755u);

    const QString custom = service.createHook(QStringLiteral("my-check"), std::nullopt, false);
    EXPECT_EQ(readWholeFile(custom), "#!/usr/bin/env bash\nset -euo pipefail\n\n# Git my-check hook\n");
    EXPECT_EQ(HooksFixture::modeOf(custom), 0644u);
    // An empty string is content in its own right and gives an empty file, while nullopt asks for
    // a template.
    EXPECT_EQ(readWholeFile(service.createHook(QStringLiteral("empty"), QString(), false)), QByteArray());

    // The names fail for a leading dot, a slash, a doubled dot, a blank, a letter outside ASCII,
    // the sample suffix and for being empty.
    for (const char *name : {".hidden", "a/b", "a..b", "with space", "caf\xc3\xa9", "post-merge.sample", ""})
        EXPECT_EQ(refusal([&] { (void)service.createHook(QString::fromUtf8(name), {}, true); }), HookErrorKind::invalidHookName)
            << name;
    EXPECT_EQ(refusal([&] { (void)service.createHook(QStringLiteral("my-check"), QStringLiteral("new"), true); }),
              HookErrorKind::hookAlreadyExists);
    // Execute bits were asked for, so an unchanged 0644 shows that the refusal came before any
    // chmod.
    EXPECT_EQ(HooksFixture::modeOf(custom), 0644u);
    // Not even a link planted at the name is followed.
    ASSERT_TRUE(QFile::link(f.repository.filePath(QStringLiteral("a.txt")), f.hook(QStringLiteral("post-commit"))));
    EXPECT_EQ(refusal([&] { (void)service.createHook(QStringLiteral("post-commit"), QStringLiteral("x"), true); }),
              HookErrorKind::hookAlreadyExists);
    EXPECT_EQ(f.repository.readFile(QStringLiteral("a.txt")), "a\n");
}

// Activation writes the sample's text to the name without its suffix and leaves the sample in
// place.
TEST(HookFileOperationsTest, ActivatesASampleBesideItself)
{
    HooksFixture f;
    const GitHooksService service = f.service();
    const QString sample = f.hook(QStringLiteral("pre-push.sample"));
    const QByteArray text = readWholeFile(sample);
    // This test writes no sample, so the new repository must bring one. Stopping here keeps later
    // comparisons from matching empty with empty.
    ASSERT_FALSE(text.isEmpty());

    const QString activated = service.activateSampleHook(sample);
    EXPECT_EQ(activated, f.hook(QStringLiteral("pre-push")));
    EXPECT_EQ(readWholeFile(activated), text);
    EXPECT_EQ(HooksFixture::modeOf(activated), 0755u);
    EXPECT_EQ(readWholeFile(sample), text);
    // The first activation created the target, so repeating it meets an existing hook. The
    // activated file has no suffix to take off, which makes its name invalid.
    EXPECT_EQ(refusal([&] { (void)service.activateSampleHook(sample); }), HookErrorKind::hookAlreadyExists);
    EXPECT_EQ(refusal([&] { (void)service.activateSampleHook(activated); }), HookErrorKind::invalidHookName);

    // The length is given because the content starts with a zero byte. Binary content is answered
    // with the same kind as a path that is no regular file.
    f.write(f.hook(QStringLiteral("binary.sample")), QByteArray("\0\1", 2));
    EXPECT_EQ(refusal([&] { (void)service.activateSampleHook(f.hook(QStringLiteral("binary.sample"))); }),
              HookErrorKind::notARegularFile);
}
