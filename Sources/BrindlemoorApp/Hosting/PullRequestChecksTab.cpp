/*
 * Shows either a placeholder or a page with a header and a scrolling list of check rows, switched
 * by a stacked layout. A new summary is stored and the page is then rebuilt from it as a whole; no
 * row is updated in place. A theme change takes the same rebuild path, since the colours are set
 * on the labels when they are made. The header and the rows share the badge that draws a CI state.
 */
#include "Hosting/PullRequestChecksTab.h"

#include "Hosting/HostingWebLink.h"
#include "Hosting/PullRequestBadges.h"
#include "Theme/FormLayout.h"
#include "Theme/SharedWidgets.h"
#include "Theme/ViewTheme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace brindlemoor {

namespace {

// Plain text format is set before the text, so that markup in a string is shown literally instead
// of being detected and rendered as rich text.
QLabel *checksText(const QString &text, double points, QFont::Weight weight, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFont(viewFont(points, weight));
    setWidgetTextColor(*label, color);
    return label;
}

// One check's row: its state, its name over its one line of detail, and its page's link.
QWidget *checkRow(const CICheck &check, const ViewColors &colors)
{
    // Made without a parent; the layout of the list's content widget adopts the row when build()
    // adds it.
    auto *row = new QWidget;
    row->setAccessibleName(check.name);
    auto *line = rowLayout(row, 8, {14, 6, 14, 6});
    line->addWidget(new CIStateBadge(check.state, 12, row));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(1);
    auto *name = new ElidedLabel(Qt::ElideRight, row);
    name->setText(check.name);
    name->setFont(viewFont(12, QFont::Medium));
    name->setColor(colors.primaryText);
    texts->addWidget(name);
    // A missing or empty summary adds no second label, so such a row holds just the check's name.
    if (check.summary && !check.summary->isEmpty()) {
        auto *summary = new ElidedLabel(Qt::ElideRight, row);
        // One line: a multi-line summary shows its lines joined.
        summary->setText(QString(*check.summary).replace(QLatin1Char('\n'), QLatin1Char(' ')));
        summary->setFont(viewFont(11));
        summary->setColor(colors.secondaryText);
        texts->addWidget(summary);
    }
    line->addLayout(texts, 1);
    // The button exists only when safeURL returns a URL, so a check whose address is missing or
    // not accepted has no link at all rather than a disabled one.
    if (const std::optional<QUrl> url = HostingWebLink::safeURL(check.detailsURL.value_or(QString()))) {
        auto *details = new QPushButton(QStringLiteral("Details"), row);
        details->setFont(viewFont(11.5));
        // Inside a dialog a push button is an auto-default by default and could be triggered by
        // Return; this turns that off.
        details->setAutoDefault(false);
        details->setAccessibleName(QStringLiteral("Details of ") + check.name);
        // The lambda holds its own copy of the URL, because the check it came from can be
        // replaced. With the row as context, the connection ends when the row is deleted.
        QObject::connect(details, &QPushButton::clicked, row, [url = *url] { HostingWebLink::open(url); });
        line->addWidget(details);
    }
    return row;
}

} // namespace

PullRequestChecksView::PullRequestChecksView(QWidget *parent)
    : QWidget(parent),
      m_placeholder(new PullRequestPlaceholder(QStringLiteral("checklist"),
                                               QStringLiteral("No CI checks reported for the head commit."), this)),
      m_page(new QWidget(this)),
      m_pageLayout(new QVBoxLayout(m_page)),
      m_stack(new QStackedLayout(this))
{
    fillWithCanvas(*this);
    m_pageLayout->setContentsMargins(0, 0, 0, 0);
    m_pageLayout->setSpacing(0);
    m_stack->addWidget(m_placeholder);
    m_stack->addWidget(m_page);
    build();
}

// Uses the same wording as the labels in CIStateBadge::look, so a change to one text has to be
// made in both places to keep header and tooltip alike.
QString PullRequestChecksView::aggregateLabel(std::optional<CICheckState> aggregate)
{
    if (!aggregate)
        return {};
    switch (*aggregate) {
    case CICheckState::success:
        return QStringLiteral("Checks passed");
    case CICheckState::failure:
        return QStringLiteral("Checks failed");
    case CICheckState::pending:
        return QStringLiteral("Checks running");
    case CICheckState::neutral:
        break;
    }
    return QStringLiteral("Checks neutral or skipped");
}

QString PullRequestChecksView::countsLine(const CIStatusSummary &summary)
{
    QStringList parts;
    const std::map<CICheckState, qint64> counts = summary.countsByState();
    // The explicit list fixes the order of the parts independently of how the map sorts its keys.
    // A state without an entry is left out instead of being shown as zero.
    for (const CICheckState state : {CICheckState::success, CICheckState::failure, CICheckState::pending,
                                     CICheckState::neutral}) {
        if (const auto found = counts.find(state); found != counts.end())
            parts.append(QString::number(found->second) + QLatin1Char(' ') + rawValue(state));
    }
    return parts.join(QStringLiteral(" \u00B7 "));
}

void PullRequestChecksView::setSummary(const std::optional<CIStatusSummary> &summary)
{
    // An equal summary leaves the widgets alone, so a reload that brings the same checks keeps the
    // list's scroll position.
    if (summary == m_summary)
        return;
    m_summary = summary;
    build();
}

void PullRequestChecksView::build()
{
    // No summary and a summary without checks look the same to the user. The previous page stays
    // in place, hidden behind the placeholder, until the next build with checks clears it.
    if (!m_summary || m_summary->checks().isEmpty()) {
        m_stack->setCurrentWidget(m_placeholder);
        return;
    }
    const ViewColors colors = ViewColors::from(palette());
    // takeAt() hands over the layout item but does not delete its widget, so both are deleted
    // here. Deleting the old scroll area also deletes its content and rows, which is why m_content
    // must be set again below.
    while (QLayoutItem *item = m_pageLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    auto *header = new QWidget(m_page);
    auto *headerLine = rowLayout(header, 8, {14, 14, 14, 14});
    headerLine->addWidget(new CIStateBadge(m_summary->aggregate(), 14, header));
    headerLine->addWidget(checksText(aggregateLabel(m_summary->aggregate()), 12.5, QFont::Medium, colors.primaryText, header));
    headerLine->addStretch(1);
    headerLine->addWidget(checksText(countsLine(*m_summary), 11, QFont::Normal, colors.secondaryText, header));
    m_pageLayout->addWidget(header);
    m_pageLayout->addWidget(new Divider(Qt::Horizontal, Divider::usualOpacity, 0, m_page));

    auto *scroll = new QScrollArea(m_page);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setAccessibleName(QStringLiteral("Checks"));
    m_content = new QWidget;
    fillWithCanvas(*m_content);
    auto *rows = columnLayout(m_content, 0, {0, 4, 0, 4});
    for (const CICheck &check : m_summary->checks())
        rows->addWidget(checkRow(check, colors));
    // Takes up the spare height, so that a few rows stay at the top instead of spreading over the
    // viewport.
    rows->addStretch(1);
    scroll->setWidget(m_content);
    m_pageLayout->addWidget(scroll, 1);
    // Made while the page may already be on screen, where new children stay hidden until shown.
    header->show();
    scroll->show();
    // Index 1 is the divider, between the header at 0 and the scroll area at 2; adding a widget
    // before it would shift this index.
    m_pageLayout->itemAt(1)->widget()->show();
    m_stack->setCurrentWidget(m_page);
}

void PullRequestChecksView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    renderAfterThemeChange(*this, *event, [this] { build(); });
}

} // namespace brindlemoor
