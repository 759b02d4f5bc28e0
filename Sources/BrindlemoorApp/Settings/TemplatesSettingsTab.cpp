#include "Settings/TemplatesSettingsTab.h"

#include "Settings/NamedTextListEditor.h"
#include "Theme/SharedWidgets.h"
#include "Theme/ViewTheme.h"
#include "Theme/FormLayout.h"

#include <QLabel>
#include <QVBoxLayout>

namespace brindlemoor {

QWidget *makeTemplatesSettingsTab(AppState &state, QWidget *parent)
{
    auto *page = new QWidget(parent);
    QVBoxLayout *column = columnLayout(page, 0);
    NamedTextListTexts texts;
    texts.listName = QStringLiteral("Commit templates");
    texts.placeholder = QStringLiteral("No Template Selected");
    texts.namePlaceholder = QStringLiteral("Template Name");
    texts.textName = QStringLiteral("Template Text");
    texts.saveTitle = QStringLiteral("Save");
    texts.setDefaultTitle = QStringLiteral("Set As Default");
    texts.isDefaultTitle = QStringLiteral("Default Template");
    texts.newName = QStringLiteral("New Template");
    texts.newText = QStringLiteral("feat(scope): summary\n\n- Detail");
    column->addWidget(
        recordListEditor(state, texts, &AppPreferences::commitTemplates, &CommitTemplate::content, page), 1);
    column->addWidget(new Divider(Qt::Horizontal, Divider::usualOpacity, 0, page));
    auto *footer = new QLabel(QStringLiteral("Use commit templates for consistent commit messages — pick any template "
                                             "directly in the Commit Composer."),
                              page);
    footer->setFont(viewFont(11.5));
    footer->setWordWrap(true);
    footer->setContentsMargins(16, 8, 16, 8);
    column->addWidget(footer);
    return page;
}

} // namespace brindlemoor
