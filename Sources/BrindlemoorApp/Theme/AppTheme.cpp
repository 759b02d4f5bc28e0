/*
 * Works out the colours of a dark or light appearance, with normal or high contrast, and puts them
 * on the whole application. AppAppearance::start applies a theme at once from the chosen mode and
 * the palette's darkness, then asks the desktop portal over D-Bus; its answer, a new mode or a
 * contrast signal leads to another choice. g_inputs keeps what the choice is made from and
 * g_current the theme in use. Both are unguarded globals that go with widget updates, so these
 * calls belong on the GUI thread.
 */
#include "Theme/AppTheme.h"

#include "Support/EngineCall.h"
#include "Theme/AppStyle.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QPointer>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

#include <array>
#include <cmath>
#include <memory>

namespace brindlemoor {

namespace {

// A high-contrast value may be left out; resolve then uses the normal value of the same side.
struct RoleValues {
    quint32 dark;
    std::optional<quint32> darkHighContrast;
    quint32 light;
    std::optional<quint32> lightHighContrast;
};

// In ThemeRole order, up to destructiveText; the two line roles are translucent and built apart.
constexpr std::array<RoleValues, 9> roleValues{{
    {0x1B1C1E, 0x151617, 0xFFFFFF, std::nullopt},
    {0x222326, 0x232428, 0xF2F3F5, 0xEBECEF},
    {0x2D3036, 0x3A3E46, 0xDDE3EC, 0xC9D3E1},
    {0x27292E, 0x32353B, 0xE8EAEE, 0xD9DCE2},
    {0xD5D8DE, 0xF2F4F7, 0x1F2328, 0x000000},
    {0x9EA3AC, 0xC3C7CE, 0x50555D, 0x33373D},
    {0x8E939C, 0xACB1B9, 0x63676E, 0x474B52},
    {0x7CB3FF, 0xA8CDFF, 0x0550AE, 0x033D87},
    {0xFF8A80, 0xFFB3AC, 0xB42318, 0x8E1A10},
}};

// The theme last given to applyAppTheme. Colour look-ups read it, and so do setMode and
// contrastChanged, which keep one half of it while the other changes.
ThemeAppearance g_current;
bool g_increaseContrast = false;

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString portalSettings = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearanceNamespace = QStringLiteral("org.freedesktop.appearance");

std::optional<uint> settingNumber(QVariant value)
{
    // Values come wrapped in a variant, by some portals twice.
    while (value.canConvert<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    // Tells a real 0 from a value that is no number, which comes back as nullopt.
    bool ok = false;
    const uint number = value.toUInt(&ok);
    return ok ? std::optional<uint>(number) : std::nullopt;
}

// Receives the portal's change signal; QtDBus delivers signals only to named slots.
class ContrastListener final : public QObject {
    Q_OBJECT
public slots:
    void settingChanged(const QString &group, const QString &key, const QDBusVariant &value)
    {
        // The signal reports changes of other settings too, so both names are checked. Only the
        // number 1 means high contrast; other numbers and unreadable values mean normal.
        if (group == appearanceNamespace && key == QLatin1String("contrast"))
            AccessibilityContrastObserver::contrastChanged(settingNumber(value.variant()).value_or(0) == 1);
    }
};
ContrastListener *g_listener = nullptr;

// White on dark and black on light, translucent so that the surface below tints the line.
QColor lineColor(bool dark, double alpha)
{
    QColor color = dark ? QColor(Qt::white) : QColor(Qt::black);
    color.setAlphaF(static_cast<float>(alpha));
    return color;
}

double linear(double component)
{
    // The sRGB curve undone: luminance has to be summed from linear light. A component of 0.5
    // becomes about 0.214, not half; very small ones lie on the straight part.
    return component <= 0.03928 ? component / 12.92 : std::pow((component + 0.055) / 1.055, 2.4);
}

// A fraction of 0 gives the first colour and 1 the other; alpha is mixed like the rest.
QColor blend(const QColor &color, const QColor &other, double fraction)
{
    auto mix = [fraction](double a, double b) { return a * (1.0 - fraction) + b * fraction; };
    return QColor::fromRgbF(static_cast<float>(mix(color.redF(), other.redF())),
                            static_cast<float>(mix(color.greenF(), other.greenF())),
                            static_cast<float>(mix(color.blueF(), other.blueF())),
                            static_cast<float>(mix(color.alphaF(), other.alphaF())));
}

} // namespace

QColor AppThemeColors::resolve(ThemeRole role, ThemeAppearance appearance)
{
    // The two line roles have to return here, since the table has no rows for them.
    switch (role) {
    case ThemeRole::subtleSeparator:
        return lineColor(appearance.dark, appearance.dark ? (appearance.highContrast ? 0.22 : 0.07)
                                                          : (appearance.highContrast ? 0.30 : 0.09));
    case ThemeRole::hairline:
        return lineColor(appearance.dark, appearance.dark ? (appearance.highContrast ? 0.28 : 0.09)
                                                          : (appearance.highContrast ? 0.35 : 0.11));
    default:
        break;
    }
    // The role's number is the row, so the enum and the table must keep the same order. at()
    // throws for a role beyond the last row.
    const RoleValues &values = roleValues.at(static_cast<size_t>(role));
    // The first row has no high-contrast light value, so a light theme with high contrast keeps
    // its 0xFFFFFF.
    const quint32 rgb = appearance.dark
                            ? (appearance.highContrast ? values.darkHighContrast.value_or(values.dark) : values.dark)
                            : (appearance.highContrast ? values.lightHighContrast.value_or(values.light)
                                                       : values.light);
    return colorFromRGB(rgb);
}

QColor AppThemeColors::current(ThemeRole role)
{
    return resolve(role, g_current);
}

bool AppThemeColors::isDark(const QPalette &palette)
{
    // A window colour of 0x222326 has a lightness of about 0.14 and counts as dark; 0xF2F3F5, at
    // about 0.95, counts as light.
    return palette.color(QPalette::Active, QPalette::Window).lightnessF() < 0.5;
}

ThemeAppearance AppThemeColors::appearanceOf(const QPalette &palette)
{
    // A palette says nothing about contrast, so that half comes from the theme in use.
    return {isDark(palette), g_current.highContrast};
}

// Collects up to six hex digits and skips other characters, so "#1B1C1E" gives 0x1B1C1E. Fewer
// digits fill the low end: "abc" gives 0x000ABC. A text without digits gives 0.
quint32 parseHexRGB(QStringView text)
{
    quint32 value = 0;
    int digits = 0;
    for (const QChar character : text) {
        const char16_t c = character.unicode();
        int digit = -1;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        if (digit < 0)
            continue;
        // Each digit moves the earlier ones up four bits. Stopping at six keeps the value within
        // 24 bits and ignores what follows.
        value = (value << 4) | static_cast<quint32>(digit);
        if (++digits == 6)
            break;
    }
    return value;
}

QColor colorFromRGB(quint32 rgb)
{
    // 0x0550AE becomes red 5, green 80, blue 174. Bits above the lowest 24 are dropped and the
    // colour is opaque.
    return QColor(static_cast<int>((rgb >> 16) & 0xFF), static_cast<int>((rgb >> 8) & 0xFF),
                  static_cast<int>(rgb & 0xFF));
}

double ColorContrast::relativeLuminance(const QColor &color)
{
    // Colours given in another model, such as HSL, are converted first. An invalid colour counts
    // as black, and alpha plays no part.
    const QColor rgb = color.toRgb();
    if (!rgb.isValid())
        return 0;
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) + 0.0722 * linear(rgb.blueF());
}

double ColorContrast::contrastRatio(const QColor &a, const QColor &b)
{
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    // The lighter colour goes on top, so the order of the arguments doesn't matter. Black and
    // white give 1.05 / 0.05 = 21, equal colours 1; the added 0.05 also keeps the divisor above
    // zero.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor ColorContrast::muted(const QColor &color, const QColor &background, double minimumRatio, double maxFraction)
{
    // Starts with the strongest fading and eases off until the contrast suffices: a maximum of 0.3
    // tries 0.3, 0.25 and so on down to 0.05. The bound lies a little above 0 because repeated
    // subtraction may leave a tiny remainder.
    for (double fraction = maxFraction; fraction > 0.001; fraction -= 0.05) {
        const QColor blended = blend(color, background, fraction);
        if (blended.isValid() && contrastRatio(blended, background) >= minimumRatio)
            return blended;
    }
    // No fraction was enough, so the colour comes back unfaded, even if its own contrast is below
    // the minimum.
    return color;
}

QPalette themePalette(ThemeAppearance appearance)
{
    using AppThemeColors::resolve;
    const QColor canvas = resolve(ThemeRole::canvas, appearance);
    const QColor chrome = resolve(ThemeRole::chrome, appearance);
    const QColor text = resolve(ThemeRole::primaryText, appearance);
    const QColor secondary = resolve(ThemeRole::secondaryText, appearance);
    const QColor tertiary = resolve(ThemeRole::tertiaryText, appearance);
    const QColor accent = resolve(ThemeRole::hashText, appearance);
    // On dark, buttons are lighter than the window; on light, they share its colour. The bevel
    // shades below are derived from this colour.
    const QColor button = appearance.dark ? chrome.lighter(125) : chrome;

    QPalette palette;
    palette.setColor(QPalette::Window, chrome);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, canvas);
    palette.setColor(QPalette::AlternateBase, resolve(ThemeRole::selectionUnfocused, appearance));
    palette.setColor(QPalette::ToolTipBase, canvas);
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::PlaceholderText, tertiary);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, button);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::BrightText, resolve(ThemeRole::destructiveText, appearance));
    palette.setColor(QPalette::Link, accent);
    palette.setColor(QPalette::LinkVisited, accent);
    palette.setColor(QPalette::Highlight, resolve(ThemeRole::selection, appearance));
    palette.setColor(QPalette::HighlightedText, text);
    palette.setColor(QPalette::Light, button.lighter(130));
    palette.setColor(QPalette::Midlight, button.lighter(115));
    palette.setColor(QPalette::Mid, button.darker(130));
    palette.setColor(QPalette::Dark, button.darker(160));
    palette.setColor(QPalette::Shadow, QColor(0, 0, 0));
    // setColor without a group writes all groups, so the exceptions for disabled and inactive
    // widgets must come after the general colours or they would be overwritten.
    for (const QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, secondary);
    palette.setColor(QPalette::Inactive, QPalette::Highlight, resolve(ThemeRole::selectionUnfocused, appearance));
    return palette;
}

