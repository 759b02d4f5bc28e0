/*
 * Supplies the building blocks of the settings tabs and binds controls to preferences.
 * followPreferences is the centre of it: it shows the current value at once and again after each
 * change, while the control's own signal writes back through updatePreferences. Each write
 * therefore returns to the control that made it, and signal blockers and equality checks stop the
 * loop there. SettingsSubTabContainer is separate from this and swaps section views made by a
 * factory.
 */
#include "Settings/SettingsForm.h"

#include "Support/StateObserver.h"
#include "Theme/FormLayout.h"
#include "Theme/SharedWidgets.h"
#include "Theme/ViewTheme.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

namespace brindlemoor {

// Segment ids equal section indexes, which select and the arrow keys rely on. The factory is asked
// for section 0 before the constructor returns, so whatever it uses must be ready by then.
SettingsSubTabContainer::SettingsSubTabContainer(const QStringList &sections, SectionFactory content, QWidget *parent)
    : QWidget(parent), m_factory(std::move(content))
{
    m_column = columnLayout(this, 0, {0, 14, 0, 0});
    auto *picker = new QWidget(this);
    QHBoxLayout *row = rowLayout(picker, 0);
    m_segments = new QButtonGroup(this);
    m_segments->setExclusive(true);
    for (int i = 0; i < sections.size(); ++i) {
        auto *segment = new SegmentButton(sections.at(i), picker);
        segment->setAccessibleName(sections.at(i));
        segment->setFocusPolicy(Qt::StrongFocus);
        segment->installEventFilter(this);
        row->addWidget(segment);
        m_segments->addButton(segment, i);
    }
    // The picker keeps its natural width, centred.
    m_column->addWidget(picker, 0, Qt::AlignHCenter);
    m_column->addSpacing(6);
    connect(m_segments, &QButtonGroup::idClicked, this, &SettingsSubTabContainer::select);
    // m_selection still holds -1 here, so this call gets past the early return and builds the
    // first view.
    select(0);
}

bool SettingsSubTabContainer::eventFilter(QObject *watched, QEvent *event)
{
    // The arrows move along the segments and choose the one they land on, as in a tab bar.
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        const int step = key == Qt::Key_Left || key == Qt::Key_Up ? -1 : key == Qt::Key_Right || key == Qt::Key_Down ? 1 : 0;
        const int count = int(m_segments->buttons().size());
        // Only segments of the group count: for any other object the id is -1 and the event takes
        // its normal course.
        if (step != 0 && count > 0 && m_segments->id(qobject_cast<QAbstractButton *>(watched)) >= 0) {
            // Wraps at both ends. With 3 segments, Left from 0 gives (0 - 1 + 3) % 3 = 2 and Right
            // from 2 gives (2 + 1 + 3) % 3 = 0. Adding count keeps the left side from going
            // negative, where % would give -1.
            const int next = (m_selection + step + count) % count;
            select(next);
            if (QAbstractButton *button = m_segments->button(next))
                button->setFocus(Qt::TabFocusReason);
            // Consumes the key, otherwise the button would also act on the arrow and move the
            // focus itself.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void SettingsSubTabContainer::select(int section)
{
    // Choosing the current section again keeps its view and whatever was entered there.
    if (section == m_selection)
        return;
    m_selection = section;
    // Needed when the call comes from the arrows or from code, as only a click checks the segment
    // by itself. It does not emit idClicked, so select is not entered again.
    if (QAbstractButton *button = m_segments->button(section))
        button->setChecked(true);
    QWidget *next = m_factory(section, this);
    if (m_content) {
        // The new view takes over the old one's place and stretch. The old view is deleted at
        // once, so pointers into it are invalid after select returns.
        m_column->replaceWidget(m_content, next);
        delete m_content;
    } else {
        m_column->addWidget(next, 1);
    }
    m_content = next;
}

// The fixed label width lines up the content of separate rows. The content is moved into the row,
// and the top alignment keeps the label beside the first control when the content is tall.
QWidget *prefFormRow(const QString &label, QWidget *content, QWidget *parent)
{
    auto *row = new QWidget(parent);
    QHBoxLayout *layout = rowLayout(row, 12);
    auto *text = new QLabel(label, row);
    text->setFont(viewFont(13));
    text->setFixedWidth(265);
    text->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    text->setBuddy(content);
    layout->addWidget(text, 0, Qt::AlignTop);
    content->setParent(row);
    content->setMaximumWidth(360);
    layout->addWidget(content, 0, Qt::AlignLeft | Qt::AlignTop);
    layout->addStretch(1);
    return row;
}

// Both the state and anything `show` captures by pointer must live at least as long as `owner`.
void followPreferences(AppState &state, QWidget *owner, std::function<void(const AppPreferences &)> show)
{
    // Has to come before the observer is made, because `show` is moved into its callback and is
    // empty afterwards.
    show(state.preferences.get());
    const QPointer<QWidget> guard(owner);
    auto *observer = new StateObserver(
        &state, {StateKey::preferences},
        [&state, guard, show = std::move(show)] {
            // The guard turns null when the owner is destroyed, so a late notification does not
            // reach a control that is gone.
            if (guard)
                show(state.preferences.get());
        },
        owner);
    Q_UNUSED(observer);
}

QCheckBox *preferenceCheckBox(AppState &state, const QString &title, bool AppPreferences::*field, QWidget *parent)
{
    auto *box = new QCheckBox(title, parent);
    box->setAccessibleName(title);
    followPreferences(state, box, [box, field](const AppPreferences &preferences) {
        // Without the blocker, setChecked would emit toggled and write the value just read back
        // into the preferences.
        const QSignalBlocker quiet(box);
        box->setChecked(preferences.*field);
    });
    QObject::connect(box, &QCheckBox::toggled, box, [&state, field](bool on) { writePreference(state, field, on); });
    return box;
}

QLineEdit *preferenceLineEdit(AppState &state, const QString &title, QString AppPreferences::*field, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setAccessibleName(title);
    followPreferences(state, edit, [edit, field](const AppPreferences &preferences) {
        // Each keystroke is written and comes straight back here with equal text. Calling setText
        // then would send the cursor to the end.
        if (edit->text() == preferences.*field)
            return; // keeps the cursor where the person types
        const QSignalBlocker quiet(edit);
        edit->setText(preferences.*field);
    });
    // textEdited fires for typing but not for setText, so values shown from the preferences are
    // not written back.
    QObject::connect(edit, &QLineEdit::textEdited, edit,
                     [&state, field](const QString &text) { writePreference(state, field, text); });
    return edit;
}

QList<std::pair<QString, qint64>> numberChoices(std::initializer_list<qint64> values)
{
    QList<std::pair<QString, qint64>> choices;
    for (const qint64 value : values)
        choices.append({QString::number(value), value});
    return choices;
}

SettingsPage::SettingsPage(int horizontalMargin, int verticalMargin, int spacing, QWidget *parent) : QWidget(parent)
{
    m_column = columnLayout(this, spacing, {horizontalMargin, verticalMargin, horizontalMargin, verticalMargin});
}

QWidget *SettingsPage::addRow(const QString &label, QWidget *content)
{
    QWidget *row = prefFormRow(label, content, this);
    m_column->addWidget(row);
    return row;
}

void SettingsPage::addWidget(QWidget *content)
{
    content->setParent(this);
    m_column->addWidget(content);
}

// The padding goes on both sides and adds to the column's own spacing. Zero adds no spacer at all.
void SettingsPage::addDivider(int padding)
{
    if (padding > 0)
        m_column->addSpacing(padding);
    m_column->addWidget(new Divider(Qt::Horizontal, Divider::usualOpacity, 0, this));
    if (padding > 0)
        m_column->addSpacing(padding);
}

// Call it after the last row: anything added later would sit below the stretch, at the bottom of
// the page.
void SettingsPage::finish()
{
    m_column->addStretch(1);
}

QWidget *stackedControls(const QList<QWidget *> &controls, QWidget *parent)
{
    return controlBox(QBoxLayout::TopToBottom, 8, controls, parent);
}

QToolButton *settingsBarButton(const QString &text, const QString &name, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setText(text);
    button->setAccessibleName(name);
    button->setToolTip(name);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::StrongFocus);
    return button;
}

namespace detail {

// The titles go in before the first value is shown, since an index cannot be set on an empty box.
// `current` may return -1 for a value not on offer, and the box then shows no entry.
QComboBox *makeChoice(AppState &state, const QString &title, const QStringList &titles,
                      std::function<int(const AppPreferences &)> current, std::function<void(int index)> chosen,
                      QWidget *parent)
{
    auto *box = new QComboBox(parent);
    box->setAccessibleName(title);
    box->addItems(titles);
    followPreferences(state, box, [box, current = std::move(current)](const AppPreferences &preferences) {
        const QSignalBlocker quiet(box);
        box->setCurrentIndex(current(preferences));
    });
    // activated reports a pick by the user, not setCurrentIndex. It also fires when the same entry
    // is picked again, so `chosen` must cope with an unchanged index.
    QObject::connect(box, &QComboBox::activated, box, std::move(chosen));
    return box;
}

} // namespace detail

} // namespace brindlemoor
