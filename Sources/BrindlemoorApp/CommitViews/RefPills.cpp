/*
 * Turns a commit's decorations into labelled pills, decides which of them fit a width, and draws
 * them one at a time. extract() fixes the order, fit() gives the leading pills of that order a
 * width budget, pillWidth() trims a budget to what the label needs, and paint() elides the label
 * into the final rectangle. Widths come from the caller's `measure` function, which has to measure
 * in font() to agree with what paint() draws.
 */
#include "CommitViews/RefPills.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace brindlemoor::RefPills {

namespace {

constexpr double minimumRoom = 22.0;
// Room for the ellipsis pill and the gap before it: overflowWidth 22 plus spacing 4.
constexpr double reserveForOverflow = 26.0;
// A pill whose natural width is at most this is not shortened, and a longer one is not squeezed
// below it.
constexpr double squeezableFrom = 58.0;
constexpr double widest = 185.0;

} // namespace

const QSet<QString> &defaultRemoteNames()
{
    static const QSet<QString> names{QStringLiteral("origin"), QStringLiteral("upstream")};
    return names;
}

// Four lists collect the kinds, so one pass keeps decoration order within a kind. "HEAD -> main"
// gives two pills, HEAD and main. A slash alone does not make a remote branch: "feature/x" stays
// local unless "feature" is among the remote names.
QList<RefPill> extract(const QStringList &decorations, const QSet<QString> &remoteNames)
{
    const QString headArrow = QStringLiteral("HEAD -> ");
    const QString tagPrefix = QStringLiteral("tag: ");
    QList<RefPill> heads;
    QList<RefPill> locals;
    QList<RefPill> tags;
    QList<RefPill> remotes;
    for (const QString &decoration : decorations) {
        if (decoration.startsWith(headArrow)) {
            heads.append({QStringLiteral("HEAD"), RefPill::Kind::head});
            locals.append({decoration.mid(headArrow.size()), RefPill::Kind::localBranch});
        } else if (decoration == QLatin1String("HEAD")) {
            heads.append({QStringLiteral("HEAD"), RefPill::Kind::head});
        } else if (decoration.startsWith(tagPrefix)) {
            tags.append({decoration.mid(tagPrefix.size()), RefPill::Kind::tag});
        } else if (std::any_of(remoteNames.cbegin(), remoteNames.cend(), [&](const QString &remote) {
                       return decoration.startsWith(remote + QLatin1Char('/'));
                   })) {
            if (!decoration.endsWith(QLatin1String("/HEAD")))
                remotes.append({decoration, RefPill::Kind::remoteBranch});
        } else {
            locals.append({decoration, RefPill::Kind::localBranch});
        }
    }
    return heads + locals + tags + remotes;
}

QString toolTip(const QList<RefPill> &pills)
{
    QStringList labels;
    for (const RefPill &pill : pills)
        labels.append(pill.label);
    return labels.join(QStringLiteral(", "));
}

RefPillFit fit(const QList<RefPill> &pills, double available, const std::function<double(const QString &)> &measure)
{
    RefPillFit result;
    // Below 22 points not even the ellipsis pill would fit, so overflow stays false although pills
    // exist.
    if (pills.isEmpty() || available < minimumRoom)
        return result;
    for (qsizetype i = 0; i < pills.size(); ++i) {
        // Unless this is the last pill, room is kept for an ellipsis. Example: labels of 30 and 60
        // in 120 points. The first has 94 of room and takes 45, leaving 71; the last takes min(71,
        // 75, 185) = 71. With a third pill after it, the second would have 45 of room, below 58,
        // and placing would stop with overflow set.
        const double room = available - (i + 1 < pills.size() ? reserveForOverflow : 0.0);
        const double natural = std::ceil(measure(pills[i].label)) + 15.0;
        double budget = 0;
        if (natural <= squeezableFrom) {
            // A short name is shown whole or not at all.
            if (natural > room)
                break;
            budget = natural;
        } else {
            if (room < squeezableFrom)
                break;
            budget = std::min({room, natural, widest});
        }
        result.placed.append({i, budget});
        available -= budget + spacing;
    }
    result.overflow = result.placed.size() < pills.size();
    return result;
}

RefPillColors colors(RefPill::Kind kind, const ViewColors &theme)
{
    const QColor blue = QColor::fromRgbF(0.24F, 0.49F, 0.86F);
    switch (kind) {
    case RefPill::Kind::tag:
        return {QColor::fromRgbF(0.72F, 0.63F, 0.28F, 0.9F), QColor::fromRgbF(0, 0, 0, 0.85F)};
    case RefPill::Kind::head:
        return {withAlpha(blue, 0.92), QColor::fromRgbF(1, 1, 1, 0.94F)};
    case RefPill::Kind::remoteBranch:
        return {withAlpha(theme.secondaryText, 0.26), withAlpha(theme.primaryText, 0.84)};
    case RefPill::Kind::localBranch:
        break;
    }
    return {withAlpha(blue, 0.76), QColor::fromRgbF(1, 1, 1, 0.94F)};
}

RefPillColors overflowColors(const ViewColors &theme)
{
    return {withAlpha(theme.secondaryText, 0.24), QColor::fromRgbF(1, 1, 1, 0.94F)};
}

QFont font()
{
    return viewFont(10.5, QFont::DemiBold);
}

// The result can be narrower than the budget: a label of 30 with a budget of 45 gives min(30, 35)
// + 10 = 40. The label keeps at least 10 points of room, however small the budget.
double pillWidth(const QString &label, double budget, const std::function<double(const QString &)> &measure)
{
    return std::min(std::ceil(measure(label)), std::max(budget - 2 * horizontalPadding, 10.0))
        + 2 * horizontalPadding;
}

void paint(QPainter &painter, const QRectF &rect, const QString &label, const RefPillColors &colors,
           Qt::TextElideMode elide, double radius)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colors.fill);
    painter.drawRoundedRect(rect, radius, radius);
    painter.setFont(font());
    painter.setPen(colors.text);
    const QRectF textRect = rect.adjusted(horizontalPadding, 0, -horizontalPadding, 0);
    // Measured with the painter's font, so the font has to be set first; the width is that of the
    // padded rectangle the text is drawn into.
    const QString shown = QFontMetricsF(painter.font()).elidedText(label, elide, textRect.width());
    painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, shown);
    painter.restore();
}

} // namespace brindlemoor::RefPills
