#pragma once
// Who last changed each line of a file: git blame's porcelain output parsed into lines grouped by
// commit, with each commit's author, date and path, the date range and the age heat of a line.

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <utility>

namespace brindlemoor {

struct BlameCommitInfo {
    QString oid; // all zeros for lines not yet committed
    QString authorName;
    QString authorEmail; // without the angle brackets
    QDateTime authorDate;
    QString summary;
    bool isBoundary = false;
    QString filename; // the path in this commit
    std::optional<QString> previousOID;
    std::optional<QString> previousFilename;

    [[nodiscard]] QString shortOID() const { return oid.left(7); }
    [[nodiscard]] bool isUncommitted() const;

    bool operator==(const BlameCommitInfo &) const = default;
};

struct BlameLine {
    QString oid;
    qint64 originalLineNumber = 0; // 1-based, in the commit's version of the file
    qint64 finalLineNumber = 0; // 1-based, in the blamed revision
    QString originalPath;
    QString content; // without the leading tab and the line break
    bool startsGroup = false;

    [[nodiscard]] qint64 id() const { return finalLineNumber; }
    bool operator==(const BlameLine &) const = default;
};

} // namespace brindlemoor

// Strings and numbers only, so a growing list of lines moves its memory rather than each line.
Q_DECLARE_TYPEINFO(brindlemoor::BlameLine, Q_RELOCATABLE_TYPE);

namespace brindlemoor {

struct BlameDocument {
    QString path;
    std::optional<QString> revision; // absent: the working tree's version
    QList<BlameLine> lines;
    QHash<QString, BlameCommitInfo> commits;

    [[nodiscard]] std::optional<BlameCommitInfo> commit(const BlameLine &line) const;
    // Earliest and latest author dates of the committed commits.
    [[nodiscard]] std::optional<std::pair<QDateTime, QDateTime>> dateRange() const;
    // 0 for the oldest commit of the document, 1 for the newest and for uncommitted lines.
    [[nodiscard]] double heat(const BlameLine &line) const;
    // The same with the range read once, for many lines.
    [[nodiscard]] double heat(const BlameLine &line, const std::optional<std::pair<QDateTime, QDateTime>> &range) const;

    bool operator==(const BlameDocument &) const = default;
};

namespace BlameParser {
// Never fails: unreadable lines are skipped.
[[nodiscard]] BlameDocument parse(const QByteArray &porcelain, const QString &path,
                                  const std::optional<QString> &revision);

// The same parse while the output is still arriving, in pieces cut anywhere; finish() gives the
// document parse() gives for all of them, and only the start of an unfinished line is kept.
class Streaming final {
public:
    Streaming(const QString &path, const std::optional<QString> &revision);
    ~Streaming();
    Streaming(const Streaming &) = delete;
    Streaming &operator=(const Streaming &) = delete;

    void append(QByteArrayView bytes);
    [[nodiscard]] BlameDocument finish();

private:
    struct State;
    std::unique_ptr<State> m_state;
};
} // namespace BlameParser

} // namespace brindlemoor
