/*
 * Maps the tab, file status and branch name vocabularies to the text and hues shown for them. The
 * tab functions rest on one another: the raw value feeds the hash, and the lookup searches the
 * array of all tabs. The hue is likewise taken from the status letter, so the two cannot disagree.
 */
#include "Hosting/PullRequestVocabulary.h"

#include "Text/RawValues.h"
#include "Theme/ViewTheme.h"

#include <QHashFunctions>
#include <QStringList>

namespace brindlemoor {

QString rawValue(PullRequestDetailTab tab)
{
    switch (tab) {
    case PullRequestDetailTab::conversation:
        return QStringLiteral("Conversation");
    case PullRequestDetailTab::files:
        return QStringLiteral("Files");
    case PullRequestDetailTab::checks:
        break;
    }
    return QStringLiteral("Checks");
}

std::optional<PullRequestDetailTab> pullRequestDetailTabFromRawValue(QStringView raw)
{
    // Searches only the tabs in that array, so a new tab missing there would never be found by its
    // text.
    return caseWithRawValue(allPullRequestDetailTabs(), raw);
}

const std::array<PullRequestDetailTab, 3> &allPullRequestDetailTabs()
{
    static const std::array<PullRequestDetailTab, 3> tabs{PullRequestDetailTab::conversation,
                                                          PullRequestDetailTab::files, PullRequestDetailTab::checks};
    return tabs;
}

size_t qHash(PullRequestDetailTab tab, size_t seed)
{
    // The qualified name is needed, since the overload here hides Qt's own for strings.
    return ::qHash(rawValue(tab), seed);
}

namespace PullRequestFileStatus {

QString statusLetter(const QString &status)
{
    if (status == QLatin1String("added"))
        return QStringLiteral("A");
    if (status == QLatin1String("removed") || status == QLatin1String("deleted"))
        return QStringLiteral("D");
    if (status == QLatin1String("renamed"))
        return QStringLiteral("R");
    if (status == QLatin1String("copied"))
        return QStringLiteral("C");
    return QStringLiteral("M");
}

StatusHue statusHue(const QString &status)
{
    const QString letter = statusLetter(status);
    if (letter == QLatin1String("A"))
        return StatusHue::green;
    if (letter == QLatin1String("D"))
        return StatusHue::red;
    if (letter == QLatin1String("R") || letter == QLatin1String("C"))
        return StatusHue::blue;
    return StatusHue::orange;
}

} // namespace PullRequestFileStatus

namespace PullRequestTitleSuggestion {

QString suggestedTitle(const QString &branch)
{
    // Empty pieces are skipped, so "feature/" still gives "Feature".
    const QStringList pieces = branch.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString title = pieces.isEmpty() ? branch : pieces.last();
    title.replace(QLatin1Char('-'), QLatin1Char(' '));
    title.replace(QLatin1Char('_'), QLatin1Char(' '));
    // Only an empty branch gets here with an empty title; at(0) below needs a character.
    if (title.isEmpty())
        return title;
    // A surrogate pair is one character; its upper case may be longer than one.
    const qsizetype firstLength = title.at(0).isHighSurrogate() && title.size() > 1 ? 2 : 1;
    return title.left(firstLength).toUpper() + title.mid(firstLength);
}

} // namespace PullRequestTitleSuggestion

} // namespace brindlemoor
