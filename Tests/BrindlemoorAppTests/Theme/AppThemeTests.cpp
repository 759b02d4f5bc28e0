// The theme: role colours per appearance (high contrast falls back where a role has no value of its
// own), hex parsing, the contrast-keeping blend, the appearance chosen from the preference and the
// desktop, the commit views' colours following it, labels and icons given a theme colour following a
// switch, a contrast change repainting open windows in
// the high-contrast roles, and the desktop's portal asked without waiting for its answer.

#include "ScreenCapture.h"
#include "Theme/ViewTheme.h"
#include "Theme/AppStyle.h"
#include "Theme/AppTheme.h"
#include "Theme/Symbols.h"
#include "Theme/WindowIcons.h"
#include "Theme/WorkspaceHeaderBar.h"

#include <QApplication>
#include <QCheckBox>
#include <QMenu>
#include <QScrollBar>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QEvent>
#include <QMutex>
#include <QPainter>
#include <QProxyStyle>
#include <QPushButton>
#include <QImage>
#include <QLabel>
#include <QScopeGuard>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <malloc.h>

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

TEST(AppTheme, ViewColorsFollowTheSideAndTheContrast)
{
    const auto restore = qScopeGuard([] { applyAppTheme(light); });
    struct Case {
        ThemeAppearance applied;
        ThemeAppearance expected;
    };
    for (const Case &c : {Case{light, light}, Case{lightHigh, lightHigh}, Case{dark, dark}, Case{darkHigh, darkHigh}}) {
        applyAppTheme(c.applied);
        const ViewColors colors = ViewColors::from(themePalette(c.applied));
        EXPECT_EQ(colors.isDark, c.expected.dark);
        for (const auto &[got, role] : {std::pair{colors.primaryText, ThemeRole::primaryText},
                                        std::pair{colors.canvas, ThemeRole::canvas},
                                        std::pair{colors.selection, ThemeRole::selection},
                                        std::pair{colors.accent, ThemeRole::hashText}})
            EXPECT_EQ(got, AppThemeColors::resolve(role, c.expected)) << int(role) << ' ' << c.applied.dark;
    }
    // A dark palette on a widget of a light application draws the dark roles.
    applyAppTheme(light);
    EXPECT_EQ(ViewColors::from(themePalette(dark)).canvas, QColor(0x1B, 0x1C, 0x1E));
    applyAppTheme(lightHigh);
    EXPECT_EQ(ViewColors::from(themePalette(lightHigh)).primaryText, QColor(0, 0, 0));
    EXPECT_EQ(ViewColors::from(themePalette(lightHigh)).canvas, QColor(0xFF, 0xFF, 0xFF));
}

// The opaque colour of a drawn icon.
QColor inkOf(const QIcon &icon)
{
    const QImage drawn = icon.pixmap(QSize(16, 16), 1.0).toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
            if (qAlpha(drawn.pixel(x, y)) == 255)
                return QColor::fromRgb(drawn.pixel(x, y));
    return {};
}

TEST(AppTheme, TonedLabelsAndIconsTakeTheColourOfEachAppearance)
{
    const auto restore = qScopeGuard([] { applyAppTheme(light); });
    applyAppTheme(light);
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *label = new QLabel(QStringLiteral("Dim"), &window);
    setWidgetTextTone(*label, &ViewColors::secondaryText);
    layout->addWidget(label);
    const QIcon icon = symbolIcon(Symbol::cross, &ViewColors::destructiveText, 16);
    const QIcon drawing = windowSymbolIcon(QStringLiteral("arrow.clockwise"), &ViewColors::secondaryText, 16);
    window.show();
    for (const ThemeAppearance appearance : {light, dark, light}) {
        applyAppTheme(appearance);
        QApplication::processEvents();
        const QColor secondary = AppThemeColors::resolve(ThemeRole::secondaryText, appearance);
        // On a bar Qt draws a label in WindowText, on the canvas in Text.
        EXPECT_EQ(label->palette().color(QPalette::WindowText), secondary) << appearance.dark;
        EXPECT_EQ(label->palette().color(QPalette::Text), secondary) << appearance.dark;
        EXPECT_EQ(inkOf(icon), AppThemeColors::resolve(ThemeRole::destructiveText, appearance)) << appearance.dark;
        EXPECT_EQ(inkOf(drawing), secondary) << appearance.dark;
    }
    // A second tone takes the place of the first, and it too follows.
    setWidgetTextTone(*label, &ViewColors::red);
    applyAppTheme(dark);
    QApplication::processEvents();
    EXPECT_EQ(label->palette().color(QPalette::WindowText), ViewColors::from(themePalette(dark)).red);
}

