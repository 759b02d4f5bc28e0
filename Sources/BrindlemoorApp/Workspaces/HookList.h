#pragma once
// The hooks screen's list: which rows it shows for an inventory and a filter (sections of active,
// inactive and hook-manager files, an empty state, the sample group), the model and the delegate
// that paint them, the small capsule label the screen uses for counts and kinds, and the forms of a
// hook's folder, size and group shown beside it.

#include "Safety/GitHookModel.h"
#include "Theme/Pill.h"

#include <QAbstractListModel>
#include <QColor>
#include <QLabel>
#include <QStyledItemDelegate>

#include <optional>

namespace brindlemoor {

struct ViewColors;

struct HookListRow {
    enum class Kind { sectionHeader, hook, emptyState, sampleGroup };
    enum class Tint { green, orange, purple, secondary };

    Kind kind = Kind::hook;
    QString title;           // header and empty state
    QString subtitle;        // empty state only, may be empty
    Tint tint = Tint::green; // header dot
    qsizetype count = 0;     // header and sample group
    bool expanded = false;   // sample group
    std::optional<GitHookEntry> hook;

    bool operator==(const HookListRow &) const = default;
};

// "Checkout & Merge", "Custom", …
[[nodiscard]] QString lifecycleTitle(const GitHookEntry &entry);
// Whether the typed filter keeps the entry: blank keeps all, then a fuzzy match of name and summary,
// then the group title containing it.
[[nodiscard]] bool hookMatchesFilter(const GitHookEntry &entry, const QString &filterText);
// The rows of the list, top to bottom.
[[nodiscard]] QList<HookListRow> hookListRows(const std::optional<GitHooksSnapshot> &snapshot,
                                              const QString &filterText, bool showSamples);
// A folder inside the worktree relative to it, one under the home folder with "~", else as it is.
[[nodiscard]] QString hookDisplayPath(const QString &path, const std::optional<QString> &worktreeRoot);
// The byte count as the list and the detail show it.
[[nodiscard]] QString hookFileSize(qint64 bytes);
[[nodiscard]] QColor tintColor(HookListRow::Tint tint, const ViewColors &colors);

class HookListModel final : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { RowRole = Qt::UserRole + 1, SelectedRole };

    using QAbstractListModel::QAbstractListModel;

    // Replaces the rows only when they changed, so the view keeps its place.
    void setRows(const QList<HookListRow> &rows, const std::optional<QString> &selectedPath);
    [[nodiscard]] const QList<HookListRow> &rows() const { return m_rows; }
    // The row of the hook at `path`, or -1.
    [[nodiscard]] int rowOf(const std::optional<QString> &path) const;

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    QList<HookListRow> m_rows;
    std::optional<QString> m_selectedPath;
};

class HookListDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

// The hooks screens' pills: their text in a capsule of its colour at low opacity.
[[nodiscard]] PillStyle hookPillStyle();

} // namespace brindlemoor
