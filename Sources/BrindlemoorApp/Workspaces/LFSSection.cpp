/*
 * Shows what is known about Git LFS in the open repository and offers the commands that fit that
 * state. An observer on the submodules state calls render() when the LFS status or its loading
 * flag changes; render() updates the header, then rebuildBody() discards the body and builds it
 * again from the current status. The add… helpers append their widgets through one shared
 * BodyAdder, so the order of the calls is the order on screen. Button clicks go back to the
 * submodules state. What the user typed or unfolded lives in m_newPattern and m_showReport,
 * because the widgets that display it do not outlive a rebuild.
 */
#include "Workspaces/LFSSection.h"

#include "State/AppState.h"
#include "State/Submodules/SubmodulesState.h"
#include "Support/StateObserver.h"
#include "Theme/AppTheme.h"
#include "Theme/FormLayout.h"
#include "Theme/SharedWidgets.h"
#include "Theme/ViewTheme.h"
#include "Theme/WindowIcons.h"
#include "Workspaces/WorkspaceRows.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace brindlemoor {

namespace {

// The link shows only the host part of this address, while a click opens the whole of it.
const QString siteAddress = QStringLiteral("https://git-lfs.com");

// A wrapping text behind a symbol.
QWidget *symbolNote(const QString &symbol, const QColor &tint, const QString &text, double points, const QColor &color,
                    QWidget *parent)
{
    // The text is also the accessible name of the whole note, since the symbol is a bare pixmap
    // that a screen reader cannot read.
    auto *note = new QWidget(parent);
    note->setAccessibleName(text);
    auto *line = rowLayout(note, 6);
    auto *icon = new QLabel(note);
    // Rendered for the pixel ratio of the parent, so that the symbol stays sharp on a scaled
    // display.
    icon->setPixmap(windowSymbolPixmap(symbol, tint, 13, parent->devicePixelRatioF()));
    // Aligned to the top, so that the symbol stays beside the first line when the text wraps.
    line->addWidget(icon, 0, Qt::AlignTop);
    auto *label = workspaceLabel(text, viewFont(points), color, note);
    label->setWordWrap(true);
    line->addWidget(label, 1);
    return note;
}

} // namespace

// The two steps are joined by &&, so the second runs only if the package installation succeeded.
// This class copies the command to the clipboard and does not run it.
const QString LFSSection::installCommand = QStringLiteral("sudo apt-get install git-lfs && git lfs install");

// Builds the header once; later updates change its labels in place and replace only the content of
// m_body. render() comes last because it writes to m_version and m_busy, which are null until the
// header has been made.
LFSSection::LFSSection(AppState &state, QWidget *parent)
    : QGroupBox(parent),
      m_state(state),
      m_version(nullptr),
      m_busy(nullptr),
      m_body(new QWidget(this)),
      m_bodyLayout(new QVBoxLayout(m_body)),
      m_observer(new StateObserver(&state.submodules(), {SubmodulesKey::lfsStatus, SubmodulesKey::isLoadingLFSStatus},
                                   [this] { render(); }, this))
{
    setObjectName(QStringLiteral("lfsSection"));
    setAccessibleName(QStringLiteral("Git LFS"));
    auto *column = columnLayout(this, 10, {8, 8, 8, 8});
    auto *header = new QHBoxLayout;
    header->addWidget(workspaceLabel(QStringLiteral("Git LFS"), viewFont(13, QFont::DemiBold), &ViewColors::primaryText, this));
    m_version = workspaceLabel(QString(), monospacedFont(11), &ViewColors::secondaryText, this);
    m_version->setObjectName(QStringLiteral("lfsVersion"));
    header->addWidget(m_version);
    header->addStretch(1);
    m_busy = new BusyIndicator(14, this);
    m_busy->setObjectName(QStringLiteral("lfsBusy"));
    m_busy->setAccessibleName(QStringLiteral("Checking Git LFS"));
    header->addWidget(m_busy);
    auto *refresh = workspaceButton(QStringLiteral("Refresh"), QStringLiteral("Refresh Git LFS"), this);
    refresh->setObjectName(QStringLiteral("lfsRefreshButton"));
    // Nothing is redrawn here: the observer calls render() once the status or the loading flag
    // changes.
    connect(refresh, &QPushButton::clicked, this, [this] { m_state.submodules().refreshLFSStatus(); });
    header->addWidget(refresh);
    column->addLayout(header);
    // The outer column already has a margin of 8, so the body adds none and its rows line up with
    // the header.
    m_bodyLayout->setContentsMargins(0, 0, 0, 0);
    m_bodyLayout->setSpacing(10);
    column->addWidget(m_body);
    render();
}

