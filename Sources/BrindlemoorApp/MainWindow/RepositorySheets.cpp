/*
 * Builds forms that collect repository details and hand them over as signals, running nothing
 * themselves. The base constructor lays out a heading, an empty form and a confirm button that has
 * no place yet. A subclass constructor then adds its rows and calls finishLayout() last, because
 * that places the buttons and watches the fields added so far. Confirming emits trimmed values and
 * leaves the sheet open for its owner to end.
 */
#include "MainWindow/RepositorySheets.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace brindlemoor {

// The order of the layout matters: the heading is item 0 and the form item 1, and addField() and
// addCheckBox() find the form by that index.
RepositoryFormSheet::RepositoryFormSheet(const QString &title, const QString &confirmTitle, QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(title);
    setAccessibleName(title);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(14);
    auto *heading = new QLabel(title, this);
    QFont font = heading->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.2);
    heading->setFont(font);
    layout->addWidget(heading);
    auto *form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    layout->addLayout(form);
    m_confirm = new QPushButton(confirmTitle, this);
    m_confirm->setDefault(true);
    resize(520, sizeHint().height());
}

QLineEdit *RepositoryFormSheet::addField(const QString &label, const QString &text, bool chooseFolder)
{
    // The casts are unchecked, so anything inserted above the form in the constructor would make
    // this read the wrong item.
    auto *form = static_cast<QFormLayout *>(static_cast<QVBoxLayout *>(layout())->itemAt(1)->layout());
    auto *edit = new QLineEdit(text, this);
    edit->setAccessibleName(label);
    // Being in m_fields is what lets field() find the edit by its label and finishLayout() watch
    // its text.
    m_fields.append(edit);
    if (!chooseFolder) {
        form->addRow(label + QLatin1Char(':'), edit);
        return edit;
    }
    auto *row = new QHBoxLayout;
    row->addWidget(edit, 1);
    auto *choose = new QPushButton(QStringLiteral("Choose…"), this);
    choose->setAccessibleName(QStringLiteral("Choose ") + label);
    // Push buttons in a dialog are auto-default, so with the focus this one would otherwise take
    // the Enter key from the confirm button.
    choose->setAutoDefault(false);
    connect(choose, &QPushButton::clicked, this, [this, edit, label] {
        const QString folder = QFileDialog::getExistingDirectory(this, label, edit->text());
        // A cancelled picker returns an empty string; the text already there then stays.
        if (!folder.isEmpty())
            edit->setText(folder);
    });
    row->addWidget(choose);
    form->addRow(label + QLatin1Char(':'), row);
    return edit;
}

QCheckBox *RepositoryFormSheet::addCheckBox(const QString &label)
{
    auto *form = static_cast<QFormLayout *>(static_cast<QVBoxLayout *>(layout())->itemAt(1)->layout());
    auto *box = new QCheckBox(label, this);
    form->addRow(QString(), box);
    return box;
}

// Matches the label as given to addField(), without the colon of the row; the first match wins,
// and an unknown name gives nullptr.
QLineEdit *RepositoryFormSheet::field(const QString &accessibleName) const
{
    for (QLineEdit *edit : m_fields)
        if (edit->accessibleName() == accessibleName)
            return edit;
    return nullptr;
}

void RepositoryFormSheet::finishLayout(std::function<bool()> isComplete, std::function<void()> confirmed)
{
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(QDialogButtonBox::Cancel);
    buttons->addButton(m_confirm, QDialogButtonBox::AcceptRole);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // QDialog::accept() is deliberately not connected: confirming only runs the callback, and the
    // completeness test is repeated first.
    connect(buttons, &QDialogButtonBox::accepted, this, [this, isComplete, confirmed] {
        if (isComplete())
            confirmed();
    });
    layout()->addWidget(buttons);
    const auto update = [this, isComplete] { m_confirm->setEnabled(isComplete()); };
    // Text changes are the only trigger, so a check box has no say in whether the confirm button
    // is enabled.
    for (QLineEdit *edit : m_fields)
        connect(edit, &QLineEdit::textChanged, this, update);
    // Run once by hand, since fields filled in advance send no signal now: an empty URL starts the
    // clone sheet with its button disabled.
    update();
}

