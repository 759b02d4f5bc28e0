// The pull-request badges: each CI state's symbol, colour, tooltip and spoken label (drawn, not only
// named), nothing at all for no state, the draft pill's capsule in its tint, and the placeholder's
// long message wrapped centred within its width limit, all rendered to the screens folder.

#include "Hosting/PullRequestBadges.h"
#include "Theme/SharedWidgets.h"
#include "Theme/ViewTheme.h"
#include "Theme/WindowIcons.h"

#include "AccessibilityWalk.h"
#include "QStringPrinter.h"
#include "ScreenCapture.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace brindlemoor {
namespace {

// Checks each state twice, first as the data that look() returns and then as pixels, because a
// correct description does not prove that the badge draws it.
TEST(PullRequestBadges, EachCIStateDrawsItsOwnSymbolInItsColourWithItsLabel)
{
    // Declared before the badges, which are its children on the stack and so are destroyed first.
    // In the other order the host would delete objects it does not own on the heap.
    QWidget host;
    // The expected colours come from the host's own palette, so the cases hold in a light and in a
    // dark theme.
    const ViewColors colors = ViewColors::from(host.palette());
    struct Case {
        CICheckState state;
        const char *symbol;
        QColor color;
        const char *label;
    };
    const Case cases[] = {
        {CICheckState::success, "checkmark.circle.fill", colors.green, "Checks passed"},
        {CICheckState::failure, "xmark.circle.fill", colors.red, "Checks failed"},
        {CICheckState::pending, "clock.fill", colors.orange, "Checks running"},
        {CICheckState::neutral, "minus.circle.fill", colors.secondaryText, "Checks neutral or skipped"},
    };
    for (const Case &c : cases) {
        const CIStateLook look = CIStateBadge::look(c.state, colors);
        EXPECT_EQ(look, (CIStateLook{QString::fromLatin1(c.symbol), c.color, QString::fromLatin1(c.label)}));
        // look() returns only a name; this checks that a symbol exists under it.
        EXPECT_TRUE(hasWindowSymbol(look.symbol)) << c.symbol;

        CIStateBadge badge(c.state, 24, &host);
        EXPECT_EQ(badge.toolTip(), QString::fromLatin1(c.label));
        EXPECT_EQ(badge.accessibleName(), QString::fromLatin1(c.label));
        EXPECT_EQ(badge.sizeHint(), QSize(24, 24));
        badge.resize(badge.sizeHint());
        // grab() renders the widget without showing it, so no window has to appear.
        const QImage drawn = badge.grab().toImage();
        // The filled disc is what most of the symbol's pixels show.
        const QColor shown = test::dominantColor(drawn, drawn.rect().adjusted(3, 3, -3, -3));
        // A contrast ratio of 1 means equal luminance. The small margin up to 1.15 allows for
        // slight differences in the drawn pixels.
        EXPECT_LT(test::contrastRatio(shown, c.color), 1.15) << c.label << ' ' << shown.name().toStdString();
    }

    CIStateBadge nothing(std::nullopt, 12, &host);
    // Without a state the badge asks for no room at all, although it was made with size 12.
    EXPECT_EQ(nothing.sizeHint(), QSize(0, 0));
    EXPECT_TRUE(nothing.toolTip().isEmpty());
    // The same widget goes from no state to failure and back, so its tooltip, spoken name and size
    // hint must follow setState and not only the constructor.
    nothing.setState(CICheckState::failure);
    EXPECT_EQ(nothing.toolTip(), QStringLiteral("Checks failed"));
    EXPECT_EQ(nothing.sizeHint(), QSize(12, 12));
    nothing.setState(std::nullopt);
    EXPECT_TRUE(nothing.accessibleName().isEmpty());
}

TEST(PullRequestBadges, PillIsACapsuleOfItsTintAroundItsText)
{
    QWidget host;
    const ViewColors colors = ViewColors::from(host.palette());
    Pill pill(QStringLiteral("DRAFT"), colors.red, &host);
    const QFontMetricsF metrics(PillStyle::label().font);
    // The padding is added before rounding up: a text 33.2 wide gives 43.2 and so a width of 44.
    // The height works alike with 3 added.
    EXPECT_EQ(pill.sizeHint().width(), qCeil(metrics.horizontalAdvance(QStringLiteral("DRAFT")) + 10));
    EXPECT_EQ(pill.sizeHint().height(), qCeil(metrics.height() + 3));
    EXPECT_EQ(pill.accessibleName(), QStringLiteral("DRAFT"));
    pill.resize(pill.sizeHint());
    const QImage drawn = pill.grab().toImage();
    // Taken over the whole picture, because the fill covers more of it than the letters do.
    const QColor fill = test::dominantColor(drawn, drawn.rect());
    // The tint at 14 % over the canvas: reddish, far lighter than the tint itself.
    EXPECT_GT(fill.red(), fill.green());
    EXPECT_GT(test::contrastRatio(fill, colors.red), 2.0);
    // The corners stay outside the capsule.
    EXPECT_NE(drawn.pixelColor(0, 0), fill);

    pill.setText(QStringLiteral("MERGED"));
    // Measured against the width for DRAFT, so a size hint kept from the old text would fail.
    EXPECT_GT(pill.sizeHint().width(), qCeil(metrics.horizontalAdvance(QStringLiteral("DRAFT")) + 10));
    EXPECT_EQ(pill.accessibleName(), QStringLiteral("MERGED"));
}

TEST(PullRequestBadges, PlaceholderWrapsALongMessageCentredWithinItsLimit)
{
    // Four sentences are long enough to need several lines. The trailing space is trimmed so that
    // the label's text can be compared exactly.
    const QString message = QStringLiteral("Select a pull request to see its conversation, changed files and checks. ")
                                .repeated(4)
                                .trimmed();
    PullRequestPlaceholder placeholder(QStringLiteral("sidebar.right"), message);
    placeholder.resize(900, 500);
    placeholder.show();
    // The geometry checked below is settled only after the show and layout events have been
    // handled.
    QApplication::processEvents();
    // Found by object name, so renaming the label in the widget makes this null, and the assertion
    // after it ends the test before the pointer is used.
    auto *text = placeholder.findChild<QLabel *>(QStringLiteral("placeholderText"));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text(), message);
    EXPECT_LE(text->width(), PullRequestPlaceholder::textWidthLimit);
    // More than two line heights means that the message really wrapped and was not cut to one
    // line.
    EXPECT_GT(text->height(), 2 * text->fontMetrics().height());
    // In the middle of the room, across and down.
    const QRect shown = text->geometry();
    // Two pixels are allowed because the centre of a QRect is rounded to whole pixels. In a width
    // of 900 the text's centre may lie from 448 to 452.
    EXPECT_LE(std::abs(shown.center().x() - placeholder.width() / 2), 2);
    EXPECT_LT(shown.top(), placeholder.height() / 2);
    // Together with the line above, the text has to span the middle of the room: in a height of
    // 500 its top lies above 250 and its bottom below 240.
    EXPECT_GT(shown.bottom(), placeholder.height() / 2 - 10);
    EXPECT_TRUE(text->alignment().testFlag(Qt::AlignHCenter));
    for (const char *symbol : {"sidebar.right", "network", "arrow.triangle.pull"})
        EXPECT_TRUE(hasWindowSymbol(QString::fromLatin1(symbol))) << symbol;
    EXPECT_TRUE(test::layoutFaults(placeholder).isEmpty()) << test::layoutFaults(placeholder).join('\n').toStdString();
    EXPECT_EQ(test::saveScreens(placeholder, QStringLiteral("pull-request-placeholder"), QSize(900, 500)).size(), 2);
    // The same content again in a small space, where the message has far less width to wrap in.
    EXPECT_EQ(test::saveScreens(placeholder, QStringLiteral("pull-request-placeholder"), QSize(380, 300)).size(), 2);

