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
    const qsizetype end = finder.toNextBoundary();
    return word.left(end > 0 ? end : word.size());
}

QString text(const QJsonObject &object, const QString &member)
{
    return decodeString(requiredMember(object, member), member);
}

bool flag(const QJsonObject &object, const QString &member)
{
    return decodeBool(requiredMember(object, member), member);
}

QUuid identifier(const QJsonObject &object)
{
    return decodeUuid(requiredMember(object, QStringLiteral("id")), QStringLiteral("id"));
}

} // namespace

QString UserProfile::initials() const
{
    QString spaced = name;
    spaced.replace(QLatin1Char(','), QLatin1Char(' '));
    QStringList words;
    QString current;
    // QChar::isSpace covers the Unicode white space, line breaks included.
    for (const QChar character : std::as_const(spaced)) {
        if (character.isSpace()) {
            if (!current.isEmpty())
                words.append(std::exchange(current, QString()));
        } else {
            current.append(character);
        }
    }
    if (!current.isEmpty())
        words.append(current);

    if (words.isEmpty())
        return QStringLiteral("?");
    if (words.size() == 1)
        return firstCharacter(words.front()).toUpper();
    return (firstCharacter(words.front()) + firstCharacter(words.back())).toUpper();
}

QJsonObject UserProfile::toJson() const
{
    return QJsonObject{
        {QStringLiteral("id"), encodeUuid(id)},
        {QStringLiteral("name"), name},
        {QStringLiteral("email"), email},
        {QStringLiteral("signingKey"), signingKey},
    };
}

UserProfile UserProfile::fromJson(const QJsonObject &object)
{
    UserProfile profile;
    profile.id = identifier(object);
    profile.name = text(object, QStringLiteral("name"));
    profile.email = text(object, QStringLiteral("email"));
    profile.signingKey = text(object, QStringLiteral("signingKey"));
    return profile;
}

const CommitTemplate &CommitTemplate::starterTemplate()
{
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
    return QJsonObject{
        {QStringLiteral("id"), encodeUuid(id)},
        {QStringLiteral("name"), name},
        {QStringLiteral("content"), content},
        {QStringLiteral("isDefault"), isDefault},
    };
}

CommitTemplate CommitTemplate::fromJson(const QJsonObject &object)
{
    CommitTemplate result;
    result.id = identifier(object);
    result.name = text(object, QStringLiteral("name"));
    result.content = text(object, QStringLiteral("content"));
    result.isDefault = flag(object, QStringLiteral("isDefault"));
    return result;
}

const QList<AIPromptPreset> &AIPromptPreset::builtInPresets()
{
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
    return QJsonObject{
        {QStringLiteral("id"), encodeUuid(id)},
        {QStringLiteral("name"), name},
        {QStringLiteral("prompt"), prompt},
        {QStringLiteral("isDefault"), isDefault},
    };
}

AIPromptPreset AIPromptPreset::fromJson(const QJsonObject &object)
{
    AIPromptPreset preset;
    preset.id = identifier(object);
    preset.name = text(object, QStringLiteral("name"));
    preset.prompt = text(object, QStringLiteral("prompt"));
    preset.isDefault = flag(object, QStringLiteral("isDefault"));
    return preset;
}

QJsonObject CustomEnvVar::toJson() const
{
    return QJsonObject{
        {QStringLiteral("id"), encodeUuid(id)},
        {QStringLiteral("key"), key},
        {QStringLiteral("value"), value},
    };
}

CustomEnvVar CustomEnvVar::fromJson(const QJsonObject &object)
{
    CustomEnvVar variable;
    variable.id = identifier(object);
    variable.key = text(object, QStringLiteral("key"));
    variable.value = text(object, QStringLiteral("value"));
    return variable;
}

} // namespace brindlemoor
