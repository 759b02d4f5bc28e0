#pragma once
// The user identity of the repository: the name, e-mail address and signing key its commits are
// made with.

#include "Concurrency/CancellationToken.h"
#include "Preferences/UserProfiles.h"
#include "Repository/RepositoryTopic.h"
#include "Repository/RepositoryTypes.h"

#include <QString>

namespace brindlemoor {

class RepositoryIdentity final : private RepositoryTopic {
public:
    explicit RepositoryIdentity(const RepositoryCore &core) : RepositoryTopic(core) {}

    // The values git uses here (the repository's own, else the global ones); a value that is not
    // set is empty, a config git cannot read throws.
    [[nodiscard]] UserIdentity readUserIdentity(const CancellationToken &token = {}) const;
    // An empty (or all-blank) value removes the repository's own setting.
    void setUserIdentity(const QString &name, const QString &email, const CancellationToken &token = {});
    // Writes the profile's non-empty fields into the repository's own config, each value one
    // argument as it stands; an empty field keeps what the repository has. A failure leaves the keys
    // written before it.
    void applyUserProfile(const UserProfile &profile, const CancellationToken &token = {});
};

} // namespace brindlemoor
