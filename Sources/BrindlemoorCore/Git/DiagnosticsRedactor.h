#pragma once
// The privacy filter for text that leaves the machine or enters the system log: git commands reduced
// to subcommand and option names, credentials masked, and URLs, remotes, e-mail addresses, paths and
// object ids replaced with placeholders.

#include <QString>
#include <QStringList>

namespace brindlemoor {

class DiagnosticsRedactor final {
public:
    DiagnosticsRedactor() = delete;

    static inline const QString placeholderArgument = QStringLiteral("<arg>");

    // "git" followed by the subcommand and option names; every value becomes "<arg>" or "<redacted>".
    [[nodiscard]] static QString redactCommand(const QStringList &arguments);
    // Secrets masked, then identifying data replaced.
    [[nodiscard]] static QString redact(const QString &text);
    // Secrets masked only.
    [[nodiscard]] static QString maskSecrets(const QString &text);
    // The parsed version's display form, or "unknown".
    [[nodiscard]] static QString sanitizeGitVersion(const QString &text);
};

} // namespace brindlemoor
