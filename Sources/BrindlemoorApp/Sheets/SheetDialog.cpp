/*
 * Provides the common frame of the sheets: a column that derived classes fill from top to bottom,
 * themed label colours and one cancellable request. Confirming runs the handler given to
 * addButtonRow, and cancelling emits cancelRequested; neither hides the sheet itself. Starting
 * another request, cancelling, closing and destroying the sheet each cancel the request held in
 * m_request.
 */
#include "Sheets/SheetDialog.h"

#include "Theme/FormLayout.h"
#include "Theme/SharedWidgets.h"
#include "Theme/ThemedTextColors.h"
#include "Theme/ViewTheme.h"
#include "Theme/MenuText.h"

#include <QCloseEvent>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace brindlemoor {

SheetDialog::SheetDialog(const QString &windowTitle, int width, int spacing, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(windowTitle);
    setAccessibleName(windowTitle);
    setFixedWidth(width);
    // Has to exist before the first colorText call, which goes through it.
    m_textColors = new ThemedTextColors(this);
    m_column = columnLayout(this, spacing, {20, 20, 20, 20});
}

SheetDialog::SheetDialog(const QString &windowTitle, QSize minimum, QSize ideal, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(windowTitle);
    setAccessibleName(windowTitle);
    setSizeGripEnabled(true);
    setMinimumSize(minimum);
    // Takes the larger value in each direction: an ideal of 400 by 600 with a minimum of 500 by
    // 300 opens at 500 by 600.
    resize(ideal.expandedTo(minimum));
    m_textColors = new ThemedTextColors(this);
    m_column = columnLayout(this, 0);
}

ElidedLabel *SheetDialog::addHeadline(const QString &text)
{
    auto *label = new ElidedLabel(Qt::ElideMiddle, this);
    label->setFont(viewFont(13, QFont::DemiBold));
    label->setText(text);
    // Keeps the full text available to assistive tools when the visible one is elided.
    label->setAccessibleName(text);
    m_column->addWidget(label);
    return label;
}

ElidedLabel *SheetDialog::addCaption(const QString &text)
{
    auto *label = new ElidedLabel(Qt::ElideMiddle, this);
    label->setFont(viewFont(11));
    colorText(label, &ViewColors::secondaryText);
    label->setText(text);
    label->setAccessibleName(text);
    m_column->addWidget(label);
    return label;
}

// The line is returned hidden and in no layout, so the caller has to place it and show it once it
// has text.
QLabel *SheetDialog::makeWrappingLine(double points, QColor ViewColors::*role)
{
    auto *line = new QLabel(this);
    line->setTextFormat(Qt::PlainText);
    line->setWordWrap(true);
    line->setFont(viewFont(points));
    line->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    line->setTextInteractionFlags(Qt::TextSelectableByMouse);
    line->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    colorText(line, role);
    line->hide();
    return line;
}

void SheetDialog::addButtonRow(const QString &confirmTitle, std::function<void()> confirmed)
{
    auto *row = new QHBoxLayout;
    m_buttonRow = row;
    row->addStretch(1);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setAccessibleName(QStringLiteral("Cancel"));
    m_cancel->setAutoDefault(false);
    m_confirm = new QPushButton(menuTitle(confirmTitle), this);
    m_confirm->setAccessibleName(confirmTitle);
    m_confirm->setDefault(true);
    setButtonLook(m_confirm, ButtonLook::prominent);
    // reject is virtual, so the Cancel button also runs an override in a derived sheet.
    connect(m_cancel, &QPushButton::clicked, this, &SheetDialog::reject);
    connect(m_confirm, &QPushButton::clicked, this, [confirmed = std::move(confirmed)] { confirmed(); });
    row->addWidget(m_cancel);
    row->addWidget(m_confirm);
    m_column->addSpacing(4);
    m_column->addLayout(row);
}

void SheetDialog::fitHeight()
{
    // A wrapping label's minimum is its height at the width of one word; as the sheet's minimum that
    // would pad every such sheet with empty space, so the sheet takes its height from its width.
    m_column->setSizeConstraint(QLayout::SetNoConstraint);
    m_column->activate();
    // The height is fixed for the present width and content, so a line that appears or changes its
    // wrapping later needs another call.
    setFixedHeight(m_column->hasHeightForWidth() ? m_column->totalHeightForWidth(width()) : m_column->sizeHint().height());
}

SheetDialog::~SheetDialog()
{
    m_request.cancel();
}

// QDialog::reject is not called, so the sheet stays open until whoever receives cancelRequested
// ends it.
void SheetDialog::reject()
{
    m_request.cancel();
    emit cancelRequested();
}

void SheetDialog::colorText(QWidget *label, QColor ViewColors::*role)
{
    m_textColors->set(label, role);
}

void SheetDialog::closeEvent(QCloseEvent *event)
{
    m_request.cancel();
    // QDialog's own handler would call reject on a visible dialog. Accepting the event directly
    // closes the sheet without emitting cancelRequested.
    event->accept();
}

TaskHandle SheetDialog::startRequest()
{
    // The previous request is cancelled before its handle is replaced, since afterwards the sheet
    // could no longer reach it.
    m_request.cancel();
    m_request = TaskHandle::start();
    return m_request;
}

} // namespace brindlemoor
