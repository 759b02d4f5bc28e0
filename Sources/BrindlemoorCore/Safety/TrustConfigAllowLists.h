#pragma once
// Which configuration entries a repository may set for itself without the user's confirmation: fixed
// allow-lists of settings that cannot make git run a program. Everything they do not name is a finding.

#include <QString>

namespace brindlemoor::RepositoryTrustScanner {

// The key as git prints it (any letter case); the value empty for an entry without one.
[[nodiscard]] bool isSafeConfigEntry(const QString &key, const QString &value);
[[nodiscard]] bool isDangerousConfigEntry(const QString &key, const QString &value);

} // namespace brindlemoor::RepositoryTrustScanner
