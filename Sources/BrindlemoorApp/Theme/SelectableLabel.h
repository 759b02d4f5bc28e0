#pragma once
// A read-only one-line text the user can select and copy. Where it does not fit it shows the start
// and the end with an ellipsis in the middle, and the whole text once it has the keyboard.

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

} // namespace brindlemoor
