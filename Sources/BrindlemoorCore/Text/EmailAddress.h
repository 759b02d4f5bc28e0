#pragma once
// Whether a text can be an e-mail address: one "@", a dotted domain with a top-level label of two
// or more characters, and none of the characters that would break a mail header or git's identity.

#include <QString>

namespace brindlemoor {

// Addresses longer than 254 characters (the limit of a mail path) are refused.
[[nodiscard]] bool isPlausibleEmailAddress(const QString &address);

} // namespace brindlemoor
