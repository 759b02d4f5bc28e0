#pragma once
// One running program per user: a second start hands its arguments and current folder to the first
// over a local socket in a folder only the user can enter, and the first accepts only peers of the
// same user id.

#include <QObject>
#include <QString>
#include <QStringList>

class QLocalServer;

namespace brindlemoor {

class SingleInstance final : public QObject {
    Q_OBJECT
public:
    // `folder` holds the socket; empty: $XDG_RUNTIME_DIR/brindlemoor, else a per-user temporary folder.
    explicit SingleInstance(QString folder = {}, QObject *parent = nullptr);
    ~SingleInstance() override;

    [[nodiscard]] static QString defaultFolder();
    [[nodiscard]] QString socketPath() const;

    // Hands the request to a running program; false when none answers or the socket is not ours.
    [[nodiscard]] bool forward(const QStringList &arguments, const QString &currentDirectory, int timeoutMs = 2000) const;
    // Starts answering later starts; false when the socket folder is unsafe or cannot be listened on.
    bool listen();

signals:
    void requestReceived(const QStringList &arguments, const QString &currentDirectory);

private:
    [[nodiscard]] bool prepareFolder() const;
    void acceptConnection();

    QString m_folder;
    QLocalServer *m_server = nullptr;
};

// The user id of a connected local socket's peer; -1 when it cannot be read.
[[nodiscard]] long long peerUserId(qintptr socketDescriptor);

} // namespace brindlemoor
