#pragma once
// The user-defaults domain: one INI file of keys and values that the application and its helper
// programs share. Keys are taken exactly as given ("/" and "\" are not groups); records go in as JSON text.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>
#include <utility>

namespace brindlemoor {

// Holds only the file's path: every call opens the file anew, so values written by another
// instance or process are seen, and instances may be used from any thread.
class UserDefaults final {
public:
    explicit UserDefaults(QString filePath);

    // $XDG_CONFIG_HOME (else ~/.config) + "/Brindlemoor/Brindlemoor.conf"; the path of the standard domain.
    [[nodiscard]] static QString standardFilePath();
    [[nodiscard]] static UserDefaults standard();
    // A named suite beside the standard file ("<name>.conf"); none for a name that cannot name one.
    [[nodiscard]] static std::optional<QString> suiteFilePath(const QString &suiteName);
    // The named suite when the name names one, else (also without a name) the standard domain.
    [[nodiscard]] static UserDefaults suiteOrStandard(const std::optional<QString> &suiteName);

    [[nodiscard]] const QString &filePath() const { return m_filePath; }

    // The empty key holds nothing and cannot be written or removed.
    // An invalid QVariant when the key holds nothing.
    [[nodiscard]] QVariant value(const QString &key) const;
    [[nodiscard]] bool contains(const QString &key) const;
    // Only a text value; none for a list or another kind.
    [[nodiscard]] std::optional<QString> string(const QString &key) const;
    // A text value as its UTF-8 bytes, or a stored byte array; none for anything else.
    [[nodiscard]] std::optional<QByteArray> data(const QString &key) const;
    [[nodiscard]] QStringList allKeys() const;

    // Written to the file before returning (under a temporary name, then renamed).
    void setValue(const QString &key, const QVariant &value);
    void remove(const QString &key);

private:
    QString m_filePath;
};

// Where a store keeps its values: a named suite (else the standard domain), or the file of given
// defaults. The defaults are made anew for each use, as UserDefaults are.
class UserDefaultsPlace final {
public:
    explicit UserDefaultsPlace(std::optional<QString> suiteName = std::nullopt) : m_suiteName(std::move(suiteName)) {}
    explicit UserDefaultsPlace(const UserDefaults &defaults) : m_filePath(defaults.filePath()) {}

    [[nodiscard]] const std::optional<QString> &suiteName() const { return m_suiteName; }
    [[nodiscard]] UserDefaults open() const
    {
        return m_filePath ? UserDefaults(*m_filePath) : UserDefaults::suiteOrStandard(m_suiteName);
    }

private:
    std::optional<QString> m_suiteName;
    std::optional<QString> m_filePath;
};

} // namespace brindlemoor
