#pragma once
// The application's own colours: the named roles in light, dark and their high-contrast forms, the
// palettes built from them for the Fusion style, the contrast-keeping blend, and which appearance the
// desktop asks for.

#include "Preferences/PreferenceOptions.h"

#include <QColor>
#include <QPalette>
#include <QStringView>

#include <functional>
#include <optional>

class QObject;

namespace brindlemoor {

enum class ThemeRole {
    canvas,
    chrome,
    selection,
    selectionUnfocused,
    primaryText,
    secondaryText,
    tertiaryText,
    hashText,
    destructiveText,
    subtleSeparator,
    hairline,
};

struct ThemeAppearance {
    bool dark = false;
    bool highContrast = false;

    bool operator==(const ThemeAppearance &) const = default;
};

namespace AppThemeColors {
[[nodiscard]] QColor resolve(ThemeRole role, ThemeAppearance appearance);
// The roles of the appearance the application shows now.
[[nodiscard]] QColor current(ThemeRole role);
// A palette is on the dark side when its window colour is.
[[nodiscard]] bool isDark(const QPalette &palette);
// The palette's side, in the application's contrast.
[[nodiscard]] ThemeAppearance appearanceOf(const QPalette &palette);
} // namespace AppThemeColors

// Up to six hexadecimal digits read from the start; every other character is skipped.
[[nodiscard]] quint32 parseHexRGB(QStringView text);
[[nodiscard]] QColor colorFromRGB(quint32 rgb);

namespace ColorContrast {
[[nodiscard]] double relativeLuminance(const QColor &color);
[[nodiscard]] double contrastRatio(const QColor &a, const QColor &b);
// The colour blended towards the background by the largest fraction (in steps of 0.05 down from
// `maxFraction`) that still keeps `minimumRatio` against it; the colour itself when none does.
[[nodiscard]] QColor muted(const QColor &color, const QColor &background, double minimumRatio, double maxFraction);
} // namespace ColorContrast

// A palette of the application's colours for every widget under the Fusion style.
[[nodiscard]] QPalette themePalette(ThemeAppearance appearance);

// What the desktop asks for, from the settings portal; absent when it has no preference or no portal.
struct DesktopAppearance {
    std::optional<bool> prefersDark;
    bool highContrast = false;

    bool operator==(const DesktopAppearance &) const = default;

    // Asks the portal without waiting for it: `answered` runs later on the GUI thread with what it
    // said (nothing without a session bus or a portal), unless `context` has gone by then.
    static void ask(QObject *context, std::function<void(const DesktopAppearance &)> answered);
};

// The appearance a preference chooses: light or dark as set, or the desktop's (else the palette's
// lightness) for automatic.
[[nodiscard]] ThemeAppearance chooseAppearance(AppAppearanceMode mode, const DesktopAppearance &desktop,
                                               bool paletteIsDark);

// Fusion with the appearance's palette, for the whole application; repaints every window.
void applyAppTheme(ThemeAppearance appearance);
[[nodiscard]] ThemeAppearance currentAppTheme();

// The application's appearance from the preference and the desktop. The window shows with the
// palette's side before the desktop has answered, and follows the answer when it comes.
namespace AppAppearance {
// Applies the palette's side and asks the desktop.
void start(bool paletteIsDark);
// The preference changed: the appearance it chooses, in the contrast in use.
void setMode(AppAppearanceMode mode);
// What the desktop's answer does: the appearance the preference chooses with it, applied when it
// differs from the one shown.
void desktopAnswered(const DesktopAppearance &desktop);
} // namespace AppAppearance

// Follows the desktop's contrast preference: a change turns every role to its high-contrast form or
// back, in light and dark alike.
namespace AccessibilityContrastObserver {
// The last known preference; false until started.
[[nodiscard]] bool increaseContrast();
// Starts listening for the preference's changes (the start's question to the desktop read it).
void start();
// What a change does: the theme takes the new contrast and every window's content repaints.
void contrastChanged(bool increase);
} // namespace AccessibilityContrastObserver

} // namespace brindlemoor
