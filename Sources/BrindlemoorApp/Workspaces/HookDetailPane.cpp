// The detail half of the hooks screen: the selected hook's header with its actions, and its script
// as a preview, in the editor, or as a message when it cannot be shown as text.

#include "Workspaces/HookList.h"
#include "Workspaces/HookScriptTextView.h"
#include "Workspaces/HooksWorkspaceView.h"
#include "State/AppState.h"
#include "State/Hooks/HooksState.h"
#include "Theme/SelectableLabel.h"
#include "Theme/SharedWidgets.h"
#include "Theme/WindowIcons.h"
#include "Theme/ViewTheme.h"
#include "Theme/FormLayout.h"

#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace brindlemoor {

namespace {

// The font goes on before the size hint is read, or the minimum width would be measured in the
// default font. Auto-default is off so that Return does not press one of these buttons when the
// pane sits in a dialog.
QPushButton *actionButton(const QString &title, QWidget *parent, const QString &objectName)
{
    auto *button = new QPushButton(title, parent);
    button->setObjectName(objectName);
    button->setFont(viewFont(11.5));
    button->setAccessibleName(title);
    button->setAutoDefault(false);
    // The row gives up the modification time before a button's title.
    button->setMinimumWidth(button->sizeHint().width());
    return button;
}

// Takes its colour through a palette role, so it follows a theme change without renderDetail
// setting it again.
QLabel *secondaryLabel(double points, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setFont(viewFont(points));
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

// A centred column on the canvas: a line of text, and room around it.
// A bundled symbol in a colour of the theme, drawn again when the appearance changes.
class SymbolLabel final : public QLabel {
public:
    // The tint is a pointer to a member of ViewColors, not a colour, so each draw can look it up
    // in the palette of the moment.
    SymbolLabel(const QString &symbol, int size, QColor ViewColors::*tint, QWidget *parent)
        : QLabel(parent), m_symbol(symbol), m_size(size), m_tint(tint)
    {
        setFixedSize(size, size);
        setAccessibleName(QString()); // decoration: the text beside it says it all
        draw();
    }

protected:
    void changeEvent(QEvent *event) override
    {
        if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
            draw();
        QLabel::changeEvent(event);
    }

private:
    void draw() { setPixmap(windowSymbolPixmap(m_symbol, ViewColors::from(palette()).*m_tint, m_size, devicePixelRatioF())); }

    QString m_symbol;
    int m_size;
    QColor ViewColors::*m_tint;
};

// A message under its symbol, centred on the canvas.
QWidget *messagePage(QLabel *&text, double points, const QString &symbol, int symbolSize, QColor ViewColors::*tint,
                     QWidget *parent)
{
    // The two equal stretches hold symbol and text in the middle of the height. The text label
    // goes back through the reference parameter, for the caller to fill.
    auto *page = new QWidget(parent);
    fillWithCanvas(*page);
    auto *column = new QVBoxLayout(page);
    column->addStretch(1);
    column->addWidget(new SymbolLabel(symbol, symbolSize, tint, page), 0, Qt::AlignHCenter);
    text = secondaryLabel(points, page);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    column->addWidget(text);
    column->addStretch(1);
    return page;
}

// Date and time come from one local value, so they agree around midnight: 23:30 UTC, two hours
// east, gives the next day and 01:30. The order of the parts is fixed; the month's name follows
// the default locale.
QString modifiedText(const QDateTime &when)
{
    const QLocale locale;
    const QDateTime local = when.toLocalTime();
    return QStringLiteral("Modified ") + locale.toString(local.date(), QStringLiteral("MMM d, yyyy")) +
           QStringLiteral(" at ") + locale.toString(local.time(), QStringLiteral("HH:mm"));
}

// The values double as page indexes in m_body, from 0 for errorPage to 4 for editorPage, so
// buildDetailBody must insert the pages in this order; renderDetail and detailPage rely on it.
enum BodyPage { errorPage, loadingPage, binaryPage, previewPage, editorPage };

} // namespace

// Stacks the placeholder and the detail page; renderDetail chooses between them. The signals are
// connected last, when the buttons and the editor they need exist.
QWidget *HooksWorkspaceView::buildDetailPane()
{
    m_detailStack = new QStackedWidget(this);
    m_detailStack->setObjectName(QStringLiteral("hookDetailPane"));
    m_detailStack->setMinimumWidth(280);

    // m_errorText just holds the placeholder's label while its fixed text is set. It is then
    // cleared and gets its lasting value in buildDetailBody, so this part must run before that
    // call; run after it, it would leave m_errorText null and renderDetail without a label for
    // errors.
    m_placeholder = messagePage(m_errorText, 13, QStringLiteral("bolt.horizontal"), 32, &ViewColors::tertiaryText,
                                m_detailStack);
    m_errorText->setText(QStringLiteral("Select a Git hook to inspect its script"));
    m_errorText = nullptr;
    m_detailStack->addWidget(m_placeholder);

    m_detail = new QWidget(m_detailStack);
    QVBoxLayout *column = columnLayout(m_detail, 0);
    column->addWidget(buildDetailHeader(m_detail));
    column->addWidget(new Divider(Qt::Horizontal, Divider::usualOpacity, 0, m_detail));
    column->addWidget(buildDetailBody(m_detail), 1);
    m_detailStack->addWidget(m_detail);
    connectDetailActions();
    return m_detailStack;
}

// The hook's name and pills, its summary, its actions and its path.
QWidget *HooksWorkspaceView::buildDetailHeader(QWidget *parent)
{
    auto *header = new QWidget(parent);
    header->setObjectName(QStringLiteral("hookDetailHeader"));
    fillWithChrome(*header);
    QVBoxLayout *lines = columnLayout(header, 6, {12, 12, 12, 12});

    auto *nameRow = new QHBoxLayout;
    nameRow->setSpacing(8);
    m_detailName = new ElidedLabel(Qt::ElideMiddle, header);
    m_detailName->setFont(monospacedFont(14, QFont::DemiBold));
    m_detailName->setMinimumWidth(40);
    m_statusPill = new Pill(hookPillStyle(), header);
    m_lifecyclePill = new Pill(hookPillStyle(), header);
    m_trackedPill = new Pill(hookPillStyle(), header);
    nameRow->addWidget(m_detailName, 0);
    nameRow->addWidget(m_statusPill);
    nameRow->addWidget(m_lifecyclePill);
    nameRow->addWidget(m_trackedPill);
    nameRow->addStretch(1);
    lines->addLayout(nameRow);

    m_summary = secondaryLabel(11.5, header);
    m_summary->setWordWrap(true);
    lines->addWidget(m_summary);

    lines->addLayout(buildDetailActionRow(header));

    auto *pathRow = new QHBoxLayout;
    pathRow->setSpacing(6);
    // Selectable, so a part of the path can be copied as well as the whole.
    m_pathLabel = new SelectableLabel(header);
    m_pathLabel->setFont(monospacedFont(10.5));
    m_pathLabel->setAccessibleName(QStringLiteral("Hook Path"));
    m_pathLabel->setMinimumWidth(40);
    m_copyPath = new SymbolButton(Symbol::copy, QStringLiteral("Copy full path"), header);
    m_copyPath->setObjectName(QStringLiteral("copyHookPath"));
    m_copyPath->setAccessibleName(QStringLiteral("Copy Full Path"));
    m_symlinkTarget = new ElidedLabel(Qt::ElideMiddle, header);
    m_symlinkTarget->setFont(monospacedFont(10.5));
    m_symlinkTarget->setAccessibleName(QStringLiteral("Symlink Target"));
    m_symlinkTarget->setMinimumWidth(40);
    // Path and symlink target share the width equally; a hidden target takes no room and leaves
    // its share to the path.
    pathRow->addWidget(m_pathLabel, 1);
    pathRow->addWidget(m_copyPath);
    pathRow->addWidget(m_symlinkTarget, 1);
    lines->addLayout(pathRow);
    return header;
}

// Makes the controls for the different hook kinds side by side in one row; renderActions then
// shows those that fit the hook and the mode.
QHBoxLayout *HooksWorkspaceView::buildDetailActionRow(QWidget *header)
{
    auto *actionRow = new QHBoxLayout;
    actionRow->setSpacing(6);
    m_activateButton = actionButton(QStringLiteral("Activate Hook"), header, QStringLiteral("activateHook"));
    m_externalCaption = secondaryLabel(10.5, header);
    m_externalCaption->setObjectName(QStringLiteral("externalSymlinkCaption"));
    m_externalCaption->setText(QStringLiteral("External symlink"));
    // Made with the longer of its two titles, so the minimum width taken in actionButton also has
    // room for Enable.
    m_toggleButton = actionButton(QStringLiteral("Disable"), header, QStringLiteral("toggleHook"));
    m_editButton = actionButton(QStringLiteral("Edit"), header, QStringLiteral("editHook"));
    m_openEditorButton = actionButton(QStringLiteral("Open in Editor"), header, QStringLiteral("openHookInEditor"));
    m_revealTextButton = actionButton(QStringLiteral("Reveal in File Manager"), header, QStringLiteral("revealHook"));
    m_cancelButton = actionButton(QStringLiteral("Cancel"), header, QStringLiteral("cancelHookEdit"));
    m_saveButton = actionButton(QStringLiteral("Save"), header, QStringLiteral("saveHook"));
    m_revealIcon = new SymbolButton(Symbol::folder, QStringLiteral("Reveal in File Manager"), header);
    m_revealIcon->setObjectName(QStringLiteral("revealHookIcon"));
    m_deleteIcon = new QToolButton(header);
    m_deleteIcon->setObjectName(QStringLiteral("deleteHook"));
    m_deleteIcon->setText(QStringLiteral("Delete"));
    m_deleteIcon->setToolTip(QStringLiteral("Delete Hook"));
    m_deleteIcon->setAutoRaise(true);
    m_deleteIcon->setIcon(symbolIcon(Symbol::cross, &ViewColors::destructiveText, 14));
    // The order here is the order on screen. Cancel and Save stand last, and the others are hidden
    // while a hook is edited.
    for (QWidget *widget : std::initializer_list<QWidget *>{m_activateButton, m_externalCaption, m_toggleButton,
                                                             m_editButton, m_openEditorButton, m_revealTextButton,
                                                             m_revealIcon, m_deleteIcon, m_cancelButton, m_saveButton})
        actionRow->addWidget(widget);
    m_modified = new ElidedLabel(Qt::ElideRight, header);
    m_modified->setFont(viewFont(10.5));
    m_modified->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_modified->setMinimumWidth(20);
    actionRow->addWidget(m_modified, 1);
    return actionRow;
}

// The script's pages: an error, loading, a binary file, the preview and the editor.
QWidget *HooksWorkspaceView::buildDetailBody(QWidget *parent)
{
    m_body = new QStackedWidget(parent);
    m_body->insertWidget(errorPage, messagePage(m_errorText, 12, QStringLiteral("exclamationmark.triangle.fill"), 24,
                                                &ViewColors::orange, m_body));
    auto *loading = new QWidget(m_body);
    fillWithCanvas(*loading);
    auto *loadingColumn = new QVBoxLayout(loading);
    loadingColumn->addWidget(new BusyIndicator(20, loading), 0, Qt::AlignCenter);
    m_body->insertWidget(loadingPage, loading);
    m_body->insertWidget(binaryPage, messagePage(m_binaryText, 12.5, QStringLiteral("doc"), 26, &ViewColors::secondaryText,
                                                 m_body));
    m_body->insertWidget(previewPage, buildPreviewPage(m_body));
    m_editor = new HookScriptTextView(true, m_body);
    m_body->insertWidget(editorPage, m_editor);
    return m_body;
}

QWidget *HooksWorkspaceView::buildPreviewPage(QWidget *parent)
{
    auto *preview = new QWidget(parent);
    QVBoxLayout *previewColumn = columnLayout(preview, 0);
    // The notice bar and the divider under it come and go together.
    m_truncationBar = new QWidget(preview);
    m_truncationBar->setObjectName(QStringLiteral("hookTruncationNotice"));
    QVBoxLayout *noticeColumn = columnLayout(m_truncationBar, 0);
    m_truncationNotice = new QWidget(m_truncationBar);
    // Without this Qt would not paint the Window colour that renderDetail puts in this widget's
    // palette, and the bar would have no tint.
    m_truncationNotice->setAutoFillBackground(true);
    QHBoxLayout *noticeRow = rowLayout(m_truncationNotice, 6, {12, 6, 12, 6});
    noticeRow->addWidget(new SymbolLabel(QStringLiteral("info.circle"), 11, &ViewColors::orange, m_truncationNotice));
    auto *truncationText = new QLabel(
        QStringLiteral("Showing first 512 KB of file. Use “Open in Editor” to edit the full script."), m_truncationNotice);
    truncationText->setFont(viewFont(11));
    truncationText->setWordWrap(true);
    noticeRow->addWidget(truncationText, 1);
    noticeColumn->addWidget(m_truncationNotice);
    noticeColumn->addWidget(new Divider(Qt::Horizontal, Divider::usualOpacity, 0, m_truncationBar));
    previewColumn->addWidget(m_truncationBar);
    m_preview = new HookScriptTextView(false, preview);
    previewColumn->addWidget(m_preview, 1);
    return preview;
}

void HooksWorkspaceView::connectDetailActions()
{
    // Keeps the draft level with what is typed, which is why save and a repeated render can read
    // m_draftContent instead of asking the editor.
    connect(m_editor, &HookScriptTextView::scriptEdited, this, [this](const QString &text) { m_draftContent = text; });
    // Reads the selection at the moment of the click and returns a copy, so an action keeps its
    // entry even if the state changes the selection while it runs. With no hook selected the
    // handlers that use it do nothing.
    const auto selected = [this]() -> std::optional<GitHookEntry> { return m_state.hooks().selectedHook.get(); };
    connect(m_activateButton, &QPushButton::clicked, this, [this, selected] {
        if (const auto entry = selected())
            m_state.hooks().activateSampleHook(*entry);
    });
    connect(m_toggleButton, &QPushButton::clicked, this, [this, selected] {
        if (const auto entry = selected())
            m_state.hooks().setHookExecutable(*entry, !entry->isExecutable);
    });
    connect(m_editButton, &QPushButton::clicked, this, &HooksWorkspaceView::startEdit);
    connect(m_cancelButton, &QPushButton::clicked, this, &HooksWorkspaceView::cancelEdit);
    connect(m_saveButton, &QPushButton::clicked, this, &HooksWorkspaceView::save);
    connect(m_openEditorButton, &QPushButton::clicked, this, [this, selected] {
        if (const auto entry = selected())
            emit openInEditorRequested(entry->path);
    });
    const auto revealHook = [this, selected] {
        if (const auto entry = selected())
            emit revealFileRequested(entry->path);
    };
    connect(m_revealTextButton, &QPushButton::clicked, this, revealHook);
    connect(m_revealIcon, &QToolButton::clicked, this, revealHook);
    connect(m_deleteIcon, &QToolButton::clicked, this, [this, selected] {
        if (const auto entry = selected())
            confirmDelete(*entry);
    });
    connect(m_copyPath, &QToolButton::clicked, this, &HooksWorkspaceView::copyPath);
}

// Brings header, buttons and body in line with the state and m_isEditing, so callers have to
// update both before calling it.
void HooksWorkspaceView::renderDetail()
{
    const auto &hook = m_state.hooks().selectedHook.get();
    if (!hook) {
        // The header and the body keep the last hook's values underneath, which is why detailPage
        // looks at this stack first.
        m_detailStack->setCurrentWidget(m_placeholder);
        return;
    }
    m_detailStack->setCurrentWidget(m_detail);
    const GitHookEntry &entry = *hook;
    const ViewColors colors = ViewColors::from(palette());
    m_detailName->setText(entry.name);
    m_detailName->setColor(colors.primaryText);
    m_detailName->setAccessibleName(entry.name);
    switch (entry.kind.value) {
    case GitHookKind::Case::active:
        m_statusPill->setTextAndTint(QStringLiteral("Active (+x)"), colors.green);
        break;
    case GitHookKind::Case::inactive:
        m_statusPill->setTextAndTint(QStringLiteral("Inactive (no +x)"), colors.orange);
        break;
    case GitHookKind::Case::sample:
        m_statusPill->setTextAndTint(QStringLiteral("Sample"), colors.secondaryText);
        break;
    case GitHookKind::Case::frameworkConfig:
        m_statusPill->setTextAndTint(entry.kind.framework, colors.purple);
        break;
    }
    m_lifecyclePill->setTextAndTint(lifecycleTitle(entry), colors.secondaryText);
    m_trackedPill->setTextAndTint(QStringLiteral("Tracked in Repo"), colors.accent);
    m_trackedPill->setVisible(entry.isTrackedInRepo);
    m_summary->setText(entry.summary);
    m_summary->setVisible(!entry.summary.isEmpty());
    m_modified->setVisible(entry.modifiedAt.has_value());
    if (entry.modifiedAt) {
        m_modified->setText(modifiedText(*entry.modifiedAt));
        m_modified->setColor(colors.tertiaryText);
    }
    m_pathLabel->setLabelText(entry.path);
    m_pathLabel->setTextColor(colors.tertiaryText);
    m_symlinkTarget->setVisible(entry.symlinkTarget.has_value());
    if (entry.symlinkTarget) {
        m_symlinkTarget->setText(QStringLiteral("\u2192 ") + *entry.symlinkTarget);
        m_symlinkTarget->setColor(colors.orange);
    }
    renderActions(entry);

    const auto &content = m_state.hooks().selectedHookContent.get();
    // The order decides: an error wins over content already loaded and over an edit, and missing
    // content without an error counts as still loading. Binary content is caught before the
    // editing flag is looked at, so it never reaches the editor.
    if (const auto &error = m_state.hooks().selectedHookError.get()) {
        m_errorText->setText(*error);
        m_body->setCurrentIndex(errorPage);
    } else if (!content) {
        m_body->setCurrentIndex(loadingPage);
    } else if (content->isBinary) {
        m_binaryText->setText(QStringLiteral("Binary executable hook (") + hookFileSize(entry.fileSize) +
                              QLatin1Char(')'));
        m_body->setCurrentIndex(binaryPage);
    } else if (!m_isEditing) {
        m_truncationBar->setVisible(content->isTruncated);
        QPalette bar = m_truncationNotice->palette();
        bar.setColor(QPalette::Window, mixColors(colors.orange, colors.canvas, 0.1));
        m_truncationNotice->setPalette(bar);
        setWidgetTextColor(*m_truncationNotice, colors.orange);
        m_preview->setScript(content->text);
        m_body->setCurrentIndex(previewPage);
    } else {
        // Takes the draft, not the loaded content: a render in the middle of an edit would
        // otherwise put the old text back over what was typed.
        m_editor->setScript(m_draftContent);
        m_body->setCurrentIndex(editorPage);
    }
}

// Works out the row from the kind and the mode. An inactive plain script with its text loaded
// shows Enable, Edit, Open in Editor and the reveal and delete icons; while it is edited just
// Cancel and Save are left. A sample shows Activate Hook and Reveal in File Manager, a framework
// file Open in Editor and Reveal in File Manager.
void HooksWorkspaceView::renderActions(const GitHookEntry &entry)
{
    const bool sample = entry.kind.value == GitHookKind::Case::sample;
    const bool config = entry.kind.value == GitHookKind::Case::frameworkConfig;
    const bool file = !sample && !config;
    const bool viewing = file && !m_isEditing;
    const auto &content = m_state.hooks().selectedHookContent.get();
    // Saving writes the edited text back as the script, so Edit is offered just for text that
    // stands for the whole file: a cut text would lose the rest, and a lossy decoding would change
    // bytes nobody touched. While the content is still loading there is no Edit button either.
    const bool editable = content && !content->isTruncated && !content->isBinary && content->isLosslessUTF8;
    m_activateButton->setVisible(sample);
    m_revealTextButton->setVisible(sample || config);
    m_openEditorButton->setVisible(config || viewing);
    m_cancelButton->setVisible(file && m_isEditing);
    m_saveButton->setVisible(file && m_isEditing);
    // The caption takes the place of the switch: an external symlink gets neither Disable nor
    // Edit, while Open in Editor, reveal and delete stay.
    m_externalCaption->setVisible(viewing && entry.isExternalSymlink);
    m_toggleButton->setVisible(viewing && !entry.isExternalSymlink);
    m_editButton->setVisible(viewing && !entry.isExternalSymlink && editable);
    m_revealIcon->setVisible(viewing);
    m_deleteIcon->setVisible(viewing);
    const QString toggle = entry.isExecutable ? QStringLiteral("Disable") : QStringLiteral("Enable");
    m_toggleButton->setText(toggle);
    m_toggleButton->setAccessibleName(toggle);
    m_revealIcon->setAccessibleName(QStringLiteral("Reveal ") + entry.name + QStringLiteral(" in File Manager"));
    m_deleteIcon->setAccessibleName(QStringLiteral("Delete ") + entry.name);
}

// The placeholder is checked first because the body keeps its last index while it is hidden. The
// default branch stands for editorPage.
QString HooksWorkspaceView::detailPage() const
{
    if (m_detailStack->currentWidget() == m_placeholder)
        return QStringLiteral("placeholder");
    switch (m_body->currentIndex()) {
    case errorPage:
        return QStringLiteral("error");
    case loadingPage:
        return QStringLiteral("loading");
    case binaryPage:
        return QStringLiteral("binary");
    case previewPage:
        return QStringLiteral("preview");
    default:
        break;
    }
    return QStringLiteral("editor");
}

// Needs a selected hook with loaded content; otherwise the pane stays as it is. The text is kept
// twice: the draft changes with typing, the base stays as loaded, for save to pass along and for
// cancelEdit to go back to.
void HooksWorkspaceView::startEdit()
{
    const auto &hook = m_state.hooks().selectedHook.get();
    const auto &content = m_state.hooks().selectedHookContent.get();
    if (!hook || !content)
        return;
    m_draftContent = content->text;
    m_editBaseContent = content->text;
    m_editingHookID = hook->path;
    m_editingHook = *hook;
    // Set before renderDetail, which would otherwise show the preview and the viewing buttons.
    m_isEditing = true;
    m_state.hooks().isEditingHook = true;
    renderDetail();
    m_editor->setFocus(Qt::OtherFocusReason);
}

// Nothing is written to disk. The edit has to end before the render, so that the pane goes back to
// the preview with the state's content.
void HooksWorkspaceView::cancelEdit()
{
    endEdit();
    m_draftContent = m_editBaseContent;
    renderDetail();
}

void HooksWorkspaceView::save()
{
    const auto &hook = m_state.hooks().selectedHook.get();
    if (!hook)
        return;
    // Copies, because the answer arrives through a callback and the selection or the draft may be
    // different by then.
    const GitHookEntry entry = *hook;
    const QString draft = m_draftContent;
    const QPointer<HooksWorkspaceView> self(this);
    // The base text goes along so that a file changed since startEdit can be noticed; such a save
    // comes back as modifiedExternally.
    m_state.hooks().saveHookContent(entry, draft, m_editBaseContent, [self, entry, draft](const HookSaveOutcome &outcome) {
        if (self)
            self->saveFinished(entry, draft, outcome, false);
    });
}

// Handles the end of the first save and of the overwrite alike. Success closes the editor, a
// failure leaves it open with the draft, and a file changed on disk leads to a question, whose
// second button saves again and comes back here with overwrite set.
void HooksWorkspaceView::saveFinished(const GitHookEntry &entry, const QString &draft, const HookSaveOutcome &outcome,
                                      bool overwrite)
{
    switch (outcome.kind()) {
    case HookSaveOutcome::Kind::saved:
        endEdit();
        m_editBaseContent = draft;
        m_draftContent = draft;
        renderDetail();
        return;
    case HookSaveOutcome::Kind::failed:
        // The state reports it; the draft stays in the editor.
        return;
    case HookSaveOutcome::Kind::modifiedExternally:
        break;
    }
    // An overwrite that still reports a changed file stops here with the draft in the editor; the
    // question is put once for each save, not in a loop.
    if (overwrite)
        return;
    const QPointer<HooksWorkspaceView> self(this);
    // Button 0 gives up the draft and has the hooks refreshed, button 1 writes the draft over the
    // file, and another answer leaves the editor open as it was.
    m_confirmer->present(changedOnDiskAlert(entry.name), [self, entry, draft](int button) {
        if (!self)
            return;
        if (button == 0) {
            self->endEdit();
            self->m_state.hooks().refreshHooks(entry.path);
            self->renderDetail();
        } else if (button == 1) {
            // No base text goes along this time, so the file is not held against the old text
            // again.
            self->m_state.hooks().saveHookContent(entry, draft, std::nullopt,
                                                  [self, entry, draft](const HookSaveOutcome &second) {
                                                      if (self)
                                                          self->saveFinished(entry, draft, second, true);
                                                  });
        }
    });
}

// The entry is copied into the callback, so the hook deleted is the one the question named, even
// if another has been selected meanwhile. The view may be gone by then too, hence the QPointer.
void HooksWorkspaceView::confirmDelete(const GitHookEntry &entry)
{
    const QPointer<HooksWorkspaceView> self(this);
    m_confirmer->present(deleteAlert(entry, m_state.hooks().hooksSnapshot.get()), [self, entry](int button) {
        if (self && button == 0)
            self->m_state.hooks().deleteHook(entry);
    });
}

// Copies the path from the state, not from the label, so text selected in the label makes no
// difference. Without a selected hook clipboard and status message stay untouched.
void HooksWorkspaceView::copyPath()
{
    const auto &hook = m_state.hooks().selectedHook.get();
    if (!hook)
        return;
    QGuiApplication::clipboard()->setText(hook->path);
    m_state.statusMessage = QStringLiteral("Copied hook path");
}

} // namespace brindlemoor