// Counts the paints a widget receives.
class PaintCounter final : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
    }
};

TEST(AppTheme, ContrastChangeRepaintsOpenWindowsInTheHighContrastRoles)
{
    const auto restore = qScopeGuard([] { AccessibilityContrastObserver::contrastChanged(false); });
    applyAppTheme(light);
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    auto *header = new WorkspaceHeaderBar(&window);
    auto *fill = new AppearanceAwareFillView(&window);
    fill->setFillRole(ThemeRole::selection);
    column->addWidget(header);
    column->addWidget(fill, 1);
    window.resize(300, 200);
    window.show();
    PaintCounter counter;
    fill->installEventFilter(&counter);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    auto pixel = [](QWidget *widget, QPoint at) { return widget->grab().toImage().pixelColor(at); };
    EXPECT_EQ(pixel(fill, {10, 10}), QColor(0xDD, 0xE3, 0xEC));
    EXPECT_EQ(pixel(header, {10, 10}), QColor(0xF2, 0xF3, 0xF5));
    EXPECT_EQ(header->height(), WorkspaceHeaderBar::rowHeight + 1);
    EXPECT_NE(pixel(header, {10, header->height() - 1}), QColor(0xF2, 0xF3, 0xF5)); // the divider

    const int paintsBefore = counter.paints;
    AccessibilityContrastObserver::contrastChanged(true);
    EXPECT_TRUE(AccessibilityContrastObserver::increaseContrast());
    EXPECT_EQ(currentAppTheme(), lightHigh);
    EXPECT_TRUE(QTest::qWaitFor([&] { return counter.paints > paintsBefore; }, 10000));
    EXPECT_EQ(pixel(fill, {10, 10}), QColor(0xC9, 0xD3, 0xE1));
    EXPECT_EQ(pixel(header, {10, 10}), QColor(0xEB, 0xEC, 0xEF));
}

// A settings portal that holds each question of this process until the test answers it; other
// programs on the bus (a start benchmark beside the test) are answered no.
class HeldPortal final : public QDBusVirtualObject {
public:
    explicit HeldPortal(QString asker) : m_asker(std::move(asker)) {}
    QString introspect(const QString &) const override { return {}; }
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &) override
    {
        if (message.member() != QLatin1String("Read") || message.service() != m_asker)
            return false;
        message.setDelayedReply(true);
        const QMutexLocker lock(&mutex);
        held.append(message);
        return true;
    }
    qsizetype heldCount()
    {
        const QMutexLocker lock(&mutex);
        return held.size();
    }
    // Answers the question for `key` with `value`, wrapped twice as some portals do.
    void answer(QDBusConnection &connection, const QString &key, uint value)
    {
        const QMutexLocker lock(&mutex);
        for (const QDBusMessage &question : std::as_const(held))
            if (question.arguments().value(1).toString() == key)
                connection.send(question.createReply(QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(value))))));
    }

private:
    QString m_asker;
    QMutex mutex;
    QList<QDBusMessage> held;
};

