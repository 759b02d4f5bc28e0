/*
 * Finds out whether Git LFS is installed, recognizes pointer files and reads the LFS patterns of a
 * .gitattributes text. Input that does not fit gives an empty result instead of an error: a
 * malformed pointer is no pointer, and an attribute line that cannot be split is passed over.
 * Pointer bytes are screened for size and encoding before they go to the text parser, which
 * applies the format rules. Helpers check a pattern typed by the user and format sizes. The
 * functions keep no state between calls apart from a constant list.
 */
#include "Safety/LFSDetector.h"

#include "Git/GitRunner.h"
#include "Safety/PathsAndTexts.h"
#include "Text/LineBreaks.h"

#include <algorithm>

namespace brindlemoor {

namespace {

constexpr double probeSeconds = 10;

bool isLowerHex(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'));
}

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// A pattern and the rest of the line; a quoted pattern takes \t, \n and backslash escapes.
std::optional<std::pair<QString, QStringView>> splitPattern(QStringView line)
{
    // The line "a b.psd" filter=lfs, quoted as shown, gives the pattern a b.psd and the rest with
    // its leading blank.
    if (line.startsWith(QLatin1Char('"'))) {
        QString pattern;
        for (qsizetype i = 1; i < line.size(); ++i) {
            const QChar c = line.at(i);
            // A character other than t or n after the backslash stands for itself, so an escaped
            // quote does not end the pattern.
            if (c == QLatin1Char('\\') && i + 1 < line.size()) {
                const QChar next = line.at(++i);
                pattern += next == QLatin1Char('t') ? QChar(u'\t') : next == QLatin1Char('n') ? QChar(u'\n') : next;
            } else if (c == QLatin1Char('"')) {
                return std::pair{pattern, line.mid(i + 1)};
            } else {
                pattern += c;
            }
        }
        // Without a closing quote there is no telling where the pattern ends, so the caller skips
        // the line.
        return std::nullopt;
    }
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (isBlank(line.at(i)))
            return std::pair{line.left(i).toString(), line.mid(i)};
    }
    return std::pair{line.toString(), QStringView()};
}

} // namespace

QString LFSInstallation::installHint()
{
    return QStringLiteral("Git LFS is not installed. Install it with “sudo apt-get install git-lfs” (or from ") +
           QStringLiteral("https://git-lfs.com") +
           QStringLiteral("), then run “git lfs install” once and reopen this repository.");
}

QString LFSPointer::formattedSize() const
{
    return LFSDetector::formatByteCount(size);
}

// Drops the patterns whose line switches the LFS filter off. Each line counts by itself: a later
// line does not cancel an earlier one for the same pattern.
QList<LFSTrackPattern> LFSRepositoryStatus::trackedPatterns() const
{
    QList<LFSTrackPattern> tracked;
    for (const LFSTrackPattern &pattern : patterns) {
        if (pattern.isTracked)
            tracked.append(pattern);
    }
    return tracked;
}

namespace LFSDetector {

// A pointer's version line must match one of these exactly, including case.
const QStringList &pointerSpecURLs()
{
    static const QStringList urls{QStringLiteral("https://git-lfs.github.com/spec/v1"),
                                  QStringLiteral("https://hawser.github.com/spec/v1")};
    return urls;
}

// Counts as installed only if the command ran, succeeded and printed a recognizable version; a
// probe that gives no result is reported as missing.
LFSInstallation detectInstallation(const GitRunner &runner, const QString &folder, const CancellationToken &token)
{
    const std::optional<GitCommandResult> result = PathsAndTexts::probeOrNothing([&] {
        return runner.run({QStringLiteral("lfs"), QStringLiteral("version")}, folder,
                          GitRunOptions::probe(token).withTimeout(GitTimeout::seconds(probeSeconds)));
    });
    if (!result || !result->succeeded())
        return LFSInstallation::missing();
    const QString output = result->stdoutString().trimmed();
    const std::optional<QString> version = parseVersion(output);
    if (!version)
        return LFSInstallation::missing();
    return LFSInstallation{true, version, output};
}

// Takes the digits and dots after the marker: "git-lfs/1.2.3 (linux)" gives "1.2.3". Eight is the
// length of "git-lfs/", and a marker with no number after it gives nothing.
std::optional<QString> parseVersion(QStringView text)
{
    const qsizetype marker = text.indexOf(QLatin1String("git-lfs/"));
    if (marker < 0)
        return std::nullopt;
    qsizetype end = marker + 8;
    while (end < text.size() && (text.at(end).isNumber() || text.at(end) == QLatin1Char('.')))
        ++end;
    if (end == marker + 8)
        return std::nullopt;
    return text.mid(marker + 8, end - marker - 8).toString();
}

std::optional<LFSPointer> parsePointer(QByteArrayView bytes)
{
    // Refused before decoding, so a large real file is never read as text.
    if (bytes.isEmpty() || bytes.size() > maxPointerSize)
        return std::nullopt;
    const std::optional<QString> text = PathsAndTexts::strictUtf8(bytes);
    return text ? parsePointer(*text) : std::nullopt;
}

// The version line must come first; the other keys may come in any order. Unknown keys are
// accepted if well formed, a repeated key keeps its last value, and both oid and size are
// required.
std::optional<LFSPointer> parsePointer(const QString &text)
{
    // Measured in UTF-8 bytes and checked again here, since callers can enter with text directly.
    if (text.toUtf8().size() > maxPointerSize)
        return std::nullopt;
    const QList<QStringView> lines = nonEmptyLines(text);
    if (lines.isEmpty() || !lines.first().startsWith(QLatin1String("version ")))
        return std::nullopt;
    const QString spec = lines.first().mid(8).toString();
    if (!pointerSpecURLs().contains(spec))
        return std::nullopt;

    std::optional<QString> oid;
    std::optional<qint64> size;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QStringView line = lines[i];
        const qsizetype blank = line.indexOf(QLatin1Char(' '));
        // Covers a line without a space (-1) and one that starts with a space (0), which would
        // have an empty key.
        if (blank <= 0)
            return std::nullopt;
        const QStringView key = line.left(blank);
        const QStringView value = line.mid(blank + 1);
        for (const QChar c : key) {
            if (!(c.isLower() || c.isNumber() || c == QLatin1Char('.') || c == QLatin1Char('-')))
                return std::nullopt;
        }
        if (key == QLatin1String("oid")) {
            if (!value.startsWith(QLatin1String("sha256:")))
                return std::nullopt;
            const QStringView digits = value.mid(7);
            // SHA-256 has 256 bits at four bits a digit, hence 64 digits; uppercase ones are
            // refused.
            if (digits.size() != 64 || !std::all_of(digits.begin(), digits.end(), isLowerHex))
                return std::nullopt;
            oid = digits.toString();
        } else if (key == QLatin1String("size")) {
            // The character test refuses signs and blanks, such as "+12", that the conversion
            // would accept. The conversion then refuses numbers too large for 64 bits.
            if (value.isEmpty() || !std::all_of(value.begin(), value.end(), [](QChar c) { return c.isNumber(); }))
                return std::nullopt;
            bool ok = false;
            const qint64 parsed = value.toLongLong(&ok);
            if (!ok)
                return std::nullopt;
            size = parsed;
        }
    }
    if (!oid || !size)
        return std::nullopt;
    return LFSPointer{spec, *oid, *size};
}

