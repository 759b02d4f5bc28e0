#pragma once
// What the trust scan found in a repository folder: each thing that needs the user's trust before the
// repository opens, and the fingerprint over all of them that the trust store remembers.

#include <QHashFunctions>
#include <QList>
#include <QString>

#include <optional>

namespace brindlemoor {

struct RepositoryTrustFinding {
    enum class Kind { configKey, executableHook, scanError };

    Kind kind = Kind::configKey;
    // configKey: the key as git printed it; executableHook: the file name; scanError: what could not
    // be read ("repository", "config" or "submodule-config").
    QString key;
    // configKey: the value (empty without one); executableHook: path + "#sha256:" + content hash;
    // scanError: a message or a path.
    QString value;
    // configKey: git's origin text; executableHook: the hooks folder; scanError: the folder or file.
    QString origin;

    [[nodiscard]] static QString rawValue(Kind kind);
    [[nodiscard]] static std::optional<Kind> kindFromRawValue(const QString &raw);
    [[nodiscard]] QString summaryLine() const;
    bool operator==(const RepositoryTrustFinding &) const = default;
};

[[nodiscard]] size_t qHash(const RepositoryTrustFinding &finding, size_t seed = 0);

struct RepositoryTrustReport {
    QString directory; // standardised, symbolic links resolved
    QList<RepositoryTrustFinding> findings; // in the order the scan produced them

    [[nodiscard]] bool requiresConfirmation() const { return !findings.isEmpty(); }
    // Some part of the repository could not be checked: the user decides at every open, and no
    // earlier acceptance stands in for that decision.
    [[nodiscard]] bool couldNotBeChecked() const;
    // 64 lowercase hexadecimal digits of SHA-256 over the folder and the sorted findings.
    [[nodiscard]] QString trustFingerprint() const;
    bool operator==(const RepositoryTrustReport &) const = default;
};

} // namespace brindlemoor
