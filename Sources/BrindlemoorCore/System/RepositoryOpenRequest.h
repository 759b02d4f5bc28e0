#pragma once
// Turns what asks for a repository from outside (brindlemoor:// URLs, file URLs, command-line
// arguments) into the folder to open, or into an error whose text the application shows.

#include "Concurrency/EngineError.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace brindlemoor {

class RepositoryOpenRequestError final : public EngineError {
public:
    enum class Kind { unsupportedURL, pathNotFound, missingPath };

    static RepositoryOpenRequestError unsupportedURL(const QString &url);
    static RepositoryOpenRequestError pathNotFound(const QString &path);
    static RepositoryOpenRequestError missingPath();

    [[nodiscard]] Kind kind() const noexcept { return m_kind; }
    // The URL for unsupportedURL, the path looked for with pathNotFound, empty otherwise.
    [[nodiscard]] const QString &value() const noexcept { return m_value; }

    bool operator==(const RepositoryOpenRequestError &other) const
    {
        return m_kind == other.m_kind && m_value == other.m_value;
    }

private:
    RepositoryOpenRequestError(Kind kind, QString value);
    [[nodiscard]] static QString describe(Kind kind, const QString &value);

    Kind m_kind;
    QString m_value;
};

// The program's arguments split into paths to resolve and brindlemoor: URLs for the URL handler.
struct CommandLineOpenRequests {
    QStringList paths;
    QStringList urls;

    bool operator==(const CommandLineOpenRequests &) const = default;
};

class RepositoryOpenRequest final {
public:
    RepositoryOpenRequest() = delete;

    static inline const QString urlScheme = QStringLiteral("brindlemoor");

    // The folder a brindlemoor://open?path=… or file URL names, as an absolute path. The path in a URL
    // must be absolute (or start with "~"): a URL may come from anywhere, and the current folder of a
    // program started by the desktop is not one its sender can know.
    static QString resolve(const QUrl &url, const QString &baseDirectory);
    // The folder a path names: relative paths are taken against baseDirectory, a file gives its folder.
    static QString resolve(const QString &path, const QString &baseDirectory);
    [[nodiscard]] static std::optional<QUrl> openURL(const QString &folderPath);
    [[nodiscard]] static CommandLineOpenRequests commandLinePaths(const QStringList &arguments);
};

} // namespace brindlemoor
