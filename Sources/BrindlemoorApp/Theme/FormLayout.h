#pragma once
// How the screens lay out their forms: a widget's own column or row with its margins and the space
// between its items, and a few controls boxed into one row or column that sits in a form row.

#include <QBoxLayout>
#include <QList>
#include <QMargins>

class QHBoxLayout;
class QVBoxLayout;
class QWidget;

namespace brindlemoor {

// The layout of `owner` itself; `owner` may be null for a layout nested in another.
QVBoxLayout *columnLayout(QWidget *owner, int spacing, const QMargins &margins = {});
QHBoxLayout *rowLayout(QWidget *owner, int spacing, const QMargins &margins = {});

// `controls` in one box without margins, `spacing` apart, each placed by `alignment`.
[[nodiscard]] QWidget *controlBox(QBoxLayout::Direction direction, int spacing, const QList<QWidget *> &controls,
                                  QWidget *parent, Qt::Alignment alignment = {});

} // namespace brindlemoor
