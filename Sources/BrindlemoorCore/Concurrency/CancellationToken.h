#pragma once
// Cooperative cancellation handed down to git runs and waits: a source requests, tokens observe.

#include "Concurrency/EngineError.h"

#include <chrono>
#include <exception>
#include <functional>
#include <optional>
#include <stop_token>

namespace brindlemoor {

class CancelledError final : public EngineError {
public:
    CancelledError() : EngineError(QStringLiteral("The operation was cancelled.")) {}
};

class CancellationToken {
public:
    CancellationToken() = default; // a token that is never cancelled
    explicit CancellationToken(std::stop_token token) : m_token(std::move(token)) {}

    [[nodiscard]] bool isCancelled() const noexcept { return m_token.stop_requested(); }
    [[nodiscard]] bool canBeCancelled() const noexcept { return m_token.stop_possible(); }
    void throwIfCancelled() const
    {
        if (isCancelled())
            throw CancelledError();
    }
    [[nodiscard]] const std::stop_token &stopToken() const noexcept { return m_token; }

private:
    std::stop_token m_token;
};

// Runs a callback once when the token is cancelled (at once when it already is), for as long as it lives.
using CancellationCallback = std::stop_callback<std::function<void()>>;

class CancellationSource {
public:
    CancellationSource() = default;
    // A source that is also cancelled when `parent` is.
    explicit CancellationSource(const CancellationToken &parent);
    CancellationSource(const CancellationSource &) = delete;
    CancellationSource &operator=(const CancellationSource &) = delete;

    [[nodiscard]] CancellationToken token() const { return CancellationToken(m_source.get_token()); }
    bool cancel() noexcept { return m_source.request_stop(); }
    [[nodiscard]] bool isCancelled() const noexcept { return m_source.stop_requested(); }

private:
    std::stop_source m_source;
    std::optional<CancellationCallback> m_parentLink;
};

// Sleeps for `duration`, waking early with CancelledError when the token is cancelled.
void cancellableSleep(std::chrono::milliseconds duration, const CancellationToken &token);

} // namespace brindlemoor
