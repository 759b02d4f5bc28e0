/*
 * Shows one pull request comment as a card: a header row above a Markdown body. The constructor
 * builds the widgets once from the comment, and those for a missing location, date or link are not
 * made, so their pointers stay null and applyColors() tests them. Colours are kept apart from
 * content: applyColors() runs at the end of construction and again after a palette change, while
 * paintEvent() takes the border colour from the current palette at each paint.
 */
#include "Hosting/CommentCard.h"

#include "Hosting/HostingWebLink.h"
#include "Hosting/MarkdownText.h"
#include "Hosting/PullRequestRow.h"
#include "Theme/AppTheme.h"
#include "Theme/FormLayout.h"
#include "Theme/SharedWidgets.h"
#include "Theme/ViewTheme.h"
#include "Theme/WindowIcons.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

namespace brindlemoor {

namespace {

constexpr int commentCardSymbolSize = 14;

} // namespace

CommentCard::CommentCard(const PullRequestComment &comment, QWidget *parent) : QFrame(parent), m_comment(comment)
{
    auto *column = columnLayout(this, 5, {10, 10, 10, 10});

    auto *header = new QHBoxLayout;
    header->setSpacing(6);
    m_symbol = new QLabel(this);
    m_symbol->setFixedSize(commentCardSymbolSize, commentCardSymbolSize);
    header->addWidget(m_symbol);
    m_author = new QLabel(this);
    // Set before the text, so that markup in an author's name is shown as typed and not rendered.
    m_author->setTextFormat(Qt::PlainText);
    m_author->setText(comment.author);
    m_author->setFont(viewFont(12, QFont::DemiBold));
    header->addWidget(m_author);
    const QString location = locationText(comment);
    if (!location.isEmpty()) {
        m_location = new ElidedLabel(Qt::ElideMiddle, this);
        m_location->setText(location);
        m_location->setFont(monospacedFont(10.5));
        header->addWidget(m_location, 1);
    }
    // Either the location label or this stretch takes the spare width, so the date and the link
    // sit at the right edge in both cases.
    header->addStretch(m_location ? 0 : 1);
    if (comment.createdAt) {
        // The relative wording is worked out once and does not move on while the card stays open;
        // the tooltip gives the full local time.
        m_date = new QLabel(namedRelativeDate(*comment.createdAt, QDateTime::currentDateTimeUtc()), this);
        m_date->setTextFormat(Qt::PlainText);
        m_date->setFont(viewFont(10.5));
        m_date->setToolTip(QLocale().toString(comment.createdAt->toLocalTime(), QLocale::LongFormat));
        header->addWidget(m_date);
    }
    // Without a usable address no button is made. The click handler keeps its own copy of the URL,
    // as the local one is gone by then.
    if (const std::optional<QUrl> url = HostingWebLink::safeURL(comment.url.value_or(QString()))) {
        m_link = new QToolButton(this);
        m_link->setAutoRaise(true);
        m_link->setToolTip(QStringLiteral("Open comment in browser"));
        m_link->setAccessibleName(QStringLiteral("Open comment in browser"));
        m_link->setFocusPolicy(Qt::StrongFocus);
        connect(m_link, &QToolButton::clicked, this, [url = *url] { HostingWebLink::open(url); });
        header->addWidget(m_link);
    }
    column->addLayout(header);

    m_body = new MarkdownLabel(this);
    m_body->setFont(viewFont(12.5));
    m_body->setMarkdown(comment.body);
    column->addWidget(m_body);

    setAccessibleName(comment.author + (location.isEmpty() ? QString() : QStringLiteral(", ") + location));
    applyColors();
}

QString CommentCard::locationText(const PullRequestComment &comment)
{
    if (!comment.path)
        return {};
    return comment.line ? *comment.path + QLatin1Char(':') + QString::number(*comment.line) : *comment.path;
}

void CommentCard::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(ViewColors::from(palette()).hairline, 1));
    painter.setBrush(Qt::NoBrush);
    // The pen is one pixel wide and centred on the path, so half a pixel of inset keeps it whole:
    // the left stroke covers 0 to 1 instead of being half cut off.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
}

void CommentCard::changeEvent(QEvent *event)
{
    QFrame::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        renderAfterThemeChange(*this, *event, [this] { applyColors(); });
}

void CommentCard::applyColors()
{
    const ViewColors colors = ViewColors::from(palette());
    // The symbol is tinted as it is drawn, so each palette change needs a fresh pixmap.
    m_symbol->setPixmap(windowSymbolPixmap(QStringLiteral("person.crop.circle"), colors.secondaryText,
                                           commentCardSymbolSize, devicePixelRatioF()));
    setWidgetTextColor(*m_author, colors.primaryText);
    setWidgetTextColor(*m_body, colors.primaryText);
    if (m_location)
        m_location->setColor(AppThemeColors::resolve(ThemeRole::hashText, AppThemeColors::appearanceOf(palette())));
    if (m_date) {
        setWidgetTextColor(*m_date, colors.tertiaryText);
    }
    if (m_link)
        m_link->setIcon(windowSymbolIcon(QStringLiteral("arrow.up.right.square"), &ViewColors::secondaryText, 14));
}

} // namespace brindlemoor
