#pragma once
// One main window: a tab bar of repository tabs, each a window controller with its state object.
// Closing the last tab closes the window.

#include <QList>
#include <QMainWindow>
#include <QSize>

class QRect;

class QStackedWidget;
class QTabWidget;

namespace brindlemoor {

class MainWindowController;

class RepositoryWindow final : public QMainWindow {
    Q_OBJECT
public:
    static constexpr QSize designMinimumSize{1040, 660};

    explicit RepositoryWindow(QWidget *parent = nullptr);

    // The smallest the window may become: the size its layout is made for, or as much of it as a
    // smaller screen's available area holds.
    [[nodiscard]] static QSize minimumSizeFor(const QRect &available);

    // Takes the controller as a tab and shows it; a first tab with nothing to show yet, once it has.
    void addTab(MainWindowController *controller);
    [[nodiscard]] QList<MainWindowController *> controllers() const;
    [[nodiscard]] MainWindowController *currentController() const;
    void setCurrentController(MainWindowController *controller);
    [[nodiscard]] QTabWidget *tabs() const { return m_tabs; }
    // Raises and activates the window unless it is the active one already: each has Qt wait for an
    // answer of the X server.
    void bringForward();
    // Removes and deletes the tab's controller; closes the window after its last tab.
    void closeTab(MainWindowController *controller);

signals:
    // The window became the active one, or another of its tabs was chosen.
    void activated(RepositoryWindow *window);
    // The tab is about to go: its controller is deleted after this.
    void tabClosing(MainWindowController *controller);
    void windowClosing(RepositoryWindow *window);

protected:
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void updateTitles();
    void showHeldTabs();

    QTabWidget *m_tabs;
    // Hidden until the first tab has something to show.
    QStackedWidget *m_pages;
};

} // namespace brindlemoor
