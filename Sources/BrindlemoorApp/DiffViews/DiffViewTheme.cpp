/*
 * Turns theme palettes, the desktop palette and font requests into the colours and measurements a
 * diff view draws with. DiffViewLook::refresh picks a theme palette, resolves its strings to
 * colours, then takes the surface colours from the desktop palette or from the theme, depending on
 * whether the automatic theme is selected. DiffViewSettings::apply is a separate path: it stores
 * the requested settings and reports which differ, leaving the reaction to its caller.
 */
#include "DiffViews/DiffViewTheme.h"

#include "Theme/ViewTheme.h"

#include <QFontDatabase>
#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

namespace brindlemoor {

namespace {

QColor hexColor(const QString &hex, const QColor &fallback)
{
    // A string that QColor cannot parse gives the fallback, so a theme colour is valid whenever
    // its fallback is.
    const QColor color = QColor::fromString(hex);
    return color.isValid() ? color : fallback;
}

double luminance(const QColor &color)
{
    // Undoes the sRGB gamma, because the weights below apply to linear light. The result runs from
    // 0 for black to 1 for white.
    auto channel = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) + 0.0722 * channel(color.blueF());
}

} // namespace

ResolvedDiffTheme ResolvedDiffTheme::from(const DiffThemePalette &palette)
{
    ResolvedDiffTheme theme;
    theme.palette = palette;
    // Background and plain text are resolved first because the later lines fall back to them.
    theme.background = hexColor(palette.backgroundHex, palette.isDark ? QColor(Qt::black) : QColor(Qt::white));
    theme.plainText = hexColor(palette.plainTextHex, palette.isDark ? QColor(Qt::white) : QColor(Qt::black));
    theme.invisible = hexColor(palette.invisibleHex, theme.plainText);
    theme.keyword = hexColor(palette.keywordHex, theme.plainText);
    theme.identifier = hexColor(palette.identifierHex, theme.plainText);
    theme.function = hexColor(palette.functionHex, theme.plainText);
    theme.number = hexColor(palette.numberHex, theme.plainText);
    theme.string = hexColor(palette.stringHex, theme.plainText);
    theme.symbol = hexColor(palette.symbolHex, theme.plainText);
    theme.comment = hexColor(palette.commentHex, theme.plainText);
    theme.selection = hexColor(palette.selectionHex, theme.plainText);
    theme.addedBackground = hexColor(palette.addedBgHex, theme.background);
    theme.deletedBackground = hexColor(palette.deletedBgHex, theme.background);
    return theme;
}

QColor ResolvedDiffTheme::tokenColor(SyntaxTokenKind kind) const
{
    switch (kind) {
    case SyntaxTokenKind::plain:
        return plainText;
    case SyntaxTokenKind::keyword:
        return keyword;
    case SyntaxTokenKind::typeName:
        return identifier;
    case SyntaxTokenKind::stringLiteral:
        return string;
    case SyntaxTokenKind::comment:
        return comment;
    case SyntaxTokenKind::number:
        return number;
    case SyntaxTokenKind::functionCall:
        return function;
    case SyntaxTokenKind::attribute:
        return symbol;
    }
    // Reached only by a value outside the enumerators; the switch has no default, so compilers can
    // warn when a new kind is not handled.
    return plainText;
}

// Fraction 0 keeps color and 1 gives the channels of towards, while alpha always stays that of
// color. Black towards white at 0.14 gives channels of 0.14, about 36 of 255.
QColor blendColor(const QColor &color, const QColor &towards, double fraction)
{
    if (!color.isValid() || !towards.isValid())
        return color;
    const double f = std::clamp(fraction, 0.0, 1.0);
    QColor result = QColor::fromRgbF(static_cast<float>(color.redF() + (towards.redF() - color.redF()) * f),
                                     static_cast<float>(color.greenF() + (towards.greenF() - color.greenF()) * f),
                                     static_cast<float>(color.blueF() + (towards.blueF() - color.blueF()) * f));
    result.setAlphaF(color.alphaF());
    return result;
}

