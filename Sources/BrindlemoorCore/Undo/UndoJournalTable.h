#pragma once
// The undo journal's table in the local store: one row per undoable step, its record kept as JSON.
// The table belongs to the journal, so the store knows nothing of undo records.

#include "Undo/UndoJournalRecord.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace brindlemoor {

class BrindlemoorStore;

class UndoJournalTable final {
public:
    // Creates the table on first use of the store; StoreError when that fails.
    explicit UndoJournalTable(std::shared_ptr<BrindlemoorStore> store);

    // Inserts the record, or replaces the one with the same id.
    void save(const UndoJournalRecord &record) const;
    // Newest first (a later save wins a tie); a record that cannot be read fails the whole call with
    // UndoRecordDecodingError. A negative limit means no limit.
    [[nodiscard]] QList<UndoJournalRecord> list(const QString &worktreePath, int limit) const;
    [[nodiscard]] std::optional<UndoJournalRecord> latest(const QString &worktreePath) const;
    // In no particular order; records that cannot be read are left out, so pruning goes on without them.
    [[nodiscard]] QList<UndoJournalRecord> listOlderThan(const QDateTime &date, const QString &worktreePath) const;
    // The worktree's records of steps that have not completed, oldest first; unreadable ones are left out.
    [[nodiscard]] QList<UndoJournalRecord> listInFlight(const QString &worktreePath) const;
    // Throws UndoRecordDecodingError for a record that cannot be read.
    [[nodiscard]] std::optional<UndoJournalRecord> find(const QString &id) const;
    void remove(const QString &id) const;

private:
    std::shared_ptr<BrindlemoorStore> m_store;
};

} // namespace brindlemoor
