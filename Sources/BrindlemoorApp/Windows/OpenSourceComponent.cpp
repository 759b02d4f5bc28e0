/*
 * Assembles the fixed list of acknowledged components together with the full text of their
 * notices. The texts are read from embedded resources while the list is first built, and the
 * finished list is then shared by reference for the rest of the run.
 */
#include "Windows/OpenSourceComponent.h"

#include <QFile>
#include <QStringList>
#include <QtGlobal>

#include <sqlite3.h>

namespace brindlemoor {

namespace {

// The resources joined with a blank line between them; a missing resource is a build fault, so it
// shows as such rather than as an empty notice.
QString resources(const QStringList &names)
{
    QStringList texts;
    // Keeps the order of the names. A file that cannot be opened is replaced by a marker in its
    // own place, so the other texts still appear: with the second of three missing, the result is
    // the first text, the marker and the third, with a blank line between each.
    for (const QString &name : names) {
        QFile file(QStringLiteral(":/licenses/") + name);
        texts.append(file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll())
                                                    : QStringLiteral("(missing notice: ") + name + QLatin1Char(')'));
    }
    return texts.join(QStringLiteral("\n\n"));
}

} // namespace

// The reference stays valid until the program's static objects are destroyed, so callers may keep
// it without copying the texts.
const QList<OpenSourceComponent> &OpenSourceComponent::acknowledged()
{
    // Entries are filled by position, in the order of the struct's fields. Most of these are
    // strings, so two swapped neighbours would still compile. The versions of Qt and SQLite are
    // asked of the libraries in use at run time; the others are written here and have to be kept
    // up to date by hand. A licence text shared by two entries is read for each of them.
    static const QList<OpenSourceComponent> components{
        {QStringLiteral("qt"), QStringLiteral("Qt"), QString::fromLatin1(qVersion()), QStringLiteral("LGPL-3.0"),
         QStringLiteral("GNU Lesser General Public License, version 3"), QUrl(QStringLiteral("https://code.qt.io/")),
         resources({QStringLiteral("qt-notice.txt"), QStringLiteral("LGPL-3.txt"), QStringLiteral("GPL-3.txt")})},
        {QStringLiteral("sqlite"), QStringLiteral("SQLite"), QString::fromLatin1(sqlite3_libversion()),
         QStringLiteral("Public Domain"), QStringLiteral("Dedicated to the public domain"),
         QUrl(QStringLiteral("https://sqlite.org/src/")), resources({QStringLiteral("sqlite.txt")})},
        {QStringLiteral("libsecret"), QStringLiteral("libsecret"), QStringLiteral("0.20"),
         QStringLiteral("LGPL-2.1+"), QStringLiteral("GNU Lesser General Public License, version 2.1 or later"),
         QUrl(QStringLiteral("https://gitlab.gnome.org/GNOME/libsecret")),
         resources({QStringLiteral("libsecret.txt"), QStringLiteral("LGPL-2.1.txt")})},
        {QStringLiteral("glib"), QStringLiteral("GLib"), QStringLiteral("2.74"), QStringLiteral("LGPL-2.1+"),
         QStringLiteral("GNU Lesser General Public License, version 2.1 or later"),
         QUrl(QStringLiteral("https://gitlab.gnome.org/GNOME/glib")),
         resources({QStringLiteral("glib.txt"), QStringLiteral("LGPL-2.1.txt")})},
        {QStringLiteral("icu"), QStringLiteral("ICU"), QStringLiteral("72"), QStringLiteral("Unicode-3.0"),
         QStringLiteral("Unicode License"), QUrl(QStringLiteral("https://github.com/unicode-org/icu")),
         resources({QStringLiteral("icu.txt")})},
        {QStringLiteral("pcre2"), QStringLiteral("PCRE2"), QStringLiteral("10.42"), QStringLiteral("BSD-3-Clause"),
         QStringLiteral("BSD licence with the PCRE2 exception"), QUrl(QStringLiteral("https://github.com/PCRE2Project/pcre2")),
         resources({QStringLiteral("pcre2.txt")})},
        {QStringLiteral("zlib"), QStringLiteral("zlib"), QStringLiteral("1.2.13"), QStringLiteral("Zlib"),
         QStringLiteral("zlib licence"), QUrl(QStringLiteral("https://github.com/madler/zlib")),
         resources({QStringLiteral("zlib.txt")})},
        {QStringLiteral("git"), QStringLiteral("Git"), QStringLiteral("2.44 or later"), QStringLiteral("GPL-2.0"),
         QStringLiteral("GNU General Public License, version 2 (run as a separate program)"),
         QUrl(QStringLiteral("https://git.kernel.org/pub/scm/git/git.git")),
         resources({QStringLiteral("git-notice.txt"), QStringLiteral("GPL-2.txt")})},
    };
    return components;
}

} // namespace brindlemoor
