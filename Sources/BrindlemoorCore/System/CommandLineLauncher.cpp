/*
 * Builds a POSIX shell launcher as text and answers the folder questions around installing it.
 * script() puts the shebang, the marker line and the quoted fallback path before a fixed body,
 * which finds the program, makes each argument absolute and starts the program in the background.
 * isBrindlemoorLauncher() later recognises such a text by its marker. The two quoting helpers
 * serve different shell contexts: single quotes for the fallback path, double quotes for the PATH
 * line, where $HOME and $PATH must still expand.
 */
#include "System/CommandLineLauncher.h"

#include "System/PathExpansion.h"

#include <QDir>
#include <QFileInfo>

namespace brindlemoor {

namespace {

// Lets the value stand between single quotes: each quote closes the quoting, is escaped, and reopens it.
QString singleQuoted(QString value)
{
    // For example, a'b becomes a'\''b, which reads back as a'b once the caller has put the outer
    // quotes around it.
    return value.replace(QLatin1Char('\''), QLatin1String("'\\''"));
}

QString canonicalFolder(const QString &folder)
{
    // The tilde is expanded first, because "~/bin" does not start with a slash and would otherwise
    // land under the current folder. cleanPath() then removes ".." textually, before symbolic
    // links are resolved.
    QString path = expandTilde(folder);
    if (!path.startsWith(QLatin1Char('/')))
        path = QDir::currentPath() + QLatin1Char('/') + path;
    return resolvingSymlinks(QDir::cleanPath(path));
}

// Inside double quotes the shell still expands "$", "`" and "\"; escaped, the path reads back as written.
QString doubleQuotedContent(const QString &text)
{
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        if (c == QLatin1Char('"') || c == QLatin1Char('\\') || c == QLatin1Char('$') || c == QLatin1Char('`'))
            escaped += QLatin1Char('\\');
        escaped += c;
    }
    return escaped;
}

// The script after its two value lines. POSIX sh only: it runs under dash as well as bash.
constexpr const char *scriptBody = R"sh(
find_app() {
    for candidate in "$HOME/.local/bin/Brindlemoor" /usr/local/bin/Brindlemoor "$FALLBACK_APP"; do
        if [ -n "$candidate" ] && [ -f "$candidate" ] && [ -x "$candidate" ]; then
            printf '%s\n' "$candidate"
            return 0
        fi
    done
    return 1
}

# Sets physical to the folder's absolute path with symbolic links resolved. The "x" keeps the command
# substitution from dropping newlines at the end of the folder's name.
physical_dir() {
    physical=$(cd -P -- "$1" && pwd -P && printf x) || return 1
    physical=${physical%??}
}

case "${1:-}" in
    -h|--help)
        echo "usage: brindlemoor [path ...]"
        echo "Opens each path (default: the current directory) as a repository in Brindlemoor."
        exit 0
        ;;
esac

if ! APP=$(find_app); then
    echo "brindlemoor: Brindlemoor was not found. Install it in ~/.local/bin or /usr/local/bin, or reinstall the command from Brindlemoor ▸ Settings ▸ General." >&2
    exit 1
fi

if [ "$#" -eq 0 ]; then
    set -- .
fi
status=0

for arg do
    shift
    if [ ! -e "$arg" ]; then
        printf 'brindlemoor: no such file or directory: %s\n' "$arg" >&2
        status=1
        continue
    fi
    # "./" keeps cd from reading "-" as the previous folder and from searching CDPATH.
    case $arg in
        /*) path=$arg ;;
        *) path=./$arg ;;
    esac
    if [ -d "$path" ]; then
        if ! physical_dir "$path"; then
            status=1
            continue
        fi
        target=$physical
    else
        if ! physical_dir "${path%/*}/"; then
            status=1
            continue
        fi
        case $physical in
            /) target=/${path##*/} ;;
            *) target=$physical/${path##*/} ;;
        esac
    fi
    set -- "$@" "$target"
done

# One start with every path; a running Brindlemoor takes them over and this one ends.
if [ "$#" -gt 0 ]; then
    nohup "$APP" "$@" </dev/null >/dev/null 2>&1 &
fi
exit "$status"
)sh";

} // namespace

// The body reads FALLBACK_APP, so that line must come before it. Its loop rebuilds the argument
// list in place: each turn shifts one argument off the front and appends the resolved path at the
// end, so "a b" becomes "b A" and then "A B". An argument that fails is shifted off without a
// replacement and sets the exit status to 1, while the others still open.
QString CommandLineLauncher::script(const QString &fallbackAppPath)
{
    return QStringLiteral("#!/bin/sh\n") + marker +
           QStringLiteral("\n# Opens a Git repository in Brindlemoor: `brindlemoor .` or `brindlemoor ~/code/project`.\n"
                          "FALLBACK_APP='") +
           singleQuoted(fallbackAppPath) + QStringLiteral("'\n") + QString::fromUtf8(scriptBody);
}

bool CommandLineLauncher::isBrindlemoorLauncher(const QString &text)
{
    // The version number is left out of the search, so launchers with another number after the
    // same marker text match too.
    if (text.contains(QLatin1String("brindlemoor-cli-launcher")))
        return true;
    // Launchers from before the marker existed.
    return text.startsWith(QLatin1String("#!/bin/sh")) && text.contains(QLatin1String("open -a")) &&
           text.contains(QLatin1String("Brindlemoor"));
}

bool CommandLineLauncher::isDirectory(const QString &folder, const std::optional<QString> &pathVariable)
{
    if (!pathVariable || pathVariable->isEmpty())
        return false;
    // Both sides take the same canonical form, so a trailing slash or a symbolic link does not
    // hide a match.
    const QString wanted = canonicalFolder(folder);
    // Empty entries, which a shell reads as the current folder, are dropped and match nothing.
    const QStringList entries = pathVariable->split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const QString &entry : entries) {
        if (canonicalFolder(entry) == wanted)
            return true;
    }
    return false;
}

QStringList CommandLineLauncher::candidateDirectories(const QString &homeDirectory)
{
    // The user's own folder first: installing there needs no administrator rights.
    return {QDir::cleanPath(homeDirectory + QStringLiteral("/.local/bin")), QStringLiteral("/usr/local/bin")};
}

// With home "/home/u", the folder "/home/u/.local/bin/" gives export
// PATH="$HOME/.local/bin:$PATH". An empty home is ruled out separately, since every absolute path
// would otherwise count as lying inside it.
QString CommandLineLauncher::pathInstruction(const QString &folder, const QString &homeDirectory)
{
    const QString path = QDir::cleanPath(folder);
    const QString home = QDir::cleanPath(homeDirectory);
    QString shown;
    // Only a whole leading folder is the home folder: "/home/ann" does not begin "/home/anna/bin".
    if (!homeDirectory.isEmpty() && home != QLatin1String("/") &&
        (path == home || path.startsWith(home + QLatin1Char('/'))))
        shown = QStringLiteral("$HOME") + doubleQuotedContent(path.mid(home.size()));
    else
        shown = doubleQuotedContent(path);
    // The folder goes in front, so its commands are found before others of the same name.
    return QStringLiteral("export PATH=\"") + shown + QStringLiteral(":$PATH\"");
}

} // namespace brindlemoor
