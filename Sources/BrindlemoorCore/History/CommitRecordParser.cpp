#include "History/CommitRecordParser.h"

#include "History/HistoryLogStreamer.h"

namespace brindlemoor::CommitRecordParser {

std::optional<CommitRecord> parse(QByteArrayView output)
{
    while (!output.isEmpty() && (output.back() == '\0' || output.back() == '\n'))
        output.chop(1);
    return CommitLogStreamer::parseRecord(output);
}

} // namespace brindlemoor::CommitRecordParser
