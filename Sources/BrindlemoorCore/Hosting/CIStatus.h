#pragma once
// What the continuous-integration systems say about a pull request: four provider-independent states,
// the mappings from each provider's status words, one check, and the checks with their aggregate.

#include <QList>
#include <QString>

#include <map>
#include <optional>

namespace brindlemoor {

enum class CICheckState { success, failure, pending, neutral };

[[nodiscard]] QString rawValue(CICheckState state);
[[nodiscard]] std::optional<CICheckState> ciCheckStateFromRawValue(QStringView raw);
[[nodiscard]] size_t qHash(CICheckState state, size_t seed = 0);

namespace CICheckStateMapping {

// A run that has not completed is pending whatever its conclusion says.
[[nodiscard]] CICheckState fromGitHubCheckRun(const QString &status, const std::optional<QString> &conclusion);
[[nodiscard]] CICheckState fromCommitStatus(const QString &state);
[[nodiscard]] CICheckState fromGitLab(const QString &status);
[[nodiscard]] CICheckState fromBitbucket(const QString &state);

} // namespace CICheckStateMapping

struct CICheck {
    QString name;
    CICheckState state = CICheckState::neutral;
    std::optional<QString> detailsURL;
    std::optional<QString> summary;

    // Not unique: two checks of one name without a link share it.
    [[nodiscard]] QString id() const { return name + QLatin1Char('|') + detailsURL.value_or(QString()); }
    bool operator==(const CICheck &) const = default;
};

namespace CIStatusAggregator {

// Failure over pending over success over neutral; nothing for no states.
[[nodiscard]] std::optional<CICheckState> aggregate(const QList<CICheckState> &states);

} // namespace CIStatusAggregator

class CIStatusSummary final {
public:
    CIStatusSummary() = default;
    explicit CIStatusSummary(QList<CICheck> checks);

    [[nodiscard]] const QList<CICheck> &checks() const { return m_checks; }
    [[nodiscard]] std::optional<CICheckState> aggregate() const { return m_aggregate; }
    // Only states that occur have an entry.
    [[nodiscard]] std::map<CICheckState, qint64> countsByState() const;
    bool operator==(const CIStatusSummary &) const = default;

private:
    QList<CICheck> m_checks;
    std::optional<CICheckState> m_aggregate;
};

} // namespace brindlemoor
