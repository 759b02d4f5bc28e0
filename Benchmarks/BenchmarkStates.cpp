#include "BenchmarkStates.h"

#include "BenchmarkSupport.h"

#include "State/AppState.h"

#include "Preferences/AppPreferencesPersistence.h"

#include <QDir>

#include <stdexcept>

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

} // namespace brindlemoor::benchmarks
