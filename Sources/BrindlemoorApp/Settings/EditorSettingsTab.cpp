/*
 * Builds two settings pages from the shared form helpers: one for the commit message composer, one
 * for how code text is shown. Each control is tied to one field of AppPreferences, so the pages
 * hold no state of their own. Where one setting depends on another, a followPreferences callback
 * enables or greys the dependent control and leaves its stored value alone. The tab width has its
 * own small stepper, whose buttons write the preference and whose badge is filled from it. On both
 * pages finish() comes after the last row.
 */
#include "Settings/EditorSettingsTab.h"

#include "Settings/SettingsForm.h"
#include "Theme/FormLayout.h"
#include "Theme/SharedWidgets.h"
#include "Theme/ViewTheme.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

#include <algorithm>

namespace brindlemoor {

namespace {

// The stored tab width as it is, also one outside the stepper's range.
class WidthBadge final : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        // The ground goes first, since the base class then draws the number on top of it.
        paintFaintGround(*this, 0.08, 5);
        QLabel::paintEvent(event);
    }
};

// The sign on the button says little when read aloud, so the spoken name is passed separately.
QToolButton *stepButton(const QString &text, const QString &name, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setText(text);
    button->setAccessibleName(name);
    button->setFocusPolicy(Qt::StrongFocus);
    // Holding the button down repeats its clicked signal, and each repeat is a full step that
    // writes the preference.
    button->setAutoRepeat(true);
    return button;
}

} // namespace

QWidget *makeEditorSettingsTab(AppState &state, QWidget *parent)
{
    auto *page = new SettingsPage(28, 24, 14, parent);
    QCheckBox *counter = preferenceCheckBox(state, QStringLiteral("Show subject limit counter"),
                                            &AppPreferences::showSubjectLimitCounter, page);
    page->addRow(QString(), counter);

    // The numbers offered here are the ones the user can pick; the body limit further down has its
    // own, different set.
    QComboBox *subject = preferenceChoice(state, QStringLiteral("Subject character limit"),
                                          &AppPreferences::subjectCharLimit, numberChoices({50, 60, 72, 80, 100}), page);
    subject->setFixedWidth(90);
    page->addRow(QStringLiteral("Subject character limit:"), subject);
    // Off greys the limit out and keeps it stored.
    followPreferences(state, subject, [subject](const AppPreferences &preferences) {
        subject->setEnabled(preferences.showSubjectLimitCounter);
    });

    QComboBox *wrap = preferenceChoice(state, QStringLiteral("Body line wrapping mode"), &AppPreferences::bodyWrapMode,
                                       optionChoices<BodyWrapMode>(), page);
    wrap->setFixedWidth(250);
    page->addRow(QStringLiteral("Body line wrapping mode:"), wrap);

    QComboBox *body = preferenceChoice(state, QStringLiteral("Body line character limit"), &AppPreferences::bodyCharLimit,
                                       numberChoices({68, 72, 80, 100}), page);
    body->setFixedWidth(90);
    page->addRow(QStringLiteral("Body line character limit:"), body);

    page->addDivider(4);
    // Three independent switches stacked in one row without a label. Each writes its own field,
    // and none enables or greys another.
    page->addRow(QString(),
                 stackedControls({preferenceCheckBox(state, QStringLiteral("Show commit templates button in composer"),
                                                     &AppPreferences::showCommitTemplatesButton, page),
                                  preferenceCheckBox(state, QStringLiteral("Show warning if message contains comments (#)"),
                                                     &AppPreferences::warnIfMessageContainsComments, page),
                                  preferenceCheckBox(state,
                                                     QStringLiteral("Always remove comment lines (#) in commit message"),
                                                     &AppPreferences::alwaysRemoveCommentLines, page)},
                                 page));
    page->finish();
    return page;
}

