/*
 * Provides the labels, buttons and badges that workspace pages share, and a scrolling list that
 * updates its rows in place. WorkspaceRowList::setRows() compares ids and signatures with those of
 * the last call, keeps the widgets that still match and has the caller's function make the others.
 */
#include "Workspaces/WorkspaceRows.h"

#include "Theme/SharedWidgets.h"
#include "Theme/ViewTheme.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace brindlemoor {

QLabel *workspaceTitle(const QString &text, QWidget *parent)
{
    auto *title = new QLabel(text, parent);
    // Plain text keeps markup in a name, such as "<b>", from being rendered as rich text.
    title->setTextFormat(Qt::PlainText);
    title->setFont(viewFont(12.5, QFont::Medium));
    setWidgetTextTone(*title, &ViewColors::primaryText);
    title->setAccessibleName(text);
    return title;
}

QLabel *workspaceLabel(const QString &text, const QFont &font, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    setWidgetTextColor(*label, color);
    label->setAccessibleName(text);
    return label;
}

// Starts from the tone's color in the parent's palette, so the parent must not be null, then hands
// over the tone itself in place of a fixed color.
QLabel *workspaceLabel(const QString &text, const QFont &font, QColor ViewColors::*tone, QWidget *parent)
{
    QLabel *label = workspaceLabel(text, font, ViewColors::from(parent->palette()).*tone, parent);
    setWidgetTextTone(*label, tone);
    return label;
}

QPushButton *workspaceButton(const QString &title, const QString &accessibleName, QWidget *parent, ButtonRole role)
{
    auto *button = new QPushButton(title, parent);
    button->setFont(viewFont(11));
    button->setAccessibleName(accessibleName);
    // Inside a dialog a push button is auto-default unless told otherwise, and Enter could then
    // press it.
    button->setAutoDefault(false);
    if (role == ButtonRole::destructive) {
        QPalette destructive = button->palette();
        destructive.setColor(QPalette::ButtonText, ViewColors::from(parent->palette()).destructiveText);
        button->setPalette(destructive);
    }
    return button;
}

Pill *capsuleBadge(const QString &text, const QColor &color, const QFont &font, QWidget *parent)
{
    PillStyle style;
    style.font = font;
    style.horizontalPadding = 6;
    style.verticalPadding = 1.5;
    style.fillOpacity = 0.18;
    style.wholePixels = true;
    auto *badge = new Pill(style, parent);
    badge->setTextAndTint(text, color);
    return badge;
}

WorkspaceRowList::WorkspaceRowList(const QString &accessibleName, QWidget *parent)
    : QScrollArea(parent), m_column(new QWidget(this)), m_layout(new QVBoxLayout(m_column))
{
    setAccessibleName(accessibleName);
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The rows' buttons take the focus; the list itself is passed over by Tab.
    setFocusPolicy(Qt::NoFocus);
    fillWithCanvas(*this);
    fillWithCanvas(*viewport());
    fillWithCanvas(*m_column);
    m_layout->setContentsMargins(14, 6, 14, 6);
    m_layout->setSpacing(0);
    // This stretch stays behind the rows and keeps a short list at the top.
    m_layout->addStretch(1);
    setWidget(m_column);
}

// Both lists run in parallel, one signature per id. From a, b, c with signatures 1, 1, 1 to c, a
// with 1, 2: c is reused, a is made anew, and b and the old a are deleted. Returns false when
// nothing changed.
bool WorkspaceRowList::setRows(const QStringList &ids, const QStringList &signatures,
                               const std::function<QWidget *(int index, QWidget *parent)> &make)
{
    if (ids == m_ids && signatures == m_signatures)
        return false;
    QList<QWidget *> rows;
    rows.reserve(ids.size());
    for (qsizetype i = 0; i < ids.size(); ++i) {
        const qsizetype old = m_ids.indexOf(ids[i]);
        if (old >= 0 && m_signatures[old] == signatures[i] && m_rows[old]) {
            rows.append(m_rows[old]);
            // Clearing the slot marks the widget as taken: the deletion below skips it, and a
            // repeated id gets a widget of its own.
            m_rows[old] = nullptr;
        } else {
            rows.append(make(static_cast<int>(i), m_column));
        }
    }
    for (QWidget *gone : std::as_const(m_rows))
        delete gone;
    // With reused rows taken out, only the stretch is left in the layout, so inserting at index i
    // gives the new order and leaves the stretch last.
    for (QWidget *row : std::as_const(rows))
        m_layout->removeWidget(row);
    for (qsizetype i = 0; i < rows.size(); ++i) {
        m_layout->insertWidget(static_cast<int>(i), rows[i]);
        rows[i]->show();
    }
    // Tab walks the rows in the order shown.
    QWidget *previous = nullptr;
    // previous carries over from row to row, linking the last control of one row to the first of
    // the next.
    for (QWidget *row : std::as_const(rows)) {
        for (QWidget *control : row->findChildren<QWidget *>()) {
            if (!(control->focusPolicy() & Qt::TabFocus))
                continue;
            if (previous)
                setTabOrder(previous, control);
            previous = control;
        }
    }
    m_ids = ids;
    m_signatures = signatures;
    m_rows = rows;
    return true;
}

// Gives null for an unknown id. The list keeps ownership, and a later setRows() may delete the
// row.
QWidget *WorkspaceRowList::row(const QString &id) const
{
    const qsizetype index = m_ids.indexOf(id);
    return index < 0 ? nullptr : m_rows[index];
}

} // namespace brindlemoor
