#pragma once
// The large dashed target of the home's drop zone with its folder drawing and its two-line text,
// tinted with the accent colour while an accepted drag is over the content pane.

#include <QWidget>

namespace brindlemoor {

class HomeDropBox final : public QWidget {
    Q_OBJECT
public:
    explicit HomeDropBox(QWidget *parent = nullptr);

    void setTargeted(bool targeted);
    [[nodiscard]] bool isTargeted() const { return m_targeted; }
    [[nodiscard]] static QString text();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_targeted = false;
};

} // namespace brindlemoor
