#pragma once
// A stretch of a line counted in UTF-16 code units, the unit every text position of the engine uses.

#include <QtGlobal>

namespace brindlemoor {

struct Utf16Range {
    qint64 location = 0; // index of the first unit
    qint64 length = 0;

    [[nodiscard]] qint64 end() const { return location + length; }
    bool operator==(const Utf16Range &) const = default;
};

} // namespace brindlemoor
