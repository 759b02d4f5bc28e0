// The commit templates editor: the first template selected when shown, add, save, default and
// remove as whole-list writes, typing that only counts once saved, and an empty list.

#include "Settings/SettingsListDetail.h"
#include "Settings/TemplatesSettingsTab.h"
#include "State/AppState.h"

#include "ScreenCapture.h"
#include "State/StateTestSupport.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace brindlemoor {
namespace {

using test::eventually;

// Drives the commit templates page by its own widgets and compares what it shows with the list
// stored in the preferences. A test calls open() before touching a widget, since the widget
// pointers stay null until then; preferences that the page should start from are set before that
// call. Clicks change the stored list at once, while row titles and button labels may follow
// later, so those are waited for.
class TemplatesSettings : public ::testing::Test {
protected:
    void open()
    {
        page.reset(makeTemplatesSettingsTab(*state, nullptr));
        page->resize(900, 520);
        page->show();
        // These lookups go by type and take the first match, so a second line edit or text editor
        // on the page could change which one the tests drive.
        frame = page->findChild<SettingsListDetail *>();
        name = page->findChild<QLineEdit *>();
        content = page->findChild<QPlainTextEdit *>();
        // The button reading "Save" is kept as save and any other as setDefault, whose own label
        // changes with the selected template. A third push button on the page would overwrite
        // setDefault or be mistaken for it.
        for (QPushButton *button : page->findChildren<QPushButton *>())
            (button->text() == QStringLiteral("Save") ? save : setDefault) = button;
    }
    // Returns a copy, so a check after an edit has to call it again to see the new list.
    [[nodiscard]] QList<CommitTemplate> templates() const { return state->preferences->commitTemplates; }
    [[nodiscard]] QStringList rowTitles() const
    {
        QStringList titles;
        for (int i = 0; i < frame->list()->count(); ++i)
            titles.append(frame->list()->item(i)->text());
        return titles;
    }

    test::StateHarness harness;
    std::unique_ptr<AppState> state = harness.started();
    // Declared after the state it was built on, so it is destroyed first. The raw pointers below
    // refer to widgets inside this page and own nothing.
    std::unique_ptr<QWidget> page;
    SettingsListDetail *frame = nullptr;
    QLineEdit *name = nullptr;
    QPlainTextEdit *content = nullptr;
    QPushButton *save = nullptr;
    QPushButton *setDefault = nullptr;
};

TEST_F(TemplatesSettings, AddSaveDefaultAndRemoveWriteTheWholeList)
{
    open();
    ASSERT_TRUE(frame && name && content && save && setDefault);
    // The starter template, selected and not the default.
    ASSERT_EQ(templates().size(), 1);
    EXPECT_EQ(frame->selectedId(), templates().first().id);
    EXPECT_EQ(name->text(), templates().first().name);
    EXPECT_EQ(setDefault->text(), QStringLiteral("Set As Default"));
    EXPECT_TRUE(frame->showsEditor());
    test::saveScreens(*page, QStringLiteral("settings-templates"), page->size());

    frame->addButton()->click();
    ASSERT_EQ(templates().size(), 2);
    // A copy of the entry as it was added. Its id still identifies the template after the stored
    // one has been renamed.
    const CommitTemplate made = templates().last();
    EXPECT_EQ(made.name, QStringLiteral("New Template"));
    EXPECT_EQ(made.content, QStringLiteral("feat(scope): summary\n\n- Detail"));
    EXPECT_FALSE(made.isDefault);
    EXPECT_EQ(frame->selectedId(), made.id);
    EXPECT_EQ(name->text(), QStringLiteral("New Template"));

    // Typing stores nothing until Save; Save stores it exactly as typed.
    name->setFocus();
    // Selecting the old text makes the typing replace "New Template" instead of adding to it.
    name->selectAll();
    QTest::keyClicks(name, QStringLiteral(" Feature "));
    content->setPlainText(QStringLiteral("\n\nfeat: first real line\nmore"));
    EXPECT_EQ(templates().last().name, QStringLiteral("New Template"));
    save->click();
    EXPECT_EQ(templates().last().name, QStringLiteral(" Feature "));
    ASSERT_TRUE(eventually([&] { return rowTitles().last() == QStringLiteral(" Feature "); }));
    // This role carries the first line of the content that is not blank: the two leading line
    // breaks are skipped and "more" is left out.
    EXPECT_EQ(frame->list()->item(1)->data(Qt::UserRole + 2).toString(), QStringLiteral("feat: first real line"));
    // Attached after the first save, so the zero below counts only the repeated one.
    QSignalSpy changes(state.get(), &AppState::preferencesDidChange);
    save->click(); // unchanged fields write nothing
    EXPECT_EQ(changes.count(), 0);

    setDefault->click();
    EXPECT_TRUE(templates().last().isDefault);
    EXPECT_FALSE(templates().first().isDefault);
    ASSERT_TRUE(eventually([&] { return setDefault->text() == QStringLiteral("Default Template"); }));
    // With the template already the default, the button serves as a label and cannot be pressed
    // again.
    EXPECT_FALSE(setDefault->isEnabled());

    // Typing dropped by choosing another row.
    name->setText(QStringLiteral("unsaved"));
    frame->list()->setCurrentRow(0);
    EXPECT_EQ(name->text(), templates().first().name);

    // Removing the default promotes nothing and selects the first that is left.
    frame->list()->setCurrentRow(1);
    // Row 1 is the template made the default above, and the button removes the selected row, so
    // what remains is the starter template.
    frame->removeButton()->click();
    ASSERT_EQ(templates().size(), 1);
    EXPECT_FALSE(templates().first().isDefault);
    EXPECT_EQ(frame->selectedId(), templates().first().id);

    // Stored for the next start.
    page.reset();
    // The page goes first because it works on this state. The new state comes from the same
    // harness, so it can only know of the removal through what was stored.
    state.reset();
    std::unique_ptr<AppState> restarted = harness.started();
    EXPECT_EQ(restarted->preferences->commitTemplates.size(), 1);
}

TEST_F(TemplatesSettings, AnEmptyListShowsNothingSelectedAndStillAdds)
{
    // Cleared before open(), so the page meets the empty list while being built and not as a later
    // change.
    state->updatePreferences([](AppPreferences &preferences) { preferences.commitTemplates.clear(); });
    open();
    EXPECT_TRUE(frame->selectedId().isNull());
    EXPECT_FALSE(frame->removeButton()->isEnabled());
    EXPECT_FALSE(frame->showsEditor());
    test::saveScreens(*page, QStringLiteral("settings-templates-empty"), page->size());
    frame->addButton()->click();
    // Exactly one entry: adding to an empty list does not bring the starter template back.
    ASSERT_EQ(templates().size(), 1);
    EXPECT_FALSE(templates().first().isDefault); // not the default, even alone
    EXPECT_EQ(frame->selectedId(), templates().first().id);
    EXPECT_TRUE(frame->removeButton()->isEnabled());
    EXPECT_TRUE(frame->showsEditor());
}

} // namespace
} // namespace brindlemoor
