/*
 * Reads the text of `git --version` into three comparable numbers and an optional vendor note, and
 * converts that value to and from JSON. `parse` takes the first non-empty line, drops git's
 * prefix, cuts the numeric run at its start and splits that into integers, while the note is
 * searched for separately in the same line. The run is gathered by Unicode numeric type, but only
 * ASCII digits become numbers, so the second step is the stricter one.
 */
#include "Git/GitVersion.h"

#include "Text/LineBreaks.h"

#include <QJsonValue>
#include <QStringList>
#include <QTextBoundaryFinder>

#include <unicode/uchar.h>

namespace brindlemoor {

namespace {

// A grapheme (or a line, by its first grapheme) counts as numeric when its first scalar has a Unicode numeric type: digits, fractions,
// superscripts, Roman numerals, numeric ideographs.
bool isNumericGrapheme(QStringView grapheme)
{
    if (grapheme.isEmpty())
        return false;
    char32_t first = grapheme.at(0).unicode();
    // The numeric type belongs to the whole code point, so a surrogate pair is joined before the
    // lookup.
    if (grapheme.size() > 1 && grapheme.at(0).isHighSurrogate() && grapheme.at(1).isLowSurrogate())
        first = QChar::surrogateToUcs4(grapheme.at(0), grapheme.at(1));
    return u_getIntPropertyValue(static_cast<UChar32>(first), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

bool isNumberRunGrapheme(QStringView grapheme)
{
    return grapheme == u"." || isNumericGrapheme(grapheme);
}

// The run of numeric graphemes and dots that begins at the first such grapheme, or, with
// `atStartOnly`, only a run that begins the text.
QString numberRun(const QString &text, bool atStartOnly)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = -1;
    qsizetype end = 0;
    for (qsizetype next = finder.toNextBoundary(); next > 0; next = finder.toNextBoundary()) {
        // `end` still marks where this grapheme begins; it moves on only after the grapheme is
        // accepted or passed over. In "git version 2.44.0 (x)" the run starts at 12 and the space
        // at 18 stops it, giving "2.44.0".
        const bool inRun = isNumberRunGrapheme(QStringView(text).mid(end, next - end));
        if (start < 0 && inRun)
            start = end;
        else if (start < 0 && atStartOnly)
            return {};
        else if (start >= 0 && !inRun)
            break;
        end = next;
    }
    return start < 0 ? QString() : text.mid(start, end - start);
}

// The digit test comes first because toLongLong would also take a sign or surrounding spaces. An
// empty piece or one beyond the qint64 range fails in the conversion itself.
std::optional<qint64> asciiDecimal(QStringView piece)
{
    for (QChar c : piece) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    }
    bool ok = false;
    const qint64 value = piece.toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

qsizetype graphemeCount(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

bool isAcceptableFlavorScalar(char32_t scalar)
{
    if (scalar == U' ' || scalar == U'.' || scalar == U'-' || scalar == U'_')
        return true;
    switch (QChar::category(scalar)) {
    case QChar::Letter_Uppercase: case QChar::Letter_Lowercase: case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier: case QChar::Letter_Other:
    case QChar::Mark_NonSpacing: case QChar::Mark_SpacingCombining: case QChar::Mark_Enclosing:
    case QChar::Number_DecimalDigit: case QChar::Number_Letter: case QChar::Number_Other:
        return true;
    default:
        return false;
    }
}

// Takes the text from the first "(" to the next ")", so "2.44.0 (Vendor Git-1)" gives "Vendor
// Git-1". A nested "(a (b))" yields "a (b", which the character test then refuses. The limit of 40
// counts graphemes, so a letter with combining marks counts once.
std::optional<QString> flavorOf(const QString &line)
{
    const qsizetype open = line.indexOf(QLatin1Char('('));
    if (open < 0)
        return std::nullopt;
    const qsizetype close = line.indexOf(QLatin1Char(')'), open + 1);
    if (close < 0)
        return std::nullopt;
    const QString note = trimBlanks(QStringView(line).mid(open + 1, close - open - 1)).toString();
    const qsizetype length = graphemeCount(note);
    if (length < 1 || length > 40)
        return std::nullopt;
    for (qsizetype i = 0; i < note.size(); ++i) {
        char32_t scalar = note.at(i).unicode();
        if (note.at(i).isHighSurrogate() && i + 1 < note.size() && note.at(i + 1).isLowSurrogate()) {
            scalar = QChar::surrogateToUcs4(note.at(i), note.at(i + 1));
            // Steps over the low half, which would otherwise be taken for a lone surrogate and
            // refuse the note.
            ++i;
        } else if (note.at(i).isSurrogate()) {
            return std::nullopt; // not a scalar
        }
        if (!isAcceptableFlavorScalar(scalar))
            return std::nullopt;
    }
    return note;
}

std::optional<qint64> integerMember(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (!value.isDouble())
        return std::nullopt;
    // toInteger falls back to its default for fractions and out-of-range values.
    const qint64 a = value.toInteger(0);
    // Two different defaults expose the fallback: 2.5 gives 0 and then 1 and is refused, while a
    // stored 0 gives 0 both times.
    const qint64 b = value.toInteger(1);
    if (a != b)
        return std::nullopt;
    return a;
}

} // namespace

const GitVersion GitVersion::minimumSupported{2, 44, 0, std::nullopt};

std::optional<GitVersion> GitVersion::parse(const QString &output)
{
    static const QString prefix = QStringLiteral("git version ");
    // Output without any non-empty line leaves an empty string here, which the checks below turn
    // into no version.
    QString line = trimBlanks(nonEmptyLines(output).value(0)).toString();
    if (line.startsWith(prefix))
        line = line.mid(prefix.size());
    else if (line.isEmpty() || !isNumericGrapheme(line))
        return std::nullopt;

    // The run must open the line. "2.44.0.windows.1" gives the run "2.44.0.", whose empty last
    // piece is dropped, leaving 2, 44 and 0. A missing patch becomes 0, and numbers after the
    // third are ignored.
    const QList<qint64> numbers = numbersOf(numberRun(line, true));
    if (numbers.size() < 2)
        return std::nullopt;
    return GitVersion{numbers.at(0), numbers.at(1), numbers.size() > 2 ? numbers.at(2) : 0, flavorOf(line)};
}

QString GitVersion::firstNumberRun(const QString &text)
{
    return numberRun(text, false);
}

QList<qint64> GitVersion::numbersOf(QStringView run)
{
    QList<qint64> numbers;
    for (const QStringView piece : run.split(QLatin1Char('.'), Qt::SkipEmptyParts)) {
        if (const auto number = asciiDecimal(piece))
            numbers << *number;
    }
    return numbers;
}

QString GitVersion::description() const
{
    return QStringLiteral("%1.%2.%3").arg(major).arg(minor).arg(patch);
}

QString GitVersion::displayString() const
{
    return flavor ? description() + QStringLiteral(" (") + *flavor + QLatin1Char(')') : description();
}

bool GitVersion::isSupported() const
{
    return *this >= minimumSupported;
}

QJsonObject GitVersion::toJson() const
{
    QJsonObject object{{QStringLiteral("major"), major}, {QStringLiteral("minor"), minor},
                       {QStringLiteral("patch"), patch}};
    // An absent flavor is left out rather than written as null; `fromJson` reads both as no
    // flavor.
    if (flavor)
        object.insert(QStringLiteral("flavor"), *flavor);
    return object;
}

std::optional<GitVersion> GitVersion::fromJson(const QJsonObject &object)
{
    const auto majorValue = integerMember(object, QStringLiteral("major"));
    const auto minorValue = integerMember(object, QStringLiteral("minor"));
    const auto patchValue = integerMember(object, QStringLiteral("patch"));
    if (!majorValue || !minorValue || !patchValue)
        return std::nullopt;
    std::optional<QString> flavorValue;
    const QJsonValue flavorJson = object.value(QStringLiteral("flavor"));
    if (flavorJson.isString())
        flavorValue = flavorJson.toString();
    else if (!flavorJson.isUndefined() && !flavorJson.isNull())
        return std::nullopt;
    return GitVersion{*majorValue, *minorValue, *patchValue, flavorValue};
}

} // namespace brindlemoor
