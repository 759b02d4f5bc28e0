// The program: one per user (a second start hands its request to the first), the theme, the shared
// services and the window manager with the application's delegate.

#include "Commands/CommandRegistry.h"
#include "CommitViews/HistoryRowDelegate.h"
#include "CommitViews/HistoryRowsAhead.h"
#include "Git/GitTranscript.h"
#include "MainWindow/HistoryTable.h"
#include "MainWindow/MainWindowController.h"
#include "Models/HistoryListModel.h"
#include "Platform/AllocatorTuning.h"
#include "State/AppState.h"
#include "Store/BrindlemoorStore.h"
#include "State/Session/LaunchHistoryPage.h"
#include "State/Session/SessionState.h"
#include "Support/EngineCall.h"
#include "Support/OpeningTrace.h"
#include "Windows/AcknowledgementsWindow.h"
#include "Windows/AppDelegate.h"
#include "Windows/BrindlemoorCLIInstaller.h"
#include "Theme/AppTheme.h"
#include "Theme/ViewTheme.h"
#include "Theme/WindowIcons.h"
#include "Windows/DialogConfirmer.h"
#include "Windows/FirstPaint.h"
#include "Windows/RepositoryWindow.h"
#include "Windows/SingleInstance.h"
#include "Windows/UpdateManager.h"
#include "Windows/WindowManager.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImageReader>
#include <QTextStream>
#include <QThread>
#include <QTimer>

#include <fontconfig/fontconfig.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <future>
#include <utility>

using namespace brindlemoor;

namespace {

// What the start-up and opening benchmarks read: the time since main and the steady clock's own
// reading, so a benchmark can time the start before main too.
void reportMoment(const char *label, const QElapsedTimer &started)
{
    const auto clock =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch());
    std::fprintf(stdout, "%s %lld clock-us %lld\n", label, static_cast<long long>(started.elapsed()),
                 static_cast<long long>(clock.count()));
    std::fflush(stdout);
}

// For the opening benchmark: once the history table has painted rows and the window has flushed
// that paint to the screen, report it and end.
class HistoryRowsProbe final : public QObject {
public:
    explicit HistoryRowsProbe(QElapsedTimer started) : m_started(started) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (m_reported)
            return QObject::eventFilter(watched, event);
        if (event->type() == QEvent::Paint) {
            const auto *table = qobject_cast<HistoryTable *>(watched->parent());
            if (table && watched == table->viewport() && table->historyModel()->renderedCommitCount() > 0)
                m_rowsPainted = true;
        } else if (event->type() == QEvent::UpdateRequest && watched->isWidgetType()) {
            // The window paints and flushes here; the rows are on the screen once it returns, before
            // the work queued behind the paint (the inspector's making) runs.
            watched->event(event);
            if (m_rowsPainted) {
                m_reported = true;
                reportMoment("first-history-rows-ms", m_started);
                QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
            }
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QElapsedTimer m_started;
    bool m_rowsPainted = false;
    bool m_reported = false;
};

// For the start-up benchmark: report the time to a widget's first paint, and end there if asked.
class FirstPaintProbe final : public QObject {
public:
    FirstPaintProbe(QElapsedTimer started, const char *label, bool quit)
        : m_started(started), m_label(label), m_quit(quit)
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !m_reported) {
            m_reported = true;
            reportMoment(m_label, m_started);
            if (m_quit)
                QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QElapsedTimer m_started;
    const char *m_label;
    bool m_quit;
    bool m_reported = false;
};

// Declared right after the application object, so that it ends after the windows and their states
// (which cancel their work) and before the application: engine calls still running then end before
// the process's statics are destroyed beneath them. One that does not end in time (a git child that
// ignores its stop) is left behind by ending the process without those destructors.
struct EngineCallsEndedFirst {
    EngineCallsEndedFirst() = default;
    EngineCallsEndedFirst(const EngineCallsEndedFirst &) = delete;
    EngineCallsEndedFirst &operator=(const EngineCallsEndedFirst &) = delete;
    ~EngineCallsEndedFirst()
    {
        if (!EngineCall::waitUntilAllEnded(std::chrono::seconds(3))) {
            std::fflush(nullptr);
            std::_Exit(exitStatus);
        }
    }
    int exitStatus = 0;
};

} // namespace