TEST(DesktopAppearance, ThePortalIsAskedWithoutWaitingAndItsAnswerIsFollowed)
{
    QDBusConnection portalBus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("portal"));
    const auto disconnect = qScopeGuard([] { QDBusConnection::disconnectFromBus(QStringLiteral("portal")); });
    if (!portalBus.isConnected() || !QDBusConnection::sessionBus().isConnected())
        GTEST_SKIP() << "no session bus";
    const QString service = QStringLiteral("org.freedesktop.portal.Desktop");
    if (portalBus.interface()->isServiceRegistered(service))
        GTEST_SKIP() << "a portal runs on this bus";
    QObject context;
    std::optional<DesktopAppearance> answer;
    auto ask = [&] {
        answer.reset();
        DesktopAppearance::ask(&context, [&](const DesktopAppearance &desktop) { answer = desktop; });
    };

    // Without a portal: no preference.
    ask();
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, 10000));
    EXPECT_EQ(*answer, DesktopAppearance{});

    HeldPortal portal(QDBusConnection::sessionBus().baseService());
    ASSERT_TRUE(portalBus.registerService(service));
    const auto unregister = qScopeGuard([&] { portalBus.unregisterService(service); });
    ASSERT_TRUE(portalBus.registerVirtualObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal));
    ask();
    // Both questions are out while this thread goes on with its events.
    ASSERT_TRUE(QTest::qWaitFor([&] { return portal.heldCount() == 2; }, 10000));
    EXPECT_FALSE(answer);
    portal.answer(portalBus, QStringLiteral("color-scheme"), 1);
    portal.answer(portalBus, QStringLiteral("contrast"), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, 10000));
    EXPECT_EQ(*answer, (DesktopAppearance{true, true}));

    // The application follows the answer in the preference's terms.
    const auto restore = qScopeGuard([] {
        AppAppearance::desktopAnswered({});
        AppAppearance::setMode(AppAppearanceMode::automatic);
        AccessibilityContrastObserver::contrastChanged(false);
        applyAppTheme(light);
    });
    AppAppearance::setMode(AppAppearanceMode::automatic);
    AppAppearance::desktopAnswered(*answer);
    EXPECT_EQ(currentAppTheme(), darkHigh);
    EXPECT_TRUE(AccessibilityContrastObserver::increaseContrast());
    AppAppearance::setMode(AppAppearanceMode::light);
    EXPECT_EQ(currentAppTheme(), lightHigh);
}

// The prominent buttons of the sheets: a label readable on the accent of every appearance.
TEST(TintedButton, ItsLabelReadsOnTheAccentOfEachAppearance)
{
    for (const ThemeAppearance appearance : {light, lightHigh, dark, darkHigh}) {
        QPushButton button(QStringLiteral("Merge"));
        const QColor tint = AppThemeColors::resolve(ThemeRole::hashText, appearance);
        tintButton(&button, tint);
        EXPECT_GE(ColorContrast::contrastRatio(button.palette().color(QPalette::ButtonText), tint), 4.5)
            << appearance.dark << appearance.highContrast;
    }
}

// Every status letter reads on its badge, and the letters drawn without a badge read on the content.
TEST(StatusHue, LettersReadOnTheirFillsInEveryAppearance)
{
    const StatusHue hues[] = {StatusHue::green, StatusHue::red,    StatusHue::blue, StatusHue::purple,
                              StatusHue::teal,  StatusHue::orange, StatusHue::gray};
    for (const ThemeAppearance appearance : {light, lightHigh, dark, darkHigh}) {
        const ViewColors colors = ViewColors::from(themePalette(appearance));
        for (const StatusHue hue : hues) {
            SCOPED_TRACE(testing::Message() << "hue " << int(hue) << " dark " << appearance.dark << " high "
                                            << appearance.highContrast);
            EXPECT_GE(test::contrastRatio(statusLetterOn(hue, colors), statusFill(hue, colors)), 4.5);
            EXPECT_GE(test::contrastRatio(statusText(hue, colors), colors.canvas), 4.5);
        }
    }
}

