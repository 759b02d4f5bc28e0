/*
 * Gives trust findings their stored names, their display lines and one fingerprint per report. The
 * names from rawValue serve as sort key and as hashed text, so changing one changes the
 * fingerprint of every report with such a finding.
 */
#include "Safety/RepositoryTrustReport.h"

#include "Platform/PathBytes.h"
#include "Platform/Sha256.h"
#include "Safety/PathsAndTexts.h"

#include <algorithm>

namespace brindlemoor {

QString RepositoryTrustFinding::rawValue(Kind kind)
{
    switch (kind) {
    case Kind::configKey:
        return QStringLiteral("configKey");
    case Kind::executableHook:
        return QStringLiteral("executableHook");
    case Kind::scanError:
        return QStringLiteral("scanError");
    }
    return {};
}

std::optional<RepositoryTrustFinding::Kind> RepositoryTrustFinding::kindFromRawValue(const QString &raw)
{
    // Searches through rawValue, so the two directions cannot disagree; a new kind must be added
    // to this list as well, or its name reads as unknown.
    for (const Kind kind : {Kind::configKey, Kind::executableHook, Kind::scanError}) {
        if (rawValue(kind) == raw)
            return kind;
    }
    return std::nullopt;
}

QString RepositoryTrustFinding::summaryLine() const
{
    switch (kind) {
    case Kind::configKey:
        return key + QStringLiteral(" = ") + value;
    case Kind::executableHook:
        return QStringLiteral("Executable hook: ") + key;
    case Kind::scanError:
        return QStringLiteral("Could not verify repository config (") + key + QStringLiteral("): ") + value;
    }
    return {};
}

// Covers the same four fields that operator== compares, so equal findings hash alike.
size_t qHash(const RepositoryTrustFinding &finding, size_t seed)
{
    return qHashMulti(seed, static_cast<int>(finding.kind), finding.key, finding.value, finding.origin);
}

bool RepositoryTrustReport::couldNotBeChecked() const
{
    return std::any_of(findings.cbegin(), findings.cend(), [](const RepositoryTrustFinding &finding) {
        return finding.kind == RepositoryTrustFinding::Kind::scanError;
    });
}

// Sorts a copy by kind name, key, value and origin, so the order of the scan does not matter;
// findings that compare equal in all four keep their given order. With no findings the hash covers
// the folder alone.
QString RepositoryTrustReport::trustFingerprint() const
{
    QList<RepositoryTrustFinding> sorted = findings;
    std::stable_sort(sorted.begin(), sorted.end(), [](const RepositoryTrustFinding &a, const RepositoryTrustFinding &b) {
        for (const auto &[left, right] :
             {std::pair{RepositoryTrustFinding::rawValue(a.kind), RepositoryTrustFinding::rawValue(b.kind)},
              std::pair{a.key, b.key}, std::pair{a.value, b.value}, std::pair{a.origin, b.origin}}) {
            if (const int order = PathsAndTexts::compareCanonically(left, right); order != 0)
                return order < 0;
        }
        return false;
    });

    QString text = PathsAndTexts::resolvedPath(directory);
    // The separator keeps field borders in the hash: key "ab" with value "c" and key "a" with
    // value "bc" would otherwise join to the same text.
    const QChar nul(u'\0');
    for (const RepositoryTrustFinding &finding : sorted) {
        text += QLatin1Char('\n') + RepositoryTrustFinding::rawValue(finding.kind) + nul + finding.key + nul +
                finding.value + nul + finding.origin;
    }
    // Path bytes that are not UTF-8 go into the hash as the bytes they are.
    return Sha256::hexHash(encodePathBytes(text));
}

} // namespace brindlemoor