int main(int argc, char **argv)
{
    QElapsedTimer started;
    started.start();
    OpeningTrace::mark("main");
    tuneAllocator();
    // A write to a git child that has already exited must be an error, not the end of the program.
    std::signal(SIGPIPE, SIG_IGN);
    // The transcript's redaction patterns compile once, on their own thread, rather than when the
    // first git run ends, which the opening's review and first page are waiting for.
    EngineCall::startUpkeep(EngineCall::UpkeepPool::background, [](const CancellationToken &) {
        (void)GitTranscriptEntry::redactCredentials(QStringLiteral("https://user@host/"));
    });
    {
        // git's first page of the repository asked for runs while the window is made.
        QStringList launchArguments;
        for (int i = 1; i < argc; ++i)
            launchArguments.append(QString::fromLocal8Bit(argv[i]));
        // Its first screenful of rows is painted on another thread while the window is made, where
        // that thread has a processor of its own: on two or three it would hold the window's back.
        const bool paintAhead = QThread::idealThreadCount() >= 4;
        if (LaunchHistoryPage::start(launchArguments, QDir::currentPath(), UserDefaults::standard(),
                                     paintAhead ? CommitLogStreamer::FirstRowsTap(&HistoryRowsAhead::offerRows)
                                                : CommitLogStreamer::FirstRowsTap()) &&
            paintAhead)
            HistoryRowsAhead::start(UserDefaults::standard());
    }
    // fontconfig reads its configuration and the system's font caches on a thread of its own, after
    // the page has started: the font database that the window's first text and the rows painted
    // ahead wait for is made from them after the application object, and took twice as long when it
    // read them itself.
    EngineCall::startUpkeep(EngineCall::UpkeepPool::background, [](const CancellationToken &) { (void)FcInit(); });
    // The table of commands that the first window's menus are made from after its first paint is
    // filled on a thread of its own meanwhile.
    EngineCall::startUpkeep(EngineCall::UpkeepPool::background,
                            [](const CancellationToken &) { (void)CommandRegistry::all(); });
    // The database opens on a thread of its own while the window is made, and the home's lists are
    // read from it there; the first window's state takes both. One that fails to open there is opened
    // again by the state, which reports why.
    auto storeAhead = std::make_shared<std::promise<AppStateSetup::StoreOpenedAhead>>();
    auto storeOpenedAhead = std::make_shared<std::future<AppStateSetup::StoreOpenedAhead>>(storeAhead->get_future());
    const QString storeAheadLocation = BrindlemoorStore::defaultStoreURL();
    EngineCall::startUpkeep(EngineCall::UpkeepPool::background,
                            [storeAhead, storeAheadLocation](const CancellationToken &) {
                                AppStateSetup::StoreOpenedAhead ahead;
                                try {
                                    ahead.store = std::make_shared<BrindlemoorStore>(storeAheadLocation);
                                    ahead.homeLists = HomeState::readFoldersAndBookmarks(*ahead.store);
                                } catch (...) {
                                }
                                storeAhead->set_value(std::move(ahead));
                            });
    QApplication application(argc, argv);
    OpeningTrace::mark("application made");
    EngineCallsEndedFirst engineCallsEnded;
    // The window's first text has the system's fonts listed, and its toolbar's first icon has the
    // image reader load every format plugin: both start here, each on a thread of its own, so they are
    // mostly done before the window's controls ask (the font database is safe to ask from any thread).
    // The fonts the window's texts and history rows draw in have their fallback families sorted there
    // too: the database keeps those lists for every thread, where the fonts themselves are each thread's.
    EngineCall::startUpkeep(EngineCall::UpkeepPool::background, [](const CancellationToken &) {
        (void)QFontDatabase::hasFamily(QGuiApplication::font().family());
        for (const QFont &font : {viewFont(12.5), monospacedFont(11.5), HistoryRowDelegate::dateFont()})
            (void)QFontMetricsF(font).horizontalAdvance(QLatin1Char('x'));
    });
    EngineCall::startUpkeep(EngineCall::UpkeepPool::background,
                            [](const CancellationToken &) { (void)QImageReader::supportedImageFormats(); });
    QApplication::setApplicationName(QStringLiteral("Brindlemoor"));
    QApplication::setApplicationVersion(QStringLiteral(BRINDLEMOOR_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("brindlemoor"));
    const QStringList arguments = QApplication::arguments().mid(1);
    const QString currentDirectory = QDir::currentPath();
    // Set: end after the first paint; "content": after the first tab's first paint; "history": after
    // the first history rows painted.
    const QByteArray exitAfter = qgetenv("BRINDLEMOOR_EXIT_AFTER_FIRST_PAINT");
    const bool exitAfterFirstPaint = !exitAfter.isEmpty();
    const bool exitAfterContent = exitAfter == "content";
    const bool exitAfterHistory = exitAfter == "history";

    SingleInstance instance;
    if (!exitAfterFirstPaint) {
        if (instance.forward(arguments, currentDirectory)) {
            LaunchHistoryPage::discard();
            return 0;
        }
        if (!instance.listen())
            QTextStream(stderr) << "Brindlemoor: cannot listen on " << instance.socketPath()
                                << "; later starts open their own window\n";
    }

    // The desktop's answer does not hold the window back; it follows it when it comes.
    AppAppearance::start(QApplication::palette().color(QPalette::Window).lightness() < 128);
    // The symbols of the first window's toolbar, sidebar and footer are drawn on another thread while
    // the window is made, in the appearance's colours; the first paint only takes them.
    {
        const ViewColors colors = ViewColors::from(QApplication::palette());
        HistoryRowsAhead::offerLook({colors, qApp->devicePixelRatio()});
        QList<PreparedSymbol> symbols;
        for (const char *name : {"person.2", "house", "chevron.left", "chevron.right", "command", "arrow.clockwise",
                                 "terminal", "arrow.triangle.2.circlepath", "arrow.down.to.line", "arrow.up.to.line",
                                 "arrow.triangle.branch", "tray.and.arrow.down", "tray.and.arrow.up",
                                 "arrow.uturn.backward", "clock.arrow.circlepath"})
            symbols.append({QString::fromLatin1(name), colors.primaryText});
        for (const char *name : {"magnifyingglass", "arrow.down.to.line", "slider.horizontal.3", "plus", "trash"})
            symbols.append({QString::fromLatin1(name), colors.secondaryText});
        for (const char *name : {"tray.full", "clock.arrow.2.circlepath", "archivebox", "arrow.triangle.pull",
                                 "arrow.triangle.branch", "square.stack.3d.up", "bolt.horizontal", "gearshape"})
            symbols.append({QString::fromLatin1(name), colors.accent});
        EngineCall::startUpkeep(EngineCall::UpkeepPool::background,
                                [symbols, scale = qApp->devicePixelRatio()](const CancellationToken &) {
                                    prepareWindowSymbols(symbols, 16, scale);
                                });
    }

    auto confirmer = std::make_shared<DialogConfirmer>([] { return QApplication::activeWindow(); });
    auto factory = [confirmer, storeOpenedAhead, storeAheadLocation](const std::shared_ptr<UpdateChecks> &shared) {
        AppStateSetup setup;
        // The first window's state runs git on the runner the launch's page already runs on.
        setup.runner = LaunchHistoryPage::takeRunner();
        setup.sharedUpdateManager = shared;
        setup.confirmer = confirmer;
        setup.takeStoreOpenedAhead = [storeOpenedAhead, storeAheadLocation](const QString &location) {
            // Taken once: a later window's state opens its own.
            std::future<AppStateSetup::StoreOpenedAhead> ahead = std::exchange(*storeOpenedAhead, {});
            return ahead.valid() && location == storeAheadLocation ? ahead.get() : AppStateSetup::StoreOpenedAhead();
        };
        setup.makeUpdateManager = [](bool startAutomatically, const AppPreferences &preferences) {
            return std::make_shared<UpdateManager>(startAutomatically, preferences,
                                                   QApplication::applicationVersion());
        };
        setup.applyAppearance = &AppAppearance::setMode;
        setup.installCommand = [](QObject *receiver, std::function<void(const CLIInstallResult &)> done) {
            BrindlemoorCLIInstaller::install(receiver, std::move(done));
        };
        return std::make_unique<AppState>(std::move(setup));
    };
    WindowManager::Opening opening;
    // The state's own open runs the trust review first, so nothing of the repository runs unasked.
    opening.openInState = [](AppState &state, const QString &root, std::function<void()> done) {
        state.session().openRepository(root, true, std::move(done));
    };
    opening.openLocatedInState = [](AppState &state, const RepositoryContext &located, std::function<void()> done) {
        state.session().openRepository(located.worktreeRoot, true, std::move(done), located);
    };
    // The review places the folder itself, so the first open can start before its window is built.
    opening.openFolderInState = [](AppState &state, const QString &folder, std::function<void()> done) {
        state.session().openRepository(folder, true, std::move(done));
    };
    WindowManager windowManager(factory, opening, confirmer);
    BrindlemoorAppDelegate delegate(windowManager);

    AcknowledgementsWindow *acknowledgements = nullptr;
    QObject::connect(&delegate, &BrindlemoorAppDelegate::acknowledgementsRequested, &delegate, [&acknowledgements] {
        if (!acknowledgements)
            acknowledgements = new AcknowledgementsWindow;
        acknowledgements->present();
    });
    QApplication::setQuitOnLastWindowClosed(false);
    QObject::connect(&application, &QApplication::lastWindowClosed, &delegate, [&delegate] {
        if (!QApplication::activeModalWidget())
            delegate.lastWindowClosed();
    });
    QObject::connect(&instance, &SingleInstance::requestReceived, &delegate, &BrindlemoorAppDelegate::openArguments);

    // The window is on the screen before its state object, the database and the launch's open
    // requests are made; they fill it right after its first paint.
    RepositoryWindow *frame = windowManager.showFirstFrame();
    OpeningTrace::mark("first frame shown");
    FirstPaintProbe framePainted(started, "first-paint-ms", !exitAfterContent && !exitAfterHistory);
    FirstPaintProbe contentPainted(started, "first-content-ms", true);
    HistoryRowsProbe historyPainted(started);
    if (exitAfterHistory)
        application.installEventFilter(&historyPainted);
    // Rows painted ahead that no table took by then (the folder was not opened) go.
    QTimer::singleShot(std::chrono::minutes(1), &application, &HistoryRowsAhead::release);
    FirstPaint::runAfter(*frame, [&] {
        if (exitAfterFirstPaint && !exitAfterContent && !exitAfterHistory)
            return; // the measured start ends at the first paint
        OpeningTrace::mark("first frame painted");
        delegate.launch(arguments, currentDirectory);
        if (exitAfterContent && !windowManager.controllers().isEmpty())
            windowManager.controllers().first()->installEventFilter(&contentPainted);
        // Following the desktop's contrast is not needed to show the window.
        AccessibilityContrastObserver::start();
    });
    if (exitAfterFirstPaint)
        frame->installEventFilter(&framePainted);
    const int status = QApplication::exec();
    delete acknowledgements;
    engineCallsEnded.exitStatus = status;
    return status;
}
