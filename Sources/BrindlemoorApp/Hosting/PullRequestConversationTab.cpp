/*
 * Shows a pull request's description, reviews and comments in a scroll area above a composer that
 * posts comments and submits reviews. The detail handed in is stored and the scrolled content
 * rebuilt from it, while the composer's widgets live as long as the view and are only re-rendered.
 * Both kinds of submission go through one runner, which allows a single operation at a time, keeps
 * the draft on failure and emits posted() on success. A successful submission also sets a flag,
 * and the next detail that differs uses it to scroll to the new card.
 */
#include "Hosting/PullRequestConversationTab.h"

#include "Hosting/CommentCard.h"
#include "Hosting/MarkdownText.h"
#include "State/PullRequests/PullRequestsState.h"
#include "Theme/AppTheme.h"
#include "Theme/SharedWidgets.h"
#include "Theme/ViewTheme.h"
#include "Theme/WindowIcons.h"
#include "Theme/FormLayout.h"

#include "Text/CountedNoun.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QShortcut>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace brindlemoor {

namespace {

// Limits in pixels between which resizeEvent() chooses the editor's height.
constexpr int composerEditorMinimumHeight = 64;
constexpr int composerEditorMaximumHeight = 120;

// The description's box: a filled rounded shape in the chrome colour.
void paintDescriptionBox(QPainter &painter, const QWidget &box)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ViewColors::from(box.palette()).chrome);
    painter.drawRoundedRect(QRectF(box.rect()), 8, 8);
}

QLabel *conversationText(const QString &text, double points, QFont::Weight weight, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFont(viewFont(points, weight));
    label->setWordWrap(true);
    setWidgetTextColor(*label, color);
    return label;
}

QPushButton *conversationButton(const QString &title, QWidget *parent)
{
    auto *button = new QPushButton(title, parent);
    button->setFont(viewFont(12));
    button->setAutoDefault(false);
    return button;
}

// Both pointers refer to string literals, which live for the whole program, so the struct can be
// copied and returned freely.
struct ConversationVerdictLook {
    const char *symbol;
    const char *word;
};

// latestVerdicts() drops commented and pending reviews before their look is asked for, so in this
// view the final return serves dismissed reviews. A caller passing an unfiltered review would get
// the dismissed wording for those states too.
ConversationVerdictLook verdictLook(PullRequestReviewState state)
{
    switch (state) {
    case PullRequestReviewState::approved:
        return {"checkmark.seal.fill", "approved"};
    case PullRequestReviewState::changesRequested:
        return {"exclamationmark.bubble.fill", "requested changes"};
    case PullRequestReviewState::dismissed:
    case PullRequestReviewState::commented:
    case PullRequestReviewState::pending:
        break;
    }
    return {"minus.circle", "review dismissed"};
}

QColor verdictColor(PullRequestReviewState state, const ViewColors &colors)
{
    switch (state) {
    case PullRequestReviewState::approved:
        return colors.green;
    case PullRequestReviewState::changesRequested:
        return colors.red;
    default:
        return colors.secondaryText;
    }
}

} // namespace

