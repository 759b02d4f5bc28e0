/*
 * Builds the pieces that account forms share: a clone protocol picker, a two-column grid with its
 * text fields, a sheet frame with an error line and a busy indicator, and small helpers. Clicks
 * and code both change the picker through setValue, which is the one place that emits its signal.
 * A sheet has to call addErrorLine before the error methods and addButtons before setBusy, since
 * these use the widgets made there without a check.
 */
#include "Hosting/ServiceAccountForm.h"

#include "Theme/FormLayout.h"
#include "Theme/SharedWidgets.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace brindlemoor {

CloneProtocolPicker::CloneProtocolPicker(int width, QWidget *parent) : QWidget(parent)
{
    setFixedWidth(width);
    setAccessibleName(QStringLiteral("Clone Protocol"));
    m_segments = addSegmentRow(this, segmentsOf(allCloneProtocolPreferences()), this);
    // Button ids are the enum's integer values, so an id casts straight back to a preference.
    // idClicked comes from clicks and not from setChecked, so setValue can check a button without
    // calling itself again.
    connect(m_segments, &QButtonGroup::idClicked, this,
            [this](int id) { setValue(static_cast<CloneProtocolPreference>(id)); });
    m_segments->button(static_cast<int>(m_value))->setChecked(true);
}

void CloneProtocolPicker::setValue(CloneProtocolPreference value)
{
    // The button is checked even when the value is unchanged; the signal follows only a real
    // change.
    if (QAbstractButton *button = m_segments->button(static_cast<int>(value)))
        button->setChecked(true);
    if (value == m_value)
        return;
    m_value = value;
    emit valueChanged(value);
}

AccountFormGrid::AccountFormGrid(QWidget *owner, ThemedTextColors &colors)
    : m_owner(owner), m_colors(colors), m_grid(new QGridLayout)
{
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setHorizontalSpacing(12);
    m_grid->setVerticalSpacing(10);
    m_grid->setColumnStretch(1, 1);
}

QLabel *AccountFormGrid::addRow(const QString &label, QWidget *control, Qt::Alignment controlAlignment)
{
    // An empty QGridLayout already counts one row, so the first pair lands in row 1 and the second
    // in row 2; setRowVisible expects these grid numbers.
    const int row = m_grid->rowCount();
    auto *text = new QLabel(label, m_owner);
    text->setTextFormat(Qt::PlainText);
    text->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    text->setBuddy(control);
    m_colors.set(text, &ViewColors::secondaryText);
    m_grid->addWidget(text, row, 0, Qt::AlignRight | Qt::AlignVCenter);
    m_grid->addWidget(control, row, 1, controlAlignment);
    return text;
}

QLineEdit *AccountFormGrid::field(const QString &accessibleName, const QString &placeholder, bool secret) const
{
    auto *field = secret ? new QLineEdit(m_owner) : new ElidingLineEdit(m_owner);
    field->setAccessibleName(accessibleName);
    field->setPlaceholderText(placeholder);
    if (secret)
        field->setEchoMode(QLineEdit::Password);
    return field;
}

void AccountFormGrid::setRowVisible(int row, bool visible) const
{
    for (int column = 0; column < 2; ++column) {
        if (QLayoutItem *item = m_grid->itemAtPosition(row, column); item && item->widget())
            item->widget()->setVisible(visible);
    }
}

ServiceSheetFrame::ServiceSheetFrame(const QString &title, int width, QWidget *parent)
    : SheetDialog(title, width, 14, parent)
{
    column()->setContentsMargins(22, 22, 22, 22);
    connect(this, &SheetDialog::cancelRequested, this, &QDialog::close);
}

void ServiceSheetFrame::addErrorLine()
{
    m_error = new QLabel(this);
    m_error->setTextFormat(Qt::PlainText);
    m_error->setWordWrap(true);
    m_error->setFont(viewFont(12));
    // The ignored width keeps a long message from widening the sheet; it wraps instead.
    m_error->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_error->hide();
    colorText(m_error, &ViewColors::red);
    column()->addWidget(m_error);
}

QString ServiceSheetFrame::errorText() const
{
    // isHidden tells whether the line itself was hidden, so the text is also returned before the
    // sheet is on screen.
    return m_error->isHidden() ? QString() : m_error->text();
}

void ServiceSheetFrame::showError(const QString &text)
{
    m_error->setText(text);
    m_error->show();
}

void ServiceSheetFrame::clearError()
{
    m_error->hide();
    m_error->clear();
}

void ServiceSheetFrame::addButtons(const QString &confirmTitle, std::function<void()> confirmed,
                                   const QString &busyName)
{
    addButtonRow(confirmTitle, std::move(confirmed));
    m_busy = new BusyIndicator(16, this);
    m_busy->setAccessibleName(busyName);
    m_busy->hide();
    buttonRow()->insertWidget(1, m_busy);
}

void ServiceSheetFrame::setBusy(bool busy)
{
    m_busy->setVisible(busy);
}

void tintProminentButton(QPushButton *button)
{
    tintButton(button, ViewColors::from(button->palette()).accentFill);
}

QString trimmedFieldText(const QLineEdit *field)
{
    return field->text().trimmed();
}

} // namespace brindlemoor
