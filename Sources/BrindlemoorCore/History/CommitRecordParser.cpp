#include "History/CommitRecordParser.h"

#include "History/HistoryLogStreamer.h"

namespace brindlemoor::CommitRecordParser {

std::optional<CommitRecord> parse(QByteArrayView output)
{
    // Empty last fields end in NULs of their own, so the record ends at its eighth NUL rather than
    // at the last byte that is no NUL.
    int fields = 0;
    const qsizetype end = CommitLogStreamer::findRecordEnd(output, fields);
    if (end >= 0)
        return CommitLogStreamer::parseRecord(output.first(end));
    while (!output.isEmpty() && output.back() == '\n')
        output.chop(1);
    return CommitLogStreamer::parseRecord(output);
}

} // namespace brindlemoor::CommitRecordParser
