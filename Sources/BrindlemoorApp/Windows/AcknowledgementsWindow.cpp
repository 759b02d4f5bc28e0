/*
 * Builds a two-pane window from a list of components and fills the right pane from the row chosen
 * on the left. The list widget's current row is the only selection state: it serves as an index
 * into the component list, so both must keep the same order and length. Row changes, whether from
 * the user or from selectComponent, reach showSelection through the list's signal, and the source
 * button looks the selection up again when it is clicked.
 */
#include "Windows/AcknowledgementsWindow.h"

#include "Theme/ControlNames.h"
#include "Theme/FormLayout.h"

#include <QDesktopServices>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QVBoxLayout>

namespace brindlemoor {

namespace {

// Plain text format keeps angle brackets in a component's texts from being read as markup. The
// family is chosen first, then size and weight are set on it, so `fixed` changes only the
// typeface.
QLabel *plainLabel(QWidget *parent, double points, QFont::Weight weight = QFont::Normal, bool fixed = false)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    QFont font = fixed ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : label->font();
    font.setPointSizeF(points);
    font.setWeight(weight);
    label->setFont(font);
    return label;
}

} // namespace

AcknowledgementsWindow::AcknowledgementsWindow(QList<OpenSourceComponent> components, QWidget *parent)
    : QWidget(parent, Qt::Window), m_components(std::move(components))
{
    nameGeneratedControls();
    setWindowTitle(QStringLiteral("Open Source Licenses"));
    setMinimumSize(560, 380);
    resize(760, 540);

    auto *layout = columnLayout(this, 0);
    QLabel *header = plainLabel(this, 10);
    header->setText(QStringLiteral("Brindlemoor uses the following open-source components. Here you find all their "
                                   "copyright and licence notices."));
    header->setWordWrap(true);
    header->setContentsMargins(18, 12, 18, 12);
    header->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(header);

    auto *splitter = new QSplitter(Qt::Horizontal, this);
    m_list = new QListWidget(splitter);
    m_list->setAccessibleName(QStringLiteral("Components"));
    m_list->setMinimumWidth(190);
    m_list->setMaximumWidth(260);
    m_list->setTextElideMode(Qt::ElideRight);
    m_list->setSpacing(3);
    for (const OpenSourceComponent &component : m_components) {
        // Passing the list as parent appends the item and gives the list ownership, so row n is
        // component n. A component "Foo" of version 1.2 under MIT reads "Foo" over "v1.2 · MIT".
        auto *item = new QListWidgetItem(component.name + QStringLiteral("\nv") + component.version +
                                             QStringLiteral(" · ") + component.shortLicense,
                                         m_list);
        item->setData(Qt::UserRole, component.id);
        // Without this a screen reader would get the two-line display text; it is given the name
        // alone.
        item->setData(Qt::AccessibleTextRole, component.name);
    }

    m_detail = new QWidget(splitter);
    auto *detailLayout = columnLayout(m_detail, 3, {20, 14, 20, 14});
    auto *titleLine = new QHBoxLayout;
    titleLine->setSpacing(8);
    m_name = plainLabel(m_detail, 13, QFont::DemiBold);
    m_version = plainLabel(m_detail, 9.5, QFont::Normal, true);
    m_summary = plainLabel(m_detail, 9.5);
    m_summary->setForegroundRole(QPalette::PlaceholderText);
    m_summary->setWordWrap(true);
    m_version->setForegroundRole(QPalette::PlaceholderText);
    titleLine->addWidget(m_name);
    titleLine->addWidget(m_version);
    titleLine->addWidget(m_summary, 1);
    detailLayout->addLayout(titleLine);
    m_sourceButton = new QPushButton(QStringLiteral("Source Code…"), m_detail);
    m_sourceButton->setAccessibleName(QStringLiteral("Open the source code"));
    auto *buttonLine = new QHBoxLayout;
    buttonLine->addWidget(m_sourceButton);
    buttonLine->addStretch(1);
    detailLayout->addLayout(buttonLine);
    m_text = new QPlainTextEdit(m_detail);
    m_text->setReadOnly(true);
    m_text->setAccessibleName(QStringLiteral("Licence text"));
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setPointSizeF(9);
    m_text->setFont(fixed);
    m_text->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    detailLayout->addSpacing(8);
    detailLayout->addWidget(m_text, 1);
    m_detail->setMinimumWidth(340);
    splitter->addWidget(m_list);
    splitter->addWidget(m_detail);
    // Index 1 is the detail pane, added second: it takes the extra width when the window grows.
    // The starting sizes, 210 and 550, add up to the window's initial 760.
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({210, 550});
    layout->addWidget(splitter, 1);

    connect(m_list, &QListWidget::currentRowChanged, this, &AcknowledgementsWindow::showSelection);
    connect(m_sourceButton, &QPushButton::clicked, this, [this] {
        if (const OpenSourceComponent *component = selectedComponent())
            QDesktopServices::openUrl(component->repositoryURL);
    });
    if (!m_components.isEmpty())
        m_list->setCurrentRow(0);
    // With no components the current row never changes and no signal comes, so this direct call is
    // what hides the empty detail pane.
    showSelection();
}

void AcknowledgementsWindow::present()
{
    // Only a hidden window is centred, so one already open stays where the user moved it. On a
    // free area of 1920 by 1040 at the origin, a 760 by 540 window goes to (580, 250).
    if (!isVisible()) {
        if (const QScreen *screen = QGuiApplication::primaryScreen()) {
            QRect frame = geometry();
            frame.moveCenter(screen->availableGeometry().center());
            move(frame.topLeft());
        }
    }
    show();
    raise();
    activateWindow();
}

void AcknowledgementsWindow::keyPressEvent(QKeyEvent *event)
{
    // Reaches the window when the list, the text or a button leaves the key alone.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Null when no row is current (row -1). The pointer refers into m_components, which is not changed
// after construction, so it stays valid as long as the window does.
const OpenSourceComponent *AcknowledgementsWindow::selectedComponent() const
{
    const int row = m_list->currentRow();
    return row >= 0 && row < m_components.size() ? &m_components.at(row) : nullptr;
}

// An unknown id leaves the selection as it was; if an id occurs twice, the last match stays
// selected. The detail pane follows through currentRowChanged.
void AcknowledgementsWindow::selectComponent(const QString &id)
{
    for (int row = 0; row < m_components.size(); ++row)
        if (m_components.at(row).id == id)
            m_list->setCurrentRow(row);
}

void AcknowledgementsWindow::showSelection()
{
    const OpenSourceComponent *component = selectedComponent();
    // Hidden before the early return, so the texts of an earlier choice do not stay on show
    // without a selection.
    m_detail->setVisible(component != nullptr);
    if (!component)
        return;
    m_name->setText(component->name);
    m_version->setText(QStringLiteral("v") + component->version);
    m_summary->setText(component->licenseSummary);
    m_text->setPlainText(component->licenseText);
}

} // namespace brindlemoor
