#pragma once
// The frame of every settings tab: the segmented section switcher, the labelled form row (a
// right-aligned label column 265 wide, content up to 360), and the one way a control is bound to
// a single preference field: it shows the field as the preferences are now, also after another
// window changed them, and writes every change of its value at once.

#include "State/AppState.h"

#include "Preferences/PreferenceOptions.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <utility>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QToolButton;
class QVBoxLayout;

namespace brindlemoor {

// A segmented control over sections; a section's view is built anew each time it is chosen, so
// the view state of the section left is gone.
class SettingsSubTabContainer final : public QWidget {
    Q_OBJECT
public:
    using SectionFactory = std::function<QWidget *(int section, QWidget *parent)>;
    SettingsSubTabContainer(const QStringList &sections, SectionFactory content, QWidget *parent = nullptr);

    [[nodiscard]] int selection() const { return m_selection; }
    void select(int section);
    [[nodiscard]] QWidget *content() const { return m_content; }
    [[nodiscard]] QButtonGroup *segments() const { return m_segments; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    SectionFactory m_factory;
    QButtonGroup *m_segments = nullptr;
    QVBoxLayout *m_column = nullptr;
    QWidget *m_content = nullptr;
    int m_selection = -1;
};

// One labelled row of a form: the label right-aligned in a column 265 wide, then the content
// (at most 360 wide), then free space.
[[nodiscard]] QWidget *prefFormRow(const QString &label, QWidget *content, QWidget *parent);

// Runs `show` with the preferences now and again after every change of them, while `owner` lives.
void followPreferences(AppState &state, QWidget *owner, std::function<void(const AppPreferences &)> show);

// Writes one field through the state's one preference path; an equal value changes nothing.
template <class T>
void writePreference(AppState &state, T AppPreferences::*field, T value)
{
    state.updatePreferences([field, value = std::move(value)](AppPreferences &preferences) { preferences.*field = value; });
}

// Controls bound to one field, each named for accessibility by `title`.
[[nodiscard]] QCheckBox *preferenceCheckBox(AppState &state, const QString &title, bool AppPreferences::*field,
                                            QWidget *parent);
// Writes on every edit, not on Return.
[[nodiscard]] QLineEdit *preferenceLineEdit(AppState &state, const QString &title, QString AppPreferences::*field,
                                            QWidget *parent);

// A pop-up choice of an enumerated field: one entry per (title, value), in order.
template <class E>
[[nodiscard]] QComboBox *preferenceChoice(AppState &state, const QString &title, E AppPreferences::*field,
                                          const QList<std::pair<QString, E>> &choices, QWidget *parent);

// Every offered case of a preference enumeration with its title, in declaration order.
template <class E>
[[nodiscard]] QList<std::pair<QString, E>> optionChoices()
{
    QList<std::pair<QString, E>> choices;
    for (const E value : allCases<E>())
        choices.append({title(value), value});
    return choices;
}

// Plain decimal numbers as their own titles.
[[nodiscard]] QList<std::pair<QString, qint64>> numberChoices(std::initializer_list<qint64> values);

// A tab's column: margins, spacing, rows added in order, free space below them.
class SettingsPage final : public QWidget {
    Q_OBJECT
public:
    SettingsPage(int horizontalMargin, int verticalMargin, int spacing, QWidget *parent);
    // A labelled row (an empty label keeps the label column blank).
    QWidget *addRow(const QString &label, QWidget *content);
    // A child across the page's width.
    void addWidget(QWidget *content);
    void addDivider(int padding = 0);
    // Ends the column: what follows stays at the top.
    void finish();

private:
    QVBoxLayout *m_column;
};

// Controls stacked 8 apart, for one form row.
[[nodiscard]] QWidget *stackedControls(const QList<QWidget *> &controls, QWidget *parent);

// A flat "+" or "−" of the bar under a settings list: `name` is its accessible name and tooltip.
[[nodiscard]] QToolButton *settingsBarButton(const QString &text, const QString &name, QWidget *parent);

namespace detail {
[[nodiscard]] QComboBox *makeChoice(AppState &state, const QString &title, const QStringList &titles,
                                    std::function<int(const AppPreferences &)> current,
                                    std::function<void(int index)> chosen, QWidget *parent);
}

template <class E>
QComboBox *preferenceChoice(AppState &state, const QString &title, E AppPreferences::*field,
                            const QList<std::pair<QString, E>> &choices, QWidget *parent)
{
    QStringList titles;
    for (const auto &choice : choices)
        titles.append(choice.first);
    return detail::makeChoice(
        state, title, titles,
        [field, choices](const AppPreferences &preferences) {
            for (int i = 0; i < choices.size(); ++i)
                if (choices.at(i).second == preferences.*field)
                    return i;
            return -1;
        },
        [&state, field, choices](int index) {
            if (index >= 0 && index < choices.size())
                writePreference(state, field, choices.at(index).second);
        },
        parent);
}

} // namespace brindlemoor
