// The theme: role colours per appearance (high contrast falls back where a role has no value of its
// own), hex parsing, the contrast-keeping blend, and the appearance chosen from the preference and
// the desktop.

#include "Windows/AppTheme.h"

#include <gtest/gtest.h>

namespace brindlemoor {
namespace {

constexpr ThemeAppearance light{false, false};
constexpr ThemeAppearance lightHigh{false, true};
constexpr ThemeAppearance dark{true, false};
constexpr ThemeAppearance darkHigh{true, true};

TEST(AppThemeColors, RolesResolvePerAppearance)
{
    struct Case {
        ThemeRole role;
        ThemeAppearance appearance;
        QColor expected;
    };
    auto withAlpha = [](Qt::GlobalColor base, double alpha) {
        QColor color(base);
        color.setAlphaF(static_cast<float>(alpha));
        return color;
    };
    const Case cases[] = {
        {ThemeRole::primaryText, lightHigh, QColor(0, 0, 0)},
        {ThemeRole::primaryText, light, QColor(0x1F, 0x23, 0x28)},
        {ThemeRole::canvas, lightHigh, QColor(0xFF, 0xFF, 0xFF)},
        {ThemeRole::canvas, darkHigh, QColor(0x15, 0x16, 0x17)},
        {ThemeRole::hashText, dark, QColor(0x7C, 0xB3, 0xFF)},
        {ThemeRole::hairline, darkHigh, withAlpha(Qt::white, 0.28)},
        {ThemeRole::hairline, light, withAlpha(Qt::black, 0.11)},
        {ThemeRole::subtleSeparator, lightHigh, withAlpha(Qt::black, 0.30)},
    };
    for (const Case &c : cases) {
        const QColor got = AppThemeColors::resolve(c.role, c.appearance);
        EXPECT_EQ(got.rgb(), c.expected.rgb()) << static_cast<int>(c.role);
        EXPECT_NEAR(got.alphaF(), c.expected.alphaF(), 0.01) << static_cast<int>(c.role);
    }
}

TEST(AppThemeColors, HexParsing)
{
    EXPECT_EQ(parseHexRGB(u"#0550AE"), 0x0550AEu);
    EXPECT_EQ(parseHexRGB(u"0550ae"), 0x0550AEu);
    EXPECT_EQ(parseHexRGB(u"#1f232880"), 0x1F2328u);
    EXPECT_EQ(parseHexRGB(u"#FFF"), 0x000FFFu);
    EXPECT_EQ(parseHexRGB(u"xyz"), 0u);
}

TEST(ColorContrast, MutedKeepsTheFloorOrGivesUp)
{
    const QColor text(0x1F, 0x23, 0x28);
    const QColor canvas(Qt::white);
    EXPECT_EQ(ColorContrast::muted(text, canvas, 4.5, 0.001), text);
    // Nothing can reach an impossible ratio: the colour comes back as it was.
    EXPECT_EQ(ColorContrast::muted(text, canvas, 30, 0.6), text);
    const QColor muted = ColorContrast::muted(text, canvas, 4.5, 0.6);
    EXPECT_NE(muted, text);
    EXPECT_GE(ColorContrast::contrastRatio(muted, canvas), 4.5);
    // The largest fraction that passes wins: one step further would fall below the floor.
    EXPECT_GT(ColorContrast::relativeLuminance(muted), ColorContrast::relativeLuminance(text));
    EXPECT_NEAR(ColorContrast::contrastRatio(QColor(Qt::black), canvas), 21.0, 1e-6);
}

TEST(AppTheme, AppearanceFromPreferenceAndDesktop)
{
    struct Case {
        AppAppearanceMode mode;
        std::optional<bool> desktopDark;
        bool paletteDark;
        bool expectedDark;
    };
    const Case cases[] = {
        {AppAppearanceMode::light, true, true, false},
        {AppAppearanceMode::dark, false, false, true},
        {AppAppearanceMode::automatic, true, false, true},
        {AppAppearanceMode::automatic, false, true, false},
        {AppAppearanceMode::automatic, std::nullopt, true, true},
        {AppAppearanceMode::automatic, std::nullopt, false, false},
    };
    for (const Case &c : cases) {
        const ThemeAppearance chosen = chooseAppearance(c.mode, DesktopAppearance{c.desktopDark, true}, c.paletteDark);
        EXPECT_EQ(chosen.dark, c.expectedDark);
        EXPECT_TRUE(chosen.highContrast);
    }
    // The palettes carry the roles.
    EXPECT_EQ(themePalette(dark).color(QPalette::Base), AppThemeColors::resolve(ThemeRole::canvas, dark));
    EXPECT_EQ(themePalette(light).color(QPalette::Text), AppThemeColors::resolve(ThemeRole::primaryText, light));
}

} // namespace
} // namespace brindlemoor