double contrastRatio(const QColor &a, const QColor &b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    // The lighter colour goes on top, so the argument order does not matter: equal colours give 1,
    // black and white give 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Each step adds a hundredth of maxFraction, so with 0.25 step 40 blends 0.10 of the way. If the
// first step already falls below minimumRatio, the text colour comes back unchanged, whatever its
// own contrast is.
QColor mutedColor(const QColor &text, const QColor &background, double minimumRatio, double maxFraction)
{
    // Walk towards the background in small steps and keep the last blend that still reads.
    QColor best = text;
    for (int step = 1; step <= 100; ++step) {
        const double fraction = maxFraction * step / 100.0;
        const QColor candidate = blendColor(text, background, fraction);
        if (contrastRatio(candidate, background) < minimumRatio)
            break;
        best = candidate;
    }
    return best;
}

namespace DiffTints {
QColor teal(bool dark)
{
    return dark ? QColor(0x6a, 0xc4, 0xdc) : QColor(0x30, 0xb0, 0xc7);
}
QColor green(bool dark)
{
    return dark ? QColor(0x30, 0xd1, 0x58) : QColor(0x1f, 0x9d, 0x45);
}
QColor red(bool dark)
{
    return dark ? QColor(0xff, 0x45, 0x3a) : QColor(0xd7, 0x26, 0x1e);
}
QColor accent(const QPalette &palette)
{
    // The accent, not the row-selection fill: marks drawn in it must stand out from the rows around.
    return ViewColors::from(palette).accent;
}
} // namespace DiffTints

DiffSurfaceColors DiffSurfaceColors::application(const QPalette &palette)
{
    // Read from the Active group, so the colours do not depend on whether the window has focus.
    const QColor canvas = palette.color(QPalette::Active, QPalette::Base);
    const QColor chrome = palette.color(QPalette::Active, QPalette::Window);
    const QColor text = palette.color(QPalette::Active, QPalette::Text);
    const bool dark = chrome.lightnessF() < 0.5;
    DiffSurfaceColors surface;
    surface.background = canvas;
    surface.chrome = chrome;
    surface.hairline = blendColor(canvas, text, dark ? 0.20 : 0.14);
    surface.secondaryText = blendColor(canvas, text, dark ? 0.70 : 0.66);
    surface.tertiaryText = blendColor(canvas, text, dark ? 0.50 : 0.48);
    surface.pillFill = canvas;
    surface.pillText = text;
    surface.destructiveText = DiffTints::red(dark);
    return surface;
}

DiffSurfaceColors DiffSurfaceColors::derived(const ResolvedDiffTheme &theme)
{
    const bool dark = theme.palette.isDark;
    const QColor b = theme.background;
    const QColor t = theme.plainText;
    DiffSurfaceColors surface;
    surface.background = b;
    surface.chrome = dark ? blendColor(b, Qt::white, 0.05) : blendColor(b, Qt::black, 0.045);
    surface.hairline = t;
    // A translucent text colour, unlike the opaque blend in application(), so the line tints
    // whatever lies under it.
    surface.hairline.setAlphaF(dark ? 0.12f : 0.14f);
    // Contrast is measured against the chrome rather than the background, so the ratios of 6 and
    // 4.6 hold for text drawn on the chrome.
    surface.secondaryText = mutedColor(t, surface.chrome, 6, 0.25);
    surface.tertiaryText = mutedColor(t, surface.chrome, 4.6, 0.45);
    surface.pillFill = b;
    surface.pillText = t;
    surface.destructiveText = dark ? QColor(255, 138, 128) : QColor(180, 35, 24);
    return surface;
}

DiffFontMetrics DiffFontMetrics::forFont(const QString &name, double requestedSize)
{
    const double size = std::clamp(requestedSize, 8.0, 28.0);
    DiffFontMetrics metrics;
    // "Monospace" is the generic family, which the desktop maps to its own fixed-width font.
    const bool named = name != QLatin1String("SF Mono") && name != QLatin1String("Monospace") &&
                       QFontDatabase::families().contains(name);
    if (named) {
        metrics.monoFont = QFont(name);
        // Converts from pixels at 96 per inch to points: 12.5 becomes 9.375.
        metrics.monoFont.setPointSizeF(size * 72.0 / 96.0);
    } else {
        metrics.monoFont = monospacedFont(size);
    }
    const double scale = size / 12.5;
    // Sizes scale from a base of 12.5 and round to the nearest half, with a floor of 9. At 14 the
    // scale is 1.12, so 11.5 becomes 12.88 and then 13.
    metrics.hunkFont = monospacedFont(std::max(std::round(scale * 11.5 * 2) * 0.5, 9.0), QFont::Medium);
    metrics.gutterFont = monospacedFont(std::max(std::round(scale * 11 * 2) * 0.5, 9.0));
    // Must be set before the baselines and the gutter inset, which centre text in it. Size 12.5
    // gives 21; size 8 gives 13, raised to 16.
    metrics.lineHeight = std::max(std::round(scale * 21), 16.0);
    auto baseline = [&metrics](const QFont &font) {
        const QFontMetricsF m(font);
        const double a = m.ascent();
        const double d = -m.descent();
        // Centres the text box in the row and returns the baseline's distance from the top. Since
        // d is negative, a - d is the full text height: ascent 12 and descent 3 in a row of 21
        // give 12 + 3 = 15.
        return std::round(a + (metrics.lineHeight - (a - d)) * 0.5);
    };
    metrics.monoBaseline = baseline(metrics.monoFont);
    metrics.hunkBaseline = baseline(metrics.hunkFont);
    const QFontMetricsF gutter(metrics.gutterFont);
    metrics.gutterTextInset = std::max((metrics.lineHeight - std::ceil(gutter.ascent() + gutter.descent())) * 0.5, 1.0);
    return metrics;
}

QString DiffFontMetrics::fontKey(const QString &name, double size)
{
    QString text = QString::number(size, 'g', 17);
    // Finds the shortest text that reads back as exactly the same number, so equal sizes give
    // equal keys: 12.5 stops at three digits.
    for (int precision = 1; precision <= 17; ++precision) {
        const QString candidate = QString::number(size, 'g', precision);
        if (candidate.toDouble() == size) {
            text = candidate;
            break;
        }
    }
    // Whole numbers get a decimal part, so 12 becomes 12.0; exponent forms, such as 1e+01 for 10,
    // stay as they are.
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return name + QLatin1Char('|') + text;
}

DiffViewSettings::Changes DiffViewSettings::apply(const QString &themeId, bool coloring, bool invisibles,
                                                 qint64 requestedTabWidth, const QString &fontName, double fontSize)
{
    Changes changes;
    if (themeId != selectedThemeId) {
        selectedThemeId = themeId;
        changes.any = true;
    }
    if (coloring != syntaxColoringEnabled) {
        syntaxColoringEnabled = coloring;
        changes.any = true;
    }
    if (invisibles != showInvisibleCharacters) {
        showInvisibleCharacters = invisibles;
        changes.any = true;
    }
    // Clamped before comparing, so asking for 10 while the width is already 8 reports no change.
    const qint64 clamped = std::clamp<qint64>(requestedTabWidth, 2, 8);
    if (clamped != tabWidth) {
        tabWidth = clamped;
        changes.tabWidth = true;
        changes.any = true;
    }
    const QString fontKey = DiffFontMetrics::fontKey(fontName, fontSize);
    if (fontKey != appliedFontKey) {
        appliedFontKey = fontKey;
        // Does not set any, so a caller has to test font separately.
        changes.font = true;
    }
    return changes;
}

DiffViewLook DiffViewLook::unresolved(const QPalette &palette)
{
    // Gives a view colours to draw with before its first refresh. It leaves the resolved flag
    // alone, and refresh() takes its early return only once that flag is set.
    DiffViewLook look;
    look.theme = ResolvedDiffTheme::from(DiffThemePalette::theme(QStringLiteral("default-dark")));
    look.surface = DiffSurfaceColors::application(palette);
    return look;
}

bool DiffViewLook::refresh(const QString &selectedThemeId, const QPalette &palette)
{
    const bool dark = palette.color(QPalette::Active, QPalette::Window).lightnessF() < 0.5;
    const DiffThemePalette &chosen = DiffThemePalette::resolved(selectedThemeId, dark);
    const bool follows = selectedThemeId == DiffThemePalette::automaticThemeId;
    // Both id and follows are compared, because the automatic choice and a choice by name can
    // reach the same palette yet take their surface colours from different sources.
    if (resolved && chosen.id == theme.palette.id && follows == followsAppearance)
        return false;
    resolved = true;
    theme = ResolvedDiffTheme::from(chosen);
    followsAppearance = follows;
    surface = follows ? DiffSurfaceColors::application(palette) : DiffSurfaceColors::derived(theme);
    return true;
}

void DiffViewLook::followPalette(const QString &selectedThemeId, const QPalette &palette)
{
    // When the theme stays the same, refresh() returns early and keeps the old surface, so a look
    // that follows the desktop reads the new palette again here.
    refresh(selectedThemeId, palette);
    if (followsAppearance)
        surface = DiffSurfaceColors::application(palette);
}

} // namespace brindlemoor