namespace {

void askOnBus(QObject *context, std::function<void(const DesktopAppearance &)> answered)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        // Without a bus the answer is a default one, given before this function returns.
        answered({});
        return;
    }
    // Plain calls rather than an interface object, which would first ask the portal to describe
    // itself; both keys are asked at once.
    auto readKey = [&bus](const QString &key) {
        QDBusMessage call = QDBusMessage::createMethodCall(portalService, portalPath, portalSettings,
                                                           QStringLiteral("Read"));
        call << appearanceNamespace << key;
        // After 500 milliseconds without a reply the call ends in an error, which number() below
        // turns into nullopt, so a silent portal can't hold the answer back for good.
        return bus.asyncCall(call, 500);
    };
    struct Asked {
        QDBusPendingCall scheme;
        QDBusPendingCall contrast;
        int waiting = 2;
    };
    auto asked = std::make_shared<Asked>(Asked{readKey(QStringLiteral("color-scheme")), readKey(QStringLiteral("contrast"))});
    // Each of the two connections gets its own copy of this lambda; the shared Asked gives them
    // one counter.
    auto oneAnswered = [asked, answered = std::move(answered)](QDBusPendingCallWatcher *watcher) {
        // The watcher is still emitting its signal, so it can't be deleted directly.
        watcher->deleteLater();
        // The replies may come in either order; the first one only counts down, and the second
        // finds both calls finished.
        if (--asked->waiting > 0)
            return;
        auto number = [](const QDBusPendingCall &call) -> std::optional<uint> {
            const QDBusMessage reply = call.reply();
            if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
                return std::nullopt;
            return settingNumber(reply.arguments().constFirst());
        };
        DesktopAppearance appearance;
        // color-scheme: 0 no preference, 1 prefers dark, 2 prefers light; contrast: 1 high. Without
        // the first there is no portal, and the contrast key is not there either.
        if (const std::optional<uint> scheme = number(asked->scheme)) {
            // A 0 leaves the preference empty, so chooseAppearance falls back to the palette.
            // Non-zero numbers other than 1 count as light.
            if (*scheme != 0)
                appearance.prefersDark = *scheme == 1;
            appearance.highContrast = number(asked->contrast).value_or(0) == 1;
        }
        answered(appearance);
    };
    // The watchers are children of the context, which is also the receiver: if it is destroyed
    // first, they go with it and the answer is never given.
    for (const QDBusPendingCall &call : {asked->scheme, asked->contrast})
        QObject::connect(new QDBusPendingCallWatcher(call, context), &QDBusPendingCallWatcher::finished, context,
                         oneAnswered);
}

} // namespace

