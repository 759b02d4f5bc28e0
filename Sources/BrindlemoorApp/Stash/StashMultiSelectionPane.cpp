/*
 * Builds the multi-selection pane once, with a fixed header above a scrolling column of cards, and
 * refills it from one list of stashes. showStashes keeps that list in m_stashes, rewrites the
 * header texts and has makeCard build a new card for each stash. The pane changes no selection
 * itself: its buttons emit signals, the header's copy and drop with the whole kept list, a card's
 * buttons with that card's own stash. cardReferences reads the cards back out of the layout,
 * relying on the names that makeCard gives them.
 */
#include "Stash/StashMultiSelectionPane.h"

#include "Stash/StashActionButton.h"
#include "Stash/StashList.h"
#include "Stash/StashPieces.h"
#include "Theme/FormLayout.h"
#include "Theme/SharedWidgets.h"
#include "Theme/ViewTheme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace brindlemoor {

namespace {

// A rounded card on the control colour with a faint border.
void paintStashCard(QPainter &painter, const QWidget &card)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(withAlpha(ViewColors::from(card.palette()).primaryText, 0.09), 1));
    painter.setBrush(withAlpha(card.palette().color(QPalette::Base), 0.5));
    // The half-pixel inset puts the centre of the one-pixel pen on pixel centres, so the border
    // stays crisp and inside the widget instead of being cut at its edge.
    painter.drawRoundedRect(QRectF(card.rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
}

// The accent tile with the box glyph beside the title.
class SelectionTile final : public QWidget {
public:
    explicit SelectionTile(QWidget *parent) : QWidget(parent) { setFixedSize(34, 34); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const ViewColors colors = ViewColors::from(palette());
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(withAlpha(colors.accent, 0.14));
        painter.drawRoundedRect(QRectF(rect()), 8, 8);
        painter.setBrush(colors.accent);
        // The glyph is a lid over a body: the lid spans x 9 to 25 and y 10 to 14, the body x 10 to
        // 24 and y 15 to 25. Both centre on x 17, half the tile's fixed 34, and one pixel of tint
        // parts them. A new tile size needs new numbers here.
        painter.drawRoundedRect(QRectF(9, 10, 16, 4), 1.5, 1.5);
        painter.drawRoundedRect(QRectF(10, 15, 14, 10), 1.5, 1.5);
    }
};

QLabel *cardLabel(const QString &value, const QFont &font, QWidget *parent)
{
    auto *label = new QLabel(value, parent);
    label->setFont(font);
    // Stash messages go through here, and QLabel would otherwise guess the format and could render
    // a message that looks like markup as rich text.
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

StashMultiSelectionPane::StashMultiSelectionPane(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("stashMultiSelection"));
    auto *column = columnLayout(this, 0);

    auto *header = new QWidget(this);
    fillWithChrome(*header);
    auto *frame = new QHBoxLayout(header);
    frame->setContentsMargins(16, 12, 16, 12);
    auto *summaryBox = new QWidget(header);
    auto *actionsBox = new QWidget(header);
    auto *summary = rowLayout(summaryBox, 10);
    summary->addWidget(new SelectionTile(header));
    auto *lines = new QVBoxLayout;
    lines->setSpacing(2);
    m_title = cardLabel(QString(), viewFont(14, QFont::DemiBold), header);
    m_title->setObjectName(QStringLiteral("stashSelectionTitle"));
    m_range = cardLabel(QString(), viewFont(11), header);
    m_range->setObjectName(QStringLiteral("stashSelectionRange"));
    setWidgetTextTone(*m_range, &ViewColors::secondaryText);
    lines->addWidget(m_title);
    lines->addWidget(m_range);
    summary->addLayout(lines);
    summary->addStretch(1);
    auto *copy = new StashActionButton(QStringLiteral("Copy Refs"), StashButtonRole::secondary, StashButtonSize::regular, header);
    auto *clear = new StashActionButton(QStringLiteral("Clear Selection"), StashButtonRole::secondary,
                                        StashButtonSize::regular, header);
    m_drop = new StashActionButton(QStringLiteral("Drop"), StashButtonRole::destructiveProminent, StashButtonSize::regular,
                                   header);
    m_drop->setObjectName(QStringLiteral("dropSelectedStashes"));
    // The handler reads m_stashes at the moment of the click, so this one connection serves
    // whatever selection showStashes stored last. The drop button works the same way.
    connect(copy, &QPushButton::clicked, this, [this] { emit copyReferencesRequested(m_stashes); });
    connect(clear, &QPushButton::clicked, this, &StashMultiSelectionPane::clearSelectionRequested);
    connect(m_drop, &QPushButton::clicked, this, [this] { emit dropRequested(m_stashes); });
    auto *actions = rowLayout(actionsBox, 7);
    for (QWidget *button : std::initializer_list<QWidget *>{copy, clear, m_drop})
        actions->addWidget(button);
    // Below 600 pixels of row width the buttons move under the summary; at 600 and above they
    // stand beside it.
    auto *wrap = new StashWrappingRow(summaryBox, actionsBox, 600, header);
    wrap->row()->setSpacing(14);
    frame->addWidget(wrap);
    column->addWidget(header);
    column->addWidget(new Divider(Qt::Horizontal, Divider::usualOpacity, 0, this));

    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // The card widget follows the viewport's width. With the horizontal bar switched off, this is
    // what makes long messages wrap instead of running out of reach.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    fillWithCanvas(*scroll->viewport());
    m_cards = new QWidget(scroll);
    fillWithCanvas(*m_cards);
    m_cardColumn = columnLayout(m_cards, 6, {16, 16, 16, 16});
    m_caption = cardLabel(QStringLiteral("SELECTED STASHES (PRESS DELETE TO DROP)"), viewFont(10.5, QFont::DemiBold), m_cards);
    m_caption->setContentsMargins(4, 0, 4, 2);
    setWidgetTextTone(*m_caption, &ViewColors::tertiaryText);
    scroll->setWidget(m_cards);
    column->addWidget(scroll, 1);
}

void StashMultiSelectionPane::showStashes(const QList<StashInfo> &stashes)
{
    // An equal list leaves the cards alone, so a repeated render does not rebuild them. As
    // m_stashes starts empty, an empty list given to a new pane also returns here and the title
    // stays blank.
    if (stashes == m_stashes)
        return;
    m_stashes = stashes;
    m_title->setText(QString::number(stashes.size()) + QStringLiteral(" Stashes Selected"));
    // The last stash's date is written first, so a list ordered newest first reads from the oldest
    // to the newest. The empty case is split off because first() and last() need at least one
    // element.
    m_range->setText(stashes.isEmpty() ? QString()
                                       : stashFullDate(stashes.last().date) + QStringLiteral("  –  ") +
                                             stashFullDate(stashes.first().date));
    m_drop->setText(QStringLiteral("Drop ") + QString::number(stashes.size()) + QStringLiteral(" Stashes…"));
    m_drop->setAccessibleName(m_drop->text());
    // The label's width changes with the count, so the layout is told to ask for the button's size
    // again.
    m_drop->updateGeometry();
    // Cards are few (a selection made by hand); rebuilt whole when the selection changes.
    while (QLayoutItem *item = m_cardColumn->takeAt(0)) {
        // takeAt hands over the layout item but not its widget, so the two are disposed of
        // separately. Cards go by deleteLater, as a rebuild may follow from a click on a card's
        // own button, which must outlive its signal. The caption is kept because it is added again
        // below, and the closing stretch has no widget at all.
        if (item->widget() && item->widget() != m_caption)
            item->widget()->deleteLater();
        delete item;
    }
    m_cardColumn->addWidget(m_caption);
    for (const StashInfo &stash : stashes)
        m_cardColumn->addWidget(makeCard(stash));
    m_cardColumn->addStretch(1);
}

// Builds one card as a child of m_cards and returns it for showStashes to place. The object name
// and the accessible name are more than labels: cardReferences finds cards by the first and takes
// the reference from the second.
QWidget *StashMultiSelectionPane::makeCard(const StashInfo &stash)
{
    auto *card = new PaintedBox(&paintStashCard, m_cards);
    card->setObjectName(QStringLiteral("stashCard"));
    card->setAccessibleName(stash.refName);
    auto *row = rowLayout(card, 10, {12, 9, 12, 9});
    auto *pill = stashPill(StashPillTone::accent, monospacedFont(11, QFont::Bold), 7, 3, 5, false, card);
    pill->setText(stash.refName);
    row->addWidget(pill);
    auto *lines = new QVBoxLayout;
    lines->setSpacing(2);
    auto *meta = new QHBoxLayout;
    meta->setSpacing(6);
    // The chip appears only when a branch name can be parsed from the stash; otherwise the age
    // moves to the start of the line.
    if (const std::optional<QString> branch = stash.parsedBranchName()) {
        auto *chip = stashPill(StashPillTone::neutral, viewFont(10.5, QFont::Medium), 6, 1.5, std::nullopt, true, card);
        chip->setText(*branch);
        meta->addWidget(chip);
    }
    // The age is worked out once, when the card is built, and stays as it is until a different
    // selection rebuilds the cards.
    QLabel *age = cardLabel(StashRowDelegate::ageText(stash.date, QDateTime::currentDateTimeUtc()), viewFont(10.5), card);
    age->setObjectName(QStringLiteral("stashCardAge"));
    setWidgetTextTone(*age, &ViewColors::tertiaryText);
    meta->addWidget(age);
    meta->addStretch(1);
    lines->addLayout(meta);
    QLabel *message = cardLabel(stash.displayMessage(), viewFont(12), card);
    message->setObjectName(QStringLiteral("stashCardMessage"));
    message->setWordWrap(true);
    // Caps the wrapped message at two lines plus two pixels: with a line spacing of 16 that is 34
    // pixels, and further lines are cut off.
    message->setMaximumHeight(2 * message->fontMetrics().lineSpacing() + 2);
    lines->addWidget(message);
    row->addLayout(lines, 1);
    row->addSpacing(8);
    auto *inspect = new StashActionButton(QStringLiteral("Inspect"), StashButtonRole::secondary, StashButtonSize::compact, card);
    inspect->setToolTip(QStringLiteral("Inspect only ") + stash.refName);
    inspect->setAccessibleName(QStringLiteral("Inspect ") + stash.refName);
    // The stash is captured by value, so the card goes on naming its own stash whatever happens to
    // the list it was built from.
    connect(inspect, &QPushButton::clicked, this, [this, stash] { emit inspectRequested(stash); });
    row->addWidget(inspect);
    auto *remove = new SymbolButton(Symbol::cross, QStringLiteral("Remove from selection"), card);
    remove->setAccessibleName(QStringLiteral("Remove ") + stash.refName + QStringLiteral(" from selection"));
    remove->setFixedSize(24, 24);
    connect(remove, &QToolButton::clicked, this, [this, stash] { emit removeFromSelectionRequested(stash); });
    row->addWidget(remove);
    return card;
}

QString StashMultiSelectionPane::title() const
{
    return m_title->text();
}

QString StashMultiSelectionPane::dateRange() const
{
    return m_range->text();
}

QStringList StashMultiSelectionPane::cardReferences() const
{
    QStringList references;
    for (int i = 0; i < m_cardColumn->count(); ++i) {
        // The walk goes through the layout, not the children of m_cards, so old cards still
        // waiting for deletion are left out. The name test skips the caption, and the null test
        // the stretch.
        if (QWidget *widget = m_cardColumn->itemAt(i)->widget(); widget && widget->objectName() == QLatin1String("stashCard"))
            references.append(widget->accessibleName());
    }
    return references;
}

} // namespace brindlemoor