// Builds the permanent widgets first, then the content and the composer's state, because
// buildContent() needs the scroll area and renderComposer() touches the editor, error label, busy
// indicator and buttons. The request and the provider are fixed for the view's lifetime; only the
// detail changes later.
PullRequestConversationView::PullRequestConversationView(PullRequestsState &state, const PullRequestItem &pr,
                                                         HostingProviderKind provider, QWidget *parent)
    : QWidget(parent), m_state(state), m_pr(pr), m_provider(provider)
{
    QVBoxLayout *column = columnLayout(this, 0);

    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setAccessibleName(QStringLiteral("Conversation"));
    column->addWidget(m_scroll, 1);
    column->addWidget(new Divider(Qt::Horizontal, Divider::usualOpacity, 0, this));

    auto *composer = new QWidget(this);
    fillWithCanvas(*composer);
    QVBoxLayout *composerColumn = columnLayout(composer, 8, {12, 12, 12, 12});
    m_editor = new QPlainTextEdit(composer);
    m_editor->setFont(viewFont(12.5));
    m_editor->setPlaceholderText(QStringLiteral("Leave a comment (Markdown supported)…"));
    m_editor->setAccessibleName(QStringLiteral("Comment"));
    // Tab moves the focus on to the next control instead of inserting a tab character, so the
    // keyboard can leave the editor.
    m_editor->setTabChangesFocus(true);
    m_editor->setFixedHeight(composerEditorMinimumHeight);
    composerColumn->addWidget(m_editor);
    m_error = new QLabel(composer);
    m_error->setTextFormat(Qt::PlainText);
    m_error->setWordWrap(true);
    m_error->setFont(viewFont(11.5));
    m_error->hide();
    composerColumn->addWidget(m_error);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    m_busy = new BusyIndicator(14, composer);
    m_busy->setAccessibleName(QStringLiteral("Posting"));
    m_busy->hide();
    buttons->addWidget(m_busy);
    buttons->addStretch(1);
    // A button the provider does not support is not created at all, so renderComposer() has to
    // test the approve and request-changes pointers before using them.
    const QList<PullRequestReviewEvent> events = supportedReviewEvents(provider);
    if (events.contains(PullRequestReviewEvent::requestChanges)) {
        m_requestChanges = conversationButton(QStringLiteral("Request Changes"), composer);
        connect(m_requestChanges, &QPushButton::clicked, this, [this] { submit(PullRequestReviewEvent::requestChanges); });
        buttons->addWidget(m_requestChanges);
    }
    if (events.contains(PullRequestReviewEvent::approve)) {
        m_approve = conversationButton(QStringLiteral("Approve"), composer);
        connect(m_approve, &QPushButton::clicked, this, [this] { submit(PullRequestReviewEvent::approve); });
        buttons->addWidget(m_approve);
    }
    m_comment = conversationButton(QStringLiteral("Comment"), composer);
    m_comment->setToolTip(QStringLiteral("Post the comment (Ctrl+Return)"));
    connect(m_comment, &QPushButton::clicked, this, [this] { post(); });
    buttons->addWidget(m_comment);
    composerColumn->addLayout(buttons);
    column->addWidget(composer);

    // The editor keeps Return for new lines; Ctrl+Return posts from anywhere in the tab, as the button
    // says, and does nothing while the button is disabled.
    auto *postShortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), this);
    // Limits the shortcut to times when this view or one of its children has the focus. Return and
    // the keypad's Enter are different keys in Qt, hence two shortcuts.
    postShortcut->setContext(Qt::WidgetWithChildrenShortcut);
    auto *postShortcutEnter = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Enter), this);
    postShortcutEnter->setContext(Qt::WidgetWithChildrenShortcut);
    for (QShortcut *shortcut : {postShortcut, postShortcutEnter}) {
        connect(shortcut, &QShortcut::activated, this, [this] {
            if (m_comment->isEnabled())
                post();
        });
    }
    // Each edit decides anew which buttons are enabled, since that depends on whether the trimmed
    // draft is empty.
    connect(m_editor, &QPlainTextEdit::textChanged, this, [this] { renderComposer(); });

    buildContent();
    renderComposer();
}

// Replaces the shown detail, and after a successful submission brings the first card with an
// unknown id into view.
void PullRequestConversationView::setDetail(const std::optional<PullRequestDetail> &detail)
{
    if (detail == m_detail)
        return;
    // Must be collected before m_detail is replaced; afterwards every id would count as already
    // shown and no new card could be found.
    const QSet<QString> shown = cardIds(m_detail);
    m_detail = detail;
    buildContent();
    // Reads and clears the flag in one step, so one submission causes at most one jump. An equal
    // detail returns earlier and leaves the flag set, so a reload that does not yet contain the
    // new entry does not use it up.
    if (!std::exchange(m_revealPosted, false))
        return;
    // Only m_content is searched, which buildContent() has just replaced, so the old cards are not
    // among the results.
    for (CommentCard *card : m_content->findChildren<CommentCard *>()) {
        if (!shown.contains(card->comment().id)) {
            m_scroll->ensureWidgetVisible(card, 0, 14);
            return;
        }
    }
}

