#pragma once
// The one road from an engine failure to the text a window shows: the error's readable description
// with credentials redacted. A cancellation has no text; it is never shown as an error.

#include <QString>

#include <exception>
#include <optional>

namespace brindlemoor {

namespace ErrorText {

// Nothing for a cancellation.
[[nodiscard]] std::optional<QString> of(const std::exception_ptr &error);
// For texts that reach the status line or the last error by another road (an error's own text
// assembled elsewhere, a remote URL in a status text).
[[nodiscard]] QString redacted(const QString &text);

} // namespace ErrorText

} // namespace brindlemoor
