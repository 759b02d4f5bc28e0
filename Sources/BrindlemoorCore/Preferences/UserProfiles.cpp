/*
 * Converts four small records to and from JSON, derives initials from a profile's name and
 * supplies the built-in template and presets. Each record has one table pairing JSON keys with
 * struct members, and its toJson and fromJson both use that table, so the two directions cannot
 * disagree on a key. The built-in records are function statics made on the first call, so their
 * random ids hold for one run and differ in the next.
 */
#include "Preferences/UserProfiles.h"

#include "Preferences/PreferencesCoding.h"

#include <QTextBoundaryFinder>

namespace brindlemoor {

using namespace preferencescoding;

namespace {

QString firstCharacter(const QString &word)
{
    // A user-perceived character: an accented letter or an emoji sequence stays whole.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, word);
    // The result counts QChars, not characters: an e followed by a combining accent gives 2. It is
    // -1 when there is no further boundary, as for an empty word, and the whole word is then
    // returned.
    const qsizetype end = finder.toNextBoundary();
    return word.left(end > 0 ? end : word.size());
}

// Every member is required; they are read in this order.
constexpr JSONFields profileFields{jsonField("id", &UserProfile::id), jsonField("name", &UserProfile::name),
                                   jsonField("email", &UserProfile::email),
                                   jsonField("signingKey", &UserProfile::signingKey)};
// A member added to the struct must be added here too, or it is neither written nor read. As each
// listed member is required, records stored before the addition would then fail to decode.
constexpr JSONFields templateFields{jsonField("id", &CommitTemplate::id), jsonField("name", &CommitTemplate::name),
                                    jsonField("content", &CommitTemplate::content),
                                    jsonField("isDefault", &CommitTemplate::isDefault)};
constexpr JSONFields presetFields{jsonField("id", &AIPromptPreset::id), jsonField("name", &AIPromptPreset::name),
                                  jsonField("prompt", &AIPromptPreset::prompt),
                                  jsonField("isDefault", &AIPromptPreset::isDefault)};
constexpr JSONFields variableFields{jsonField("id", &CustomEnvVar::id), jsonField("key", &CustomEnvVar::key),
                                    jsonField("value", &CustomEnvVar::value)};

} // namespace

// Splits the name into words at white space and commas, then takes the first character of the
// outer two: "alpha,beta gamma" gives three words and the result "AG".
QString UserProfile::initials() const
{
    QString spaced = name;
    spaced.replace(QLatin1Char(','), QLatin1Char(' '));
    QStringList words;
    QString current;
    // QChar::isSpace covers the Unicode white space, line breaks included.
    for (const QChar character : std::as_const(spaced)) {
        if (character.isSpace()) {
            // With several separators in a row, or one at the start, current is empty and no empty
            // word is added. The exchange also clears current for the next word.
            if (!current.isEmpty())
                words.append(std::exchange(current, QString()));
        } else {
            current.append(character);
        }
    }
    // The last word has no separator after it, so the loop has not stored it yet.
    if (!current.isEmpty())
        words.append(current);

    // Reached for an empty name and for one made up of only spaces and commas.
    if (words.isEmpty())
        return QStringLiteral("?");
    // Without this case the first and last word would be the same one, and "alpha" would give
    // "AA".
    if (words.size() == 1)
        return firstCharacter(words.front()).toUpper();
    return (firstCharacter(words.front()) + firstCharacter(words.back())).toUpper();
}

QJsonObject UserProfile::toJson() const
{
    return encodeMembers(*this, profileFields);
}

UserProfile UserProfile::fromJson(const QJsonObject &object)
{
    return decodeRequiredMembers(object, profileFields);
}

const CommitTemplate &CommitTemplate::starterTemplate()
{
    // Building the template on each call would give it a new id each time, and operator== compares
    // ids, so two results would never be equal.
    static const CommitTemplate starter{
        QUuid::createUuid(),
        QStringLiteral("Example Commit Template"),
        QStringLiteral("[short summary of changes]\n"
                       "\n"
                       "[Describe previous functionality and its issues]\n"
                       "[Describe current functionality]\n"
                       "[Describe reasoning behind the chosen solution]"),
        false,
    };
    return starter;
}

QJsonObject CommitTemplate::toJson() const
{
    return encodeMembers(*this, templateFields);
}

CommitTemplate CommitTemplate::fromJson(const QJsonObject &object)
{
    return decodeRequiredMembers(object, templateFields);
}

const QList<AIPromptPreset> &AIPromptPreset::builtInPresets()
{
    // The initialiser runs once even if several threads make the first call together; later calls
    // return the same list with the same ids.
    static const QList<AIPromptPreset> presets{
        {QUuid::createUuid(), QStringLiteral("Conventional Commits"),
         QStringLiteral("Write a concise Conventional Commit message (type(scope): summary, <= 50 chars subject, "
                        "optional short bullet body) for the staged git diff. Output ONLY the commit message, no "
                        "markdown fences."),
         true},
        {QUuid::createUuid(), QStringLiteral("Short & Direct"),
         QStringLiteral("Write a clear, single-line imperative commit subject (<= 50 chars) summarizing the staged "
                        "git diff. Output ONLY the subject line."),
         false},
    };
    return presets;
}

QJsonObject AIPromptPreset::toJson() const
{
    return encodeMembers(*this, presetFields);
}

AIPromptPreset AIPromptPreset::fromJson(const QJsonObject &object)
{
    // The id comes from the JSON and is never generated here. A missing isDefault is an error too;
    // the false in the struct does not stand in for it.
    return decodeRequiredMembers(object, presetFields);
}

QJsonObject CustomEnvVar::toJson() const
{
    return encodeMembers(*this, variableFields);
}

CustomEnvVar CustomEnvVar::fromJson(const QJsonObject &object)
{
    // Only the JSON types and the id's form are checked, so an empty key is accepted.
    return decodeRequiredMembers(object, variableFields);
}

} // namespace brindlemoor
