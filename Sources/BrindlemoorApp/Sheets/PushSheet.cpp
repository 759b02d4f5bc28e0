/*
 * Lays out the choices for a push in one column and hands them on as a single pushRequested
 * signal. The constructor fills the choosers, the check boxes, the warning and then the button
 * row, and ends with a first call to showMode. From then on a change of mode or palette leads back
 * to showMode, which derives the symbol, the warning and the confirm button afresh from the chosen
 * mode.
 */
#include "Sheets/PushSheet.h"

#include "Theme/SharedWidgets.h"
#include "Theme/ViewTheme.h"
#include "Theme/WindowIcons.h"
#include "Theme/MenuText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace brindlemoor {

namespace {

constexpr int labelWidth = 90;
// Eight more than labelWidth, so the check boxes and the warning begin to the right of the label
// column.
constexpr int optionIndent = 98;

QLabel *rowLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFixedWidth(labelWidth);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

QHBoxLayout *indented()
{
    auto *row = new QHBoxLayout;
    row->setContentsMargins(optionIndent, 0, 0, 0);
    return row;
}

} // namespace

PushSheet::PushSheet(const QString &currentBranch, const QStringList &remotes, bool hasUpstream, QWidget *parent)
    : SheetDialog(QStringLiteral("Push"), 450, 14, parent), m_currentBranch(currentBranch)
{
    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    m_symbol = new QLabel(this);
    m_symbol->setFixedSize(18, 18);
    header->addWidget(m_symbol);
    column()->addLayout(header);
    ElidedLabel *headline = addHeadline(QStringLiteral("Push '") + currentBranch + QLatin1Char('\''));
    // addHeadline has already put the label at the end of the column. Taking it out of that layout
    // leaves the widget alive, so it can join the symbol in the header row.
    column()->removeWidget(headline);
    header->addWidget(headline, 1);

    m_remote = new QComboBox(this);
    m_remote->setAccessibleName(QStringLiteral("Remote"));
    m_remote->addItems(remotes);
    // With fork and origin the index is 1, with fork and backup it is 0, and with no remotes it is
    // -1, which means no selection.
    m_remote->setCurrentIndex(remotes.contains(QStringLiteral("origin")) ? int(remotes.indexOf(QStringLiteral("origin")))
                                                                         : (remotes.isEmpty() ? -1 : 0));
    if (remotes.isEmpty()) {
        // Without remotes the chooser joins no layout but is still a child of the sheet, so it
        // would be drawn over the other rows if it were not hidden.
        m_remote->hide();
        auto *none = new QLabel(QStringLiteral("No remotes configured for this repository."), this);
        none->setFont(viewFont(11));
        colorText(none, &ViewColors::orange);
        column()->addWidget(none);
    } else {
        auto *row = new QHBoxLayout;
        QLabel *label = rowLabel(QStringLiteral("Remote:"), this);
        colorText(label, &ViewColors::secondaryText);
        row->addWidget(label);
        row->addWidget(m_remote, 1);
        column()->addLayout(row);
    }

    m_mode = new QComboBox(this);
    m_mode->setAccessibleName(QStringLiteral("Push Mode"));
    // The mode travels as item data, which forceMode reads back, so the order and wording of the
    // entries do not matter to it.
    for (const PushForceMode mode : allPushForceModes())
        m_mode->addItem(title(mode), int(mode));
    auto *modeRow = new QHBoxLayout;
    QLabel *modeLabel = rowLabel(QStringLiteral("Push Mode:"), this);
    colorText(modeLabel, &ViewColors::secondaryText);
    modeRow->addWidget(modeLabel);
    modeRow->addWidget(m_mode, 1);
    column()->addLayout(modeRow);

    auto *options = new QVBoxLayout;
    options->setSpacing(6);
    m_upstream = new QCheckBox(QStringLiteral("Set upstream tracking branch (-u)"), this);
    m_upstream->setChecked(!hasUpstream);
    m_tags = new QCheckBox(QStringLiteral("Push all tags (--tags)"), this);
    for (QCheckBox *box : {m_upstream, m_tags})
        box->setAccessibleName(box->text());
    options->addWidget(m_upstream);
    options->addWidget(m_tags);
    QHBoxLayout *optionsRow = indented();
    optionsRow->addLayout(options);
    column()->addLayout(optionsRow);

    m_warning = new QLabel(this);
    m_warning->setFont(viewFont(11));
    m_warning->setWordWrap(true);
    QHBoxLayout *warningRow = indented();
    warningRow->addWidget(m_warning);
    column()->addLayout(warningRow);

    addButtonRow(QStringLiteral("Push"), [this] {
        if (m_remote->count() == 0)
            return;
        const QString remote = m_remote->currentText();
        std::optional<QString> chosenRemote;
        std::optional<QString> branch;
        // Remote and branch are set together or not at all: an entry with an empty name leaves
        // both without a value.
        if (!remote.isEmpty()) {
            chosenRemote = remote;
            branch = m_currentBranch;
        }
        emit pushRequested(chosenRemote, branch, forceMode(), m_tags->isChecked(), m_upstream->isChecked());
    });
    confirmButton()->setEnabled(!remotes.isEmpty());
    // Connected after the modes are filled in, because adding the first item to an empty combo box
    // selects it and would call showMode before the warning and the confirm button exist. The
    // direct call below draws the starting state.
    connect(m_mode, &QComboBox::currentIndexChanged, this, &PushSheet::showMode);
    showMode();
}

