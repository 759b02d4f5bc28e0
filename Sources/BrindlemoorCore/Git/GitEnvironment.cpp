/*
 * Builds the variables handed to a git child and converts between that map and the raw
 * "NAME=value" bytes the system uses. Raw entries are copied from environ, decoded into a map,
 * layered with the caller's settings in buildGitEnvironment and turned back into bytes by
 * encodeEnvironment. The layering depends on order, because a later write replaces an earlier one
 * under the same name. The raw entries can also be kept and compared with environ later, to learn
 * whether the process's environment has changed since.
 */
#include "Git/GitEnvironment.h"

#include "Platform/PathBytes.h"

#include <QSet>

#include <limits>

extern char **environ;

namespace brindlemoor {

namespace {

// The decimal value of an inherited GIT_CONFIG_COUNT; 0 for anything else, or for a count so large
// that adding our two entries would overflow.
qint64 inheritedConfigCount(const GitEnvironment &environment)
{
    const auto it = environment.find(QStringLiteral("GIT_CONFIG_COUNT"));
    if (it == environment.end())
        return 0;
    QString text = it->second;
    // One leading "+" is dropped, so "+3" counts as 3, while "-1", " 3" and "3x" fail the digit
    // test below and give 0.
    if (text.startsWith(QLatin1Char('+')))
        text.remove(0, 1);
    if (text.isEmpty())
        return 0;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return 0;
    }
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    if (!ok || value > std::numeric_limits<qint64>::max() - 2)
        return 0;
    return value;
}

// A NUL would end the "NAME=value" C string early, and the child would see a cut-off value.
bool isUsableValue(const QString &value)
{
    return !value.contains(QChar(u'\0'));
}

} // namespace

const QStringList &strippedGitEnvKeys()
{
    static const QStringList keys{QStringLiteral("GIT_DIR"),
                                  QStringLiteral("GIT_WORK_TREE"),
                                  QStringLiteral("GIT_INDEX_FILE"),
                                  QStringLiteral("GIT_COMMON_DIR"),
                                  QStringLiteral("GIT_OBJECT_DIRECTORY"),
                                  QStringLiteral("GIT_ALTERNATE_OBJECT_DIRECTORIES"),
                                  QStringLiteral("GIT_PREFIX")};
    return keys;
}

QStringList gitPathAdditions(const QString &homeDirectory)
{
    QStringList additions{QStringLiteral("/usr/local/bin")};
    // With an empty home the result would be "/.local/bin", a folder under the root, so nothing is
    // added.
    if (!homeDirectory.isEmpty())
        additions.append(homeDirectory + QStringLiteral("/.local/bin"));
    return additions;
}

bool isUsableEnvironmentName(const QString &name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('=')) && !name.contains(QChar(u'\0'));
}

