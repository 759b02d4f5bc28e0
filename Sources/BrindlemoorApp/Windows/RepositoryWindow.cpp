#include "Windows/RepositoryWindow.h"

#include "MainWindow/MainWindowController.h"
#include "Theme/MenuText.h"

#include <QCloseEvent>
#include <QRect>
#include <QScreen>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>

namespace brindlemoor {

namespace {

// The bar shows only with two tabs or more. Hidden, it lays its tabs out without measuring their
// titles, which would load the desktop's font on the window's thread as its first tab is added,
// ahead of the first rows, for a bar nobody sees; it measures them as it shows.
class WindowTabBar final : public QTabBar {
public:
    using QTabBar::QTabBar;

protected:
    QSize tabSizeHint(int index) const override { return isVisible() ? QTabBar::tabSizeHint(index) : QSize(); }
    void showEvent(QShowEvent *event) override
    {
        // Lays the tabs out again, now measured.
        setElideMode(elideMode());
        QTabBar::showEvent(event);
    }
};

class WindowTabs final : public QTabWidget {
public:
    explicit WindowTabs(QWidget *parent) : QTabWidget(parent) { setTabBar(new WindowTabBar(this)); }
};

} // namespace

RepositoryWindow::RepositoryWindow(QWidget *parent) : QMainWindow(parent), m_tabs(new WindowTabs(this))
{
    setAttribute(Qt::WA_DeleteOnClose);
    if (const QScreen *shown = screen())
        setMinimumSize(minimumSizeFor(shown->availableGeometry()));
    else
        setMinimumSize(designMinimumSize);
    m_tabs->setDocumentMode(true);
    m_tabs->setTabsClosable(true);
    m_tabs->setMovable(true);
    m_tabs->setElideMode(Qt::ElideMiddle);
    m_tabs->setAccessibleName(QStringLiteral("Repository tabs"));
    m_tabs->tabBar()->setExpanding(false);
    setCentralWidget(m_tabs);
    // The tabs' pages show with the first tab. Their stack, not the tab widget, waits: the tab widget
    // sizes its stack whether it shows or not, where the window leaves a hidden tab widget unsized.
    m_pages = m_tabs->findChild<QStackedWidget *>();
    m_pages->hide();
    connect(m_tabs, &QTabWidget::tabCloseRequested, this, [this](int index) {
        closeTab(qobject_cast<MainWindowController *>(m_tabs->widget(index)));
    });
    connect(m_tabs, &QTabWidget::currentChanged, this, [this] {
        updateTitles();
        emit activated(this);
    });
    updateTitles();
}

QSize RepositoryWindow::minimumSizeFor(const QRect &available)
{
    if (available.isEmpty())
        return designMinimumSize;
    return designMinimumSize.boundedTo(available.size());
}

void RepositoryWindow::addTab(MainWindowController *controller)
{
    // A widget shown on its own in a window under the pointer has Qt ask the X server where the
    // pointer is, and wait for the answer: right after the first frame, until the server has handled
    // that frame. A first tab with nothing to show yet joins the window out of sight, so that all it
    // shows meanwhile shows with it, at once; the window paints nothing more until then, where its
    // activation would repaint it all.
    if (m_pages->isHidden() && m_tabs->count() == 0 && controller->awaitsContent()) {
        setUpdatesEnabled(false);
        connect(controller, &MainWindowController::readyToShow, this, &RepositoryWindow::showHeldTabs);
    } else {
        showHeldTabs();
    }
    // The bar lays out every tab's text as a tab is added, shown or not: a tab is named once the bar shows.
    const int index = m_tabs->addTab(controller, QString());
    connect(controller, &MainWindowController::tabTitleChanged, this, &RepositoryWindow::updateTitles);
    m_tabs->setCurrentIndex(index);
    updateTitles();
}

void RepositoryWindow::showHeldTabs()
{
    if (!m_pages->isHidden())
        return;
    setUpdatesEnabled(true);
    m_pages->show();
    updateTitles();
}

void RepositoryWindow::bringForward()
{
    if (isActiveWindow())
        return;
    raise();
    activateWindow();
}

QList<MainWindowController *> RepositoryWindow::controllers() const
{
    QList<MainWindowController *> list;
    for (int index = 0; index < m_tabs->count(); ++index)
        if (auto *controller = qobject_cast<MainWindowController *>(m_tabs->widget(index)))
            list.append(controller);
    return list;
}

MainWindowController *RepositoryWindow::currentController() const
{
    return qobject_cast<MainWindowController *>(m_tabs->currentWidget());
}

void RepositoryWindow::setCurrentController(MainWindowController *controller)
{
    m_tabs->setCurrentWidget(controller);
}

void RepositoryWindow::closeTab(MainWindowController *controller)
{
    const int index = m_tabs->indexOf(controller);
    if (index < 0)
        return;
    emit tabClosing(controller);
    m_tabs->removeTab(index);
    controller->deleteLater();
    if (m_tabs->count() == 0)
        close();
}

bool RepositoryWindow::event(QEvent *event)
{
    if (event->type() == QEvent::WindowActivate)
        emit activated(this);
    return QMainWindow::event(event);
}

void RepositoryWindow::closeEvent(QCloseEvent *event)
{
    emit windowClosing(this);
    for (MainWindowController *controller : controllers()) {
        emit tabClosing(controller);
        m_tabs->removeTab(m_tabs->indexOf(controller));
        controller->deleteLater();
    }
    QMainWindow::closeEvent(event);
}

void RepositoryWindow::updateTitles()
{
    // One tab needs no bar of its own; the window title names it. A hidden bar takes no focus: the
    // tab widget hands its focus on to the bar, so neither may keep a place in the Tab order.
    const bool barShown = m_tabs->count() > 1;
    // Its texts are given before it shows, so that it lays them out once.
    for (int index = 0; barShown && index < m_tabs->count(); ++index) {
        if (auto *controller = qobject_cast<MainWindowController *>(m_tabs->widget(index))) {
            // The bar lays all its tabs out again for each text it is given, even the same one.
            const QString title = controller->tabTitle();
            const QString text = menuTitle(title);
            if (m_tabs->tabText(index) != text)
                m_tabs->setTabText(index, text);
            if (m_tabs->tabToolTip(index) != title)
                m_tabs->setTabToolTip(index, title);
        }
    }
    m_tabs->tabBar()->setVisible(barShown);
    m_tabs->setFocusPolicy(barShown ? Qt::TabFocus : Qt::NoFocus);
    m_tabs->tabBar()->setFocusPolicy(barShown ? Qt::TabFocus : Qt::NoFocus);
    const MainWindowController *current = currentController();
    // The window is titled as the tab it shows titles itself; a tab yet to say is the application's.
    const QString title = current ? current->windowTitle() : QString();
    setWindowTitle(title.isEmpty() ? QStringLiteral("Brindlemoor") : title);
}

} // namespace brindlemoor