    // setContent replaces the symbol and the text together on a placeholder that is already shown.
    placeholder.setContent(QStringLiteral("network"), QStringLiteral("Offline"));
    EXPECT_EQ(placeholder.symbol(), QStringLiteral("network"));
    EXPECT_EQ(placeholder.text(), QStringLiteral("Offline"));
}

// Puts the badges and pills into one picture for each appearance, so that they can be compared
// side by side.
TEST(PullRequestBadges, BadgesAndPillsRenderInBothAppearances)
{
    QWidget sample;
    fillWithCanvas(sample);
    // The layout and the widgets made with new below belong to the sample, which deletes them at
    // the end of the test.
    auto *column = new QVBoxLayout(&sample);
    const ViewColors colors = ViewColors::from(sample.palette());
    // One row for each state, with the badge in two sizes beside its label; the stretch at the end
    // of a row keeps them together on the left.
    for (const CICheckState state :
         {CICheckState::success, CICheckState::failure, CICheckState::pending, CICheckState::neutral}) {
        auto *line = new QHBoxLayout;
        line->addWidget(new CIStateBadge(state, 12, &sample));
        line->addWidget(new CIStateBadge(state, 18, &sample));
        auto *label = new QLabel(CIStateBadge::look(state, colors).label, &sample);
        line->addWidget(label);
        line->addStretch(1);
        column->addLayout(line);
    }
    auto *pills = new QHBoxLayout;
    pills->addWidget(new Pill(QStringLiteral("DRAFT"), colors.secondaryText, &sample));
    pills->addWidget(new Pill(QStringLiteral("OPEN"), colors.green, &sample));
    pills->addWidget(new Pill(QStringLiteral("MERGED"), colors.purple, &sample));
    pills->addWidget(new Pill(QStringLiteral("CLOSED"), colors.red, &sample));
    pills->addStretch(1);
    column->addLayout(pills);
    // Takes up the spare height, so the rows stay at the top and are not spread over it.
    column->addStretch(1);
    EXPECT_EQ(test::saveScreens(sample, QStringLiteral("pull-request-badges"), QSize(320, 180)).size(), 2);
    EXPECT_TRUE(test::layoutFaults(sample).isEmpty()) << test::layoutFaults(sample).join('\n').toStdString();
}

} // namespace
} // namespace brindlemoor
