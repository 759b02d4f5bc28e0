#include "Settings/TemplatesSettingsTab.h"

#include "Settings/SettingsForm.h"
#include "Settings/SettingsListDetail.h"
#include "Theme/SharedWidgets.h"
#include "Theme/ViewTheme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace brindlemoor {

namespace {

// The first line with a character on it; leading empty lines are skipped.
QString firstLine(const QString &content)
{
    for (const QString &line : content.split(QLatin1Char('\n')))
        if (!line.isEmpty())
            return line;
    return {};
}

const CommitTemplate *templateWithId(const QList<CommitTemplate> &templates, const QUuid &id)
{
    for (const CommitTemplate &each : templates)
        if (each.id == id)
            return &each;
    return nullptr;
}

class TemplatesSettingsTab final : public QWidget {
public:
    TemplatesSettingsTab(AppState &state, QWidget *parent) : QWidget(parent), m_state(state)
    {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);

        auto *editor = new QWidget;
        auto *fields = new QVBoxLayout(editor);
        fields->setContentsMargins(20, 20, 20, 20);
        fields->setSpacing(12);
        m_name = new QLineEdit(editor);
        m_name->setPlaceholderText(QStringLiteral("Template Name"));
        m_name->setAccessibleName(QStringLiteral("Template Name"));
        m_name->setFont(viewFont(14, QFont::DemiBold));
        fields->addWidget(m_name);
        m_content = new QPlainTextEdit(editor);
        m_content->setAccessibleName(QStringLiteral("Template Text"));
        m_content->setFont(monospacedFont(12.5));
        m_content->setTabChangesFocus(true);
        fields->addWidget(m_content, 1);
        auto *buttons = new QHBoxLayout;
        buttons->addStretch(1);
        m_save = new QPushButton(QStringLiteral("Save"), editor);
        m_save->setAccessibleName(QStringLiteral("Save"));
        m_default = new QPushButton(QStringLiteral("Set As Default"), editor);
        m_default->setAccessibleName(QStringLiteral("Set As Default"));
        buttons->addWidget(m_save);
        buttons->addWidget(m_default);
        fields->addLayout(buttons);

        m_frame = new SettingsListDetail(QStringLiteral("Commit templates"), QStringLiteral("No Template Selected"),
                                         editor, this);
        column->addWidget(m_frame, 1);
        column->addWidget(new Divider(Qt::Horizontal, Divider::usualOpacity, 0, this));
        auto *footer = new QLabel(QStringLiteral("Use commit templates for consistent commit messages — pick any "
                                                 "template directly in the Commit Composer."),
                                  this);
        footer->setFont(viewFont(11.5));
        footer->setWordWrap(true);
        footer->setContentsMargins(16, 8, 16, 8);
        column->addWidget(footer);

        connect(m_frame, &SettingsListDetail::selectionChanged, this, [this] { loadFields(); });
        connect(m_frame, &SettingsListDetail::addRequested, this, [this] { add(); });
        connect(m_frame, &SettingsListDetail::removeRequested, this, [this](const QUuid &id) { remove(id); });
        connect(m_save, &QPushButton::clicked, this, [this] { save(); });
        connect(m_default, &QPushButton::clicked, this, [this] { makeDefault(); });
        followPreferences(m_state, this, [this](const AppPreferences &) { showRows(m_frame->selectedId()); });

        // Shown: the first template is selected.
        const QList<CommitTemplate> &templates = m_state.preferences->commitTemplates;
        showRows(templates.isEmpty() ? QUuid() : templates.first().id);
        loadFields();
    }

private:
    void showRows(const QUuid &selected)
    {
        QList<SettingsListDetail::Row> rows;
        for (const CommitTemplate &each : m_state.preferences->commitTemplates)
            rows.append({each.id, each.name, firstLine(each.content), each.isDefault});
        m_frame->setRows(rows, selected);
        const CommitTemplate *shown = templateWithId(m_state.preferences->commitTemplates, m_frame->selectedId());
        const bool isDefault = shown && shown->isDefault;
        m_default->setText(isDefault ? QStringLiteral("Default Template") : QStringLiteral("Set As Default"));
        m_default->setAccessibleName(m_default->text());
        m_default->setEnabled(!isDefault);
    }

    // Typing not saved is dropped.
    void loadFields()
    {
        const CommitTemplate *shown = templateWithId(m_state.preferences->commitTemplates, m_frame->selectedId());
        m_name->setText(shown ? shown->name : QString());
        m_content->setPlainText(shown ? shown->content : QString());
    }

    void editTemplates(const std::function<void(QList<CommitTemplate> &)> &edit)
    {
        m_state.updatePreferences([&edit](AppPreferences &preferences) { edit(preferences.commitTemplates); });
    }

    void add()
    {
        CommitTemplate made;
        made.id = QUuid::createUuid();
        made.name = QStringLiteral("New Template");
        made.content = QStringLiteral("feat(scope): summary\n\n- Detail");
        editTemplates([&made](QList<CommitTemplate> &templates) { templates.append(made); });
        showRows(made.id);
        loadFields();
    }

    void remove(const QUuid &id)
    {
        editTemplates([&id](QList<CommitTemplate> &templates) {
            templates.removeIf([&id](const CommitTemplate &each) { return each.id == id; });
        });
        const QList<CommitTemplate> &left = m_state.preferences->commitTemplates;
        showRows(left.isEmpty() ? QUuid() : left.first().id);
        loadFields();
    }

    void save()
    {
        const QUuid id = m_frame->selectedId();
        const QString name = m_name->text();
        const QString content = m_content->toPlainText();
        editTemplates([&](QList<CommitTemplate> &templates) {
            for (CommitTemplate &each : templates)
                if (each.id == id) {
                    each.name = name;
                    each.content = content;
                    return;
                }
        });
    }

    void makeDefault()
    {
        const QUuid id = m_frame->selectedId();
        editTemplates([&id](QList<CommitTemplate> &templates) {
            for (CommitTemplate &each : templates)
                each.isDefault = each.id == id;
        });
    }

    AppState &m_state;
    SettingsListDetail *m_frame = nullptr;
    QLineEdit *m_name = nullptr;
    QPlainTextEdit *m_content = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_default = nullptr;
};

} // namespace

QWidget *makeTemplatesSettingsTab(AppState &state, QWidget *parent)
{
    return new TemplatesSettingsTab(state, parent);
}

} // namespace brindlemoor