// Has to follow the rules by which cards are made: one for each comment, and one for each review
// that has a body. If a review without a body gave an id here, or a card were made without one,
// setDetail() would compare against the wrong set.
QSet<QString> PullRequestConversationView::cardIds(const std::optional<PullRequestDetail> &detail)
{
    QSet<QString> ids;
    if (!detail)
        return ids;
    for (const PullRequestComment &comment : detail->comments)
        ids.insert(comment.id);
    for (const PullRequestReview &review : detail->reviews)
        if (!review.body.isEmpty())
            ids.insert(review.id);
    return ids;
}

// Keeps one verdict per author, the last in list order; submission times are not compared, so the
// input has to run from oldest to newest. With approved by ana, commented by ben and then changes
// requested by ana, the result is the single entry of ana requesting changes. A dismissed review
// counts as a verdict and replaces an earlier approval.
QList<PullRequestReview> PullRequestConversationView::latestVerdicts(const QList<PullRequestReview> &reviews)
{
    QList<PullRequestReview> latest;
    for (const PullRequestReview &review : reviews) {
        // Skipped reviews leave an earlier verdict standing: a comment made after an approval does
        // not cancel the approval.
        if (review.state == PullRequestReviewState::commented || review.state == PullRequestReviewState::pending)
            continue;
        const auto same = std::find_if(latest.begin(), latest.end(),
                                       [&](const PullRequestReview &kept) { return kept.author == review.author; });
        if (same != latest.end())
            *same = review;
        else
            latest.append(review);
    }
    // QString's operator< compares UTF-16 code units, which orders as code points outside surrogates.
    std::sort(latest.begin(), latest.end(),
              [](const PullRequestReview &a, const PullRequestReview &b) { return a.author < b.author; });
    return latest;
}

// Serves the case where reviews exist but none is a verdict, so the count is that of commented and
// pending reviews.
QString PullRequestConversationView::reviewCountLine(qsizetype count)
{
    return countedNoun(count, "review comment", "review comments") + QStringLiteral(", no approvals yet.");
}

// Builds a whole new content widget from m_detail and swaps it in, which keeps detail and theme
// changes on one path. Without a detail the content is an empty canvas.
void PullRequestConversationView::buildContent()
{
    const ViewColors colors = ViewColors::from(palette());
    auto *content = new QWidget;
    fillWithCanvas(*content);
    QVBoxLayout *column = columnLayout(content, 14, {14, 14, 14, 14});
    if (m_detail) {
        column->addWidget(descriptionCard(m_detail->body));
        if (!m_detail->reviews.isEmpty())
            column->addWidget(reviewsSummary(m_detail->reviews));
        for (const PullRequestComment &comment : std::as_const(m_detail->comments))
            column->addWidget(new CommentCard(comment, content));
        if (m_detail->comments.isEmpty())
            column->addWidget(conversationText(QStringLiteral("No comments yet."), 12, QFont::Normal, colors.tertiaryText, content));
    }
    column->addStretch(1);
    // The new content keeps the place the user scrolled to, and its cards stand where they will be
    // drawn, so that one can be brought into view at once.
    const int place = m_scroll->verticalScrollBar()->value();
    m_content = content;
    // The scroll area takes ownership of the new content and deletes the previous one, so pointers
    // to earlier cards are invalid from here on.
    m_scroll->setWidget(content);
    // Runs the layout now instead of waiting for the event loop; the cards need their positions
    // before setDetail() asks for one to be made visible.
    column->activate();
    // The scroll bar limits the value to its range: with an old place of 900 and a new maximum of
    // 600, the view ends up at 600.
    m_scroll->verticalScrollBar()->setValue(place);
}

