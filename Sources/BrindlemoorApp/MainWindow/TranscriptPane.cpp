/*
 * Lays out a header row above a table and fills the table from a list of transcript entries. The
 * buttons and the status label get no behaviour here; the owner reaches them through the
 * accessors. A reload hands the entries to the model, sets the column width and scrolls to the
 * last row, while the row delegate restyles rows from the model's roles.
 */
#include "MainWindow/TranscriptPane.h"

#include "Theme/FormLayout.h"
#include "Theme/SharedWidgets.h"
#include "Theme/ViewTheme.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

namespace brindlemoor {

namespace {

// One line per command in the monospaced font, red as a whole for a failed command, cut at the tail.
class TranscriptRowDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The base class goes first, because it fills the option from the index and could overwrite
    // the font set here. Its own painting then uses the changed option, so no paint override is
    // needed.
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        option->font = monospacedFont(11);
        option->textElideMode = Qt::ElideRight;
        if (index.data(TranscriptListModel::FailedRole).toBool()) {
            const QColor red = ViewColors::from(option->palette).red;
            option->palette.setColor(QPalette::Text, red);
            // Selected text is drawn with its own palette role, so both are set to keep a failed
            // command red when selected.
            option->palette.setColor(QPalette::HighlightedText, red);
        }
    }
};

QPushButton *headerButton(const QString &title, QWidget *parent)
{
    auto *button = new QPushButton(title, parent);
    button->setFont(viewFont(11));
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return button;
}

} // namespace

TranscriptPane::TranscriptPane(QWidget *parent) : QWidget(parent)
{
    setAccessibleName(QStringLiteral("Git Command Transcript"));
    setMinimumHeight(120);
    auto *layout = columnLayout(this, 4, {0, 6, 0, 0});

    auto *header = rowLayout(nullptr, 0, {10, 0, 10, 0});
    m_title = new QLabel(QStringLiteral("Git Command Transcript"), this);
    m_title->setFont(viewFont(11.5, QFont::DemiBold));
    m_statusLabel = new QLabel(QStringLiteral("Ready"), this);
    // Plain text, so that angle brackets in a status are shown and not read as markup.
    m_statusLabel->setTextFormat(Qt::PlainText);
    m_statusLabel->setFont(viewFont(11.5));
    m_statusLabel->setAccessibleName(QStringLiteral("Status"));
    // The status line yields space first.
    m_statusLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_statusLabel->setMinimumWidth(0);
    m_copy = headerButton(QStringLiteral("Copy Log"), this);
    m_copy->setToolTip(QStringLiteral("Copy the transcript to the clipboard (credentials masked)"));
    m_export = headerButton(QStringLiteral("Export…"), this);
    m_export->setToolTip(QStringLiteral("Export a redacted, shareable transcript (no paths, branch names or messages)"));
    m_export->setAccessibleName(QStringLiteral("Export Redacted Transcript"));
    m_clear = headerButton(QStringLiteral("Clear Log"), this);
    header->addWidget(m_title);
    header->addSpacing(14);
    // With the ignored size policy and the only stretch in the row, the label takes just the width
    // the title and buttons leave over.
    header->addWidget(m_statusLabel, 1);
    header->addSpacing(10);
    header->addWidget(m_copy);
    header->addSpacing(6);
    header->addWidget(m_export);
    header->addSpacing(6);
    header->addWidget(m_clear);
    layout->addLayout(header);

    m_table = new QTableView(this);
    m_table->setModel(&m_model);
    m_table->setItemDelegate(new TranscriptRowDelegate(m_table));
    m_table->setAccessibleName(QStringLiteral("Git Command Transcript"));
    m_table->horizontalHeader()->hide();
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // One fixed height spares the view from measuring rows, however long the transcript grows.
    m_table->verticalHeader()->setDefaultSectionSize(20);
    // The column may be wider than the pane, which then scrolls sideways; text beyond 1200 is
    // elided by the delegate.
    m_table->horizontalHeader()->setDefaultSectionSize(1200);
    m_table->setShowGrid(false);
    m_table->setWordWrap(false);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Tab moves on to the next widget instead of walking through the cells.
    m_table->setTabKeyNavigation(false);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setFrameShape(QFrame::NoFrame);
    m_table->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    layout->addWidget(m_table, 1);
    setWidgetTextTone(*m_title, &ViewColors::secondaryText);
}

void TranscriptPane::reload(const QList<GitTranscriptEntry> &entries)
{
    m_model.setEntries(entries);
    // Set again after the entries change, so the width holds even if the model's update rebuilt
    // the header's sections.
    m_table->setColumnWidth(0, 1200);
    // An empty list has no row to scroll to; with 5 entries the target is row 4.
    if (!entries.isEmpty())
        m_table->scrollTo(m_model.index(static_cast<int>(entries.size()) - 1, 0), QAbstractItemView::PositionAtBottom);
}

} // namespace brindlemoor