LFSSection::~LFSSection() = default;

void LFSSection::changeEvent(QEvent *event)
{
    QGroupBox::changeEvent(event);
    // The body's colours are resolved from the palette while it is built, so a new palette needs a
    // new body. The header labels were given a ViewColors member instead of a finished colour and
    // are not rebuilt here.
    if (event->type() == QEvent::PaletteChange)
        renderAfterThemeChange(*this, *event, [this] { rebuildBody(); });
}

void LFSSection::render()
{
    const SubmodulesState &topic = m_state.submodules();
    const std::optional<LFSRepositoryStatus> &status = topic.lfsStatus.get();
    // Empty in two cases, when there is no status yet and when the status carries no version. Both
    // hide the label; a version of 3.4.1 is shown as "git-lfs 3.4.1".
    const std::optional<QString> version = status ? status->installation.version : std::nullopt;
    m_version->setText(version ? QStringLiteral("git-lfs ") + *version : QString());
    m_version->setAccessibleName(m_version->text());
    m_version->setVisible(version.has_value());
    // The loading flag drives only the busy sign. The body is drawn from whatever status is held
    // in the meantime.
    m_busy->setVisible(topic.isLoadingLFSStatus.get());
    rebuildBody();
}

// Works in a fixed order: save the typed text, forget the pointers into the old track row, delete
// the old widgets, then build new ones from the current status.
void LFSSection::rebuildBody()
{
    // The typed pattern survives a new status.
    if (m_pattern)
        m_newPattern = m_pattern->text();
    // Both pointers lead into the row that the loop below deletes. They stay null when no new
    // track row is made, and track() relies on that to see that there is no field.
    m_pattern = nullptr;
    m_trackButton = nullptr;
    // takeAt() hands over the layout item but not its widget, which would stay behind as a child
    // of m_body, so the widget is deleted as well.
    while (QLayoutItem *item = m_bodyLayout->takeAt(0)) {
        delete item->widget();
        delete item->layout();
        delete item;
    }
    // Taken afresh for each rebuild and handed to the helpers as finished colours, which is why a
    // theme change has to come back here.
    const ViewColors colors = ViewColors::from(palette());
    const std::optional<LFSRepositoryStatus> &status = m_state.submodules().lfsStatus.get();
    QList<QWidget *> shown;
    // Qt does not show a child at once when it is added to a parent that is already visible. The
    // list remembers what was added, so that it can be shown when the body is complete.
    const BodyAdder add = [&](QWidget *widget) {
        m_bodyLayout->addWidget(widget);
        shown.append(widget);
    };
    // Without a status neither the installation nor the patterns can be judged, so the body is one
    // line of text. There is no track field then, and a typed pattern waits in m_newPattern.
    if (!status) {
        add(workspaceLabel(QStringLiteral("Checking Git LFS\u2026"), viewFont(12), colors.secondaryText, m_body));
        for (QWidget *widget : std::as_const(shown))
            widget->show();
        return;
    }
    // Decided by the tracked patterns alone: a repository whose attribute files list only
    // untracked ones counts as not using LFS.
    const bool usesLFS = !status->trackedPatterns().isEmpty();
    if (status->installation.isInstalled)
        addActions(*status, usesLFS, colors, add);
    else
        addInstallHelp(usesLFS, colors, add);
    // The patterns are listed with or without git-lfs, but the field that adds one appears only
    // when git-lfs is installed.
    addPatterns(*status, colors, add);
    if (status->installation.isInstalled)
        add(trackRow());
    if (!status->statusReport.isEmpty())
        addStatusReport(*status, colors, add);
    // The status report is left out because addStatusReport() has already set its visibility from
    // m_showReport. Showing it here would unfold a report that the user had closed.
    for (QWidget *widget : std::as_const(shown)) {
        if (widget->objectName() != QLatin1String("statusReport"))
            widget->show();
    }
}