QWidget *PullRequestConversationView::descriptionCard(const QString &body)
{
    const ViewColors colors = ViewColors::from(palette());
    auto *card = new PaintedBox(&paintDescriptionBox);
    QVBoxLayout *column = columnLayout(card, 6, {12, 12, 12, 12});
    column->addWidget(conversationText(QStringLiteral("Description"), 11, QFont::DemiBold, colors.secondaryText, card));
    // A body of nothing but whitespace counts as missing, since it would otherwise leave an
    // apparently blank box.
    if (body.trimmed().isEmpty()) {
        column->addWidget(conversationText(QStringLiteral("No description provided."), 12.5, QFont::Normal,
                                           colors.tertiaryText, card));
    } else {
        auto *text = new MarkdownLabel(card);
        text->setFont(viewFont(12.5));
        setWidgetTextColor(*text, colors.primaryText);
        text->setMarkdown(body);
        column->addWidget(text);
    }
    return card;
}

// Lists the current verdict of each author first, then a card for every review with a body. The
// two parts use different lists, so an author can appear once above and several times below.
QWidget *PullRequestConversationView::reviewsSummary(const QList<PullRequestReview> &reviews)
{
    const ViewColors colors = ViewColors::from(palette());
    auto *block = new QWidget;
    QVBoxLayout *column = columnLayout(block, 6);
    column->addWidget(conversationText(QStringLiteral("Reviews"), 11, QFont::DemiBold, colors.secondaryText, block));
    const QList<PullRequestReview> latest = latestVerdicts(reviews);
    // Holds when all reviews are commented or pending; buildContent() does not call this for an
    // empty list.
    if (latest.isEmpty())
        column->addWidget(conversationText(reviewCountLine(reviews.size()), 12, QFont::Normal, colors.tertiaryText, block));
    for (const PullRequestReview &review : latest) {
        const ConversationVerdictLook look = verdictLook(review.state);
        auto *row = new QHBoxLayout;
        row->setSpacing(6);
        auto *symbol = new QLabel(block);
        symbol->setPixmap(windowSymbolPixmap(QString::fromLatin1(look.symbol), verdictColor(review.state, colors), 14,
                                             devicePixelRatioF()));
        symbol->setFixedSize(14, 14);
        row->addWidget(symbol);
        QLabel *author = conversationText(review.author, 12, QFont::Medium, colors.primaryText, block);
        // conversationText() turns wrapping on; here it is turned off so that the name stays on
        // one line, while the verdict beside it takes the remaining width.
        author->setWordWrap(false);
        row->addWidget(author);
        row->addWidget(conversationText(QString::fromLatin1(look.word), 12, QFont::Normal, colors.secondaryText, block), 1);
        column->addLayout(row);
    }
    // Goes through all reviews rather than the latest verdicts, so the text of a superseded or
    // merely commenting review remains readable.
    for (const PullRequestReview &review : reviews) {
        if (review.body.isEmpty())
            continue;
        // Wraps the review as a comment so that the same card can show it. It keeps the review's
        // id, which is what setDetail() compares with cardIds() to find a newly submitted review.
        const PullRequestComment asComment{review.id, review.author, review.body, review.submittedAt,
                                           std::nullopt, std::nullopt, std::nullopt};
        column->addWidget(new CommentCard(asComment, block));
    }
    return block;
}

// The one source of the text for both sending and enabling buttons, so a draft of only spaces
// counts as empty in both.
QString PullRequestConversationView::trimmedDraft() const
{
    return m_editor->toPlainText().trimmed();
}

// Posts the trimmed draft as a comment, and does nothing when it is empty or an operation is under
// way. The text is captured by value, so edits made while posting do not change what is sent.
void PullRequestConversationView::post()
{
    const QString text = trimmedDraft();
    if (text.isEmpty() || m_isPosting)
        return;
    run([this, text](auto finished) {
        m_state.postPullRequestComment(text, m_pr, [finished](const EngineOutcome<std::monostate> &outcome) {
            finished(outcome.error);
        });
    });
}

