#pragma once
// What the repository's own workspaces are built from: the header bar's title, a capsule badge in a
// colour, and a scrolled column of row widgets on the canvas, kept by id so that a new list with the
// same rows keeps the rows (and the focus inside them).

#include "Theme/Pill.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QString>
#include <QStringList>

#include <functional>

class QVBoxLayout;

namespace brindlemoor {

struct ViewColors;

// The bar's title, 12.5 points medium in the primary text colour.
[[nodiscard]] QLabel *workspaceTitle(const QString &text, QWidget *parent);

// Plain text in a font and colour, named for a screen reader by its text.
[[nodiscard]] QLabel *workspaceLabel(const QString &text, const QFont &font, const QColor &color, QWidget *parent);
// The same in one of the theme's colours, which follows the appearance.
[[nodiscard]] QLabel *workspaceLabel(const QString &text, const QFont &font, QColor ViewColors::*tone, QWidget *parent);

// A small push button of a header or a row that Return in a sheet never presses; a destructive one
// has its title in the theme's destructive colour.
enum class ButtonRole { normal, destructive };
[[nodiscard]] QPushButton *workspaceButton(const QString &title, const QString &accessibleName, QWidget *parent,
                                           ButtonRole role = ButtonRole::normal);

// A short label in `color` on that colour at 18 %, clipped to a capsule.
[[nodiscard]] Pill *capsuleBadge(const QString &text, const QColor &color, const QFont &font, QWidget *parent);

class WorkspaceRowList final : public QScrollArea {
    Q_OBJECT
public:
    explicit WorkspaceRowList(const QString &accessibleName, QWidget *parent = nullptr);
    // Rows for `ids` in that order: kept when the id and its `signature` (what the row shows) are
    // unchanged, else made anew by `make`. Returns whether anything changed.
    bool setRows(const QStringList &ids, const QStringList &signatures,
                 const std::function<QWidget *(int index, QWidget *parent)> &make);
    [[nodiscard]] QWidget *row(const QString &id) const;
    [[nodiscard]] const QStringList &ids() const { return m_ids; }

private:
    QWidget *m_column;
    QVBoxLayout *m_layout;
    QStringList m_ids;
    QStringList m_signatures;
    QList<QWidget *> m_rows;
};

} // namespace brindlemoor