// What to do without git-lfs: why it matters here, and how to install it.
void LFSSection::addInstallHelp(bool usesLFS, const ViewColors &colors, const BodyAdder &add)
{
    // With tracked patterns the missing tool has a visible effect on the checked-out files, hence
    // the orange warning. Without them a neutral note is enough.
    add(usesLFS ? symbolNote(QStringLiteral("exclamationmark.triangle.fill"), colors.orange,
                             QStringLiteral("This repository stores files with Git LFS, but git-lfs is not installed. "
                                            "Checked-out files are pointer stubs."),
                             12, colors.primaryText, m_body)
                : symbolNote(QStringLiteral("info.circle"), colors.secondaryText,
                             QStringLiteral("git-lfs is not installed."), 12, colors.primaryText, m_body));
    auto *hint = workspaceLabel(LFSInstallation::installHint(), viewFont(11.5), colors.secondaryText, m_body);
    hint->setObjectName(QStringLiteral("installHint"));
    hint->setWordWrap(true);
    // The hint can be selected with mouse or keyboard, so that part of it can be copied without
    // the button.
    hint->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    add(hint);
    auto *row = new QWidget(m_body);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    auto *copy = workspaceButton(QStringLiteral("Copy Install Command"), QStringLiteral("Copy Install Command"), row);
    copy->setObjectName(QStringLiteral("copyInstallButton"));
    connect(copy, &QPushButton::clicked, this, [] { QApplication::clipboard()->setText(installCommand); });
    const QUrl site(siteAddress);
    line->addWidget(copy);
    // The link is left out if the address does not parse, and the copy button then stands alone in
    // the row.
    if (site.isValid()) {
        auto *link = new LinkButton(site.host(), row);
        link->setObjectName(QStringLiteral("siteLink"));
        link->setAccessibleName(QStringLiteral("Open ") + site.host());
        link->setColor(colors.accent);
        connect(link, &QAbstractButton::clicked, this, [site] { QDesktopServices::openUrl(site); });
        line->addWidget(link);
    }
    line->addStretch(1);
    add(row);
}

// The filter warning and the LFS commands.
void LFSSection::addActions(const LFSRepositoryStatus &status, bool usesLFS, const ViewColors &colors, const BodyAdder &add)
{
    // The click handlers hold the state through a guarded pointer, so a click that arrives after
    // the state is gone does nothing.
    const QPointer<AppState> window(&m_state);
    // The warning needs both conditions. In a repository without tracked patterns, missing filters
    // raise no warning, though the button that installs them is still offered below.
    if (usesLFS && !status.isFilterConfigured) {
        auto *warning = symbolNote(QStringLiteral("exclamationmark.triangle.fill"), colors.orange,
                                   QStringLiteral("LFS filters are not configured, so LFS files stay pointer stubs. "
                                                  "Install them for this repository."),
                                   11.5, colors.orange, m_body);
        warning->setObjectName(QStringLiteral("filtersWarning"));
        add(warning);
    }
    auto *row = new QWidget(m_body);
    auto *line = rowLayout(row, 8);
    // Makes one command button and returns it, so that the caller can give it an object name. The
    // action is captured by value, because the reference passed in is bound to a temporary that is
    // gone by the time of a click.
    const auto action = [&](const QString &title, const QString &help, const LFSAction &lfsAction, bool enabled) {
        auto *button = workspaceButton(title, title, row);
        button->setToolTip(help);
        button->setEnabled(enabled);
        connect(button, &QPushButton::clicked, this, [window, lfsAction] {
            if (window)
                window->submodules().performLFSAction(lfsAction);
        });
        line->addWidget(button);
        return button;
    };
    // Pull and Fetch stay visible but disabled while no pattern is tracked, as there is no LFS
    // content to expect then.
    action(QStringLiteral("Pull"), QStringLiteral("git lfs pull: download and check out LFS content for the current branch"),
           LFSAction::pull(), usesLFS)->setObjectName(QStringLiteral("lfsPullButton"));
    action(QStringLiteral("Fetch"), QStringLiteral("git lfs fetch: download LFS objects without touching the working tree"),
           LFSAction::fetch(), usesLFS)->setObjectName(QStringLiteral("lfsFetchButton"));
    // Offered only while the filters are missing, and then enabled whether or not a pattern is
    // tracked, so that a repository can be prepared first.
    if (!status.isFilterConfigured)
        action(QStringLiteral("Install Filters for Repository"), QStringLiteral("git lfs install --local"),
               LFSAction::installHooks(), true)->setObjectName(QStringLiteral("installFiltersButton"));
    line->addStretch(1);
    add(row);
}

