#pragma once
// Cuts what git writes to standard error into the lines a progress display shows: a piece ends at a
// carriage return or a line feed, so each "Receiving objects:  45% (…)\r" update is a line of its own.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <functional>
#include <optional>

namespace brindlemoor {

class GitProgressLines final {
public:
    explicit GitProgressLines(std::function<void(const QString &line)> onLine) : m_onLine(std::move(onLine)) {}

    // Hands over each piece that this chunk completes; empty pieces (as between CR and LF) are dropped.
    void feed(QByteArrayView chunk);
    // Hands over the incomplete last piece, once the output has ended.
    void finish();

    // How far a line says its phase is, from 0 to 1 ("Writing objects:  45% (9/20)" is 0.45); nothing
    // for a line without a percentage.
    [[nodiscard]] static std::optional<double> fraction(QStringView line);

private:
    void deliver(QByteArrayView piece);

    std::function<void(const QString &line)> m_onLine;
    QByteArray m_pending; // bytes of a piece whose end has not arrived, so a character split across reads stays whole
};

} // namespace brindlemoor
