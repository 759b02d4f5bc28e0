#pragma once
// The rows of a list of entries (a file's history, the reflog): a row of no entry takes no room and
// paints nothing, a row paints over its selection backdrop, and one area of it has a tooltip.

#include "HistoryViews/HistoryViewStyle.h"

#include <QHelpEvent>
#include <QPainter>
#include <QStyledItemDelegate>

namespace brindlemoor {

template <class Model, class Entry>
class EntryRowDelegate : public QStyledItemDelegate {
public:
    EntryRowDelegate(const Model &model, QObject *parent) : QStyledItemDelegate(parent), m_model(model) {}

    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const final
    {
        const Entry *entry = m_model.entryAt(index);
        return entry ? rowSize(option, *entry) : QSize();
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const final
    {
        const Entry *entry = m_model.entryAt(index);
        if (!entry)
            return;
        const ViewColors colors = ViewColors::from(option.palette);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        HistoryViewStyle::paintRowSelection(*painter, option, colors);
        paintRow(painter, option, *entry, colors);
        painter->restore();
    }

    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) final
    {
        const Entry *entry = m_model.entryAt(index);
        if (!entry || event->type() != QEvent::ToolTip)
            return false;
        const AreaTip tip = areaTip(option, *entry);
        return HistoryViewStyle::showAreaTip(event, view, tip.area, tip.text);
    }

protected:
    struct AreaTip {
        QRectF area;
        QString text;
    };

    [[nodiscard]] virtual QSize rowSize(const QStyleOptionViewItem &option, const Entry &entry) const = 0;
    // Between the painter's save and restore.
    virtual void paintRow(QPainter *painter, const QStyleOptionViewItem &option, const Entry &entry,
                          const ViewColors &colors) const = 0;
    // The row has no tooltip outside the area.
    [[nodiscard]] virtual AreaTip areaTip(const QStyleOptionViewItem &option, const Entry &entry) const = 0;

    const Model &m_model;
};

} // namespace brindlemoor
