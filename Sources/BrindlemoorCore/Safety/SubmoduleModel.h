#pragma once
// The submodules of a repository as the settings screen lists them, and the pure readers that build
// that list from `.gitmodules` (read with `git config --file .gitmodules --list -z`) and from the
// lines of `git submodule status`.

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace brindlemoor {

enum class SubmoduleState { initialized, uninitialized, modified, conflict };

[[nodiscard]] QString rawValue(SubmoduleState state);
[[nodiscard]] std::optional<SubmoduleState> submoduleStateFromRawValue(const QString &raw);
[[nodiscard]] QString title(SubmoduleState state);

struct SubmoduleEntry {
    QString name;
    QString path; // relative to the worktree root
    QString url; // credentials redacted; empty when none is configured
    std::optional<QString> branch;
    QString commitOID; // empty when git printed no status line for the path
    SubmoduleState state = SubmoduleState::uninitialized;
    std::optional<QString> describe;

    [[nodiscard]] const QString &id() const { return path; }
    [[nodiscard]] QString shortOID() const { return commitOID.left(8); }
    [[nodiscard]] bool canOpenAsRepository() const { return state != SubmoduleState::uninitialized; }
    bool operator==(const SubmoduleEntry &) const = default;
};

namespace GitModulesParser {

struct Record {
    QString name;
    std::optional<QString> path;
    std::optional<QString> url;
    std::optional<QString> branch;
    bool operator==(const Record &) const = default;
};

// In order of each name's first appearance.
[[nodiscard]] QList<Record> parseConfigList(QByteArrayView bytes);

} // namespace GitModulesParser

namespace SubmoduleStatusParser {

struct Line {
    SubmoduleState state = SubmoduleState::initialized;
    QString oid;
    QString path;
    std::optional<QString> describe;
    bool operator==(const Line &) const = default;
};

[[nodiscard]] QList<Line> parse(QStringView text);
// The `.gitmodules` submodules in file order, then those only git reports.
[[nodiscard]] QList<SubmoduleEntry> merge(const QList<GitModulesParser::Record> &records, const QList<Line> &status);

} // namespace SubmoduleStatusParser

} // namespace brindlemoor
