#pragma once
// The hosting providers whose pull requests the application lists and checks out, and one pull (or
// merge) request as a provider reports it.

#include "Concurrency/EngineError.h"

#include <QDateTime>
#include <QJsonValue>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>
#include <string>

namespace brindlemoor {

enum class HostingProviderKind { github, gitlab, bitbucket, forgejo };

// The raw value is also the name shown to users.
[[nodiscard]] QString rawValue(HostingProviderKind kind);
[[nodiscard]] std::optional<HostingProviderKind> hostingProviderKindFromRawValue(QStringView raw);
[[nodiscard]] const std::array<HostingProviderKind, 4> &allHostingProviderKinds();
[[nodiscard]] size_t qHash(HostingProviderKind kind, size_t seed = 0);

class HostingProviderDecodingError final : public EngineError {
public:
    enum class Kind { typeMismatch, dataCorrupted };
    HostingProviderDecodingError(Kind kind, const std::string &message)
        : EngineError(QString::fromStdString(message)), m_kind(kind)
    {
    }
    [[nodiscard]] Kind kind() const noexcept { return m_kind; }

private:
    Kind m_kind;
};

[[nodiscard]] QJsonValue hostingProviderKindToJson(HostingProviderKind kind);
// Throws HostingProviderDecodingError when the value is no string or names no kind.
[[nodiscard]] HostingProviderKind hostingProviderKindFromJson(const QJsonValue &value);

struct PullRequestItem {
    QString id;
    qint64 number = 0;
    QString title;
    QString author;
    QString state; // the provider's own state word
    QString sourceBranch;
    QString targetBranch;
    QDateTime updatedAt;
    QString url;
    HostingProviderKind provider = HostingProviderKind::github;
    std::optional<QString> headSHA;
    bool isDraft = false;

    bool operator==(const PullRequestItem &) const = default;
};

} // namespace brindlemoor
