/*
 * Stores preferences in an INI file through QSettings, under keys that may hold any character.
 * Each access opens its own QSettings on the path, so an object carries nothing but that path, and
 * changes are synced before the call returns. Keys are escaped on the way in and unescaped when
 * listed, so callers see only their own spelling. Empty keys are turned away before QSettings is
 * asked.
 */
#include "Platform/UserDefaults.h"

#include <QDir>
#include <QSettings>

namespace brindlemoor {

namespace {

// QSettings reads "/" and "\" as group separators and normalises them away, so they (and the
// escape character itself) are hidden from it; QSettings then escapes "%" in the file as usual.
QString settingsKey(const QString &key)
{
    // "a/b%" becomes "a%2Fb%25". Escaping "%" too keeps a key that literally contains "%2F" apart
    // from one with a slash, as it is stored as "%252F".
    QString escaped;
    escaped.reserve(key.size());
    for (const QChar character : key) {
        if (character == QLatin1Char('%'))
            escaped += QStringLiteral("%25");
        else if (character == QLatin1Char('/'))
            escaped += QStringLiteral("%2F");
        else if (character == QLatin1Char('\\'))
            escaped += QStringLiteral("%5C");
        else
            escaped += character;
    }
    return escaped;
}

QString userKey(const QString &settingsName)
{
    QString key;
    key.reserve(settingsName.size());
    // One pass from the left, stepping over each escape as it is decoded, so "%252F" gives "%2F"
    // and is not decoded again into a slash. Any other "%" is copied as it stands.
    for (qsizetype index = 0; index < settingsName.size(); ++index) {
        const QStringView rest = QStringView(settingsName).mid(index, 3);
        if (rest == QLatin1String("%25")) {
            key += QLatin1Char('%');
            index += 2;
        } else if (rest == QLatin1String("%2F")) {
            key += QLatin1Char('/');
            index += 2;
        } else if (rest == QLatin1String("%5C")) {
            key += QLatin1Char('\\');
            index += 2;
        } else {
            key += settingsName.at(index);
        }
    }
    return key;
}

QString configHome()
{
    const QString xdg = qEnvironmentVariable("XDG_CONFIG_HOME");
    // The XDG rules ignore a relative value.
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg))
        return xdg;
    return QDir::homePath() + QStringLiteral("/.config");
}

} // namespace

UserDefaults::UserDefaults(QString filePath) : m_filePath(std::move(filePath)) {}

QString UserDefaults::standardFilePath()
{
    return configHome() + QStringLiteral("/Brindlemoor/Brindlemoor.conf");
}

UserDefaults UserDefaults::standard()
{
    return UserDefaults(standardFilePath());
}

std::optional<QString> UserDefaults::suiteFilePath(const QString &suiteName)
{
    // The name becomes a file name, so separators, a leading dot (which covers "..") and a NUL are
    // refused; the file then lies directly in the Brindlemoor folder.
    if (suiteName.isEmpty() || suiteName.startsWith(QLatin1Char('.')) || suiteName.contains(QLatin1Char('/'))
        || suiteName.contains(QLatin1Char('\\')) || suiteName.contains(QChar(u'\0')))
        return std::nullopt;
    return configHome() + QStringLiteral("/Brindlemoor/") + suiteName + QStringLiteral(".conf");
}

UserDefaults UserDefaults::suiteOrStandard(const std::optional<QString> &suiteName)
{
    // A suite name that suiteFilePath refuses falls back to the standard file without any notice.
    if (suiteName) {
        if (const std::optional<QString> path = suiteFilePath(*suiteName))
            return UserDefaults(*path);
    }
    return standard();
}

QVariant UserDefaults::value(const QString &key) const
{
    if (key.isEmpty())
        return {};
    const QSettings settings(m_filePath, QSettings::IniFormat);
    return settings.value(settingsKey(key));
}

bool UserDefaults::contains(const QString &key) const
{
    if (key.isEmpty())
        return false;
    const QSettings settings(m_filePath, QSettings::IniFormat);
    return settings.contains(settingsKey(key));
}

std::optional<QString> UserDefaults::string(const QString &key) const
{
    const QVariant stored = value(key);
    // An absent key gives an invalid variant, which fails this test as well, so a missing value
    // and one of another type look the same to the caller.
    if (stored.typeId() != QMetaType::QString)
        return std::nullopt;
    return stored.toString();
}

std::optional<QByteArray> UserDefaults::data(const QString &key) const
{
    const QVariant stored = value(key);
    if (stored.typeId() == QMetaType::QByteArray)
        return stored.toByteArray();
    // A value held as text is accepted too and handed over as its UTF-8 bytes.
    if (stored.typeId() == QMetaType::QString)
        return stored.toString().toUtf8();
    return std::nullopt;
}

QStringList UserDefaults::allKeys() const
{
    const QSettings settings(m_filePath, QSettings::IniFormat);
    QStringList keys;
    for (const QString &name : settings.allKeys())
        keys.append(userKey(name));
    return keys;
}

void UserDefaults::setValue(const QString &key, const QVariant &value)
{
    if (key.isEmpty())
        return;
    QSettings settings(m_filePath, QSettings::IniFormat);
    settings.setValue(settingsKey(key), value);
    // Writes the change out now, so that the next QSettings opened on this file, here or in
    // another process, finds it.
    settings.sync();
}

void UserDefaults::remove(const QString &key)
{
    // QSettings reads the empty key as "every key", which would wipe the whole domain.
    if (key.isEmpty())
        return;
    QSettings settings(m_filePath, QSettings::IniFormat);
    // QSettings also removes the keys grouped below the given one; the escaped name contains no
    // separator, so "a" does not take "a/b" with it.
    settings.remove(settingsKey(key));
    settings.sync();
}

} // namespace brindlemoor