// sessionBus() hands out one connection shared by the process, so what the worker opened is ready
// when askOnBus asks for it.
void DesktopAppearance::ask(QObject *context, std::function<void(const DesktopAppearance &)> answered)
{
    // Connecting to the bus waits for its daemon; a worker waits for it, and the questions are then
    // asked from the GUI thread without waiting.
    EngineCall::start(
        context, [](const CancellationToken &) { (void)QDBusConnection::sessionBus(); },
        [context, answered = std::move(answered)](const EngineOutcome<std::monostate> &) {
            askOnBus(context, answered);
        });
}

ThemeAppearance chooseAppearance(AppAppearanceMode mode, const DesktopAppearance &desktop, bool paletteIsDark)
{
    ThemeAppearance appearance;
    appearance.highContrast = desktop.highContrast;
    switch (mode) {
    case AppAppearanceMode::light:
        appearance.dark = false;
        break;
    case AppAppearanceMode::dark:
        appearance.dark = true;
        break;
    case AppAppearanceMode::automatic:
        // The desktop's wish comes before the palette, which decides only when there is none. The
        // contrast follows the desktop in every mode.
        appearance.dark = desktop.prefersDark.value_or(paletteIsDark);
        break;
    }
    return appearance;
}

void applyAppTheme(ThemeAppearance appearance)
{
    // Set before the palette, whose change makes widgets repaint: those that ask for current
    // colours must already get the new ones.
    g_current = appearance;
    // The style is installed once and then kept, with QApplication as its owner; later themes
    // change only the palette.
    if (!qobject_cast<AppStyle *>(QApplication::style()))
        QApplication::setStyle(new AppStyle);
    QApplication::setPalette(themePalette(appearance));
    for (QWidget *window : QApplication::topLevelWidgets())
        window->update();
}

