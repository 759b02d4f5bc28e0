#pragma once
// What a window's start-up learns about the machine (the login shell's environment, the version of
// a git executable, the repositories on the disk), kept so that later windows reuse it instead of
// starting the login shell, git and the disk walk again. One per process in the program: the first
// window makes it and the window manager lends it to every later one. GUI thread only.

#include "System/LocalRepositoryIndexer.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace brindlemoor {

class GitRunner;

class StartupFindings final : public QObject {
    Q_OBJECT
public:
    using Environment = QMap<QString, QString>;

    explicit StartupFindings(QObject *parent = nullptr);

    // The login shell's environment, a later pair of a name winning over an earlier one. Read once;
    // a request while the read runs waits for it. `done` runs on the GUI thread while `requester` lives.
    void loginShellEnvironment(QObject *requester, std::function<void(const Environment &)> done);
    [[nodiscard]] const std::optional<Environment> &knownLoginShellEnvironment() const { return m_loginShell; }

    // The version text of the runner's git executable (at least 2.44), or nothing when the check failed.
    // A success is remembered per executable; a failure is not, so the next window checks again.
    void gitVersion(QObject *requester, const std::shared_ptr<const GitRunner> &runner,
                    std::function<void(const std::optional<QString> &)> done);

    // The last completed disk index made with these ignore paths.
    [[nodiscard]] std::optional<LocalRepositoryIndex> diskIndex(const QStringList &ignorePaths) const;
    void rememberDiskIndex(const QStringList &ignorePaths, const LocalRepositoryIndex &index);

private:
    template <class Value>
    struct Waiter {
        QPointer<QObject> requester;
        std::function<void(const Value &)> done;
    };
    template <class Value>
    static void notify(QList<Waiter<Value>> waiters, const Value &value);

    std::optional<Environment> m_loginShell;
    bool m_loginShellReading = false;
    QList<Waiter<Environment>> m_loginShellWaiters;

    QHash<QString, QString> m_gitVersions; // executable path → version text
    QHash<QString, QList<Waiter<std::optional<QString>>>> m_gitVersionWaiters; // checks under way

    std::optional<std::pair<QStringList, LocalRepositoryIndex>> m_diskIndex;
};

} // namespace brindlemoor
