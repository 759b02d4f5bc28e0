#pragma once
// The header of the blame and file-history sheets: a glyph, a title over a subtitle elided in the
// middle, and the sheet's own items at the trailing end, on the chrome colour at half strength.

#include "Theme/Symbols.h"

#include <QWidget>

class QHBoxLayout;

namespace brindlemoor {

class ElidedLabel;

class HistorySheetHeader final : public QWidget {
    Q_OBJECT
public:
    HistorySheetHeader(Symbol symbol, QWidget *parent = nullptr);

    // Its margins and its two lines of text: the least it stands, before it has been made.
    [[nodiscard]] static int leastHeight();

    void setTexts(const QString &title, const QString &subtitle);
    [[nodiscard]] ElidedLabel *title() const { return m_title; }
    [[nodiscard]] ElidedLabel *subtitle() const { return m_subtitle; }
    // Where the sheet puts its items, after a flexible space.
    [[nodiscard]] QHBoxLayout *trailing() const { return m_trailing; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Symbol m_symbol;
    ElidedLabel *m_title = nullptr;
    ElidedLabel *m_subtitle = nullptr;
    QHBoxLayout *m_trailing = nullptr;
};

} // namespace brindlemoor