QWidget *makeTextSettingsTab(AppState &state, QWidget *parent)
{
    auto *page = new SettingsPage(28, 28, 18, parent);
    QCheckBox *coloring = preferenceCheckBox(state, QStringLiteral("Enable Syntax Coloring"),
                                             &AppPreferences::enableSyntaxColoring, page);
    QCheckBox *inDiffs = preferenceCheckBox(state, QStringLiteral("Syntax Coloring in Diffs"),
                                            &AppPreferences::syntaxColoringInDiffs, page);
    inDiffs->setContentsMargins(18, 0, 0, 0);
    // The diff switch means something only while colouring in general is on. Greying it out keeps
    // its own value, so turning colouring back on brings the earlier choice back.
    followPreferences(state, inDiffs, [inDiffs](const AppPreferences &preferences) {
        inDiffs->setEnabled(preferences.enableSyntaxColoring);
    });
    page->addRow(QStringLiteral("Syntax coloring:"), stackedControls({coloring, inDiffs}, page));
    page->addDivider();
    page->addRow(QStringLiteral("Invisibles:"),
                 preferenceCheckBox(state, QStringLiteral("Show invisible characters (· spaces, → tabs, ¬ EOL)"),
                                    &AppPreferences::showInvisibleCharacters, page));
    page->addDivider();

    auto *width = new QWidget(page);
    QHBoxLayout *row = rowLayout(width, 8);
    auto *badge = new WidthBadge(width);
    badge->setFont(monospacedFont(13));
    badge->setFixedWidth(28);
    badge->setAlignment(Qt::AlignCenter);
    badge->setContentsMargins(0, 3, 0, 3);
    // The buttons are created before the callback below, which captures them to switch them on and
    // off.
    QToolButton *less = stepButton(QStringLiteral("−"), QStringLiteral("Decrease tab width"), width);
    QToolButton *more = stepButton(QStringLiteral("+"), QStringLiteral("Increase tab width"), width);
    auto *spaces = new QLabel(QStringLiteral("spaces"), width);
    spaces->setFont(viewFont(13));
    // A braced list in a range-for needs a single element type, hence the casts to the common base
    // class.
    for (QWidget *part : {static_cast<QWidget *>(badge), static_cast<QWidget *>(less), static_cast<QWidget *>(more),
                          static_cast<QWidget *>(spaces)})
        row->addWidget(part);
    // Draws the stepper from the stored width. At 2 the minus button goes grey and at 8 the plus
    // button, the same bounds that the step below clamps to; the two places must change together.
    followPreferences(state, badge, [badge, less, more](const AppPreferences &preferences) {
        badge->setText(QString::number(preferences.tabWidth));
        badge->setAccessibleName(QStringLiteral("Tab width ") + QString::number(preferences.tabWidth));
        less->setEnabled(preferences.tabWidth > 2);
        more->setEnabled(preferences.tabWidth < 8);
    });
    // Reads the stored width at each click, so repeated steps build on one another. The closure is
    // copied into both connections and refers to the AppState, which must outlive the page.
    auto step = [&state](qint64 by) {
        // Within the range this moves by one, 4 to 5 or 4 to 3. A stored 12 leaves only minus
        // enabled, and 12 - 1 = 11 is clamped to 8; a stored 1 leaves only plus and goes to 2.
        const qint64 next = std::clamp<qint64>(state.preferences->tabWidth + by, 2, 8);
        writePreference(state, &AppPreferences::tabWidth, next);
    };
    QObject::connect(less, &QToolButton::clicked, width, [step] { step(-1); });
    QObject::connect(more, &QToolButton::clicked, width, [step] { step(1); });
    page->addRow(QStringLiteral("Tab width:"), width);
    page->addDivider();

    // The type is spelled out because it cannot be deduced from the nested braces. The values are
    // in KB, so 1 MB is stored as 1024 and 4 MB as 4096, while "Off" is stored as 0.
    QComboBox *large = preferenceChoice<qint64>(
        state, QStringLiteral("Large diff warning"), &AppPreferences::largeDiffWarningKB,
        {{QStringLiteral("Off"), 0}, {QStringLiteral("100 KB"), 100}, {QStringLiteral("200 KB"), 200},
         {QStringLiteral("500 KB"), 500}, {QStringLiteral("1 MB"), 1024}, {QStringLiteral("4 MB"), 4096}},
        page);
    large->setFixedWidth(120);
    page->addRow(QStringLiteral("Large diff warning:"), large);
    page->finish();
    return page;
}

} // namespace brindlemoor
