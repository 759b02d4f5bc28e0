#pragma once
// The undo journal's records: what one undoable step changed (HEAD, refs, working files, index, stashes)
// and the JSON form in which the local store keeps them, readable by later versions of the record.

#include "Concurrency/EngineError.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

namespace brindlemoor {

// A stored record that cannot be read back: not JSON, a required key missing, or a value of the wrong type.
class UndoRecordDecodingError final : public EngineError {
public:
    enum class Kind { dataCorrupted, keyNotFound, typeMismatch };

    UndoRecordDecodingError(Kind kind, QString codingPath, const QString &detail);

    [[nodiscard]] Kind kind() const noexcept { return m_kind; }
    // Dotted path of the offending member, for example "fileSnapshots.0.relativePath".
    [[nodiscard]] const QString &codingPath() const noexcept { return m_codingPath; }

private:
    Kind m_kind;
    QString m_codingPath;
};

struct IndexStageSnapshot {
    QString mode;
    QString oid;
    qint64 stage = 0;

    [[nodiscard]] QJsonObject toJson() const;
    static IndexStageSnapshot fromJson(const QJsonObject &object);
    bool operator==(const IndexStageSnapshot &) const = default;
};

struct StashUndoEntry {
    QString oid;
    QString message;
    qint64 originalIndex = 0;

    [[nodiscard]] QJsonObject toJson() const;
    static StashUndoEntry fromJson(const QJsonObject &object);
    bool operator==(const StashUndoEntry &) const = default;
};

struct RefUndoSnapshot {
    QString refName;
    std::optional<QString> oldOID;
    std::optional<QString> recoveryRefName;
    std::optional<QString> expectedNewOID;

    [[nodiscard]] QJsonObject toJson() const;
    static RefUndoSnapshot fromJson(const QJsonObject &object);
    bool operator==(const RefUndoSnapshot &) const = default;
};

struct FileUndoSnapshot {
    QString relativePath;
    bool existedBefore = false;
    bool isSymlink = false;
    std::optional<QString> symlinkDestination;
    quint16 originalPOSIXMode = 0644;
    std::optional<QString> journalPayloadPath;
    qint64 payloadOffset = 0;
    qint64 payloadLength = 0;
    std::optional<QString> originalSHA256;
    std::optional<QString> expectedPostOpFingerprint;
    std::optional<QString> originalIndexMode;
    std::optional<QString> originalIndexOID;
    std::optional<QList<IndexStageSnapshot>> originalUnmergedStages;
    std::optional<qint64> skippedOversizeByteCount;

    [[nodiscard]] bool isContentUnrecoverable() const { return skippedOversizeByteCount.has_value(); }

    [[nodiscard]] QJsonObject toJson() const;
    static FileUndoSnapshot fromJson(const QJsonObject &object);
    bool operator==(const FileUndoSnapshot &) const = default;
};

// Marks a record kept before its step's git could change anything, until the step has been completed.
// What the step captures afterwards is kept with it, so a later run can complete it.
struct UndoInFlightStep {
    bool capturesHead = false;
    bool capturesIndexTree = false;

    [[nodiscard]] QJsonObject toJson() const;
    static UndoInFlightStep fromJson(const QJsonObject &object);
    bool operator==(const UndoInFlightStep &) const = default;
};

struct UndoJournalRecord {
    QString id;
    QDateTime createdAt;
    QString label;
    QString worktreePath;
    QString commonGitDirPath;
    std::optional<QString> headSymbolicRefBefore;
    std::optional<QString> headOIDBefore;
    std::optional<QString> headSymbolicRefAfter;
    std::optional<QString> headOIDAfter;
    bool switchBackOnUndo = false;
    QList<RefUndoSnapshot> refSnapshots;
    QList<FileUndoSnapshot> fileSnapshots;
    std::optional<QString> indexTreeBefore;
    std::optional<QString> indexTreeAfter;
    bool worktreeHadUnmergedIndex = false;
    bool isPartialFailure = false;
    std::optional<QString> checkoutRestoredRefOnUndo;
    std::optional<bool> recoverFilesToSeparateDirectoryOnUndo;
    std::optional<QList<StashUndoEntry>> droppedStashes;
    std::optional<QList<StashUndoEntry>> stashStackBeforeDrop;
    std::optional<QStringList> createdStashOIDs;
    std::optional<QStringList> stashPinRefs;
    // Present while the step runs, or after its program died in it; absent (as in every record
    // written before the field existed) once it has completed.
    std::optional<UndoInFlightStep> inFlight;

    [[nodiscard]] bool restoresStashes() const;
    [[nodiscard]] bool movesRefsOrHead() const;
    [[nodiscard]] QStringList skippedLargeFilePaths() const;
    // Undoing it could restore nothing, so it may be discarded.
    [[nodiscard]] bool isHollow() const;

    [[nodiscard]] QJsonObject toJson() const;
    static UndoJournalRecord fromJson(const QJsonObject &object);
    // Compact UTF-8 JSON as kept in the store; never fails for a record in memory.
    [[nodiscard]] QByteArray toJsonBytes() const;
    // Throws UndoRecordDecodingError.
    static UndoJournalRecord fromJsonBytes(const QByteArray &bytes);

    bool operator==(const UndoJournalRecord &) const = default;
};

// The result of one undo, shown to the user and never stored.
struct UndoOutcome {
    struct RestoredCleanly {
        QString label;
        bool operator==(const RestoredCleanly &) const = default;
    };
    struct RecoveredToSeparateDirectory {
        QString label;
        QString recoveryDirectory; // absolute path of the folder
        QStringList modifiedExternally;
        bool operator==(const RecoveredToSeparateDirectory &) const = default;
    };

    std::variant<RestoredCleanly, RecoveredToSeparateDirectory> value;

    static UndoOutcome restoredCleanly(QString label);
    static UndoOutcome recoveredToSeparateDirectory(QString label, QString recoveryDirectory,
                                                    QStringList modifiedExternally);
    [[nodiscard]] const QString &label() const;

    bool operator==(const UndoOutcome &) const = default;
};

// Dates in the record's JSON: seconds since 2001-01-01 00:00:00 UTC.
[[nodiscard]] double referenceDateSeconds(const QDateTime &date);
[[nodiscard]] QDateTime dateFromReferenceSeconds(double seconds);

} // namespace brindlemoor
