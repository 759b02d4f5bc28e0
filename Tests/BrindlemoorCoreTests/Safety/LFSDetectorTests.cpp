/*
 * Check the text side of Git LFS on literal input, without a repository or a git process: version
 * lines, pointer files, attribute lines, track patterns and byte counts. The functions are static
 * and the tests share only the constant and the helper below. Unusable input gives nullopt from
 * the version and pointer parsers, whereas for validateTrackPattern() nullopt means that the
 * pattern is accepted.
 */
#include "Safety/LFSDetector.h"

#include <gtest/gtest.h>

using namespace brindlemoor;

namespace {

// The value must keep 64 lower-case hexadecimal digits with letters among them, since cases below
// shorten it by one or change its case to make it invalid.
const QString oid = QStringLiteral("4d7a214614ab2935c943f9e0ff69d22eadbb8f32b1258daaa5e2ca24d17e2393");

// Supplies the accepted version line. Cases about that line itself spell out the whole text
// instead.
QString pointer(const QString &body)
{
    return QStringLiteral("version https://git-lfs.github.com/spec/v1\n") + body;
}

} // namespace

TEST(LFSDetectorTest, ReadsTheVersion)
{
    // The version is what stands between the slash and the next blank. Nothing in between, or no
    // slash at all, gives no version.
    EXPECT_EQ(LFSDetector::parseVersion(u"git-lfs/3.4.1 (GitHub; linux amd64; go 1.21)"), QStringLiteral("3.4.1"));
    EXPECT_EQ(LFSDetector::parseVersion(u"git-lfs/ (x)"), std::nullopt);
    EXPECT_EQ(LFSDetector::parseVersion(u"git-lfs version unknown"), std::nullopt);
}

TEST(LFSDetectorTest, ReadsOnlyWellFormedPointers)
{
    struct Case {
        const char *name;
        QString text;
        bool valid;
    };
    // The first row is read again after the loop for its exact values, so it has to remain the
    // plain, valid pointer. The valid rows also show that a final line end is optional and that
    // the oid and size lines may swap places.
    const QList<Case> cases{
        {"plain", pointer(QStringLiteral("oid sha256:") + oid + QStringLiteral("\nsize 12345\n")), true},
        {"keys in any order, other keys ignored, CR LF lines",
         pointer(QStringLiteral("size 7\r\next-0-foo sha256:1\r\noid sha256:") + oid), true},
        {"older identifier",
         QStringLiteral("version https://hawser.github.com/spec/v1\noid sha256:") + oid + QStringLiteral("\nsize 1"), true},
        {"other identifier", QStringLiteral("version https://example.com/spec/v1\noid sha256:") + oid +
                                 QStringLiteral("\nsize 1"), false},
        {"two blanks after version", QStringLiteral("version  https://git-lfs.github.com/spec/v1\noid sha256:") + oid +
                                         QStringLiteral("\nsize 1"), false},
        {"uppercase digit", pointer(QStringLiteral("oid sha256:") + oid.toUpper() + QStringLiteral("\nsize 1")), false},
        {"63 digits", pointer(QStringLiteral("oid sha256:") + oid.left(63) + QStringLiteral("\nsize 1")), false},
        {"negative size", pointer(QStringLiteral("oid sha256:") + oid + QStringLiteral("\nsize -1")), false},
        {"grouped size", pointer(QStringLiteral("oid sha256:") + oid + QStringLiteral("\nsize 1,000")), false},
        {"no size", pointer(QStringLiteral("oid sha256:") + oid), false},
        {"no oid", pointer(QStringLiteral("size 1")), false},
        {"key with capitals", pointer(QStringLiteral("Oid sha256:") + oid + QStringLiteral("\nsize 1")), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The overloads for text and for bytes must agree on every row.
        EXPECT_EQ(LFSDetector::parsePointer(c.text).has_value(), c.valid);
        EXPECT_EQ(LFSDetector::parsePointer(QByteArrayView(c.text.toUtf8())).has_value(), c.valid);
    }
    const std::optional<LFSPointer> read = LFSDetector::parsePointer(cases[0].text);
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, (LFSPointer{QStringLiteral("https://git-lfs.github.com/spec/v1"), oid, 12345}));
    EXPECT_EQ(read->shortOID(), oid.left(12));
    // 12345 divided by 1024 is about 12.06, which is rounded to one decimal.
    EXPECT_EQ(read->formattedSize(), QStringLiteral("12.1 KB"));

    // Refused by size before any decoding.
    const QByteArray padded = cases[0].text.toUtf8() + QByteArray(1025 - cases[0].text.toUtf8().size(), '\n');
    // Line ends pad the valid pointer to 1025 bytes. Taking one away leaves 1024, which is
    // accepted, so the limit includes 1024 and the padding itself does no harm.
    EXPECT_EQ(LFSDetector::parsePointer(QByteArrayView(padded)), std::nullopt);
    EXPECT_EQ(LFSDetector::parsePointer(QByteArrayView(padded.chopped(1))).has_value(), true);
    EXPECT_EQ(LFSDetector::parsePointer(QByteArrayView()), std::nullopt);
    EXPECT_EQ(LFSDetector::parsePointer(QByteArrayView("version \xff")), std::nullopt);
}

