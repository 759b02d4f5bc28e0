#pragma once
// A read-only one-line text the user can select and copy. Where it does not fit it shows the start
// and the end with an ellipsis in the middle, and the whole text once it has the keyboard.

#include <QLabel>
#include <QLineEdit>

namespace brindlemoor {

class SelectableLabel final : public QLineEdit {
    Q_OBJECT
public:
    explicit SelectableLabel(QWidget *parent = nullptr);

    // Replaces the text only when it differs, so a selection survives an update with the same text.
    void setLabelText(const QString &text);
    void setTextColor(const QColor &color);
    [[nodiscard]] QString shownText() const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A read-only text the user can select and copy that wraps at its spaces to the height it needs, for
// values made of words (names, dates) that read whole rather than cut in a narrow column.
class WrappingSelectableLabel final : public QLabel {
    Q_OBJECT
public:
    explicit WrappingSelectableLabel(QWidget *parent = nullptr);

    void setLabelText(const QString &text);
    void setTextColor(const QColor &color);
};

} // namespace brindlemoor
