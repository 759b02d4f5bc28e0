#include "BenchmarkStates.h"

#include "BenchmarkSupport.h"

#include "State/AppState.h"

#include "Preferences/AppPreferencesPersistence.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QWidget>
#include <QWindow>

#include <stdexcept>
#include <utility>

namespace brindlemoor::benchmarks {

BenchmarkStateSetups::BenchmarkStateSetups(const QString &folder)
    : m_folder(folder), m_defaults(QDir(folder).filePath(QStringLiteral("Brindlemoor.conf")))
{
    AppPreferences quick = AppPreferences::makeDefault();
    quick.requestLoginShellEnvironment = false;
    quick.autoIndexGitRepositories = false;
    AppPreferencesPersistence(m_defaults).save(quick);
}

AppStateSetup BenchmarkStateSetups::operator()(const QString &store) const
{
    AppStateSetup setup;
    setup.storeURL = QDir(m_folder).filePath(store + QStringLiteral("/brindlemoor.sqlite"));
    setup.defaults = m_defaults;
    setup.exitProcess = [](int) {};
    return setup;
}

void waitForStartup(const AppState &state)
{
    if (!waitFor([&] { return state.isStartupComplete(); }))
        throw std::runtime_error("the state object did not start");
}

PaintedMoment::PaintedMoment(const QWidget &window, const QWidget &painted, std::function<bool()> shows,
                             const QElapsedTimer &timer)
    : m_window(window), m_painted(painted), m_shows(std::move(shows)), m_timer(timer)
{
    // The window's first paint comes from its exposure, which its platform window receives.
    QCoreApplication::instance()->installEventFilter(this);
}

PaintedMoment::~PaintedMoment()
{
    QCoreApplication::instance()->removeEventFilter(this);
}

bool PaintedMoment::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == &m_painted && event->type() == QEvent::Paint) {
        m_paintedShown = m_paintedShown || m_shows();
        return false;
    }
    const bool windowPaints = (watched == &m_window && event->type() == QEvent::UpdateRequest) ||
                              (watched == m_window.windowHandle() && event->type() == QEvent::Expose);
    if (!windowPaints)
        return false;
    // The paint is carried out and flushed here, so its end can be timed.
    watched->event(event);
    if (m_paintedShown) {
        m_nanoseconds = m_timer.nsecsElapsed();
        // Every event of the program passes the filter, so it leaves once it has its moment.
        QCoreApplication::instance()->removeEventFilter(this);
    }
    return true;
}

} // namespace brindlemoor::benchmarks