// The patterns of the attribute files, tracked or not.
void LFSSection::addPatterns(const LFSRepositoryStatus &status, const ViewColors &colors, const BodyAdder &add)
{
    const ThemeAppearance appearance = AppThemeColors::appearanceOf(palette());
    const QList<LFSTrackPattern> tracked = status.trackedPatterns();
    // The heading counts tracked patterns, while the rows below cover the untracked ones too. With
    // three patterns of which one is untracked it reads "Tracked patterns (2)" above three rows;
    // with none tracked, the "No LFS-tracked patterns" text can still have rows below it.
    add(tracked.isEmpty() ? workspaceLabel(QStringLiteral("No LFS-tracked patterns in .gitattributes."), viewFont(12),
                                      colors.secondaryText, m_body)
                          : workspaceLabel(QStringLiteral("Tracked patterns (") + QString::number(tracked.size()) + QLatin1Char(')'),
                                      viewFont(12, QFont::Medium), colors.primaryText, m_body));
    for (const LFSTrackPattern &pattern : status.patterns) {
        auto *row = new QWidget(m_body);
        row->setObjectName(QStringLiteral("patternRow"));
        // The place of the rule as file and line, for example ".gitattributes:4".
        const QString where = pattern.source + QLatin1Char(':') + QString::number(pattern.lineNumber);
        // Puts into words what the row otherwise tells by symbol and strike-out, for example
        // "*.psd, tracked, lockable, .gitattributes:4".
        row->setAccessibleName(pattern.pattern + (pattern.isTracked ? QStringLiteral(", tracked") : QStringLiteral(", not tracked")) +
                               (pattern.isLockable ? QStringLiteral(", lockable") : QString()) + QStringLiteral(", ") + where);
        auto *line = rowLayout(row, 8);
        auto *icon = new QLabel(row);
        icon->setObjectName(pattern.isTracked ? QStringLiteral("trackedIcon") : QStringLiteral("untrackedIcon"));
        icon->setPixmap(windowSymbolPixmap(pattern.isTracked ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("minus.circle"),
                                           pattern.isTracked ? colors.accent : colors.secondaryText, 13, devicePixelRatioF()));
        // A fixed width makes the pattern texts start at the same place, whichever of the two
        // symbols is shown.
        icon->setFixedWidth(18);
        line->addWidget(icon);
        QFont patternFont = monospacedFont(12);
        // An untracked pattern is struck out, so that the difference does not rest on the symbol
        // and its colour alone.
        patternFont.setStrikeOut(!pattern.isTracked);
        auto *text = workspaceLabel(pattern.pattern, patternFont, colors.primaryText, row);
        text->setObjectName(QStringLiteral("patternText"));
        line->addWidget(text);
        if (pattern.isLockable)
            line->addWidget(workspaceLabel(QStringLiteral("lockable"), viewFont(10.5), colors.secondaryText, row));
        line->addStretch(1);
        line->addWidget(workspaceLabel(where, monospacedFont(10.5), AppThemeColors::resolve(ThemeRole::tertiaryText, appearance), row));
        add(row);
    }
}

