#pragma once
// The look every push button of the stash screen shares: a small rounded rectangle whose fill,
// border and label follow a role and whose metrics follow a size, with hover, pressed and disabled
// states; and the square "more" button with a pull-down menu in the secondary role's look.

#include <QColor>
#include <QPushButton>
#include <QToolButton>

namespace brindlemoor {

struct ViewColors;

enum class StashButtonRole { primary, secondary, destructive, destructiveProminent };
enum class StashButtonSize { regular, compact };

struct StashButtonLook {
    QColor label;
    QColor fill;
    QColor border;
    bool operator==(const StashButtonLook &) const = default;
};

// Paints a face: the rounded fill and border of its look, a focus ring while it has the focus, and
// its text in the look's label colour.
void paintStashButtonFace(QWidget &button, const StashButtonLook &look, double radius, const QString &text,
                          int textFlags);

// A stash button that repaints as the pointer enters and leaves it. Immediate: the screen follows the
// desktop's wish for less motion by never fading.
template <class Button>
class StashHoverButton : public Button {
public:
    using Button::Button;

protected:
    [[nodiscard]] bool isHovered() const { return m_hovered; }
    void enterEvent(QEnterEvent *event) override
    {
        setHovered(true);
        Button::enterEvent(event);
    }
    void leaveEvent(QEvent *event) override
    {
        setHovered(false);
        Button::leaveEvent(event);
    }

private:
    void setHovered(bool hovered)
    {
        m_hovered = hovered;
        this->update();
    }

    bool m_hovered = false;
};

class StashActionButton final : public StashHoverButton<QPushButton> {
    Q_OBJECT
public:
    using Look = StashButtonLook;

    StashActionButton(const QString &title, StashButtonRole role, StashButtonSize size, QWidget *parent = nullptr);

    [[nodiscard]] StashButtonRole role() const { return m_role; }
    // The colours for a state; a disabled button never shows hover colours, pressed wins over hover.
    [[nodiscard]] static Look look(StashButtonRole role, bool hovered, bool pressed, const ViewColors &colors);
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    StashButtonRole m_role;
    StashButtonSize m_size;
};

// A 28 by 27 face of one glyph that opens its menu on a click, Return or Space; no arrow.
class StashActionMenuButton final : public StashHoverButton<QToolButton> {
    Q_OBJECT
public:
    StashActionMenuButton(const QString &glyph, const QString &helpText, QWidget *parent = nullptr);
    [[nodiscard]] QSize sizeHint() const override { return {28, 27}; }
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_glyph;
};

} // namespace brindlemoor
