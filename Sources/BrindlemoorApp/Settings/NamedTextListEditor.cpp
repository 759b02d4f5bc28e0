/*
 * Edits a list of named texts that lives in the preferences, with no copy kept here. items() reads
 * the list through m_read, while add, remove, save and default go through edit(), which reads,
 * changes and writes it back in one update. Two steps refresh the view: showRows() fills the rows
 * and loadFields() fills the name and text fields. Because they are separate, the rows can be
 * redrawn without losing what is being typed.
 */
#include "Settings/NamedTextListEditor.h"

#include "Settings/SettingsForm.h"
#include "Settings/SettingsListDetail.h"
#include "Theme/ViewTheme.h"
#include "Theme/FormLayout.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace brindlemoor {

namespace {

// The first line with a character on it; leading empty lines are skipped.
QString firstLine(const QString &text)
{
    // A line of spaces counts as having characters: "\n\nfix\nmore" gives "fix", but "\n \nfix"
    // gives the single space.
    for (const QString &line : text.split(QLatin1Char('\n')))
        if (!line.isEmpty())
            return line;
    return {};
}

// The result points into the given list, so callers hold the list in a local for as long as they
// use it. It is null for an unknown id, such as the null id used with an empty list.
const NamedTextItem *itemWithId(const QList<NamedTextItem> &items, const QUuid &id)
{
    for (const NamedTextItem &each : items)
        if (each.id == id)
            return &each;
    return nullptr;
}

} // namespace

NamedTextListEditor::NamedTextListEditor(AppState &state, NamedTextListTexts texts, Read read, Write write,
                                         QWidget *parent)
    : QWidget(parent), m_state(state), m_texts(std::move(texts)), m_read(std::move(read)), m_write(std::move(write))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto *editor = new QWidget;
    QVBoxLayout *fields = columnLayout(editor, 12, {20, 20, 20, 20});
    m_name = new QLineEdit(editor);
    m_name->setPlaceholderText(m_texts.namePlaceholder);
    m_name->setAccessibleName(m_texts.namePlaceholder);
    m_name->setFont(viewFont(14, QFont::DemiBold));
    fields->addWidget(m_name);
    m_text = new QPlainTextEdit(editor);
    m_text->setAccessibleName(m_texts.textName);
    m_text->setFont(monospacedFont(12.5));
    m_text->setTabChangesFocus(true);
    fields->addWidget(m_text, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_save = new QPushButton(m_texts.saveTitle, editor);
    m_save->setAccessibleName(m_texts.saveTitle);
    m_default = new QPushButton(m_texts.setDefaultTitle, editor);
    buttons->addWidget(m_save);
    buttons->addWidget(m_default);
    fields->addLayout(buttons);
    m_frame = new SettingsListDetail(m_texts.listName, m_texts.placeholder, editor, this);
    m_frame->setListWidth(m_texts.listWidth);
    column->addWidget(m_frame);

    connect(m_frame, &SettingsListDetail::selectionChanged, this, [this] { loadFields(); });
    connect(m_frame, &SettingsListDetail::addRequested, this, [this] { add(); });
    connect(m_frame, &SettingsListDetail::removeRequested, this, [this](const QUuid &id) { remove(id); });
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    connect(m_default, &QPushButton::clicked, this, [this] { makeDefault(); });
    // Refreshes the rows with the same selection and leaves out loadFields(), which would
    // overwrite unsaved typing whenever a preference changes.
    followPreferences(m_state, this, [this](const AppPreferences &) { showRows(m_frame->selectedId()); });

    const QList<NamedTextItem> now = items();
    showRows(now.isEmpty() ? QUuid() : now.first().id);
    loadFields();
}

void NamedTextListEditor::showRows(const QUuid &selected)
{
    const QList<NamedTextItem> now = items();
    QList<SettingsListDetail::Row> rows;
    for (const NamedTextItem &each : now)
        rows.append({each.id, each.name, m_texts.firstLineSubtitle ? firstLine(each.text) : QString(), each.isDefault});
    m_frame->setRows(rows, selected);
    const NamedTextItem *shown = itemWithId(now, m_frame->selectedId());
    const bool isDefault = shown && shown->isDefault;
    m_default->setText(isDefault ? m_texts.isDefaultTitle : m_texts.setDefaultTitle);
    m_default->setAccessibleName(m_default->text());
    m_default->setEnabled(!isDefault);
}

void NamedTextListEditor::loadFields()
{
    const QList<NamedTextItem> now = items();
    const NamedTextItem *shown = itemWithId(now, m_frame->selectedId());
    m_name->setText(shown ? shown->name : QString());
    m_text->setPlainText(shown ? shown->text : QString());
}

void NamedTextListEditor::edit(const std::function<void(QList<NamedTextItem> &)> &change)
{
    // The list is read from the preferences being updated, not through items(), so the change and
    // the write work on the same state.
    m_state.updatePreferences([this, &change](AppPreferences &preferences) {
        QList<NamedTextItem> list = m_read(preferences);
        change(list);
        m_write(preferences, list);
    });
}

void NamedTextListEditor::add()
{
    const NamedTextItem made{QUuid::createUuid(), m_texts.newName, m_texts.newText, false};
    edit([&made](QList<NamedTextItem> &list) { list.append(made); });
    // The item must be stored before this call, since showRows() builds the rows from the
    // preferences and could not offer the new id earlier.
    showRows(made.id);
    loadFields();
}

void NamedTextListEditor::remove(const QUuid &id)
{
    edit([&id](QList<NamedTextItem> &list) { list.removeIf([&id](const NamedTextItem &each) { return each.id == id; }); });
    const QList<NamedTextItem> left = items();
    // Selects the first item left, or the null id when none is, as the constructor does.
    showRows(left.isEmpty() ? QUuid() : left.first().id);
    loadFields();
}

void NamedTextListEditor::save()
{
    const QUuid id = m_frame->selectedId();
    const QString name = m_name->text();
    const QString text = m_text->toPlainText();
    edit([&](QList<NamedTextItem> &list) {
        for (NamedTextItem &each : list)
            if (each.id == id) {
                each.name = name;
                each.text = text;
                return;
            }
    });
}

void NamedTextListEditor::makeDefault()
{
    const QUuid id = m_frame->selectedId();
    // One pass sets the chosen item and clears the rest: with A default and B selected, A becomes
    // false and B true, so the old default needs no step of its own.
    edit([&id](QList<NamedTextItem> &list) {
        for (NamedTextItem &each : list)
            each.isDefault = each.id == id;
    });
}

} // namespace brindlemoor
