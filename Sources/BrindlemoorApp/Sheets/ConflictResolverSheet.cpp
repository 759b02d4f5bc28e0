/*
 * Loads the versions of one conflicted path and lets the user settle it, hunk by hunk as text or
 * by taking one side whole. The load's answer reaches loaded(), which picks the page to show.
 * Cards report a choice to setChoice(), which stores it by hunk index; regenerate() then renders
 * the result again and renderProgress() hands the stored choices back to the cards. A hand edit
 * only sets a flag, by which contentToSave() picks the editor's text over a fresh render. The
 * load, confirmation and save callbacks hold the sheet through a QPointer, as it may be gone when
 * they run.
 */
#include "Sheets/ConflictResolverSheet.h"

#include "State/AppState.h"
#include "State/Operations/OperationsState.h"
#include "Support/Confirmer.h"
#include "Theme/FormLayout.h"
#include "Theme/PlainTextView.h"
#include "Theme/SharedWidgets.h"
#include "Theme/Symbols.h"
#include "Theme/ViewTheme.h"

#include <QButtonGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStringDecoder>
#include <QToolButton>
#include <QVBoxLayout>

namespace brindlemoor {

namespace {

// The values are indexes into m_body, so the constructor has to add its pages in this order. The
// loading page goes in first, and a QStackedWidget shows its first page until told otherwise.
enum Page { loadingPage, errorPage, wholeFilePage, textMergePage };

// Passed to every render, on load, after a choice and on save, so that the bytes saved without a
// hand edit match the text on screen.
const QString oursLabel = QStringLiteral("ours");
const QString theirsLabel = QStringLiteral("theirs");

// Shown leniently: every invalid sequence becomes the replacement character.
QString lenient(const QByteArray &bytes)
{
    return QString::fromUtf8(bytes);
}

// Decides whether the result may be edited by hand. Text that lenient() had to repair holds
// replacement characters, and saving it from the editor would write those over the file's real
// bytes.
bool isValidUTF8(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    // decode() returns a lazy object, and the conversion to QString is what runs the decoder.
    // Without this variable hasError() would have nothing to report.
    const QString decoded = decoder.decode(bytes);
    return !decoder.hasError();
}

// The words of a hunk's segmented control: shorter than the choice's own title, which the menu that
// applies one choice to every hunk shows.
QString segmentTitle(ConflictHunkChoice choice)
{
    switch (choice) {
    case ConflictHunkChoice::ours:
        return QStringLiteral("Ours");
    case ConflictHunkChoice::theirs:
        return QStringLiteral("Theirs");
    case ConflictHunkChoice::bothOursFirst:
        return QStringLiteral("Both");
    case ConflictHunkChoice::bothTheirsFirst:
        return QStringLiteral("Both ↑↓");
    }
    // Reached only by a value outside the enum; the switch has no default, so that a compiler can
    // warn when a new choice lacks its words.
    return {};
}

QLabel *plainLabel(const QString &text, const QFont &font, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(font);
    // Labels also show paths and file contents. With Qt's automatic format, a line such as
    // "<b>x</b>" could be drawn as rich text instead of as it stands in the file.
    label->setTextFormat(Qt::PlainText);
    // A fixed name does not follow a later setText(), so labels filled in later are given a name
    // of their own or have it set again.
    label->setAccessibleName(text);
    return label;
}

} // namespace

QString ConflictResolverSheet::snippetText(const QByteArray &bytes)
{
    const QString text = lenient(bytes);
    if (text.isEmpty())
        return QStringLiteral("(nothing)");
    // A closing newline yields one more, empty piece: six lines that each end in a newline split
    // into seven pieces and need no "…", while ten such lines give eleven and show six lines and
    // the "…".
    const QStringList pieces = text.split(QLatin1Char('\n'));
    QString shown = pieces.mid(0, 6).join(QLatin1Char('\n'));
    if (pieces.size() > 7)
        shown += QStringLiteral("\n…");
    return shown;
}

// Builds the card once from its hunk; later only the choice and the colours change. The hunk's
// index counts from 0 and is what the signal carries, while the titles show it plus one, so index
// 0 reads "Conflict 1".
ConflictHunkCard::ConflictHunkCard(const MergeConflictHunk &hunk, QWidget *parent)
    : QWidget(parent), m_index(hunk.index)
{
    setAccessibleName(QStringLiteral("Conflict ") + QString::number(hunk.index + 1));
    auto *layout = columnLayout(this, 6, {8, 8, 8, 8});
    auto *top = new QHBoxLayout;
    top->addWidget(plainLabel(QStringLiteral("Conflict ") + QString::number(hunk.index + 1),
                              viewFont(11.5, QFont::DemiBold), this));
    top->addStretch(1);
    auto *reset = new LinkButton(QStringLiteral("Reset"), this);
    reset->setFont(viewFont(11));
    reset->setAccessibleName(QStringLiteral("Reset Conflict ") + QString::number(hunk.index + 1));
    // Reset and the segments only report what was asked for. The sheet stores it and answers
    // through showChoice(), so the card never decides its own state.
    connect(reset, &LinkButton::clicked, this, [this] { emit choiceChanged(std::nullopt, m_index); });
    m_reset = reset;
    top->addWidget(reset);
    layout->addLayout(top);
    // Ours has to be added before theirs: oursPreview() and theirsPreview() find their labels by
    // position, 0 and 1.
    layout->addWidget(snippet(QStringLiteral("Ours"), hunk.ours, &ViewColors::accent));
    layout->addWidget(snippet(QStringLiteral("Theirs"), hunk.theirs, &ViewColors::purple));
    auto *segments = new QHBoxLayout;
    segments->setSpacing(2);
    for (ConflictHunkChoice choice : allConflictHunkChoices()) {
        auto *segment = new SegmentButton(segmentTitle(choice), this);
        segment->setFont(viewFont(11));
        segment->setAccessibleName(segmentTitle(choice) + QStringLiteral(" for Conflict ") +
                                   QString::number(hunk.index + 1));
        segment->setToolTip(QStringLiteral("Both = ours then theirs; Both ↑↓ = theirs then ours"));
        connect(segment, &QToolButton::clicked, this, [this, choice] { emit choiceChanged(choice, m_index); });
        segments->addWidget(segment, 1);
        // Appended in the order of allConflictHunkChoices() but looked up by int(choice), so that
        // list has to follow the enum's values from 0 up. Otherwise a lookup would return another
        // choice's button.
        m_segments.append(segment);
    }
    layout->addLayout(segments);
    applyColors();
    showChoice(std::nullopt);
}

// Builds one side's title and preview and records both labels with their colour. The colour is
// kept as a pointer to a ViewColors member, not as a value, so that applyColors() can look it up
// again after the palette has changed.
QWidget *ConflictHunkCard::snippet(const QString &label, const QByteArray &bytes, QColor ViewColors::*color)
{
    auto *box = new QWidget(this);
    auto *layout = columnLayout(box, 2);
    auto *title = plainLabel(label, viewFont(10.5, QFont::Medium), box);
    layout->addWidget(title);
    const QString text = ConflictResolverSheet::snippetText(bytes);
    auto *preview = plainLabel(text, monospacedFont(11), box);
    preview->setAccessibleName(label + QStringLiteral(" Side"));
    preview->setMargin(4);
    preview->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    preview->setAutoFillBackground(true);
    preview->setMinimumWidth(1);
    // The preview does not wrap, so a long source line would otherwise ask for its full width.
    // Ignoring the width hint and allowing a width of 1 lets the column set the card's width.
    preview->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    layout->addWidget(preview);
    m_snippetLabels.append({title, color});
    // The flag records that the side has no text, which lets applyColors() dim the "(nothing)"
    // placeholder without comparing strings.
    m_snippetTexts.append({preview, color, lenient(bytes).isEmpty()});
    return box;
}

QString ConflictHunkCard::oursPreview() const
{
    return std::get<0>(m_snippetTexts.value(0))->text();
}

QString ConflictHunkCard::theirsPreview() const
{
    return std::get<0>(m_snippetTexts.value(1))->text();
}

QToolButton *ConflictHunkCard::segment(ConflictHunkChoice choice) const
{
    return m_segments.value(int(choice));
}

// Sets the whole visible state from the given choice: at most one segment is checked, and Reset
// shows only while there is something to reset. It emits no choiceChanged, so the sheet can call
// it for each card without starting another round.
void ConflictHunkCard::showChoice(const std::optional<ConflictHunkChoice> &choice)
{
    m_choice = choice;
    for (ConflictHunkChoice each : allConflictHunkChoices())
        m_segments[int(each)]->setChecked(choice == each);
    m_reset->setVisible(choice.has_value());
    // The border's colour depends on m_choice and is drawn in paintEvent(), so a repaint has to be
    // asked for.
    update();
}

// Works out the colours from the card's current palette and sets them on the recorded labels. Runs
// at construction and on each palette change, so a switch between light and dark reaches cards
// already on screen.
void ConflictHunkCard::applyColors()
{
    const ViewColors colors = ViewColors::from(palette());
    for (const auto &[label, color] : std::as_const(m_snippetLabels))
        setWidgetTextColor(*label, colors.*color);
    for (const auto &[preview, color, empty] : std::as_const(m_snippetTexts)) {
        QPalette palette = preview->palette();
        palette.setColor(QPalette::Window, mixColors(colors.*color, colors.canvas, 0.07));
        for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text})
            palette.setColor(role, empty ? colors.secondaryText : colors.primaryText);
        preview->setPalette(palette);
    }
}

