/*
 * Converts between path bytes and text, carrying each byte outside valid UTF-8 as one lone low
 * surrogate. Decoding and encoding both work in runs: ordinary text between stray bytes is
 * converted as a whole, and each stray is mapped singly by adding or subtracting the same base.
 * Input without strays takes a direct conversion.
 */
#include "Platform/PathBytes.h"

namespace brindlemoor {

namespace {

constexpr char16_t kStrayBase = 0xDC00;

// ASCII is valid by itself, so a stray byte is at least 0x80 and its unit lies between U+DC80 and
// U+DCFF.
bool isStrayUnit(char16_t unit)
{
    return unit >= 0xDC80 && unit <= 0xDCFF;
}

// Length of the valid UTF-8 sequence at `p` (1 to 4), or 0 when the bytes there are not one.
int validSequenceLength(const unsigned char *p, const unsigned char *end)
{
    // Reads the first byte unchecked, so `p` must be before `end`; `cont` checks the bounds of the
    // later ones, and a sequence cut off at the end gives 0.
    const unsigned char b0 = p[0];
    if (b0 < 0x80)
        return 1;
    const auto remaining = end - p;
    auto cont = [&](int i) { return i < remaining && (p[i] & 0xC0) == 0x80; };
    if (b0 >= 0xC2 && b0 <= 0xDF)
        return cont(1) ? 2 : 0;
    if (b0 >= 0xE0 && b0 <= 0xEF) {
        if (!cont(1) || !cont(2))
            return 0;
        if (b0 == 0xE0 && p[1] < 0xA0)
            return 0; // overlong
        // Accepting these would let the bytes ED B2 80 decode to U+DC80, the same unit that stands
        // for a stray byte 80.
        if (b0 == 0xED && p[1] >= 0xA0)
            return 0; // encoded surrogate
        return 3;
    }
    if (b0 >= 0xF0 && b0 <= 0xF4) {
        if (!cont(1) || !cont(2) || !cont(3))
            return 0;
        if (b0 == 0xF0 && p[1] < 0x90)
            return 0;
        if (b0 == 0xF4 && p[1] >= 0x90)
            return 0; // beyond U+10FFFF
        return 4;
    }
    return 0;
}

bool isValidUtf8(const unsigned char *p, const unsigned char *end)
{
    while (p < end) {
        if (*p < 0x80) {
            ++p;
            continue;
        }
        const int n = validSequenceLength(p, end);
        if (n == 0)
            return false;
        p += n;
    }
    return true;
}

} // namespace

QString decodePathBytes(QByteArrayView bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const auto *end = p + bytes.size();
    if (isValidUtf8(p, end))
        return QString::fromUtf8(bytes);

    QString out;
    out.reserve(bytes.size());
    const auto *runStart = p;
    while (p < end) {
        const int n = validSequenceLength(p, end);
        if (n > 0) {
            p += n;
            continue;
        }
        // For the bytes 61 FF 62 the run "a" is flushed here, FF becomes U+DCFF, and "b" starts a
        // new run that is flushed after the loop.
        out += QString::fromUtf8(reinterpret_cast<const char *>(runStart), p - runStart);
        out += QChar(char16_t(kStrayBase + *p));
        ++p;
        runStart = p;
    }
    out += QString::fromUtf8(reinterpret_cast<const char *>(runStart), p - runStart);
    return out;
}

bool holdsStrayBytes(QStringView text)
{
    const char16_t *units = text.utf16();
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A unit in the stray range that follows a high surrogate is half of a real character:
        // U+1F480 is D83D DC80 and must not count as a stray byte. The encoder and displayPath
        // apply the same test.
        if (isStrayUnit(units[i]) && (i == 0 || !QChar::isHighSurrogate(units[i - 1])))
            return true;
    }
    return false;
}

QByteArray encodePathBytes(QStringView text)
{
    if (!holdsStrayBytes(text))
        return text.toUtf8();
    QByteArray out;
    out.reserve(text.size() * 2);
    const char16_t *units = text.utf16();
    qsizetype runStart = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!isStrayUnit(units[i]) || (i > 0 && QChar::isHighSurrogate(units[i - 1])))
            continue;
        out += text.mid(runStart, i - runStart).toUtf8();
        // Subtracting the base restores the byte: U+DCFF becomes FF.
        out += char(units[i] - kStrayBase);
        runStart = i + 1;
    }
    out += text.mid(runStart).toUtf8();
    return out;
}

QString displayPath(QStringView text)
{
    if (!holdsStrayBytes(text))
        return text.toString();
    QString out = text.toString();
    // Each stray is replaced one for one, so the length and the positions of the other units stay
    // the same.
    for (qsizetype i = 0; i < out.size(); ++i) {
        if (isStrayUnit(out.at(i).unicode()) && (i == 0 || !out.at(i - 1).isHighSurrogate()))
            out[i] = QChar::ReplacementCharacter;
    }
    return out;
}

} // namespace brindlemoor