ThemeAppearance currentAppTheme()
{
    return g_current;
}

namespace {

// Views that paint with the roles resolve them again; the palette change reaches the rest.
void applyAndRepaint(ThemeAppearance appearance)
{
    applyAppTheme(appearance);
    for (QWidget *window : QApplication::topLevelWidgets()) {
        window->update();
        for (QWidget *child : window->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            child->update();
    }
}

// Kept apart from the resulting theme, so that when one input changes the choice can be made again
// with the others intact.
struct AppearanceInputs {
    AppAppearanceMode mode = AppAppearanceMode::automatic;
    DesktopAppearance desktop;
    bool paletteIsDark = false;
};
AppearanceInputs g_inputs;

} // namespace

// The darkness has to be measured before the first theme is applied; afterwards the palette's
// window colour is the theme's own.
void AppAppearance::start(bool paletteIsDark)
{
    g_inputs.paletteIsDark = paletteIsDark;
    applyAppTheme(chooseAppearance(g_inputs.mode, g_inputs.desktop, paletteIsDark));
    // The answer usually comes later, so the theme applied above serves until then.
    DesktopAppearance::ask(qApp, &AppAppearance::desktopAnswered);
}

void AppAppearance::setMode(AppAppearanceMode mode)
{
    g_inputs.mode = mode;
    // The contrast may have changed since the desktop answered; the theme in use knows the latest.
    DesktopAppearance now = g_inputs.desktop;
    now.highContrast = g_current.highContrast;
    applyAppTheme(chooseAppearance(mode, now, g_inputs.paletteIsDark));
}

void AppAppearance::desktopAnswered(const DesktopAppearance &desktop)
{
    // Stored even if the theme stays the same: a later switch to automatic mode needs the
    // preference.
    g_inputs.desktop = desktop;
    g_increaseContrast = desktop.highContrast;
    const ThemeAppearance chosen = chooseAppearance(g_inputs.mode, desktop, g_inputs.paletteIsDark);
    // A desktop that confirms the first choice causes no second palette change or repaint.
    if (chosen != g_current)
        applyAndRepaint(chosen);
}

bool AccessibilityContrastObserver::increaseContrast()
{
    return g_increaseContrast;
}

void AccessibilityContrastObserver::start()
{
    // A second call would otherwise connect another listener, and each change would be handled
    // twice.
    if (g_listener)
        return;
    g_listener = new ContrastListener;
    // The application object must exist by now; it deletes the listener.
    g_listener->setParent(qApp);
    // The slot is found by this text, so its argument types must match those of settingChanged and
    // of the signal: two strings and a variant.
    QDBusConnection::sessionBus().connect(portalService, portalPath, portalSettings, QStringLiteral("SettingChanged"),
                                          g_listener, SLOT(settingChanged(QString, QString, QDBusVariant)));
}

void AccessibilityContrastObserver::contrastChanged(bool increase)
{
    g_increaseContrast = increase;
    // Dark or light stays as it is. The new contrast goes into g_current and not into
    // g_inputs.desktop, which is why setMode reads it from the theme.
    applyAndRepaint({g_current.dark, increase});
}

} // namespace brindlemoor

#include "AppTheme.moc"
