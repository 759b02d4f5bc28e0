#pragma once
// The repositories the user has trusted, each with the fingerprint of the report they accepted, kept
// in the user-defaults domain; a later report of the same folder is trusted only while its
// fingerprint is unchanged.

#include "Platform/UserDefaults.h"
#include "Safety/RepositoryTrustReport.h"

#include <QHash>
#include <QString>

namespace brindlemoor {

class RepositoryTrustStore final {
public:
    static constexpr const char *defaultsKey = "de.copperwillow.brindlemoor.trustedRepoFingerprints";

    explicit RepositoryTrustStore(UserDefaults defaults);

    // A report without findings is trusted at once; one that could not be checked never is.
    [[nodiscard]] bool isTrusted(const RepositoryTrustReport &report) const;
    // Records the report's fingerprint for its folder, replacing an earlier one. A report that could
    // not be checked is not recorded: the next open asks again.
    void markTrusted(const RepositoryTrustReport &report);

private:
    [[nodiscard]] QHash<QString, QString> readEntries() const;

    UserDefaults m_defaults;
};

} // namespace brindlemoor
