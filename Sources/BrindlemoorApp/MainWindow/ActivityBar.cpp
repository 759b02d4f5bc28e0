/*
 * Draws one ActivityBarContent at a time. present() stores the value, sets the strip's height,
 * shows or hides the child widgets by kind, then colours and fits the text. The stored value is
 * what later events work from: a palette change presents it again, and a new label width refits
 * its text. Clicks and keys do nothing here beyond emitting the two request signals, so the owner
 * decides what happens and presents the next content.
 */
#include "MainWindow/ActivityBar.h"

#include "Theme/FormLayout.h"
#include "Theme/ViewTheme.h"
#include "Theme/WindowIcons.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QResizeEvent>
#include <QTextLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace brindlemoor {

ActivityBar::ActivityBar(QWidget *parent) : QWidget(parent)
{
    setAccessibleName(QStringLiteral("Activity"));
    setFocusPolicy(Qt::TabFocus);
    auto *outer = columnLayout(this, 0);
    auto *separator = new QFrame(this);
    separator->setFrameShape(QFrame::HLine);
    separator->setFrameShadow(QFrame::Plain);
    outer->addWidget(separator);

    auto *row = rowLayout(nullptr, 5, {10, 5, 10, 0});
    m_icon = new QLabel(this);
    m_icon->setFixedSize(12, 12);
    m_icon->hide();
    m_label = new QLabel(this);
    m_label->setTextFormat(Qt::PlainText);
    m_label->setFont(viewFont(11, QFont::Medium));
    // The ignored width keeps a long text from widening the strip: the label takes what the row
    // leaves, and fitLabel() cuts or wraps the text to that.
    m_label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // The layout settles the label's width, possibly after present() has fitted the text, so each
    // width change has to fit it again.
    m_label->installEventFilter(this);
    m_countLabel = new QLabel(this);
    m_countLabel->setFont(viewFont(10, QFont::DemiBold));
    m_countLabel->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    m_dismiss = new QToolButton(this);
    m_dismiss->setAutoRaise(true);
    m_dismiss->setText(QStringLiteral("✕"));
    m_dismiss->setAccessibleName(QStringLiteral("Dismiss"));
    m_dismiss->setToolTip(QStringLiteral("Dismiss"));
    m_dismiss->setFixedSize(16, 16);
    m_dismiss->hide();
    connect(m_dismiss, &QToolButton::clicked, this, &ActivityBar::dismissRequested);
    row->addWidget(m_icon, 0, Qt::AlignTop);
    row->addWidget(m_label, 1);
    row->addWidget(m_countLabel);
    row->addWidget(m_dismiss, 0, Qt::AlignTop);
    outer->addLayout(row);

    m_progress = new QProgressBar(this);
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(4);
    m_progress->setAccessibleName(QStringLiteral("Progress"));
    m_progress->hide();
    auto *progressRow = new QHBoxLayout;
    progressRow->setContentsMargins(10, 4, 10, 0);
    progressRow->addWidget(m_progress);
    outer->addLayout(progressRow);
    outer->addStretch(1);

    // Collapsed and hidden until present() gets a kind other than idle.
    setFixedHeight(0);
    QWidget::hide();
}

void ActivityBar::present(const ActivityBarContent &content)
{
    using Kind = ActivityBarContent::Kind;
    // changeEvent() passes m_content itself, so content may be the very object assigned to here.
    m_content = content;
    // Goes back to the content's own height first, so a strip that grew for a long error shrinks
    // again for whatever follows it.
    setFixedHeight(content.height);
    if (content.kind == Kind::idle) {
        m_progress->hide();
        setToolTip({});
        QWidget::hide();
        return;
    }
    QWidget::show();
    setToolTip(content.toolTip);
    m_label->setAccessibleName(content.label);
    setAccessibleDescription(content.label);
    const ViewColors colors = ViewColors::from(palette());
    switch (content.kind) {
    case Kind::activity:
        m_icon->hide();
        m_dismiss->hide();
        m_countLabel->setText(content.countText);
        m_countLabel->setVisible(!content.countText.isEmpty());
        m_progress->show();
        // Known progress is a fraction shown in thousandths: 0.425 becomes 425 of 1000.
        if (content.progress) {
            m_progress->setRange(0, 1000);
            m_progress->setValue(qRound(*content.progress * 1000));
        } else {
            m_progress->setRange(0, 0); // indeterminate, animating
        }
        break;
    // An error is the one kind with a dismiss button. The count label keeps its old text while
    // hidden; the next activity sets it anew.
    case Kind::error:
        m_icon->setPixmap(windowSymbolPixmap(QStringLiteral("exclamationmark.triangle.fill"), colors.red, 12,
                                             devicePixelRatioF()));
        m_icon->setAccessibleName(QStringLiteral("Error"));
        m_icon->show();
        m_countLabel->hide();
        m_progress->hide();
        m_dismiss->show();
        break;
    case Kind::completion:
        m_icon->setPixmap(windowSymbolPixmap(QStringLiteral("checkmark.circle.fill"), colors.green, 12,
                                             devicePixelRatioF()));
        m_icon->setAccessibleName(QStringLiteral("Done"));
        m_icon->show();
        m_countLabel->hide();
        m_progress->hide();
        m_dismiss->hide();
        break;
    // Handled by the early return above; listed so that the switch names this kind too.
    case Kind::idle:
        break;
    }
    applyColours();
    fitLabel();
}