// Unlike post(), lets an empty text through, because an approval needs none. Whether a change
// request needs text is enforced only by the enabled state of its button.
void PullRequestConversationView::submit(PullRequestReviewEvent event)
{
    if (m_isPosting)
        return;
    const QString text = trimmedDraft();
    run([this, event, text](auto finished) {
        m_state.submitPullRequestReview(event, text, m_pr, [finished](const EngineOutcome<std::monostate> &outcome) {
            finished(outcome.error);
        });
    });
}

// Wraps an operation in the composer's busy state and hands it a callback that must be called once
// it ends, with an error or with nothing for success. Until that call m_isPosting stays set and
// blocks both post() and submit().
void PullRequestConversationView::run(
    const std::function<void(std::function<void(const std::optional<QString> &error)>)> &operation)
{
    // Set before the operation starts, so that a callback arriving during the call itself still
    // finds the state it has to reset.
    m_isPosting = true;
    m_postError.reset();
    renderComposer();
    // The operation can outlive this view, for instance when the tab is closed meanwhile. The
    // guarded pointer becomes null then, and the callback returns without touching anything.
    QPointer<PullRequestConversationView> self(this);
    operation([self](const std::optional<QString> &error) {
        if (!self)
            return;
        // On failure the draft is left in the editor, so the user can try again without retyping;
        // it is cleared only after success.
        if (error) {
            self->m_postError = error;
        } else {
            self->m_editor->clear();
            // Set before posted() is emitted, because a receiver may reload and call setDetail()
            // directly from the signal, and that call reads the flag.
            self->m_revealPosted = true;
            emit self->posted();
        }
        self->m_isPosting = false;
        self->renderComposer();
    });
}

// Derives the composer's whole state from the draft, m_isPosting and m_postError, so it has to be
// called after each change to one of them. With a blank draft on GitHub and nothing running,
// Approve is enabled while Comment and Request Changes are not.
void PullRequestConversationView::renderComposer()
{
    const bool empty = trimmedDraft().isEmpty();
    // With these two providers a change request is offered only once there is text; with others
    // that support it, the button also works on an empty draft.
    const bool needsText = m_provider == HostingProviderKind::github || m_provider == HostingProviderKind::forgejo;
    if (m_requestChanges)
        m_requestChanges->setEnabled(!m_isPosting && !(needsText && empty));
    if (m_approve)
        m_approve->setEnabled(!m_isPosting);
    m_comment->setEnabled(!m_isPosting && !empty);
    m_busy->setVisible(m_isPosting);
    m_error->setVisible(m_postError.has_value());
    m_error->setText(m_postError.value_or(QString()));

    const ViewColors colors = ViewColors::from(palette());
    tintButton(m_comment, colors.accentFill);
    setWidgetTextColor(*m_error, colors.destructiveText);
    // Starts from the editor's own palette and changes only the background role, so its text and
    // selection colours stay as they are.
    QPalette editorPalette = m_editor->palette();
    editorPalette.setColor(QPalette::Base, colors.chrome);
    m_editor->setPalette(editorPalette);
}

// Gives the editor a quarter of the tab's height within its limits: 200 gives 50 and is raised to
// 64, 400 gives 100, and 800 gives 200 and is cut to 120.
void PullRequestConversationView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A short tab gives the conversation the room and the editor its least height; a tall one lets
    // the editor grow to its most.
    m_editor->setFixedHeight(std::clamp(height() / 4, composerEditorMinimumHeight, composerEditorMaximumHeight));
}

// Labels, symbols and cards got their colours when they were built, so the content is rebuilt and
// the composer coloured again. The editor itself is kept, and with it an unsent draft.
void PullRequestConversationView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    renderAfterThemeChange(*this, *event, [this] {
        buildContent();
        renderComposer();
    });
}

} // namespace brindlemoor