void ConflictHunkCard::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        applyColors();
}

void ConflictHunkCard::paintEvent(QPaintEvent *)
{
    const ViewColors colors = ViewColors::from(palette());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Moved in by half a pixel so that the 1-pixel pen runs along pixel centres; on the widget's
    // edge, half of the line would be clipped.
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setBrush(palette().color(QPalette::Base));
    // Green once a choice is made, orange while the conflict is open.
    painter.setPen(QPen(m_choice ? withAlpha(colors.green, 0.4) : withAlpha(colors.orange, 0.5), 1));
    painter.drawRoundedRect(card, 8, 8);
}

ConflictResolverSheet::ConflictResolverSheet(AppState &state, const QString &path,
                                             std::shared_ptr<Confirmer> confirmer, QWidget *parent)
    : SheetDialog(QStringLiteral("Resolve Conflict"), minimumWidth, 10, parent), m_state(state), m_path(path),
      m_confirmer(std::move(confirmer))
{
    setMinimumSize(minimumWidth, minimumHeight);
    // Lifts any upper limit on the size, so the sheet can be enlarged beyond the ideal size set
    // next.
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    resize(idealWidth, idealHeight);
    column()->setContentsMargins(16, 16, 16, 16);

    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    auto *icon = new QLabel(this);
    icon->setPixmap(symbolIcon(Symbol::merge, ViewColors::from(palette()).orange, 16).pixmap(16, 16));
    header->addWidget(icon);
    header->addWidget(plainLabel(QStringLiteral("Resolve Conflict"), viewFont(13, QFont::DemiBold), this));
    auto *pathLabel = new ElidedLabel(Qt::ElideMiddle, this);
    pathLabel->setFont(monospacedFont(12));
    pathLabel->setText(path);
    pathLabel->setAccessibleName(path);
    colorText(pathLabel, &ViewColors::secondaryText);
    header->addWidget(pathLabel, 1);
    m_progress = plainLabel(QString(), viewFont(11.5, QFont::Medium), this);
    // The text starts empty and changes with each choice, so the label gets a fixed name here in
    // place of the empty one from plainLabel().
    m_progress->setAccessibleName(QStringLiteral("Conflicts Open"));
    m_progress->hide();
    header->addWidget(m_progress);
    column()->addLayout(header);

    m_body = new QStackedWidget(this);
    auto *loading = new QWidget(m_body);
    auto *loadingLayout = new QVBoxLayout(loading);
    loadingLayout->addWidget(new BusyIndicator(24, loading), 0, Qt::AlignCenter);
    m_body->addWidget(loading);
    auto *error = new QWidget(m_body);
    auto *errorLayout = new QVBoxLayout(error);
    errorLayout->setContentsMargins(0, 0, 0, 0);
    m_message = plainLabel(QString(), viewFont(12), error);
    m_message->setAccessibleName(QStringLiteral("Load Error"));
    m_message->setWordWrap(true);
    colorText(m_message, &ViewColors::red);
    errorLayout->addWidget(m_message);
    errorLayout->addStretch(1);
    m_body->addWidget(error);
    m_body->addWidget(makeWholeFilePage());
    m_body->addWidget(makeTextMergePage());
    column()->addWidget(m_body, 1);
    makeFooter();

    // Comes after every page and the footer has been built, since loaded() writes to the editor,
    // the cards' column and the Save button. An answer that came back at once would still find
    // them all.
    const QPointer<ConflictResolverSheet> self(this);
    state.operations().loadConflict(path, [self](const EngineOutcome<OperationsState::ConflictLoad> &outcome) {
        if (!self)
            return;
        if (!outcome.value) {
            // An outcome without a value counts as a failure even when it has no error text; the
            // error page then opens with an empty message instead of the busy indicator running
            // on.
            self->loaded(outcome.error.value_or(QString()), std::nullopt, std::nullopt);
            return;
        }
        self->loaded(std::nullopt, outcome.value->versions, outcome.value->document);
    });
}

