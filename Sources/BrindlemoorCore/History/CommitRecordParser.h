#pragma once
// The output of the single-commit read, taken in the same record form as a history row.

#include "History/CommitGraph.h"

#include <QByteArrayView>

#include <optional>

namespace brindlemoor::CommitRecordParser {

// The first record of the output; what follows it (NUL and LF bytes) is not part of it. None when
// there is no record.
[[nodiscard]] std::optional<CommitRecord> parse(QByteArrayView output);

} // namespace brindlemoor::CommitRecordParser
