#pragma once
// A commit's ref names as pills: which kind each decoration is, in what order they show, how many
// fit beside the author and date of a history row, and how each kind is coloured and drawn.

#include "Theme/ViewTheme.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QRectF>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

class QPainter;

namespace brindlemoor {

struct RefPill {
    enum class Kind { head, localBranch, tag, remoteBranch };

    QString label;
    Kind kind = Kind::localBranch;

    bool operator==(const RefPill &) const = default;
};

struct RefPillColors {
    QColor fill;
    QColor text;
};

// One placed pill: which one, and the width it was given.
struct PlacedPill {
    qsizetype index = 0;
    double width = 0;
    bool operator==(const PlacedPill &) const = default;
};

struct RefPillFit {
    QList<PlacedPill> placed;
    bool overflow = false; // an ellipsis pill follows the placed ones
    bool operator==(const RefPillFit &) const = default;
};

namespace RefPills {

inline constexpr double spacing = 4.0;
inline constexpr double horizontalPadding = 5.0;
inline constexpr double overflowWidth = 22.0; // the ellipsis pill: 12 for its label and the padding

// The remote names that stand in when a repository has none.
[[nodiscard]] const QSet<QString> &defaultRemoteNames();
// HEAD first, then local branches, tags and remote branches, each in decoration order; a remote's
// own HEAD is left out.
[[nodiscard]] QList<RefPill> extract(const QStringList &decorations, const QSet<QString> &remoteNames);
// Every label, joined with ", ": the tooltip of each pill of a row.
[[nodiscard]] QString toolTip(const QList<RefPill> &pills);

// Places pills left to right into `available` points, `measure` giving a label's width; a pill that
// does not fit ends the placing, and an ellipsis pill then says that more exist.
[[nodiscard]] RefPillFit fit(const QList<RefPill> &pills, double available,
                             const std::function<double(const QString &)> &measure);

[[nodiscard]] RefPillColors colors(RefPill::Kind kind, const ViewColors &theme);
[[nodiscard]] RefPillColors overflowColors(const ViewColors &theme);
[[nodiscard]] QFont font();

// The width a placed pill takes: its label up to the budget, and the padding.
[[nodiscard]] double pillWidth(const QString &label, double budget, const std::function<double(const QString &)> &measure);
// Draws one pill into `rect`: the rounded fill, then the label elided to fit.
void paint(QPainter &painter, const QRectF &rect, const QString &label, const RefPillColors &colors,
           Qt::TextElideMode elide = Qt::ElideRight, double radius = 3.5);

} // namespace RefPills

} // namespace brindlemoor
