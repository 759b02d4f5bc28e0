#pragma once
// The hooks git knows: each with its lifecycle group, a one-line summary and the script a new hook of
// that name starts with; and the short list of client hooks a new hook is offered from.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace brindlemoor {

enum class GitHookLifecycle { commit, push, checkoutMerge, rebase, patch, system, other };

// The readable group label ("Checkout & Merge", "Custom" for other).
[[nodiscard]] QString rawValue(GitHookLifecycle lifecycle);
// Exact match of a label only.
[[nodiscard]] std::optional<GitHookLifecycle> gitHookLifecycleFromRawValue(const QString &raw);
[[nodiscard]] const QList<GitHookLifecycle> &allGitHookLifecycles();

struct GitHookCatalogEntry {
    // Without a template, the common five-line script naming the hook and its summary.
    GitHookCatalogEntry(QString name, GitHookLifecycle lifecycle, QString summary,
                        std::optional<QString> defaultTemplate = std::nullopt);

    QString name;
    GitHookLifecycle lifecycle;
    QString summary;
    QString defaultTemplate;

    [[nodiscard]] const QString &id() const { return name; }
    bool operator==(const GitHookCatalogEntry &) const = default;
};

namespace GitHookCatalog {

// The 24 standard hooks in their fixed order.
[[nodiscard]] const QList<GitHookCatalogEntry> &standardHooks();
// Exact, case-sensitive lookup by name.
[[nodiscard]] const QHash<QString, GitHookCatalogEntry> &byName();
[[nodiscard]] const QStringList &commonClientHookNames();

} // namespace GitHookCatalog

} // namespace brindlemoor
