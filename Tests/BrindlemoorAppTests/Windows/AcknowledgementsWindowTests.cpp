// The acknowledgements: every shipped component with its embedded notice, the first one selected,
// one window that keeps its selection when hidden and shown again and closes on Escape, rendered
// for a look.

#include "Windows/AcknowledgementsWindow.h"

#include "ScreenCapture.h"

#include <QApplication>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace brindlemoor {
namespace {

// Checks the list of acknowledged components first as plain data, then through the window that
// shows it. The list comes from one accessor, and the window is expected to start on its first
// entry. The window tests drive a single instance through present, close and present again, so
// they rely on closing to hide the window and leave its selection and child widgets in place. The
// last test only saves pictures at two sizes.
TEST(Acknowledgements, ComponentsCarryTheirNotices)
{
    const QList<OpenSourceComponent> &components = OpenSourceComponent::acknowledged();
    QStringList ids;
    for (const OpenSourceComponent &component : components) {
        ids.append(component.id);
        // The length floor catches an empty or stub notice, and the next check catches the
        // placeholder text, which could otherwise sit inside a longer string.
        EXPECT_GT(component.licenseText.size(), 500) << component.id.toStdString();
        EXPECT_FALSE(component.licenseText.contains(QStringLiteral("(missing notice"))) << component.id.toStdString();
        EXPECT_TRUE(component.repositoryURL.isValid());
    }
    for (const char *expected : {"qt", "sqlite", "libsecret", "icu", "git"})
        EXPECT_TRUE(ids.contains(QLatin1String(expected))) << expected;
    EXPECT_TRUE(components.first().licenseText.contains(QStringLiteral("GNU LESSER GENERAL PUBLIC LICENSE")));
}

TEST(Acknowledgements, SelectionSurvivesHidingAndTheWindowIsShared)
{
    AcknowledgementsWindow window;
    ASSERT_NE(window.selectedComponent(), nullptr);
    EXPECT_EQ(window.selectedComponent()->id, OpenSourceComponent::acknowledged().first().id);
    window.present();
    // Taken after the first present, which places the window, so the 40 pixel shift is measured
    // from there and a second centring would show as a changed position.
    const QPoint placed = window.pos();
    window.move(placed + QPoint(40, 40));
    window.present(); // already visible: not centred again
    EXPECT_EQ(window.pos(), placed + QPoint(40, 40));

    window.selectComponent(QStringLiteral("sqlite"));
    window.close();
    EXPECT_FALSE(window.isVisible());
    window.present();
    EXPECT_EQ(window.selectedComponent()->id, QStringLiteral("sqlite"));
    EXPECT_TRUE(window.findChild<QPlainTextEdit *>()->toPlainText().contains(QStringLiteral("public domain"),
                                                                              Qt::CaseInsensitive));
}

TEST(Acknowledgements, EscapeClosesTheWindowFromEachOfItsControls)
{
    AcknowledgementsWindow window;
    // findChild gives the first child of each type, or null if there is none, which the loop
    // asserts before use.
    const QList<QWidget *> controls{window.findChild<QListWidget *>(), window.findChild<QPlainTextEdit *>(),
                                    window.findChild<QPushButton *>()};
    for (QWidget *control : controls) {
        ASSERT_NE(control, nullptr);
        // The Escape of the previous round hid the window, so each control needs it shown again.
        window.present();
        ASSERT_TRUE(window.isVisible());
        // The key goes straight to the control, so a widget that swallowed Escape itself would
        // fail here.
        QTest::keyClick(control, Qt::Key_Escape);
        EXPECT_FALSE(window.isVisible()) << control->metaObject()->className();
    }
}

TEST(AcknowledgementsScreens, DefaultAndMinimumSize)
{
    AcknowledgementsWindow window;
    EXPECT_EQ(test::saveScreens(window, QStringLiteral("acknowledgements"), QSize(760, 540)).size(), 2);
    EXPECT_EQ(test::saveScreens(window, QStringLiteral("acknowledgements"), QSize(560, 380)).size(), 2);
}

} // namespace
} // namespace brindlemoor