GitEnvironment buildGitEnvironment(const GitEnvironmentInputs &inputs)
{
    GitEnvironment environment = inputs.processEnvironment;
    const QStringList &stripped = strippedGitEnvKeys();

    // Custom variables are merged before the fixed settings below, so they can replace inherited
    // values but not GIT_TERMINAL_PROMPT, for instance. An unusable one is dropped silently and
    // the inherited value stays.
    for (const auto &[name, value] : inputs.customEnvironment) {
        if (isUsableEnvironmentName(name) && isUsableValue(value) && !stripped.contains(name))
            environment[name] = value;
    }
    // Erasing from the merged map also removes the copies that came from the process.
    for (const QString &key : stripped)
        environment.erase(key);

    {
        const auto it = environment.find(QStringLiteral("PATH"));
        const QString current = it != environment.end() ? it->second : QStringLiteral("/usr/bin:/bin:/usr/sbin:/sbin");
        // Whole folders are compared, so "/usr/local/bin2" does not pass for "/usr/local/bin".
        // With "/usr/bin:/usr/local/bin" and the home "/home/me", the result is
        // "/usr/bin:/usr/local/bin:/home/me/.local/bin". Additions go last, so folders already
        // listed are searched first.
        const QStringList pieces = current.split(QLatin1Char(':'), Qt::SkipEmptyParts);
        QStringList missing;
        for (const QString &addition : gitPathAdditions(inputs.homeDirectory)) {
            if (!pieces.contains(addition))
                missing.append(addition);
        }
        environment[QStringLiteral("PATH")] =
            missing.isEmpty() ? current : current + QLatin1Char(':') + missing.join(QLatin1Char(':'));
    }

    environment[QStringLiteral("GIT_TERMINAL_PROMPT")] = QStringLiteral("0");
    if (inputs.literalPathspecs)
        environment[QStringLiteral("GIT_LITERAL_PATHSPECS")] = QStringLiteral("1");
    if (inputs.readOnly) {
        environment[QStringLiteral("GIT_OPTIONAL_LOCKS")] = QStringLiteral("0");
        environment[QStringLiteral("LC_ALL")] = QStringLiteral("C");
    }
    if (inputs.askpassPath)
        environment[QStringLiteral("GIT_ASKPASS")] = *inputs.askpassPath;
    if (inputs.sshAskpassPath) {
        environment[QStringLiteral("SSH_ASKPASS")] = *inputs.sshAskpassPath;
        environment[QStringLiteral("SSH_ASKPASS_REQUIRE")] = QStringLiteral("force");
    }

    // Our two settings follow those already counted: with an inherited count of 3 they take
    // indexes 3 and 4, and the count becomes 5. This must come after the custom merge, which may
    // itself set GIT_CONFIG_COUNT. When the count reads as 0, the pairs at indexes 0 and 1 are
    // replaced.
    const qint64 n = inheritedConfigCount(environment);
    environment[QStringLiteral("GIT_CONFIG_KEY_%1").arg(n)] = QStringLiteral("safe.bareRepository");
    environment[QStringLiteral("GIT_CONFIG_VALUE_%1").arg(n)] = QStringLiteral("explicit");
    environment[QStringLiteral("GIT_CONFIG_KEY_%1").arg(n + 1)] = QStringLiteral("protocol.ext.allow");
    environment[QStringLiteral("GIT_CONFIG_VALUE_%1").arg(n + 1)] = QStringLiteral("never");
    environment[QStringLiteral("GIT_CONFIG_COUNT")] = QString::number(n + 2);

    if (inputs.sshAuthSockOverride)
        environment[QStringLiteral("SSH_AUTH_SOCK")] = *inputs.sshAuthSockOverride;

    // Applied last, so these override everything above. The stripped names are not refused here,
    // which lets a caller set GIT_INDEX_FILE, for example.
    for (const auto &[name, value] : inputs.extra) {
        if (isUsableEnvironmentName(name) && isUsableValue(value))
            environment[name] = value;
    }
    return environment;
}

GitEnvironment currentProcessEnvironment()
{
    return processEnvironmentFrom(currentProcessEnvironmentEntries());
}

std::vector<QByteArray> currentProcessEnvironmentEntries()
{
    std::vector<QByteArray> entries;
    // environ may be null, for example after clearenv(). The bytes of each entry are copied, so
    // later changes to the environment leave the result as it was.
    for (char **entry = environ; entry && *entry; ++entry)
        entries.emplace_back(*entry);
    return entries;
}

GitEnvironment processEnvironmentFrom(const std::vector<QByteArray> &entries)
{
    GitEnvironment environment;
    for (const QByteArray &bytes : entries) {
        // Splits at the first "=", so "A=b=c" becomes A with the value "b=c". Entries without "="
        // or with nothing before it are skipped, and emplace keeps the first of two entries with
        // the same name.
        const auto eq = bytes.indexOf('=');
        if (eq <= 0)
            continue;
        environment.emplace(decodePathBytes(QByteArrayView(bytes).first(eq)),
                            decodePathBytes(QByteArrayView(bytes).sliced(eq + 1)));
    }
    return environment;
}

bool isCurrentProcessEnvironment(const std::vector<QByteArray> &entries)
{
    std::size_t index = 0;
    for (char **entry = environ; entry && *entry; ++entry, ++index) {
        if (index >= entries.size() || entries[index] != QByteArrayView(*entry))
            return false;
    }
    // The loop finds changed, reordered or added entries; this last test finds entries that have
    // gone from the end.
    return index == entries.size();
}

std::vector<QByteArray> encodeEnvironment(const GitEnvironment &environment)
{
    std::vector<QByteArray> entries;
    entries.reserve(environment.size());
    // The map yields its names in sorted order, so the entries can stand in another order than in
    // environ.
    for (const auto &[name, value] : environment)
        entries.push_back(encodePathBytes(name) + '=' + encodePathBytes(value));
    return entries;
}

} // namespace brindlemoor
