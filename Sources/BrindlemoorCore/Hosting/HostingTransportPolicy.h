#pragma once
// What the pull-request client needs of the credential transport policy: the check every request
// passes before it is sent. The application hands in the policy the accounts use as well.

#include "Platform/HttpClient.h"

namespace brindlemoor {

class HostingTransportPolicy {
public:
    virtual ~HostingTransportPolicy() = default;
    // Throws (an EngineError naming the host) when the request must not go out as it is, such as a
    // credential over plain http off this machine without the caller's permission.
    virtual void validate(const HttpRequest &request, bool allowInsecureHTTP) const = 0;
};

} // namespace brindlemoor
