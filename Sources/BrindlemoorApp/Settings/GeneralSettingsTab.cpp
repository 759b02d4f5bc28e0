/*
 * Builds one scrolling page of preference rows and ties its controls to the shared AppPreferences.
 * The clone folder row shows the pattern in full: followPreferences carries the stored value into
 * the box, and a picked folder goes back through writePreference and not straight into the box.
 * The command line row works differently: it starts an installer taken from the AppState and waits
 * for its callback. The handlers keep a reference to the AppState, so it has to outlive the page.
 * The path, chooser and label helpers after the unnamed namespace are shared through the header.
 */
#include "Settings/GeneralSettingsTab.h"

#include "Settings/SettingsForm.h"
#include "Theme/SharedWidgets.h"
#include "Theme/ViewTheme.h"

#include "System/SystemEnvironmentHelper.h"
#include "Theme/FormLayout.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace brindlemoor {

namespace {

// The stored clone folder on a faint rounded fill, one line, cut in the middle when long.
class PathBox final : public QWidget {
public:
    explicit PathBox(QWidget *parent) : QWidget(parent)
    {
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(8, 4, 8, 4);
        m_text = new ElidedLabel(Qt::ElideMiddle, this);
        layout->addWidget(m_text);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    // The accessible name carries the whole path, because the visible label may be cut in the
    // middle and a screen reader would otherwise have no full text to read.
    void setText(const QString &text)
    {
        m_text->setText(text);
        setAccessibleName(QStringLiteral("Default clone directory ") + text);
    }
    [[nodiscard]] QString shownText() const { return m_text->text(); }

protected:
    void paintEvent(QPaintEvent *) override { paintFaintGround(*this, 0.06, 6); }

private:
    ElidedLabel *m_text;
};

QWidget *horizontal(const QList<QWidget *> &parts, int spacing, QWidget *parent)
{
    return controlBox(QBoxLayout::LeftToRight, spacing, parts, parent, Qt::AlignVCenter);
}

// The box is filled by the preference callback alone. The button writes the preference and never
// touches the box, so a change made elsewhere and one made here reach the text by the same route.
QWidget *cloneFolderRow(AppState &state, QWidget *parent)
{
    auto *box = new PathBox(parent);
    auto *choose = new QPushButton(QStringLiteral("Choose…"), parent);
    choose->setAccessibleName(QStringLiteral("Choose default clone directory"));
    QWidget *row = horizontal({box, choose}, 8, parent);
    // Gives the spare width to item 0, the path box, so the button keeps its own size. The cast
    // relies on controlBox having given this row a QHBoxLayout.
    static_cast<QHBoxLayout *>(row->layout())->setStretch(0, 1);
    row->setMinimumWidth(360);
    followPreferences(state, box, [box](const AppPreferences &preferences) {
        box->setText(abbreviatedHome(preferences.defaultCloneDirectory, QDir::homePath()));
    });
    // The button is the context object, so the connection ends with it. The inner callback
    // captures the state alone and no widget, because it runs later, when the chooser is
    // confirmed.
    QObject::connect(choose, &QPushButton::clicked, choose, [&state, choose] {
        chooseSettingsFolder(choose, [&state](const QString &folder) {
            writePreference(state, &AppPreferences::defaultCloneDirectory, folder);
        });
    });
    return row;
}

// Only the terminals found now; a stored name not among them leaves no entry chosen.
QComboBox *terminalChoice(AppState &state, QWidget *parent)
{
    // The list is read once, when the row is built, and copied into both lambdas, so the index
    // shown and the index written refer to the same entries. With two names found, a stored name
    // equal to the second gives 1, and one that is not found gives -1.
    const QStringList names = SystemEnvironmentHelper::detectTerminalApps();
    return detail::makeChoice(
        state, QStringLiteral("Terminal application"), names,
        [names](const AppPreferences &preferences) { return int(names.indexOf(preferences.terminalApplication)); },
        [&state, names](int index) {
            // An index of -1 stands for no entry, and the check keeps it from reaching names.at(),
            // which requires a valid position.
            if (index >= 0 && index < names.size())
                writePreference(state, &AppPreferences::terminalApplication, names.at(index));
        },
        parent);
}

// The button, a spinner while the installer runs, the last outcome (green or orange) and the hint.
// A message stays until the next outcome replaces it.
QWidget *commandLineRow(AppState &state, QWidget *parent)
{
    // Everything in this row is a descendant of column, so the widgets live and die together. The
    // click handler depends on that when it checks one pointer for all of them.
    auto *column = new QWidget(parent);
    QVBoxLayout *layout = columnLayout(column, 6);
    column->setMinimumWidth(360); // the message and the hint wrap at the usual control width
    auto *install = new QPushButton(QStringLiteral("Install brindlemoor Command"), column);
    install->setAccessibleName(QStringLiteral("Install brindlemoor Command"));
    auto *busy = new BusyIndicator(14, column);
    busy->setAccessibleName(QStringLiteral("Installing"));
    busy->hide();
    auto *buttonRow = new QHBoxLayout;
    buttonRow->setSpacing(10);
    buttonRow->addWidget(install);
    buttonRow->addWidget(busy);
    buttonRow->addStretch(1);
    layout->addLayout(buttonRow);

    auto *outcome = new ToneLabel(&ViewColors::green, QString(), column);
    outcome->setAccessibleName(QStringLiteral("Install result"));
    outcome->setFont(viewFont(11.5));
    outcome->setWordWrap(true);
    // The message comes from the installer and is shown literally, so characters such as < in a
    // path are not taken for markup. The hint below uses rich text because its string is fixed
    // here and contains a code tag.
    outcome->setTextFormat(Qt::PlainText);
    outcome->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    outcome->hide();
    layout->addWidget(outcome);

    auto *hint = new ToneLabel(&ViewColors::secondaryText,
                               QStringLiteral("Run <code>brindlemoor .</code> in any terminal to open that repository. "
                                              "Links like brindlemoor://open?path=… work too."),
                               column);
    hint->setAccessibleName(QStringLiteral("Command line tool hint"));
    hint->setFont(viewFont(11));
    hint->setWordWrap(true);
    hint->setTextFormat(Qt::RichText);
    layout->addWidget(hint);

    // Disabling the button keeps a second install from starting while one runs. It is enabled
    // again only in finished, so an installer has to call its callback on failure too, or the
    // spinner stays and the button remains off.
    QObject::connect(install, &QPushButton::clicked, column, [&state, install, busy, outcome, column] {
        install->setEnabled(false);
        busy->show();
        // The installer may answer after the settings window has closed. The raw pointers captured
        // below are children of column, so a cleared guard means that none of them may be used.
        const QPointer<QWidget> guard(column);
        auto finished = [guard, install, busy, outcome](const CLIInstallResult &result) {
            if (!guard)
                return;
            outcome->setTone(result.succeeded ? &ViewColors::green : &ViewColors::orange);
            outcome->setText(result.message);
            outcome->setProperty("succeeded", result.succeeded);
            outcome->show();
            busy->hide();
            install->setEnabled(true);
        };
        // finished is moved away only in the branch that has an installer. The other branch still
        // owns it and calls it at once, so the missing installer is reported through the same
        // label and the button comes back.
        if (const CommandInstaller &installer = state.commandInstaller())
            installer(column, std::move(finished));
        else
            finished({false, QStringLiteral("Could not install the command. This window has no installer.")});
    });
    return column;
}

// A row whose label may wrap: a few labels are longer than the label column.
void addRow(SettingsPage *page, const QString &label, QWidget *content)
{
    // The search is limited to direct children of the returned row, so that labels nested deeper,
    // such as the hint inside the command line row, are not picked up by mistake. A row without
    // such a label is left as it is.
    if (auto *text = page->addRow(label, content)->findChild<QLabel *>(QString(), Qt::FindDirectChildrenOnly))
        text->setWordWrap(true);
}

} // namespace

// The tone is a pointer to a member of ViewColors, not a colour value, so it names a role that can
// be looked up again when the theme's colours change.
ToneLabel::ToneLabel(QColor ViewColors::*tone, const QString &text, QWidget *parent) : QLabel(text, parent)
{
    setWidgetTextTone(*this, tone);
}

void ToneLabel::setTone(QColor ViewColors::*tone)
{
    setWidgetTextTone(*this, tone);
}

// With the home /home/u the prefix is /home/u/, eight characters long, so /home/u/src/x loses
// those eight and becomes ~/src/x. The result is meant for display: the stored preference keeps
// the full path.
QString abbreviatedHome(const QString &path, const QString &home)
{
    // With an empty home the prefix below would be a lone slash, and every absolute path would be
    // shown as if it were inside the home folder.
    if (home.isEmpty())
        return path;
    if (path == home)
        return QStringLiteral("~");
    // A home that already ends in a slash gets no second one, which no ordinary path would match.
    const QString prefix = home.endsWith(QLatin1Char('/')) ? home : home + QLatin1Char('/');
    if (path.startsWith(prefix))
        return QStringLiteral("~/") + path.mid(prefix.size());
    return path;
}

// Returns as soon as the dialog is open, so chosen runs later from the event loop, if at all.
// Whatever it captures must still exist then, and locals of the caller must not be captured by
// reference.
void chooseSettingsFolder(QWidget *over, std::function<void(const QString &folder)> chosen)
{
    auto *dialog = new QFileDialog(over ? over->window() : nullptr);
    // The dialog deletes itself when it closes, and the callback held by its connection goes with
    // it. No caller has to keep or free it.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    // cleanPath drops a trailing slash and resolves . and .. parts, so /home/u/src/../work/ is
    // passed on as /home/u/work.
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [chosen = std::move(chosen)](const QString &folder) {
        if (!folder.isEmpty())
            chosen(QDir::cleanPath(folder));
    });
    dialog->open();
}

