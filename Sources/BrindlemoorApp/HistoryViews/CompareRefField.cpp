/*
 * Combines a line edit for typing a ref with a button whose menu offers known ones. Typing is
 * passed on through textEdited, while Return or a menu choice emits committed. setCandidates only
 * stores its list; the menu is built from it by rebuildMenu when it is about to show or is asked
 * for through menu().
 */
#include "HistoryViews/CompareRefField.h"

#include "Theme/FormLayout.h"
#include "Theme/MenuText.h"
#include "Theme/ViewTheme.h"
#include "Theme/WindowIcons.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>

namespace brindlemoor {

// Sections follow the order of the kinds and names keep the order of the candidates. Each section
// stops at refMenuSectionLimit names: with a limit of 3, five branches would list the first three.
// A kind without candidates gets no section.
QList<RefMenuSection> refMenuSections(const QList<CompareRefCandidate> &candidates)
{
    QList<RefMenuSection> sections;
    for (const CompareRefCandidate::Kind kind : allCompareRefCandidateKinds()) {
        RefMenuSection section{rawValue(kind), {}};
        for (const CompareRefCandidate &candidate : candidates) {
            if (candidate.kind != kind)
                continue;
            if (section.names.size() == refMenuSectionLimit)
                break;
            section.names.append(candidate.name);
        }
        if (!section.names.isEmpty())
            sections.append(std::move(section));
    }
    return sections;
}

CompareRefField::CompareRefField(const QString &label, QWidget *parent) : QWidget(parent)
{
    auto *row = rowLayout(this, 4);
    m_labelView = new QLabel(label, this);
    m_labelView->setFont(monospacedFont(11, QFont::Bold));
    row->addWidget(m_labelView);

    m_edit = new QLineEdit(this);
    m_edit->setPlaceholderText(QStringLiteral("branch, tag or SHA"));
    m_edit->setFont(monospacedFont(12));
    m_edit->setMinimumWidth(150);
    m_edit->setAccessibleName(QStringLiteral("Ref ") + label);
    m_edit->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Return commits the field and stops there: the sheet's Compare button would compare again.
    m_edit->installEventFilter(this);
    connect(m_edit, &QLineEdit::textEdited, this, &CompareRefField::textEdited);
    row->addWidget(m_edit, 1);

    m_menuButton = new QToolButton(this);
    m_menuButton->setAutoRaise(true);
    m_menuButton->setPopupMode(QToolButton::InstantPopup);
    hideMenuIndicator(m_menuButton);
    m_menuButton->setToolTip(QStringLiteral("Choose a branch or tag"));
    m_menuButton->setAccessibleName(QStringLiteral("Choose a branch or tag for ") + label);
    m_menuButton->setFocusPolicy(Qt::StrongFocus);
    auto *menu = new QMenu(m_menuButton);
    menu->setAccessibleName(QStringLiteral("Refs for ") + label);
    connect(menu, &QMenu::aboutToShow, this, &CompareRefField::rebuildMenu);
    m_menuButton->setMenu(menu);
    row->addWidget(m_menuButton);
    applyColors();
}

QString CompareRefField::text() const
{
    return m_edit->text();
}

void CompareRefField::setText(const QString &text)
{
    // Setting equal text would still move the cursor, so it is skipped. QLineEdit does not emit
    // textEdited for setText, so changes made here are not reported as typing.
    if (m_edit->text() != text)
        m_edit->setText(text);
}

void CompareRefField::setCandidates(QList<CompareRefCandidate> candidates)
{
    m_candidates = std::move(candidates);
}

// Rebuilds first so the caller sees the current candidates without opening the menu; the
// const_cast is there because rebuilding is not const. Actions from an earlier call are gone
// afterwards.
QMenu *CompareRefField::menu() const
{
    const_cast<CompareRefField *>(this)->rebuildMenu();
    return m_menuButton->menu();
}

void CompareRefField::rebuildMenu()
{
    QMenu *menu = m_menuButton->menu();
    menu->clear();
    for (const RefMenuSection &section : refMenuSections(m_candidates)) {
        menu->addSection(section.title);
        for (const QString &name : section.names) {
            QAction *action = menu->addAction(menuTitle(name));
            // The name is captured by value because the sections are temporary, and it is the
            // plain name, not the menu title. The text is set before committed is emitted, so
            // receivers read the new ref from text().
            connect(action, &QAction::triggered, this, [this, name] {
                setText(name);
                emit committed();
            });
        }
    }
}

// Returning true keeps the key from the line edit and from the window around it; other keys pass
// through unchanged.
bool CompareRefField::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_edit && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            emit committed();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CompareRefField::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        applyColors();
}

// The label is touched only when its colour differs. The icon is made in a given colour, so it has
// to be created again for a new palette.
void CompareRefField::applyColors()
{
    const QColor secondary = ViewColors::from(palette()).secondaryText;
    if (m_labelView->palette().color(QPalette::Text) != secondary)
        setWidgetTextColor(*m_labelView, secondary);
    m_menuButton->setIcon(windowSymbolIcon(QStringLiteral("chevron.down"), secondary, 12));
}

} // namespace brindlemoor
