/*
 * Provides two read-only texts that can be selected and copied: a single line built on a line
 * edit, and a wrapping one built on a label. The single line leaves painting to QLineEdit while
 * its text fits, has the focus or holds a selection, and otherwise draws a shortened copy itself.
 * Both skip updates that change nothing, and both keep the accessible name in step with the text
 * until a different name is set.
 */
#include "Theme/SelectableLabel.h"

#include <QPainter>

namespace brindlemoor {

SelectableLabel::SelectableLabel(QWidget *parent) : QLineEdit(parent)
{
    setReadOnly(true);
    setFrame(false);
    setFocusPolicy(Qt::StrongFocus);
    setContextMenuPolicy(Qt::DefaultContextMenu);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setTextMargins(0, 0, 0, 0);
    setContentsMargins(0, 0, 0, 0);
    // A line edit fills itself with Base; making that transparent lets the surface behind show
    // through.
    QPalette transparent = palette();
    transparent.setColor(QPalette::Base, Qt::transparent);
    setPalette(transparent);
}

void SelectableLabel::setLabelText(const QString &text)
{
    if (this->text() == text)
        return;
    // A screen reader reads the text itself as the name, unless a name of its own was given.
    if (accessibleName().isEmpty() || accessibleName() == this->text())
        setAccessibleName(text);
    // Set after the check above, which has to compare the name with the old text.
    setText(text);
    // setText leaves the cursor at the end, which would scroll a long text away from its start.
    setCursorPosition(0);
    setToolTip(text);
    updateGeometry();
}

void SelectableLabel::setTextColor(const QColor &color)
{
    QPalette colored = palette();
    if (colored.color(QPalette::Text) == color)
        return;
    colored.setColor(QPalette::Text, color);
    setPalette(colored);
}

QString SelectableLabel::shownText() const
{
    if (hasFocus())
        return text();
    // The 4 matches the two pixels paintEvent leaves at each side: contents 100 wide give the text
    // 96.
    return fontMetrics().elidedText(text(), Qt::ElideMiddle, contentsRect().width() - 4);
}

QSize SelectableLabel::sizeHint() const
{
    return {fontMetrics().horizontalAdvance(text()) + 6, fontMetrics().height() + 2};
}

QSize SelectableLabel::minimumSizeHint() const
{
    // Yields width to its neighbours and elides rather than pushing them.
    return {fontMetrics().horizontalAdvance(QStringLiteral("M…M")), fontMetrics().height() + 2};
}

void SelectableLabel::paintEvent(QPaintEvent *event)
{
    const QString shown = shownText();
    // A selection can outlast the focus, and the drawing below shows no highlight, so QLineEdit
    // paints in that case too.
    if (shown == text() || hasSelectedText()) {
        QLineEdit::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    painter.drawText(contentsRect().adjusted(2, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     shown);
}

WrappingSelectableLabel::WrappingSelectableLabel(QWidget *parent) : QLabel(parent)
{
    // Keeps a value that looks like markup from being rendered as rich text.
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setFocusPolicy(Qt::StrongFocus);
    setContextMenuPolicy(Qt::DefaultContextMenu);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The same line height as the one-line label beside it.
    setContentsMargins(0, 1, 0, 1);
}

void WrappingSelectableLabel::setLabelText(const QString &text)
{
    if (this->text() == text)
        return;
    if (accessibleName().isEmpty() || accessibleName() == this->text())
        setAccessibleName(text);
    setText(text);
    // A word longer than the column is still cut; its whole text stays at hand.
    setToolTip(text);
}

void WrappingSelectableLabel::setTextColor(const QColor &color)
{
    QPalette colored = palette();
    // QLabel draws its text with WindowText, where the line edit above uses Text.
    if (colored.color(QPalette::WindowText) == color)
        return;
    colored.setColor(QPalette::WindowText, color);
    setPalette(colored);
}

} // namespace brindlemoor