// The application's style on real widgets: a menu's edge against the window, a scroll bar's thumb
// against its track and a check box's box against what is around it stand out at 3:1.
TEST(AppStyle, EdgesAndThumbsStandOutInBothAppearances)
{
    for (const ThemeAppearance appearance : {light, lightHigh, dark, darkHigh}) {
        SCOPED_TRACE(testing::Message() << "dark " << appearance.dark << ", high contrast " << appearance.highContrast);
        applyAppTheme(appearance);
        const QColor window = QApplication::palette().color(QPalette::Window);

        QMenu menu;
        menu.addAction(QStringLiteral("Copy"));
        menu.addAction(QStringLiteral("Paste"));
        menu.resize(menu.sizeHint());
        const QImage face = menu.grab().toImage();
        EXPECT_GE(ColorContrast::contrastRatio(face.pixelColor(0, face.height() / 2), window), 3.0);

        QScrollBar bar(Qt::Vertical);
        bar.setRange(0, 100);
        bar.setPageStep(20);
        bar.resize(14, 240);
        const QImage scroll = bar.grab().toImage();
        const QColor thumb = scroll.pixelColor(scroll.width() / 2, 40);
        const QColor track = scroll.pixelColor(scroll.width() / 2, scroll.height() - 40);
        EXPECT_GE(ColorContrast::contrastRatio(thumb, track), 3.0) << thumb.name().toStdString() << " on " << track.name().toStdString();

        QCheckBox box(QStringLiteral("Sign commits"));
        box.resize(box.sizeHint());
        const QImage check = box.grab().toImage();
        QStyleOptionButton option;
        option.initFrom(&box);
        const QRect indicator = box.style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, &box);
        EXPECT_GE(ColorContrast::contrastRatio(check.pixelColor(indicator.left(), indicator.center().y()), window), 3.0);
    }
    applyAppTheme(light);
}

// Every toolbar and menu bar asks for its extension button's arrow as it is made; the style looks it
// up only when the button is first drawn, and it is the base style's arrow.
TEST(AppStyle, TheBarsExtensionArrowsAreLookedUpWhenFirstDrawn)
{
    class CountingStyle final : public QProxyStyle {
    public:
        CountingStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}
        QIcon standardIcon(StandardPixmap icon, const QStyleOption *option, const QWidget *widget) const override
        {
            ++asked;
            return QProxyStyle::standardIcon(icon, option, widget);
        }
        mutable int asked = 0;
    };
    auto *base = new CountingStyle;
    AppStyle style(base); // owns its base
    for (const QStyle::StandardPixmap arrow :
         {QStyle::SP_ToolBarHorizontalExtensionButton, QStyle::SP_ToolBarVerticalExtensionButton}) {
        base->asked = 0;
        const QIcon icon = style.standardIcon(arrow);
        EXPECT_EQ(base->asked, 0) << "looked up as it was asked for";
        const QImage drawn = icon.pixmap(QSize(16, 16)).toImage();
        EXPECT_EQ(base->asked, 1);
        EXPECT_FALSE(drawn.isNull());
        EXPECT_EQ(drawn, base->QProxyStyle::standardIcon(arrow).pixmap(QSize(16, 16)).toImage());
    }
}

// Painted again and again, a scroll bar leaves nothing behind: a picture cached for each paint would
// fill the application's picture cache as a long list scrolls.
TEST(AppStyle, AScrollBarPaintedAgainAndAgainLeavesNothingBehind)
{
    applyAppTheme(light);
    QScrollBar bar(Qt::Vertical);
    bar.setRange(0, 100);
    bar.setPageStep(20);
    bar.resize(14, 240);
    QImage target(bar.size(), QImage::Format_ARGB32_Premultiplied);
    const auto paint = [&] {
        QPainter painter(&target);
        bar.render(&painter);
    };
    const auto heapInUse = [] {
        const struct mallinfo2 info = ::mallinfo2();
        return qint64(info.uordblks) + qint64(info.hblkhd);
    };
    paint();
    const qint64 before = heapInUse();
    for (int i = 0; i < 2000; ++i)
        paint();
    EXPECT_LT(heapInUse() - before, 256 * 1024);
}

} // namespace
} // namespace brindlemoor
