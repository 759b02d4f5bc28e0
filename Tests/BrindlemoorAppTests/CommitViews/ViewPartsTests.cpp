// The small parts the commit views share: the selectable label that keeps a selection through an
// update with the same text and shortens long text in the middle, and the commit button's three looks.

#include "CommitViews/ComposerControls.h"
#include "CommitViews/SelectableLabel.h"
#include "Windows/AppTheme.h"

#include <QApplication>
#include <QImage>

#include <gtest/gtest.h>

namespace brindlemoor {
namespace {

TEST(SelectableLabel, KeepsASelectionThroughTheSameTextAndElidesInTheMiddle)
{
    SelectableLabel label;
    label.setLabelText(QStringLiteral("0123456789abcdef"));
    label.setSelection(2, 4);
    label.setLabelText(QStringLiteral("0123456789abcdef"));
    EXPECT_EQ(label.selectedText(), QStringLiteral("2345"));
    label.setLabelText(QStringLiteral("another"));
    EXPECT_FALSE(label.hasSelectedText());

    const QString path = QStringLiteral("src/some/deeply/nested/folder/with/a/long/name/file.c");
    label.setLabelText(path);
    label.resize(label.fontMetrics().horizontalAdvance(QStringLiteral("src/some/…/file.c")) + 8, label.sizeHint().height());
    const QString shown = label.shownText();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("src/")) && shown.endsWith(QStringLiteral("file.c")) && shown.contains(QChar(0x2026)))
        << shown.toStdString();
    EXPECT_EQ(label.text(), path) << "copying takes the whole text";
    EXPECT_LT(label.minimumSizeHint().width(), label.sizeHint().width()) << "it yields width to its neighbours";
}

TEST(CommitActionButton, AccentPressedAndDisabledLooks)
{
    const auto fillAt = [](CommitActionButton &button) {
        button.resize(button.sizeHint());
        QImage image(button.size(), QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        button.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        // A point on the fill, clear of the label and the border.
        return image.pixelColor(3, button.height() / 2);
    };
    const QPalette palette = QApplication::palette();
    CommitActionButton button;
    button.setText(QStringLiteral("Commit"));
    // The theme's accent and canvas for the side the palette is on.
    const ThemeAppearance appearance = AppThemeColors::appearanceOf(palette);
    const QColor accent = AppThemeColors::resolve(ThemeRole::hashText, appearance);
    const QColor enabled = fillAt(button);
    EXPECT_EQ(enabled.rgb(), accent.rgb());
    EXPECT_EQ(enabled.alpha(), 255);
    button.setDown(true);
    EXPECT_NEAR(fillAt(button).alphaF(), 0.78, 0.01) << "pressed, the accent dims";
    button.setDown(false);
    button.setEnabled(false);
    EXPECT_EQ(fillAt(button).rgb(), AppThemeColors::resolve(ThemeRole::canvas, appearance).rgb())
        << "disabled: the canvas colour";
}

} // namespace
} // namespace brindlemoor