ConflictResolverSheet::~ConflictResolverSheet() = default;

QWidget *ConflictResolverSheet::makeWholeFilePage()
{
    auto *page = new QWidget(m_body);
    auto *layout = columnLayout(page, 10);
    m_wholeFileText = plainLabel(QString(), viewFont(12), page);
    m_wholeFileText->setWordWrap(true);
    layout->addWidget(m_wholeFileText);
    auto *buttons = new QHBoxLayout;
    m_useOurs = new QPushButton(QStringLiteral("Use Ours (Current Branch)"), page);
    m_useTheirs = new QPushButton(QStringLiteral("Use Theirs (Incoming)"), page);
    for (QPushButton *button : {m_useOurs, m_useTheirs}) {
        // With auto-default on, Return in a dialog could press one of these buttons, and either
        // one settles the whole file at once.
        button->setAutoDefault(false);
        button->setAccessibleName(button->text());
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    connect(m_useOurs, &QPushButton::clicked, this, [this] { resolveWhole(ConflictResolutionSide::ours); });
    connect(m_useTheirs, &QPushButton::clicked, this, [this] { resolveWhole(ConflictResolutionSide::theirs); });
    layout->addLayout(buttons);
    layout->addStretch(1);
    return page;
}

QWidget *ConflictResolverSheet::makeTextMergePage()
{
    auto *page = new QWidget(m_body);
    auto *layout = columnLayout(page, 10);

    layout->addWidget(makeSidePanes(page));

    auto *lower = new QHBoxLayout;
    lower->setSpacing(10);
    lower->addWidget(makeHunkColumn(page));
    lower->addLayout(makeResultColumn(page), 1);
    layout->addLayout(lower, 1);
    return page;
}

// Base, ours and theirs side by side.
QWidget *ConflictResolverSheet::makeSidePanes(QWidget *page)
{
    auto *panes = new QHBoxLayout;
    panes->setSpacing(8);
    // The panes are stored in the order base, ours, theirs, and loaded() fills them by that
    // position.
    for (const QString &title : {QStringLiteral("Base (common ancestor)"), QStringLiteral("Ours (current branch)"),
                                 QStringLiteral("Theirs (incoming)")}) {
        auto *pane = new QVBoxLayout;
        pane->setSpacing(4);
        QLabel *label = plainLabel(title, viewFont(11.5, QFont::DemiBold), page);
        colorText(label, &ViewColors::secondaryText);
        pane->addWidget(label);
        auto *view = new PlainTextView(false, page);
        view->setAccessibleName(title);
        pane->addWidget(view, 1);
        panes->addLayout(pane, 1);
        m_panes.append(view);
    }
    // A layout cannot be given a fixed height, so the panes are wrapped in a widget. The height
    // left over goes to the cards and the result below.
    auto *panesBox = new QWidget(page);
    panesBox->setLayout(panes);
    panes->setContentsMargins(0, 0, 0, 0);
    panesBox->setFixedHeight(210);
    return panesBox;
}

// The conflicts' cards under "Conflicts" and the choice for all of them.
QWidget *ConflictResolverSheet::makeHunkColumn(QWidget *page)
{
    auto *hunkColumn = new QWidget(page);
    hunkColumn->setFixedWidth(330);
    auto *hunkLayout = columnLayout(hunkColumn, 6);
    auto *hunkHeader = new QHBoxLayout;
    hunkHeader->addWidget(plainLabel(QStringLiteral("Conflicts"), viewFont(12, QFont::DemiBold), hunkColumn));
    hunkHeader->addStretch(1);
    m_applyAll = new QToolButton(hunkColumn);
    m_applyAll->setText(QStringLiteral("All…"));
    m_applyAll->setAccessibleName(QStringLiteral("Choose for All Conflicts"));
    m_applyAll->setAutoRaise(true);
    m_applyAll->setPopupMode(QToolButton::InstantPopup);
    auto *allMenu = new QMenu(m_applyAll);
    for (ConflictHunkChoice choice : allConflictHunkChoices())
        connect(allMenu->addAction(title(choice)), &QAction::triggered, this, [this, choice] { applyAll(choice); });
    m_applyAll->setMenu(allMenu);
    hunkHeader->addWidget(m_applyAll);
    hunkLayout->addLayout(hunkHeader);
    auto *scroll = new QScrollArea(hunkColumn);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *cards = new QWidget(scroll);
    m_cardColumn = columnLayout(cards, 10, {0, 0, 4, 0});
    // This stretch stays the last item, keeping a few cards at the top of the column; loaded()
    // inserts each card in front of it.
    m_cardColumn->addStretch(1);
    scroll->setWidget(cards);
    hunkLayout->addWidget(scroll, 1);
    return hunkColumn;
}

QLayout *ConflictResolverSheet::makeResultColumn(QWidget *page)
{
    auto *resultColumn = new QVBoxLayout;
    resultColumn->setSpacing(4);
    auto *resultHeader = new QHBoxLayout;
    resultHeader->addWidget(plainLabel(QStringLiteral("Result"), viewFont(12, QFont::DemiBold), page));
    m_editedNote = plainLabel(QStringLiteral("edited by hand — choosing a side again regenerates it"), viewFont(11), page);
    colorText(m_editedNote, &ViewColors::secondaryText);
    m_editedNote->hide();
    resultHeader->addWidget(m_editedNote);
    resultHeader->addStretch(1);
    m_notUTF8 = plainLabel(QStringLiteral("Not UTF-8: edit by choosing sides only"), viewFont(11), page);
    colorText(m_notUTF8, &ViewColors::orange);
    m_notUTF8->hide();
    resultHeader->addWidget(m_notUTF8);
    resultColumn->addLayout(resultHeader);
    m_result = new PlainTextView(true, page);
    m_result->setAccessibleName(QStringLiteral("Merge Result"));
    // The flag switches contentToSave() from the rendered bytes to the editor's text until the
    // next choice regenerates the result.
    connect(m_result, &PlainTextView::userEdited, this, [this] {
        m_resultEdited = true;
        m_editedNote->show();
    });
    resultColumn->addWidget(m_result, 1);
    return resultColumn;
}

void ConflictResolverSheet::makeFooter()
{
    addButtonRow(QStringLiteral("Save & Mark Resolved"), [this] { save(false); });
    // Qt reads a single & in a button's text as the mark of a shortcut key; && draws one
    // ampersand.
    saveButton()->setText(QStringLiteral("Save && Mark Resolved"));
    m_mergeTool = new QPushButton(QStringLiteral("Open in ") + m_state.operations().externalMergeToolDisplayName() +
                                      QStringLiteral("…"),
                                  this);
    m_mergeTool->setAutoDefault(false);
    m_mergeTool->setAccessibleName(m_mergeTool->text());
    connect(m_mergeTool, &QPushButton::clicked, this, [this] {
        // Both are copied to locals because a receiver of closeRequested() may delete the sheet,
        // after which m_state and m_path could no longer be read. resolveWhole() keeps to the same
        // order.
        AppState &state = m_state;
        const QString path = m_path;
        emit closeRequested();
        state.operations().openInExternalMergeTool(path);
    });
    m_saveError = plainLabel(QString(), viewFont(11.5), this);
    m_saveError->setAccessibleName(QStringLiteral("Save Error"));
    m_saveError->setWordWrap(true);
    colorText(m_saveError, &ViewColors::red);
    m_saveError->hide();
    buttonRow()->insertWidget(0, m_mergeTool);
    buttonRow()->insertWidget(1, m_saveError, 1);
    connect(this, &SheetDialog::cancelRequested, this, &ConflictResolverSheet::closeRequested);
    // Stays hidden until loaded() has a text merge to save, so the loading, error and whole-file
    // pages offer only the merge tool and Cancel in this row.
    saveButton()->hide();
}

// Ends the loading state in one of three ways: an error shows its message, versions without a
// document offer one side for the whole file, and a document fills the text merge. Without an
// error, versions must be set, as both later paths read them unchecked.
void ConflictResolverSheet::loaded(const std::optional<QString> &error,
                                   const std::optional<ConflictFileVersions> &versions,
                                   const std::optional<MergeConflictDocument> &document)
{
    if (error) {
        m_loadError = error;
        m_message->setText(*error);
        m_body->setCurrentIndex(errorPage);
        return;
    }
    m_versions = versions;
    m_document = document;
    if (!m_document) {
        m_wholeFileText->setText(
            m_versions->isBinary()
                ? QStringLiteral("This is a binary conflict. Pick one side for the whole file.")
                : QStringLiteral("One side deleted or replaced this path (or it is a symlink / submodule). Pick one "
                                 "side for the whole file."));
        m_wholeFileText->setAccessibleName(m_wholeFileText->text());
        m_body->setCurrentIndex(wholeFilePage);
        return;
    }
    const std::optional<QByteArray> sides[] = {m_versions->base, m_versions->ours, m_versions->theirs};
    // A side that does not exist gets a sentence of its own, which tells it apart from an existing
    // but empty file, whose pane stays blank.
    for (int side = 0; side < 3; ++side)
        m_panes[side]->setText(sides[side] ? lenient(*sides[side]) : QStringLiteral("(file does not exist on this side)"));
    for (const MergeConflictHunk &hunk : m_document->hunks()) {
        auto *card = new ConflictHunkCard(hunk, m_cardColumn->parentWidget());
        connect(card, &ConflictHunkCard::choiceChanged, this, &ConflictResolverSheet::setChoice);
        // The stretch is last, so count() - 1 is the place just before it: the first card goes in
        // at 0, the second at 1. Cards thus keep the order of the hunks, and renderProgress()
        // relies on that to pair them by position.
        m_cardColumn->insertWidget(m_cardColumn->count() - 1, card);
        m_cards.append(card);
    }
    const QByteArray rendered = m_document->render({}, oursLabel, theirsLabel);
    // Checked once, on the render without any choice, and kept for the life of the sheet. It
    // settles whether the editor accepts typing.
    m_isUTF8 = isValidUTF8(rendered);
    m_notUTF8->setVisible(!m_isUTF8);
    m_result->setEditable(m_isUTF8);
    m_result->setText(lenient(rendered));
    // Leaves no undo step from before this text, so undo cannot take the editor back to its state
    // before the load.
    m_result->document()->clearUndoRedoStacks();
    saveButton()->show();
    m_body->setCurrentIndex(textMergePage);
    renderProgress();
}

// Counts the hunks without a stored choice and brings the progress line and the cards in step with
// m_choices. With three hunks and a choice for one of them, the line reads "2 of 3 conflicts open"
// in orange; after the last choice it reads "All 3 conflicts chosen" in green.
void ConflictResolverSheet::renderProgress()
{
    if (!m_document) {
        m_progress->hide();
        return;
    }
    const QList<MergeConflictHunk> hunks = m_document->hunks();
    const auto open = std::count_if(hunks.cbegin(), hunks.cend(),
                                    [this](const MergeConflictHunk &hunk) { return !m_choices.contains(hunk.index); });
    if (open > 0) {
        m_progress->setText(QString::number(open) + QStringLiteral(" of ") + QString::number(hunks.size()) +
                            QStringLiteral(" conflicts open"));
        setWidgetTextTone(*m_progress, &ViewColors::orange);
    } else {
        m_progress->setText(QStringLiteral("All ") + QString::number(hunks.size()) + QStringLiteral(" conflicts chosen"));
        setWidgetTextTone(*m_progress, &ViewColors::green);
    }
    m_progress->show();
    for (ConflictHunkCard *card : std::as_const(m_cards)) {
        const qint64 index = m_cards.indexOf(card) < hunks.size() ? hunks[m_cards.indexOf(card)].index : -1;
        card->showChoice(m_choices.contains(index) ? std::optional(m_choices.value(index)) : std::nullopt);
    }
}

// Replaces the whole result with a render of the current choices, so hand edits anywhere in the
// file are dropped, not just those in the hunk that changed.
void ConflictResolverSheet::regenerate()
{
    if (!m_document)
        return;
    m_result->setText(lenient(m_document->render(m_choices, oursLabel, theirsLabel)));
    // Cleared after setText(), so the flag ends up false even if replacing the text were reported
    // as an edit.
    m_resultEdited = false;
    m_editedNote->hide();
    renderProgress();
}

// An empty choice removes the entry, which makes the hunk open again. The key is the hunk's own
// index, not its position in the list.
void ConflictResolverSheet::setChoice(const std::optional<ConflictHunkChoice> &choice, qint64 hunk)
{
    if (choice)
        m_choices.insert(hunk, *choice);
    else
        m_choices.remove(hunk);
    regenerate();
}

void ConflictResolverSheet::applyAll(ConflictHunkChoice choice)
{
    if (!m_document)
        return;
    // Choices made earlier are overwritten too. The result is rendered once after the loop, not
    // once per hunk.
    for (const MergeConflictHunk &hunk : m_document->hunks())
        m_choices.insert(hunk.index, choice);
    regenerate();
}

QByteArray ConflictResolverSheet::contentToSave() const
{
    if (!m_document)
        return {};
    // Only a UTF-8 result can be edited, so a file in another encoding is always saved as rendered.
    return m_resultEdited ? m_result->text().toUtf8() : m_document->render(m_choices, oursLabel, theirsLabel);
}

// The button calls this with force off. If markers remain, the save stops at a question, and
// agreeing to it calls save(true), which reads the content afresh and skips the marker check. A
// call during a running save, or without a document, does nothing.
void ConflictResolverSheet::save(bool force)
{
    if (!m_document || m_saving)
        return;
    const QByteArray content = contentToSave();
    if (!force && MergeConflictDocument::containsConflictMarkers(content)) {
        // With nobody to ask, content that still has markers is not saved.
        if (!m_confirmer)
            return;
        Alert alert = proceedOrCancel(QStringLiteral("Save Anyway"),
                                      ReturnKey::cancels, QStringLiteral("Keep Editing"));
        alert.message = QStringLiteral("The result still contains conflict markers");
        alert.informativeText = QStringLiteral("Lines starting with <<<<<<< or >>>>>>> remain. Saving marks '") + m_path +
                                QStringLiteral("' as resolved as-is (undoable via Ctrl+Alt+Z).");
        const QPointer<ConflictResolverSheet> self(this);
        // Only button 0 goes on with the save; any other answer leaves the sheet as it was, with
        // choices and edits kept.
        m_confirmer->present(alert, [self](int button) {
            if (self && button == 0)
                self->save(true);
        });
        return;
    }
    // The sheet stays until the file is written and staged, so that a failure loses nothing.
    m_saving = true;
    m_saveError->hide();
    saveButton()->setEnabled(false);
    const QPointer<ConflictResolverSheet> self(this);
    m_state.operations().saveConflictResolutionReporting(m_path, content, [self](const ActionOutcome &outcome) {
        if (!self)
            return;
        // Released on success and failure alike, so after a failed save the user can try again
        // with the same content.
        self->m_saving = false;
        self->saveButton()->setEnabled(true);
        if (outcome.succeeded()) {
            emit self->closeRequested();
            return;
        }
        self->m_saveError->setText(outcome.error.value_or(QStringLiteral("The file could not be saved.")));
        self->m_saveError->show();
    });
}

// Takes one side for the whole path. The sheet closes before the operation starts, so unlike
// save() it does not wait for the outcome or show an error of its own.
void ConflictResolverSheet::resolveWhole(ConflictResolutionSide side)
{
    AppState &state = m_state;
    const QString path = m_path;
    emit closeRequested();
    state.operations().resolveConflictUsing(path, side);
}

} // namespace brindlemoor
