#pragma once
// The commit identity in the user's global git configuration: whether it is complete, whether a
// name or an address may be saved, and reading and writing the two values.

#include <QString>

namespace brindlemoor {

class GitRunner;

struct GitIdentityStatus {
    QString name; // user.name; empty when unset
    QString email; // user.email; empty when unset

    [[nodiscard]] bool hasName() const;
    [[nodiscard]] bool hasValidEmail() const;
    [[nodiscard]] bool isComplete() const;

    // Trimmed, 1 to 200 characters, none of "<", ">", line feed, carriage return.
    [[nodiscard]] static bool isValidName(const QString &name);
    // Trimmed: at most 254 characters, no white space or <>"(),;:[]\, one "@" after a non-empty
    // local part, and a dotted domain of non-empty labels whose last has two characters or more.
    [[nodiscard]] static bool isPlausibleEmail(const QString &address);

    // Never fails: what git cannot read comes back empty.
    [[nodiscard]] static GitIdentityStatus load(const GitRunner &runner);
    // Checks both values before writing either; throws GitError (operationFailed for a refused
    // value) or the runner's error. The name is written first and stays when the address fails.
    static void save(const QString &name, const QString &email, const GitRunner &runner);

    bool operator==(const GitIdentityStatus &) const = default;
};

} // namespace brindlemoor
