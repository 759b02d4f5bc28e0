/*
 * Sorts an exception by rethrowing it: a cancellation yields no text, everything else a
 * description that passes through the redaction.
 */
#include "Support/ErrorText.h"

#include "Concurrency/CancellationToken.h"
#include "Concurrency/EngineError.h"
#include "Git/GitTranscript.h"

namespace brindlemoor {

namespace ErrorText {

namespace {

QString rawDescription(const std::exception_ptr &error)
{
    try {
        // The EngineError handler stands first so that its own description() is used before a
        // broader handler can match.
        std::rethrow_exception(error);
    } catch (const EngineError &engineError) {
        return engineError.description();
    } catch (const std::exception &other) {
        return QString::fromUtf8(other.what());
    } catch (...) {
        return QStringLiteral("An unexpected error occurred.");
    }
}

bool isCancellation(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const CancelledError &) {
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace

std::optional<QString> of(const std::exception_ptr &error)
{
    // A null pointer has to be caught before the rethrow, whose behaviour is undefined for one.
    if (!error || isCancellation(error))
        return std::nullopt;
    return redacted(rawDescription(error));
}

QString redacted(const QString &text)
{
    return GitTranscriptEntry::redactCredentials(text);
}

} // namespace ErrorText

} // namespace brindlemoor