// Gives one entry for each line that says something about the filter attribute. Blank and comment
// lines are skipped but still counted, so the stored number is the line's real position, starting
// at 1.
QList<LFSTrackPattern> parseGitAttributes(QStringView text, const QString &source)
{
    QList<LFSTrackPattern> patterns;
    const QStringList lines = PathsAndTexts::allLines(text);
    for (qsizetype index = 0; index < lines.size(); ++index) {
        const QStringView line = trimBlanks(lines[index]);
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const auto split = splitPattern(line);
        if (!split || split->first.startsWith(QLatin1String("[attr]")))
            continue;
        // Unset means the line does not mention the filter and is left out; false means it names
        // another filter or none and is kept. The last mention wins, so "*.psd filter=lfs -filter"
        // ends as false.
        std::optional<bool> tracked;
        bool lockable = false;
        // Splitting at spaces and then at tabs handles any mixture of both; the inner split drops
        // the empty pieces.
        for (const QStringView attribute : split->second.tokenize(QLatin1Char(' '))) {
            for (const QStringView piece : attribute.tokenize(QLatin1Char('\t'), Qt::SkipEmptyParts)) {
                if (piece == QLatin1String("filter=lfs"))
                    tracked = true;
                else if (piece == QLatin1String("-filter") || piece == QLatin1String("!filter") ||
                         piece.startsWith(QLatin1String("filter=")))
                    tracked = false;
                else if (piece == QLatin1String("lockable"))
                    lockable = true;
            }
        }
        if (!tracked)
            continue;
        patterns.append(LFSTrackPattern{split->first, *tracked, lockable, source, static_cast<int>(index + 1)});
    }
    return patterns;
}

// Returns the message to show, or nothing if the pattern is acceptable. The checks see the trimmed
// text, so a line break at the end is ignored and one in the middle is refused.
std::optional<QString> validateTrackPattern(const QString &pattern)
{
    const QString trimmed = pattern.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("Enter a pattern such as *.psd.");
    // A leading hyphen could be taken for a command-line option.
    if (trimmed.startsWith(QLatin1Char('-')))
        return QStringLiteral("Patterns cannot start with “-”.");
    if (trimmed.contains(QLatin1Char('\n')) || trimmed.contains(QLatin1Char('\r')))
        return QStringLiteral("Patterns must be a single line.");
    return std::nullopt;
}

// Sizes up to 1023 stay in bytes; KB get one decimal and larger units two, so 1536 gives "1.5 KB"
// and 1048576 gives "1.00 MB".
QString formatByteCount(qint64 bytes)
{
    if (bytes <= 1023)
        return QString::number(bytes) + QStringLiteral(" B");
    static const char *const units[] = {"KB", "MB", "GB", "TB"};
    double value = static_cast<double>(bytes) / 1024.0;
    int unit = 0;
    // Stops at TB, so larger sizes just get a larger number. Rounding comes after the unit is
    // chosen: 1048575 shows as "1024.0 KB".
    while (value >= 1024.0 && unit < 3) {
        value /= 1024.0;
        ++unit;
    }
    return QString::number(value, 'f', unit == 0 ? 1 : 2) + QLatin1Char(' ') + QLatin1String(units[unit]);
}

} // namespace LFSDetector

} // namespace brindlemoor
