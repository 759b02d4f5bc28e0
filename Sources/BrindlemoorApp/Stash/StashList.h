#pragma once
// The stash list of the stash screen: one row per stash that passes the filter, which of them are
// selected, and how a row draws its reference pill, branch capsule, age and message.

#include "State/Stash/StashState.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QSet>
#include <QStyledItemDelegate>

namespace brindlemoor {

class StashListModel final : public QAbstractListModel {
    Q_OBJECT
public:
    static constexpr int stashRole = Qt::UserRole + 301;
    static constexpr int selectedRole = Qt::UserRole + 302;

    using QAbstractListModel::QAbstractListModel;

    // A list of other ids resets the model; the same ids only repaint what changed.
    void setStashes(const QList<StashInfo> &stashes);
    void setSelected(const QSet<QString> &oids);
    [[nodiscard]] const QList<StashInfo> &stashes() const { return m_stashes; }
    [[nodiscard]] int rowOf(const QString &oid) const;

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;

private:
    QList<StashInfo> m_stashes;
    QSet<QString> m_selected;
};

class StashRowDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The age the row shows, seen from `now`.
    [[nodiscard]] static QString ageText(const QDateTime &date, const QDateTime &now);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    [[nodiscard]] static int messageLines(const QString &message, double width);
};

} // namespace brindlemoor