PushForceMode PushSheet::forceMode() const
{
    return PushForceMode(m_mode->currentData().toInt());
}

void PushSheet::showMode()
{
    const ViewColors colors = ViewColors::from(palette());
    const PushForceMode mode = forceMode();
    const bool forced = mode != PushForceMode::none;
    // The symbol has two states where the tint has three: an unconditional force shows an orange
    // triangle beside a red warning and a red button, while a lease is orange throughout.
    const QColor tint = mode == PushForceMode::none ? colors.accent
                        : mode == PushForceMode::forceWithLease ? colors.orange
                                                                : colors.red;
    m_symbol->setPixmap(windowSymbolPixmap(forced ? QStringLiteral("exclamationmark.triangle.fill")
                                                  : QStringLiteral("arrow.up.circle.fill"),
                                           forced ? colors.orange : colors.accent, 18, devicePixelRatioF()));
    m_symbol->setAccessibleName(forced ? QStringLiteral("Warning") : QStringLiteral("Push"));
    m_warning->setVisible(forced);
    m_warning->setText(mode == PushForceMode::forceWithLease
                           ? QStringLiteral("Safe force push: rejects the push if the remote received unexpected commits.")
                           : QStringLiteral("Warning: unconditionally overwrites the remote branch history."));
    colorText(m_warning, mode == PushForceMode::force ? &ViewColors::red : &ViewColors::orange);
    const QString buttonTitle = mode == PushForceMode::none ? QStringLiteral("Push")
                                : mode == PushForceMode::forceWithLease ? QStringLiteral("Force Push (Lease)")
                                                                        : QStringLiteral("Force Push");
    confirmButton()->setText(menuTitle(buttonTitle));
    confirmButton()->setAccessibleName(buttonTitle);
    tintButton(confirmButton(), tint);
    // The height follows the warning line as it comes and goes.
    adjustSize();
}

void PushSheet::changeEvent(QEvent *event)
{
    SheetDialog::changeEvent(event);
    // The pixmap and the tint are made from the palette of the moment, so a new palette needs them
    // made again. m_mode is null until the constructor has created the chooser, and forceMode
    // would dereference it.
    if (event->type() == QEvent::PaletteChange && m_mode)
        showMode();
}

} // namespace brindlemoor