void ActivityBar::fitLabel()
{
    // A label with no width yet falls back to the strip's width less 60, so a strip of 260 fits to
    // 200. The lower bound of 1 keeps the width positive for a very narrow strip.
    const int width = qMax(1, m_label->width() > 0 ? m_label->width() : this->width() - 60);
    const QFontMetrics metrics = m_label->fontMetrics();
    if (m_content.kind != ActivityBarContent::Kind::error) {
        m_label->setText(metrics.elidedText(m_content.label, Qt::ElideRight, width));
        return;
    }
    constexpr int maximumLines = 8;
    QTextLayout layout(m_content.label, m_label->font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // Lines one to seven are wrapped as they fall; with seven stored, the eighth takes all the
        // remaining text. simplified() turns line breaks in it into spaces, so it stays a single
        // line.
        if (lines.size() == maximumLines - 1) {
            // The last line holds the rest, cut; the tooltip keeps the whole text.
            lines.append(metrics.elidedText(m_content.label.mid(line.textStart()).simplified(), Qt::ElideRight, width));
            break;
        }
        lines.append(m_content.label.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    m_label->setText(lines.join(QLatin1Char('\n')));
    // The separator, the row's top margin, the lines as the label lays them out and a margin below.
    const int needed = 1 + 5 + m_label->sizeHint().height() + 6;
    // The strip only grows past the content's height: a label 48 high needs 1 + 5 + 48 + 6 = 60,
    // while a short error keeps the height it was given.
    setFixedHeight(qMax(m_content.height, needed));
}

bool ActivityBar::eventFilter(QObject *watched, QEvent *event)
{
    // Only a change of width counts. fitLabel() can change the height itself, and answering that
    // would make it run again for its own result.
    if (watched == m_label && event->type() == QEvent::Resize &&
        static_cast<QResizeEvent *>(event)->size().width() != static_cast<QResizeEvent *>(event)->oldSize().width())
        fitLabel();
    return QWidget::eventFilter(watched, event);
}

void ActivityBar::applyColours()
{
    const ViewColors colors = ViewColors::from(palette());
    setWidgetTextColor(*m_label, m_content.kind == ActivityBarContent::Kind::error ? colors.red : colors.secondaryText);
    setWidgetTextColor(*m_countLabel, colors.tertiaryText);
}

void ActivityBar::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The icon is a pixmap already drawn in the old palette's colour, so recolouring the labels is
    // not enough and the whole content is presented again.
    if (event->type() == QEvent::PaletteChange && m_content.kind != ActivityBarContent::Kind::idle)
        present(m_content);
}

// A hidden button keeps its geometry, so the visibility test is needed for a click at that spot to
// count as one on the strip.
void ActivityBar::mouseReleaseEvent(QMouseEvent *event)
{
    // The dismiss button takes its own clicks; anywhere else toggles the log.
    if (event->button() == Qt::LeftButton && !(m_dismiss->isVisible() && m_dismiss->geometry().contains(event->pos())))
        emit toggleRequested();
    QWidget::mouseReleaseEvent(event);
}

// Returning without the base call keeps the key event accepted, so it does not go on to the parent
// widget as other keys may.
void ActivityBar::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        emit toggleRequested();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace brindlemoor
