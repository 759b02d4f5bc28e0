#pragma once
// How both text diff views look: the theme's colours resolved from a palette, the eight colours of a
// view's furniture, the fonts and row metrics, and the diff settings of the preferences they apply.

#include "Preferences/DiffThemePalette.h"
#include "Text/SyntaxTypes.h"

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>

#include <optional>

namespace brindlemoor {

struct ResolvedDiffTheme {
    DiffThemePalette palette;
    QColor background;
    QColor plainText;
    QColor invisible;
    QColor keyword;
    QColor identifier;
    QColor function;
    QColor number;
    QColor string;
    QColor symbol;
    QColor comment;
    QColor selection;
    QColor addedBackground;
    QColor deletedBackground;

    // An unreadable colour text falls back to the plain text (or, for the background, black or white).
    [[nodiscard]] static ResolvedDiffTheme from(const DiffThemePalette &palette);
    [[nodiscard]] QColor tokenColor(SyntaxTokenKind kind) const;
};

struct DiffSurfaceColors {
    QColor background;
    QColor chrome;
    QColor hairline;
    QColor secondaryText;
    QColor tertiaryText;
    QColor pillFill;
    QColor pillText;
    QColor destructiveText;

    // The application's own colours, which follow light and dark by themselves.
    [[nodiscard]] static DiffSurfaceColors application(const QPalette &palette);
    // For an explicitly chosen theme: furniture tinted from the theme's background and text.
    [[nodiscard]] static DiffSurfaceColors derived(const ResolvedDiffTheme &theme);
};

// The system tints the views blend with.
namespace DiffTints {
[[nodiscard]] QColor teal(bool dark);
[[nodiscard]] QColor green(bool dark);
[[nodiscard]] QColor red(bool dark);
[[nodiscard]] QColor accent(const QPalette &palette);
} // namespace DiffTints

// `color` moved towards `towards` by `fraction` (0 keeps it), alpha kept from `color`.
[[nodiscard]] QColor blendColor(const QColor &color, const QColor &towards, double fraction);
// WCAG contrast ratio of two opaque colours.
[[nodiscard]] double contrastRatio(const QColor &a, const QColor &b);
// `text` blended towards `background` as far as `maxFraction` allows while keeping `minimumRatio`.
[[nodiscard]] QColor mutedColor(const QColor &text, const QColor &background, double minimumRatio, double maxFraction);

// Fonts and row metrics of a text diff view for the preferred font name and size (clamped to 8…28):
// header and line-number fonts scale in half-point steps, text is centred in its row.
struct DiffFontMetrics {
    QFont monoFont;
    QFont hunkFont;
    QFont gutterFont;
    double lineHeight = 21;
    double monoBaseline = 15.5;
    double hunkBaseline = 15;
    double gutterTextInset = 3.5;

    [[nodiscard]] static DiffFontMetrics forFont(const QString &name, double size);
    // The name and size as the views compare them: "Monospace|12.5", "Monospace|13.0".
    [[nodiscard]] static QString fontKey(const QString &name, double size);
};

// The theme a view shows and the furniture colours that go with it, for its chosen theme id and the
// appearance of its palette.
struct DiffViewLook {
    ResolvedDiffTheme theme;
    DiffSurfaceColors surface;
    bool followsAppearance = true;
    bool resolved = false;

    // What a view shows before its first resolution: the default dark theme on the application's colours.
    [[nodiscard]] static DiffViewLook unresolved(const QPalette &palette);
    // Resolves the theme again; false where the resolved palette and whether it follows the appearance
    // are what the view already has.
    bool refresh(const QString &selectedThemeId, const QPalette &palette);
    // After the palette changed: the application's colours are read from the palette, so they follow it
    // even when the resolved theme stays the same.
    void followPalette(const QString &selectedThemeId, const QPalette &palette);
};

// The diff settings of the preferences a view has applied, and what applying new ones changed.
struct DiffViewSettings {
    QString selectedThemeId = DiffThemePalette::automaticThemeId;
    bool syntaxColoringEnabled = true;
    bool showInvisibleCharacters = false;
    qint64 tabWidth = 4; // 2 to 8 once preferences are applied
    QString appliedFontKey;

    struct Changes {
        bool any = false; // theme, colouring, invisibles or tab width
        bool tabWidth = false;
        bool font = false;
    };
    Changes apply(const QString &themeId, bool coloring, bool invisibles, qint64 tabWidth, const QString &fontName,
                  double fontSize);
};

} // namespace brindlemoor
