#pragma once
// The look every push button of the stash screen shares: a small rounded rectangle whose fill,
// border and label follow a role and whose metrics follow a size, with hover, pressed and disabled
// states; and the square "more" button with a pull-down menu in the secondary role's look.

#include <QPushButton>
#include <QToolButton>

namespace brindlemoor {

struct ViewColors;

enum class StashButtonRole { primary, secondary, destructive, destructiveProminent };
enum class StashButtonSize { regular, compact };

class StashActionButton final : public QPushButton {
    Q_OBJECT
public:
    struct Look {
        QColor label;
        QColor fill;
        QColor border;
        bool operator==(const Look &) const = default;
    };

    StashActionButton(const QString &title, StashButtonRole role, StashButtonSize size, QWidget *parent = nullptr);

    [[nodiscard]] StashButtonRole role() const { return m_role; }
    // The colours for a state; a disabled button never shows hover colours, pressed wins over hover.
    [[nodiscard]] static Look look(StashButtonRole role, bool hovered, bool pressed, const ViewColors &colors);
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    StashButtonRole m_role;
    StashButtonSize m_size;
    bool m_hovered = false;
};

// A 28 by 27 face of one glyph that opens its menu on a click, Return or Space; no arrow.
class StashActionMenuButton final : public QToolButton {
    Q_OBJECT
public:
    StashActionMenuButton(const QString &glyph, const QString &helpText, QWidget *parent = nullptr);
    [[nodiscard]] QSize sizeHint() const override { return {28, 27}; }
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QString m_glyph;
    bool m_hovered = false;
};

} // namespace brindlemoor
