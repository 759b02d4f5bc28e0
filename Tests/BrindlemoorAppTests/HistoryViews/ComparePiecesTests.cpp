// The small pieces of the compare sheet and the history views: the ref menu's sections, what a
// changed file's row shows and says, and the date texts in each format.

#include "HistoryViews/CommitDateText.h"
#include "HistoryViews/CompareRefField.h"
#include "HistoryViews/CompareRows.h"

#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace brindlemoor {
namespace {

using Kind = CompareRefCandidate::Kind;

// The candidates arrive tags first, with HEAD between two local branches, so the expected order
// can only come from the kinds and not from arrival. Inside a section arrival order stays: main
// comes before topic.
TEST(CompareRefMenu, GroupsByKindInTheKindsOrderAndOffersTheFirstTwoHundredOfEach)
{
    QList<CompareRefCandidate> candidates;
    // 250 tags against a limit of 200 per section: v1 to v200 stay and v201 to v250 are left out.
    for (int i = 1; i <= 250; ++i)
        candidates.append({QStringLiteral("v%1").arg(i), Kind::tag});
    candidates.append({QStringLiteral("origin/main"), Kind::remoteBranch});
    candidates.append({QStringLiteral("main"), Kind::localBranch});
    candidates.append({QStringLiteral("HEAD"), Kind::head});
    candidates.append({QStringLiteral("topic"), Kind::localBranch});

    const QList<RefMenuSection> sections = refMenuSections(candidates);
    ASSERT_EQ(sections.size(), 4);
    EXPECT_EQ(sections[0], (RefMenuSection{QStringLiteral("HEAD"), {QStringLiteral("HEAD")}}));
    EXPECT_EQ(sections[1], (RefMenuSection{QStringLiteral("Branches"), {QStringLiteral("main"), QStringLiteral("topic")}}));
    EXPECT_EQ(sections[2], (RefMenuSection{QStringLiteral("Remote Branches"), {QStringLiteral("origin/main")}}));
    EXPECT_EQ(sections[3].title, QStringLiteral("Tags"));
    ASSERT_EQ(sections[3].names.size(), 200);
    EXPECT_EQ(sections[3].names.last(), QStringLiteral("v200"));

    // Kinds without candidates have no section; the field's menu shows the sections and their names,
    // whatever is typed, with an ampersand shown as it stands.
    CompareRefField field(QStringLiteral("A"));
    field.setCandidates({{QStringLiteral("HEAD"), Kind::head}, {QStringLiteral("a&b"), Kind::localBranch}});
    // The typed text matches neither candidate, so a menu that filtered by it would come out
    // empty.
    field.setText(QStringLiteral("zzz"));
    // A section's title is the text of a separator. The brackets keep the title HEAD apart from
    // the ref HEAD below it. Qt reads a single ampersand in an action's text as a mnemonic mark,
    // so a&b has to be written a&&b.
    QStringList shown;
    for (QAction *action : field.menu()->actions())
        shown.append(action->isSeparator() ? QStringLiteral("[") + action->text() + QStringLiteral("]") : action->text());
    EXPECT_EQ(shown, (QStringList{QStringLiteral("[HEAD]"), QStringLiteral("HEAD"), QStringLiteral("[Branches]"),
                                  QStringLiteral("a&&b")}));
    EXPECT_EQ(field.lineEdit()->accessibleName(), QStringLiteral("Ref A"));
    EXPECT_EQ(field.lineEdit()->placeholderText(), QStringLiteral("branch, tag or SHA"));
    EXPECT_TRUE(refMenuSections({}).isEmpty());
}

TEST(CompareFileRow, ColoursItsStatusAndSaysWhatChanged)
{
    struct Case {
        CommitFileStat file;
        StatusHue hue;
        QString label;
        QString from;
    };
    // An earlier path gives a "from" line only when it differs from the present one: old.c does,
    // same.c does not. The letter T shares the word and the hue of M, and the counts keep the
    // plural even for 1.
    const QList<Case> cases{
        {{QStringLiteral("a.c"), std::nullopt, QStringLiteral("A"), 3, 0, false}, StatusHue::green,
         QStringLiteral("added a.c, 3 additions, 0 deletions"), {}},
        {{QStringLiteral("d.c"), std::nullopt, QStringLiteral("D"), 0, 5, false}, StatusHue::red,
         QStringLiteral("deleted d.c, 0 additions, 5 deletions"), {}},
        {{QStringLiteral("new.c"), QStringLiteral("old.c"), QStringLiteral("R"), 1, 1, false}, StatusHue::blue,
         QStringLiteral("renamed new.c, 1 additions, 1 deletions"), QStringLiteral("from old.c")},
        {{QStringLiteral("same.c"), QStringLiteral("same.c"), QStringLiteral("C"), 0, 0, false}, StatusHue::blue,
         QStringLiteral("copied same.c, 0 additions, 0 deletions"), {}},
        {{QStringLiteral("m.c"), std::nullopt, QStringLiteral("M"), 2, 2, false}, StatusHue::orange,
         QStringLiteral("modified m.c, 2 additions, 2 deletions"), {}},
        {{QStringLiteral("t.bin"), std::nullopt, QStringLiteral("T"), 0, 0, true}, StatusHue::orange,
         QStringLiteral("modified t.bin, 0 additions, 0 deletions"), {}},
    };
    for (const Case &c : cases) {
        // The path in the trace tells which case failed, as the three checks below look alike for
        // each.
        SCOPED_TRACE(c.file.path.toStdString());
        EXPECT_EQ(CompareFileRows::statusHue(c.file.status), c.hue);
        EXPECT_EQ(CompareFileRows::accessibilityLabel(c.file), c.label);
        EXPECT_EQ(CompareFileRows::fromLine(c.file), c.from);
    }
}

TEST(CommitDateText, WritesEachFormatInTheUsersLocale)
{
    // A default-constructed QLocale holds the default of this moment, which is what the last line
    // puts back.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // The day and the month differ, so a format that swapped them would show: 5 March is 05.03.24,
    // not 03.05.24. Local time keeps the hour at 14:30 in whatever zone the test runs.
    const QDateTime date(QDate(2024, 3, 5), QTime(14, 30), Qt::LocalTime);
    EXPECT_EQ(CommitDateText::string(date, CommitDateFormatOption::dotShort), QStringLiteral("05.03.24"));
    EXPECT_EQ(CommitDateText::string(date, CommitDateFormatOption::isoDate), QStringLiteral("2024-03-05"));
    EXPECT_EQ(CommitDateText::string(date, CommitDateFormatOption::usShort), QStringLiteral("Mar 5, 2024"));
    // The full text is checked by its start and its time only, which leaves open how the locale
    // data separates the time from AM or PM.
    EXPECT_TRUE(CommitDateText::full(date).startsWith(QStringLiteral("Mar 5, 2024, ")));
    EXPECT_TRUE(CommitDateText::full(date).contains(QStringLiteral("2:30"))) << CommitDateText::full(date).toStdString();
    // Measured from the moment of the call.
    EXPECT_EQ(CommitDateText::string(QDateTime::currentDateTime().addSecs(-7200), CommitDateFormatOption::relative),
              QStringLiteral("2 hr. ago"));
    // The default locale belongs to the whole process, so later tests would inherit the American
    // one. The checks above are EXPECTs, which do not return on failure, so this line is still
    // reached.
    QLocale::setDefault(previous);
}

} // namespace
} // namespace brindlemoor
