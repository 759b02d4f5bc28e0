#pragma once
// What the user typed into the history search field, parsed into a scope and a term with the log
// options and pathspecs it implies; and the paging records of a history listing: the cursor with
// which the next page continues, a page's result and the events of the page stream.

#include "Concurrency/EngineError.h"
#include "History/CommitGraph.h"

#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace brindlemoor {

enum class HistorySearchScope { message, author, path, hash, pickaxe, regex };

[[nodiscard]] QString rawValue(HistorySearchScope scope);
[[nodiscard]] std::optional<HistorySearchScope> historySearchScopeFromRawValue(QStringView raw);
[[nodiscard]] QString title(HistorySearchScope scope);
[[nodiscard]] QString placeholder(HistorySearchScope scope);
[[nodiscard]] const std::array<HistorySearchScope, 6> &allHistorySearchScopes();
// Query prefixes in matching order; the first that matches wins.
[[nodiscard]] const QList<std::pair<QString, HistorySearchScope>> &historySearchPrefixes();
// The prefixes of the table that map to `scope`, in table order.
[[nodiscard]] QStringList queryPrefixes(HistorySearchScope scope);

class HistorySearchScopeDecodingError final : public EngineError {
public:
    explicit HistorySearchScopeDecodingError(const std::string &message)
        : EngineError(QString::fromStdString(message))
    {
    }
};

[[nodiscard]] QJsonValue historySearchScopeToJson(HistorySearchScope scope);
// Throws HistorySearchScopeDecodingError when the value is no string or names no scope.
[[nodiscard]] HistorySearchScope historySearchScopeFromJson(const QJsonValue &value);

struct HistorySearchQuery {
    HistorySearchScope scope = HistorySearchScope::message;
    QString term;

    // Absent for blank text and for a bare prefix with nothing after it.
    [[nodiscard]] static std::optional<HistorySearchQuery> parse(const QString &text,
                                                                 HistorySearchScope defaultScope);

    // Appended to the log arguments after the paging options and before the revisions.
    [[nodiscard]] QStringList logOptions() const;
    // Appended after "--".
    [[nodiscard]] QStringList pathspecs() const;
    [[nodiscard]] bool usesGlobPathspec() const;
    // Lowercased hexadecimal prefix of a hash search; absent for other scopes and unusable terms.
    [[nodiscard]] std::optional<QString> oidPrefix() const;

    bool operator==(const HistorySearchQuery &) const = default;
};

struct HistoryCursor {
    QStringList pendingTips; // resolved tips no page has emitted yet, in resolution order
    QStringList frontier; // the lanes' pending parent ids after the page

    // The frontier, then the pending tips, each id once at its first place.
    [[nodiscard]] QStringList startingPoints() const;
    [[nodiscard]] bool isExhausted() const { return pendingTips.isEmpty() && frontier.isEmpty(); }

    bool operator==(const HistoryCursor &) const = default;
};

struct HistoryPageResult {
    CommitGraphLayoutEngine layout; // handed back unchanged with the next page request
    std::shared_ptr<CommitAuthorPool> authors; // the same
    qint64 rowCount = 0;
    bool reachedEnd = false;
    std::optional<HistoryCursor> cursor; // only after cursor paging

    bool operator==(const HistoryPageResult &) const = default;
};

// A batch of laid-out rows, in history order.
struct HistoryStreamRows {
    std::vector<CommitGraphRow> rows;
    bool operator==(const HistoryStreamRows &) const = default;
};
// The page's last event.
struct HistoryStreamFinished {
    HistoryPageResult result;
    bool operator==(const HistoryStreamFinished &) const = default;
};
using HistoryStreamEvent = std::variant<HistoryStreamRows, HistoryStreamFinished>;

} // namespace brindlemoor
