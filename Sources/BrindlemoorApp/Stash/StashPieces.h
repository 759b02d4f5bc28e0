#pragma once
// Small pieces the stash screen's panes share: a painted pill of text in the accent or a neutral
// tint, the full date of a stash, and a file's name and folder from its repository path.

#include <QDateTime>
#include <QString>
#include <QWidget>

#include <optional>

class QBoxLayout;

namespace brindlemoor {

class StashPill final : public QWidget {
    Q_OBJECT
public:
    enum class Tone { accent, neutral };

    // `capsule` rounds the ends fully; otherwise the corners take `radius`.
    StashPill(Tone tone, const QFont &font, double horizontalPadding, double verticalPadding, double radius,
              bool capsule, QWidget *parent = nullptr);
    // A pill that may shrink elides its text in the middle; a reference never does.
    void setShrinks(bool shrinks) { m_shrinks = shrinks; }
    void setText(const QString &text);
    [[nodiscard]] const QString &text() const { return m_text; }
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Tone m_tone;
    QString m_text;
    double m_horizontal;
    double m_vertical;
    double m_radius;
    bool m_capsule;
    bool m_shrinks = true;
};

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

// Sets the widget's text colour (window and button text) in its palette.
void setStashTextColor(QWidget *widget, const QColor &color);

// The medium date and time in the user's locale, in local time.
[[nodiscard]] QString stashFullDate(const QDateTime &date);
// The part after the last "/" (the whole path without one), and the part before it.
[[nodiscard]] QString pathFileName(const QString &path);
[[nodiscard]] std::optional<QString> pathDirectory(const QString &path);

} // namespace brindlemoor
