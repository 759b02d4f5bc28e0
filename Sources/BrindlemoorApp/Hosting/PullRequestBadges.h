#pragma once
// The small views the pull-request screens share: the symbol of an aggregate CI state (its capsule
// labels of the draft mark and the state are the theme's label pills), and the centred symbol and text of an area with nothing else
// to show. The list's painted rows draw the first two with the same static painters.

#include "Hosting/CIStatus.h"
#include "Theme/Pill.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;

namespace brindlemoor {

struct ViewColors;

// What a badge shows for one CI state.
struct CIStateLook {
    QString symbol;
    QColor color;
    QString label; // tooltip and accessible name

    bool operator==(const CIStateLook &) const = default;
};

// The symbol of a CI state at `size` points in the state's colour; nothing at all for no state.
class CIStateBadge final : public QWidget {
    Q_OBJECT
public:
    CIStateBadge(std::optional<CICheckState> state, int size, QWidget *parent = nullptr);

    void setState(std::optional<CICheckState> state);
    [[nodiscard]] std::optional<CICheckState> state() const { return m_state; }

    [[nodiscard]] static CIStateLook look(CICheckState state, const ViewColors &colors);
    // Draws the symbol centred in `box`; nothing for no state.
    static void paint(QPainter &painter, const QRect &box, std::optional<CICheckState> state, int size,
                      const ViewColors &colors);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void describe();

    std::optional<CICheckState> m_state;
    int m_size;
};

// A symbol (28 points, light) over a text wrapped centred within 420 points, both in the secondary
// colour, in the middle of all the room it gets, on the canvas.
class PullRequestPlaceholder final : public QWidget {
    Q_OBJECT
public:
    static constexpr int textWidthLimit = 420;

    PullRequestPlaceholder(const QString &symbol, const QString &text, QWidget *parent = nullptr);

    void setContent(const QString &symbol, const QString &text);
    [[nodiscard]] const QString &symbol() const { return m_symbol; }
    [[nodiscard]] QString text() const;

protected:
    void changeEvent(QEvent *event) override;

private:
    void refreshSymbol();

    QString m_symbol;
    QLabel *m_icon;
    QLabel *m_text;
};

} // namespace brindlemoor
