#pragma once
// Small pieces the stash screen's panes share: a painted pill of text in the accent or a neutral
// tint, the full date of a stash, and a file's name and folder from its repository path.

#include "Theme/Pill.h"

#include <QDateTime>
#include <QString>
#include <QWidget>

#include <optional>

class QBoxLayout;

namespace brindlemoor {

enum class StashPillTone { accent, neutral };

// A pill in the accent or a neutral tint, its text elided in the middle. Without a radius the ends
// are fully round; one that shrinks gives way rather than pushing its row out (a reference never does).
[[nodiscard]] Pill *stashPill(StashPillTone tone, const QFont &font, double horizontalPadding, double verticalPadding,
                              std::optional<double> radius, bool shrinks, QWidget *parent);

// Two parts side by side, the second at the trailing end; below the first where the row is
// narrower than `wideFrom`.
class StashWrappingRow final : public QWidget {
    Q_OBJECT
public:
    StashWrappingRow(QWidget *leading, QWidget *trailing, int wideFrom, QWidget *parent = nullptr);
    [[nodiscard]] QBoxLayout *row() const { return m_row; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QBoxLayout *m_row;
    int m_wideFrom;
};

// The medium date and time in the user's locale, in local time.
[[nodiscard]] QString stashFullDate(const QDateTime &date);
// The part after the last "/" (the whole path without one), and the part before it.
[[nodiscard]] QString pathFileName(const QString &path);
[[nodiscard]] std::optional<QString> pathDirectory(const QString &path);

} // namespace brindlemoor