// The field that tracks a new pattern, and its button.
QWidget *LFSSection::trackRow()
{
    // Returns the row without adding it; rebuildBody() does that. On return m_pattern and
    // m_trackButton point into this row until the next rebuild.
    auto *row = new QWidget(m_body);
    auto *line = rowLayout(row, 8);
    m_pattern = new QLineEdit(row);
    m_pattern->setObjectName(QStringLiteral("trackPatternField"));
    m_pattern->setAccessibleName(QStringLiteral("Track pattern"));
    m_pattern->setPlaceholderText(QStringLiteral("Track pattern, e.g. *.psd"));
    m_pattern->setFont(monospacedFont(12));
    // Brings back the text that rebuildBody() saved from the previous field.
    m_pattern->setText(m_newPattern);
    m_trackButton = workspaceButton(QStringLiteral("Track with LFS"), QStringLiteral("Track with LFS"), row);
    m_trackButton->setObjectName(QStringLiteral("trackButton"));
    // The check below keeps the button of its own row instead of reading m_trackButton, which a
    // rebuild sets to null while the old row still exists.
    QPushButton *trackButton = m_trackButton;
    // The result of the validator counts as true when it has an objection, so the button is
    // enabled when there is none.
    const auto validate = [trackButton](const QString &text) {
        trackButton->setEnabled(!LFSDetector::validateTrackPattern(text));
    };
    // The text was set before the signal was connected, so the first check has to be made by hand.
    validate(m_newPattern);
    connect(m_pattern, &QLineEdit::textChanged, row, validate);
    // Return in the field reaches track() even while the button is disabled, which is why track()
    // validates the text again.
    connect(m_pattern, &QLineEdit::returnPressed, this, &LFSSection::track);
    connect(m_trackButton, &QPushButton::clicked, this, &LFSSection::track);
    line->addWidget(m_pattern, 1);
    line->addWidget(m_trackButton);
    return row;
}

// The disclosure of `git lfs status` and its text.
void LFSSection::addStatusReport(const LFSRepositoryStatus &status, const ViewColors &colors, const BodyAdder &add)
{
    auto *disclosure = new QToolButton(m_body);
    disclosure->setObjectName(QStringLiteral("reportDisclosure"));
    disclosure->setText(QStringLiteral("git lfs status"));
    disclosure->setAccessibleName(QStringLiteral("git lfs status"));
    disclosure->setFont(viewFont(12));
    disclosure->setCheckable(true);
    // Set before the toggled signal is connected, so restoring the open state does not run the
    // handler.
    disclosure->setChecked(m_showReport);
    disclosure->setAutoRaise(true);
    disclosure->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    disclosure->setArrowType(m_showReport ? Qt::DownArrow : Qt::RightArrow);
    add(disclosure);
    auto *report = workspaceLabel(status.statusReport, monospacedFont(11), colors.primaryText, m_body);
    report->setObjectName(QStringLiteral("statusReport"));
    report->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    report->setWordWrap(true);
    report->setContentsMargins(8, 8, 8, 8);
    // The label paints its Window colour only with this on; without it the chrome colour set below
    // would not show.
    report->setAutoFillBackground(true);
    QPalette reportPalette = report->palette();
    reportPalette.setColor(QPalette::Window, colors.chrome);
    report->setPalette(reportPalette);
    add(report);
    // Applied after add(), and kept by the final loop of rebuildBody(), which recognises this
    // label by its object name.
    report->setVisible(m_showReport);
    // The plain pointers hold as long as this can run: the button comes first in the layout, so a
    // rebuild deletes it before the label, and its connection ends with it. m_showReport carries
    // the choice into the next rebuild.
    connect(disclosure, &QToolButton::toggled, this, [this, disclosure, report](bool open) {
        m_showReport = open;
        disclosure->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        report->setVisible(open);
    });
}

void LFSSection::track()
{
    // There is no field before the first status arrives or while git-lfs is not installed, and
    // this method can be called from outside at such a time.
    if (!m_pattern)
        return;
    const QString text = m_pattern->text();
    if (LFSDetector::validateTrackPattern(text))
        return;
    // Spaces around an accepted pattern are dropped before it is passed on. This copy also keeps
    // the text while the field is emptied.
    const QString pattern = text.trimmed();
    // Emptied before the action starts. A rebuild copies the field into m_newPattern, so a status
    // change set off by the action would otherwise bring the used pattern back.
    m_pattern->clear();
    m_newPattern.clear();
    m_state.submodules().performLFSAction(LFSAction::track(pattern));
}

} // namespace brindlemoor
