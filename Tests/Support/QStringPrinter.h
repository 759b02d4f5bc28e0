#pragma once
// GoogleTest prints a QString as its text (a path's own bytes) rather than as bytes in hex. One
// definition for every test file, as test files share a translation unit in a batched build.

#include "Platform/PathBytes.h"

#include <QString>

#include <ostream>

inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << brindlemoor::encodePathBytes(text).toStdString() << '"';
}