QWidget *makeGeneralSettingsTab(AppState &state, QWidget *parent)
{
    auto *scroll = new QScrollArea(parent);
    scroll->setAccessibleName(QStringLiteral("General settings"));
    // The page takes the width of the viewport, which is why the horizontal bar can be switched
    // off and long labels are allowed to wrap.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->verticalScrollBar()->setAccessibleName(QStringLiteral("Scroll general settings"));
    auto *page = new SettingsPage(28, 20, 14, scroll);

    addRow(page, QStringLiteral("Default directory for cloned repositories:"), cloneFolderRow(state, page));
    addRow(page, QStringLiteral("Terminal application:"), terminalChoice(state, page));
    page->addDivider(2);
    // In this and the similar rows the member pointer names the preference and optionChoices lists
    // the values of an enum. The two have to belong together: a new row needs the enum type of the
    // very field it points to.
    addRow(page, QStringLiteral("Automatically fetch remote repositories:"),
                 preferenceChoice(state, QStringLiteral("Automatically fetch remote repositories"),
                                  &AppPreferences::autoFetchInterval, optionChoices<AutoFetchInterval>(), page));
    QWidget *boxes = stackedControls(
        {preferenceCheckBox(state, QStringLiteral("Warn when discarding changes"),
                            &AppPreferences::warnWhenDiscardingChanges, page),
         preferenceCheckBox(state, QStringLiteral("Automatically convert ref names into valid format while typing"),
                            &AppPreferences::autoConvertRefNames, page)},
        page);
    boxes->layout()->setSpacing(7);
    // The check boxes carry their own titles, so the row gets an empty label and they line up with
    // the controls of the other rows.
    addRow(page, QString(), boxes);
    boxes->setMaximumWidth(QWIDGETSIZE_MAX); // the long title needs more than the usual control width
    page->addDivider(2);
    addRow(page, QStringLiteral("History page size (loads more on scroll):"),
                 preferenceChoice(state, QStringLiteral("History page size"), &AppPreferences::historyCommitLimit,
                                  optionChoices<HistoryCommitLimit>(), page));
    addRow(page, QStringLiteral("Date format for commits:"),
                 preferenceChoice(state, QStringLiteral("Date format for commits"), &AppPreferences::commitDateFormat,
                                  optionChoices<CommitDateFormatOption>(), page));
    addRow(page, QStringLiteral("Show diffs for merge commits:"),
                 preferenceChoice(state, QStringLiteral("Show diffs for merge commits"),
                                  &AppPreferences::mergeCommitDiffMode, optionChoices<MergeCommitDiffMode>(), page));
    page->addDivider(2);
    addRow(page, QStringLiteral("Double-click on file in working copy:"),
                 preferenceChoice(state, QStringLiteral("Double-click on file in working copy"),
                                  &AppPreferences::workingCopyDoubleClick, optionChoices<WorkingCopyDoubleClickAction>(),
                                  page));
    addRow(page, QStringLiteral("Spacebar for file in working copy:"),
                 preferenceChoice(state, QStringLiteral("Spacebar for file in working copy"),
                                  &AppPreferences::workingCopySpacebar, optionChoices<WorkingCopySpacebarAction>(), page));
    addRow(page, QStringLiteral("Font size for working copy items:"),
                 preferenceChoice(state, QStringLiteral("Font size for working copy items"),
                                  &AppPreferences::workingCopyFontSize, optionChoices<WorkingCopyFontSize>(), page));
    addRow(page, QStringLiteral("Truncate long file names in working copy:"),
                 preferenceChoice(state, QStringLiteral("Truncate long file names in working copy"),
                                  &AppPreferences::workingCopyTruncation, optionChoices<FilenameTruncationMode>(), page));
    page->addDivider(2);
    addRow(page, QStringLiteral("Command line tool:"), commandLineRow(state, page));
    page->finish();
    // The scroll area takes ownership of the page, so deleting the returned widget removes all
    // rows and their connections.
    scroll->setWidget(page);
    return scroll;
}

} // namespace brindlemoor
