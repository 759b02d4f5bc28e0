/*
 * Shows one line about what the app is doing, chosen by refresh from the app state: a running
 * activity before an error, an error before a completion message. refresh first hides the optional
 * parts and then shows those of the chosen line, so nothing stays over from the previous one. It
 * does not watch the state itself; the home view calls it on every render, and the palette change
 * handler calls it for the colours. The dismiss button only changes the app state, and the line
 * disappears with the refresh that follows.
 */
#include "Home/HomeStatusArea.h"

#include "State/AppState.h"
#include "Theme/FormLayout.h"
#include "Theme/SharedWidgets.h"
#include "Theme/ViewTheme.h"
#include "Theme/WindowIcons.h"

#include "Git/GitTranscript.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace brindlemoor {

HomeStatusArea::HomeStatusArea(AppState &state, QWidget *parent) : QWidget(parent), m_state(state)
{
    auto *outer = columnLayout(this, 0);
    outer->addWidget(new Divider(Qt::Horizontal, 0.45, 0, this));
    auto *body = new QWidget(this);
    auto *column = columnLayout(body, 4, {10, 5, 10, 5});
    auto *line = new QHBoxLayout;
    line->setSpacing(5);
    m_icon = new QLabel(body);
    m_icon->setFixedSize(12, 12);
    m_text = new ElidedLabel(Qt::ElideRight, body);
    m_text->setFont(viewFont(11, QFont::Medium));
    m_count = new QLabel(body);
    m_count->setFont(viewFont(10, QFont::DemiBold));
    m_dismiss = new QToolButton(body);
    m_dismiss->setAutoRaise(true);
    m_dismiss->setAccessibleName(QStringLiteral("Dismiss Error"));
    m_dismiss->setToolTip(QStringLiteral("Dismiss Error"));
    m_dismiss->setFixedSize(18, 18);
    connect(m_dismiss, &QToolButton::clicked, this, [this] { m_state.dismissLastError(); });
    line->addWidget(m_icon);
    line->addWidget(m_text, 1);
    line->addSpacing(4);
    line->addWidget(m_count);
    line->addWidget(m_dismiss);
    column->addLayout(line);
    m_progress = new QProgressBar(body);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(4);
    m_progress->setAccessibleName(QStringLiteral("Activity Progress"));
    column->addWidget(m_progress);
    outer->addWidget(body);
    // Run once here so that an area with nothing to report is hidden from the start.
    refresh();
}

// The label keeps its last text when the area empties, so the line decides, not the label.
QString HomeStatusArea::shownText() const
{
    return m_line == Line::none ? QString() : m_text->text();
}

void HomeStatusArea::refresh()
{
    const ViewColors colors = ViewColors::from(palette());
    const QList<ActivityItem> &activities = m_state.activeActivities.get();
    m_count->hide();
    m_dismiss->hide();
    m_progress->hide();
    m_icon->hide();
    // Only an error sets a help text, so it is cleared for the other lines.
    m_text->setHelp(QString());
    if (!activities.isEmpty()) {
        m_line = Line::activity;
        const ActivityItem &last = activities.last();
        m_text->setText(last.title);
        m_text->setColor(colors.secondaryText);
        // The last activity is named and the others are counted: with three running, its title
        // stands beside "+2".
        if (activities.size() >= 2) {
            m_count->setText(QStringLiteral("+") + QString::number(activities.size() - 1));
            setWidgetTextColor(*m_count, colors.tertiaryText);
            m_count->show();
        }
        // No fraction: a busy bar, not one stuck at zero.
        m_progress->setRange(0, last.progress ? 1000 : 0);
        // The bar counts in thousandths, so a fraction of 0.42 gives 420 of 1000. With no fraction
        // the range is 0 to 0, which Qt draws as busy.
        m_progress->setValue(last.progress ? int(*last.progress * 1000) : 0);
        m_progress->show();
    } else if (const std::optional<QString> &error = m_state.lastError.get()) {
        m_line = Line::error;
        // The message passes through redactCredentials before it reaches the label, the help text
        // and the accessible name, so use `shown` below and not the raw error.
        const QString shown = GitTranscriptEntry::redactCredentials(*error);
        m_text->setText(shown);
        m_text->setHelp(shown);
        m_text->setColor(colors.red);
        m_icon->setPixmap(windowSymbolPixmap(QStringLiteral("exclamationmark.triangle.fill"), colors.red, 12,
                                             devicePixelRatioF()));
        m_icon->show();
        m_dismiss->setIcon(windowSymbolIcon(QStringLiteral("xmark"), &ViewColors::secondaryText, 10));
        m_dismiss->show();
    } else if (const std::optional<QString> &message = m_state.transientStatusMessage.get()) {
        m_line = Line::message;
        m_text->setText(*message);
        m_text->setColor(colors.secondaryText);
        m_icon->setPixmap(windowSymbolPixmap(QStringLiteral("checkmark.circle.fill"), colors.green, 12,
                                             devicePixelRatioF()));
        m_icon->show();
    } else {
        m_line = Line::none;
    }
    m_text->setAccessibleName(m_line == Line::none ? QString() : m_text->text());
    // Hides the whole widget, divider and margins included, so an idle area takes no room above
    // the footer.
    setVisible(m_line != Line::none);
}

void HomeStatusArea::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // refresh resolves colours into label colours and a pixmap, which would keep the old palette
    // otherwise.
    if (event->type() == QEvent::PaletteChange)
        refresh();
}

} // namespace brindlemoor
