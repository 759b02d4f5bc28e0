// The small parts the commit views share: the selectable label that keeps a selection through an
// update with the same text and shortens long text in the middle, the commit button's three looks,
// the divider in the theme's hairline colour, and the text field that elides while not edited.

#include "CommitViews/ComposerControls.h"
#include "Theme/SelectableLabel.h"
#include "Theme/SharedWidgets.h"
#include "Theme/AppTheme.h"

#include "ScreenCapture.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QVBoxLayout>
#include <QScopeGuard>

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

TEST(Divider, TakesTheThemesHairlineInEveryAppearance)
{
    const auto restore = qScopeGuard([] { applyAppTheme(ThemeAppearance{}); });
    for (const ThemeAppearance appearance : {ThemeAppearance{false, false}, ThemeAppearance{false, true},
                                             ThemeAppearance{true, false}, ThemeAppearance{true, true}}) {
        applyAppTheme(appearance);
        const QColor hairline = AppThemeColors::resolve(ThemeRole::hairline, appearance);
        Divider usual(Qt::Horizontal);
        EXPECT_EQ(usual.color(), hairline) << appearance.dark << appearance.highContrast;
        Divider strong(Qt::Horizontal, 2 * Divider::usualOpacity);
        EXPECT_EQ(strong.color().rgb(), hairline.rgb());
        EXPECT_NEAR(strong.color().alphaF(), std::min(1.0, 2.0 * hairline.alphaF()), 0.01);

        // Drawn over the canvas, the line is the hairline laid on it.
        const QColor canvas = AppThemeColors::resolve(ThemeRole::canvas, appearance);
        usual.resize(8, 1);
        QImage image(usual.size(), QImage::Format_ARGB32);
        image.fill(canvas);
        usual.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        const QColor drawn = image.pixelColor(4, 0);
        const double a = hairline.alphaF();
        EXPECT_NEAR(drawn.redF(), hairline.redF() * a + canvas.redF() * (1 - a), 0.01);
        EXPECT_NEAR(drawn.blueF(), hairline.blueF() * a + canvas.blueF() * (1 - a), 0.01);
    }
}

TEST(ElidingLineEdit, ElidesALongTextWhereTheFieldItselfWouldDrawIt)
{
    const auto field = [](QLineEdit &edit) {
        edit.setFrame(false);
        edit.resize(140, edit.sizeHint().height());
    };
    const auto picture = [](QLineEdit &edit) {
        QImage image(edit.size(), QImage::Format_ARGB32);
        image.fill(Qt::white);
        edit.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    };
    ElidingLineEdit edit;
    field(edit);
    const QString subject = QStringLiteral("Teach the pager about very long lines & wide characters");
    edit.setText(subject);
    const QString shown = edit.shownText();
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    EXPECT_TRUE(subject.startsWith(shown.chopped(1))) << shown.toStdString();
    EXPECT_EQ(edit.text(), subject) << "the value is the whole text";

    // Not focused, it looks like a plain field holding the elided text: focusing does not move it.
    QLineEdit plain;
    field(plain);
    plain.setText(shown);
    plain.setCursorPosition(0);
    EXPECT_EQ(picture(edit), picture(plain));

    edit.setText(QStringLiteral("Short"));
    EXPECT_EQ(edit.shownText(), QStringLiteral("Short"));
}

// The check every rendered screen passes: a one-line label narrower than its text is cut; one that
// fits, wraps or elides itself is not.
TEST(CutLabelFaults, FindsOnlyTheLabelThatCutsItsText)
{
    const QString text = QStringLiteral("A sentence far too long for the little room it is given here");
    QWidget screen;
    auto *layout = new QVBoxLayout(&screen);
    const auto add = [&](QWidget *widget) {
        widget->setMinimumWidth(10);
        widget->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        layout->addWidget(widget);
    };
    auto *cut = new QLabel(text);
    cut->setObjectName(QStringLiteral("cut"));
    add(cut);
    add(new QLabel(QStringLiteral("Fits")));
    auto *wrapped = new QLabel(text);
    wrapped->setWordWrap(true);
    add(wrapped);
    auto *elided = new ElidedLabel;
    elided->setText(text);
    add(elided);
    screen.resize(120, 200);
    screen.show();
    QApplication::processEvents();
    const QStringList faults = test::cutLabelFaults(screen);
    ASSERT_EQ(faults.size(), 1) << faults.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(faults.first().contains(QStringLiteral("QLabel#cut"))) << faults.first().toStdString();
}

} // namespace
} // namespace brindlemoor
