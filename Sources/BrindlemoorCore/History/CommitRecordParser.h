#pragma once
// The output of the single-commit read, taken in the same record form as a history row.

#include "History/CommitGraph.h"

#include <QByteArrayView>

#include <optional>

namespace brindlemoor::CommitRecordParser {

// Trailing NUL and LF bytes are not part of the record; none when what is left is no record.
[[nodiscard]] std::optional<CommitRecord> parse(QByteArrayView output);

} // namespace brindlemoor::CommitRecordParser
