#pragma once
// Small shell scripts that stand in for git, shells and desktop tools in the probe tests, and a
// readable printer for texts in their failure messages.

#include "QStringPrinter.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <ostream>
#include <stdexcept>

namespace brindlemoor::test {

// Writes `<folder>/<name>` as a /bin/sh script with `body`; executable unless asked otherwise.
inline QString writeFakeExecutable(const QString &folder, const QString &name, const QByteArray &body,
                                   bool executable = true)
{
    QDir().mkpath(folder);
    const QString path = folder + QLatin1Char('/') + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write a fake executable");
    file.write("#!/bin/sh\n" + body + "\n");
    file.close();
    QFileDevice::Permissions permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    if (executable)
        permissions |= QFileDevice::ExeOwner;
    file.setPermissions(permissions);
    return path;
}

// The same, as a script that first notes how it was run in `<folder>/<name>.run` (the status of a
// `read` from its standard input, 1 when that input is empty, then `fields` as the shell expands
// them) and then runs `body`.
inline QString writeRecordingExecutable(const QString &folder, const QString &name, const QByteArray &fields,
                                        const QByteArray &body)
{
    const QString record = folder + QLatin1Char('/') + name + QStringLiteral(".run");
    return writeFakeExecutable(folder, name, "read -r line; echo \"$?|" + fields + "\" > '" + record.toUtf8() + "'\n" + body);
}

// Writes `content` to `path`, making the folders on the way.
inline void writeWholeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write " + path.toStdString());
    file.write(content);
}

inline QByteArray readWholeFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What a program written by writeRecordingExecutable noted of its last run; empty before it ran.
inline QByteArray recordedRun(const QString &program)
{
    return readWholeFile(program + QStringLiteral(".run"));
}

} // namespace brindlemoor::test