TEST(LFSDetectorTest, ReadsFilterStatementsOfAttributeLines)
{
    // The fourth line is blank and the ninth never closes its quote. Neither gives a pattern, and
    // nor do the comment, the macro definition and the line that sets only lockable.
    const QString text = QStringLiteral("# comment\n"
                                        "*.psd filter=lfs diff=lfs merge=lfs -text\n"
                                        "[attr]binary -diff -merge -text\n"
                                        "\n"
                                        "  *.bin\tfilter=lfs lockable  \n"
                                        "*.txt filter=lfs -filter\n"
                                        "*.ai lockable\n"
                                        "\"with \\\"quote\\\" and\\tmore\" filter=lfs\n"
                                        "\"open quote filter=lfs\n"
                                        "*.raw !filter\n"
                                        "*.x filter=other filter=lfs\n");
    using P = LFSTrackPattern;
    const QString source = QStringLiteral(".gitattributes");
    // The last filter statement on a line decides: *.txt ends up off and *.x on. Lines that switch
    // the filter off are still reported. The line number starts at 1 and counts skipped lines, so
    // *.bin has 5. Inside quotes, the escapes become a real quote and a real tab.
    EXPECT_EQ(LFSDetector::parseGitAttributes(text, source),
              (QList<P>{{QStringLiteral("*.psd"), true, false, source, 2},
                        {QStringLiteral("*.bin"), true, true, source, 5},
                        {QStringLiteral("*.txt"), false, false, source, 6},
                        {QStringLiteral("with \"quote\" and\tmore"), true, false, source, 8},
                        {QStringLiteral("*.raw"), false, false, source, 10},
                        {QStringLiteral("*.x"), true, false, source, 11}}));
    EXPECT_EQ((P{QStringLiteral("*.psd"), true, false, source, 2}).id(), QStringLiteral(".gitattributes:2"));

    LFSRepositoryStatus status;
    status.patterns = {{QStringLiteral("*.raw"), false, false, source, 1}};
    // A pattern whose filter is off does not count as use of LFS, so there is nothing to install
    // for it.
    EXPECT_FALSE(status.usesLFS());
    EXPECT_FALSE(status.needsInstall());
}

TEST(LFSDetectorTest, ValidatesPatternsAndFormatsSizes)
{
    // Blanks at both ends are removed before the checks. That exposes the dash in the second
    // pattern and drops the line end of the last, while a carriage return in the middle is still
    // refused.
    EXPECT_EQ(LFSDetector::validateTrackPattern(QStringLiteral(" \t ")), QStringLiteral("Enter a pattern such as *.psd."));
    EXPECT_EQ(LFSDetector::validateTrackPattern(QStringLiteral(" -x")), QStringLiteral("Patterns cannot start with “-”."));
    EXPECT_EQ(LFSDetector::validateTrackPattern(QStringLiteral("*.a\r*.b")), QStringLiteral("Patterns must be a single line."));
    EXPECT_EQ(LFSDetector::validateTrackPattern(QStringLiteral("  *.psd \n")), std::nullopt);

    // Units step by 1024, with no decimals for bytes, one for KB and two from MB upwards. TB is
    // the largest unit, so 2^52 bytes give 2^52 / 2^40 = 4096 TB. Negative counts stay in bytes.
    const std::pair<qint64, const char *> sizes[] = {
        {-5, "-5 B"},         {1023, "1023 B"},          {1024, "1.0 KB"},
        {1536, "1.5 KB"},     {1048576, "1.00 MB"},      {1073741824, "1.00 GB"},
        {1LL << 40, "1.00 TB"}, {1LL << 52, "4096.00 TB"},
    };
    for (const auto &[bytes, text] : sizes)
        EXPECT_EQ(LFSDetector::formatByteCount(bytes), QString::fromUtf8(text)) << bytes;
    EXPECT_TRUE(LFSInstallation::installHint().contains(QStringLiteral("“sudo apt-get install git-lfs”")));
}
