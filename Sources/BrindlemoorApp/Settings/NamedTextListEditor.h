#pragma once
// The editor of a list of named texts held in the preferences (commit templates, prompt presets):
// the list-and-detail frame with a name field, a text editor, Save and a default button. Add,
// remove, save and default each write the whole list once; typing counts only once saved, and
// choosing another row drops it. Showing the editor selects the first item.

#include "State/AppState.h"

#include <QString>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <utility>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace brindlemoor {

class SettingsListDetail;

struct NamedTextItem {
    QUuid id;
    QString name;
    QString text;
    bool isDefault = false;
};

struct NamedTextListTexts {
    QString listName;
    QString placeholder; // the detail pane with nothing selected
    QString namePlaceholder;
    QString textName;
    QString saveTitle;
    QString setDefaultTitle;
    QString isDefaultTitle; // the default button on the default item
    QString newName;
    QString newText;
    bool firstLineSubtitle = true; // rows show the text's first line under the name
    int listWidth = 245;
};

class NamedTextListEditor final : public QWidget {
    Q_OBJECT
public:
    using Read = std::function<QList<NamedTextItem>(const AppPreferences &)>;
    using Write = std::function<void(AppPreferences &, const QList<NamedTextItem> &)>;
    NamedTextListEditor(AppState &state, NamedTextListTexts texts, Read read, Write write, QWidget *parent);

    [[nodiscard]] SettingsListDetail *frame() const { return m_frame; }
    [[nodiscard]] QLineEdit *nameField() const { return m_name; }
    [[nodiscard]] QPlainTextEdit *textField() const { return m_text; }
    [[nodiscard]] QPushButton *saveButton() const { return m_save; }
    [[nodiscard]] QPushButton *defaultButton() const { return m_default; }

private:
    [[nodiscard]] QList<NamedTextItem> items() const { return m_read(m_state.preferences.get()); }
    void showRows(const QUuid &selected);
    void loadFields();
    void edit(const std::function<void(QList<NamedTextItem> &)> &change);
    void add();
    void remove(const QUuid &id);
    void save();
    void makeDefault();

    AppState &m_state;
    NamedTextListTexts m_texts;
    Read m_read;
    Write m_write;
    SettingsListDetail *m_frame = nullptr;
    QLineEdit *m_name = nullptr;
    QPlainTextEdit *m_text = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_default = nullptr;
};

// The editor of one list of the preferences whose records are an id, a name, a text (`text`) and a
// default flag.
template <class Record>
[[nodiscard]] NamedTextListEditor *recordListEditor(AppState &state, NamedTextListTexts texts,
                                                    QList<Record> AppPreferences::*list, QString Record::*text,
                                                    QWidget *parent)
{
    return new NamedTextListEditor(
        state, std::move(texts),
        [list, text](const AppPreferences &preferences) {
            QList<NamedTextItem> items;
            for (const Record &each : preferences.*list)
                items.append({each.id, each.name, each.*text, each.isDefault});
            return items;
        },
        [list, text](AppPreferences &preferences, const QList<NamedTextItem> &items) {
            QList<Record> &records = preferences.*list;
            records.clear();
            for (const NamedTextItem &each : items) {
                Record record;
                record.id = each.id;
                record.name = each.name;
                record.*text = each.text;
                record.isDefault = each.isDefault;
                records.append(record);
            }
        },
        parent);
}

} // namespace brindlemoor