CloneSheet::CloneSheet(const QString &initialURL, const QString &destination, QWidget *parent)
    : RepositoryFormSheet(QStringLiteral("Clone Repository"), QStringLiteral("Clone"), parent)
{
    QLineEdit *url = addField(QStringLiteral("Repository URL"), initialURL);
    url->setPlaceholderText(QStringLiteral("https://example.com/team/project.git"));
    QLineEdit *folder = addField(QStringLiteral("Clone Into"), destination, true);
    finishLayout([url, folder] { return !url->text().trimmed().isEmpty() && !folder->text().trimmed().isEmpty(); },
                 [this, url, folder] {
                     emit cloneRequested(url->text().trimmed(), folder->text().trimmed());
                 });
}

CreateRepositorySheet::CreateRepositorySheet(const QString &parentFolder, QWidget *parent)
    : RepositoryFormSheet(QStringLiteral("Create New Repository"), QStringLiteral("Create"), parent)
{
    QLineEdit *name = addField(QStringLiteral("Name"), QString());
    QLineEdit *where = addField(QStringLiteral("Location"), parentFolder, true);
    QLineEdit *branch = addField(QStringLiteral("Default Branch"), QStringLiteral("main"));
    // A name is one folder: no separators and no way up.
    const auto validName = [name] {
        // Tested after trimming, so " .. " is refused like "..", and "a/b" is refused for its
        // separator, while "my.app" passes.
        const QString text = name->text().trimmed();
        return !text.isEmpty() && !text.contains(u'/') && text != QLatin1String(".") && text != QLatin1String("..");
    };
    finishLayout([validName, where, branch] {
        return validName() && !where->text().trimmed().isEmpty() && !branch->text().trimmed().isEmpty();
    },
                 [this, name, where, branch] {
                     // With the location "/work" and the name "demo" the signal carries
                     // "/work/demo".
                     emit createRequested(QDir(where->text().trimmed()).filePath(name->text().trimmed()),
                                  branch->text().trimmed());
                 });
}

AddWorktreeSheet::AddWorktreeSheet(const QString &repositoryRoot, QWidget *parent)
    : RepositoryFormSheet(QStringLiteral("Add Worktree"), QStringLiteral("Add Worktree"), parent)
{
    const QFileInfo root(repositoryRoot);
    QLineEdit *branch = addField(QStringLiteral("Branch"), QString());
    QLineEdit *folder = addField(QStringLiteral("Folder"), QString(), true);
    // Beside the repository, named after it and the branch, until the person types a folder.
    connect(folder, &QLineEdit::textEdited, this, [this] { m_folderEdited = true; });
    // For the root "/work/app" and the branch "feature/x" this fills in "/work/app-feature-x".
    // setText() emits textChanged but not textEdited, so the suggestion does not set
    // m_folderEdited and keeps following the branch; clearing the branch clears it too.
    connect(branch, &QLineEdit::textChanged, this, [this, root, folder](const QString &text) {
        if (m_folderEdited)
            return;
        QString name = text.trimmed();
        name.replace(u'/', u'-');
        folder->setText(name.isEmpty() ? QString()
                                       : QDir(root.absolutePath()).filePath(root.fileName() + QLatin1Char('-') + name));
    });
    QCheckBox *create = addCheckBox(QStringLiteral("Create a new branch"));
    create->setChecked(true);
    finishLayout([branch, folder] { return !branch->text().trimmed().isEmpty() && !folder->text().trimmed().isEmpty(); },
                 [this, branch, folder, create] {
                     emit addRequested(folder->text().trimmed(), branch->text().trimmed(), create->isChecked());
                 });
}

} // namespace brindlemoor
