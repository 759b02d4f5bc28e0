#pragma once
// The helper's memory between runs: which automatic answers were given in the last minute, so a
// credential that was just rejected is not offered again. Keys only, never a secret. The file lives
// in a private 0700 folder, is created 0600, is replaced atomically and is never followed through a
// symbolic link.

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <map>

namespace brindlemoor {

class RecentAutomaticAnswers final {
public:
    static inline const QString fileName = QStringLiteral("de.copperwillow.brindlemoor.askpass-recent.json");
    static constexpr double windowSeconds = 60.0;

    explicit RecentAutomaticAnswers(QString filePath, double window = windowSeconds)
        : m_filePath(std::move(filePath)), m_window(window)
    {
    }
    // In the private runtime folder; empty when there is none to be had.
    [[nodiscard]] static QString defaultFilePath();

    [[nodiscard]] const QString &filePath() const { return m_filePath; }
    // Missing, unreadable or damaged reads as empty.
    [[nodiscard]] std::map<QString, QDateTime> read() const;
    // Answered less than the window ago (a time in the future counts as just now).
    [[nodiscard]] bool wasJustAnswered(const QString &key, const QDateTime &now) const;
    // Drops expired entries and notes `key` at `now`; false when the note could not be written.
    bool record(const QString &key, const QDateTime &now) const;
    // Drops the notes of `keys`: a credential the person has just given anew is offered again.
    void forget(const QStringList &keys) const;

    // The key of an automatic answer to git's user-name question for a host ("host:port").
    [[nodiscard]] static QString usernameKey(const QString &hostWithPort);

private:
    QString m_filePath;
    double m_window;
};

} // namespace brindlemoor
