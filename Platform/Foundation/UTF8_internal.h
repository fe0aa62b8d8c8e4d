// The well-formed UTF-8 test and the eight-byte string scan the JSON readers share.
#pragma once

#include <cstddef>
#include <cstdint>

namespace foundation {

// The length of the well-formed UTF-8 sequence at `p`, with `left` bytes from `p` on (Unicode's table
// of well-formed byte sequences: no overlong forms, no surrogates, nothing past U+10FFFF); 0 when it
// is not one.
inline size_t utf8SequenceLength(const unsigned char* p, size_t left) {
    auto in = [&](size_t i, unsigned lo, unsigned hi) { return i < left && p[i] >= lo && p[i] <= hi; };
    unsigned b = left ? p[0] : 0;
    if (b >= 0xC2 && b <= 0xDF) return in(1, 0x80, 0xBF) ? 2 : 0;
    if (b == 0xE0) return in(1, 0xA0, 0xBF) && in(2, 0x80, 0xBF) ? 3 : 0;
    if ((b >= 0xE1 && b <= 0xEC) || b == 0xEE || b == 0xEF) return in(1, 0x80, 0xBF) && in(2, 0x80, 0xBF) ? 3 : 0;
    if (b == 0xED) return in(1, 0x80, 0x9F) && in(2, 0x80, 0xBF) ? 3 : 0;
    if (b == 0xF0) return in(1, 0x90, 0xBF) && in(2, 0x80, 0xBF) && in(3, 0x80, 0xBF) ? 4 : 0;
    if (b >= 0xF1 && b <= 0xF3) return in(1, 0x80, 0xBF) && in(2, 0x80, 0xBF) && in(3, 0x80, 0xBF) ? 4 : 0;
    if (b == 0xF4) return in(1, 0x80, 0x8F) && in(2, 0x80, 0xBF) && in(3, 0x80, 0xBF) ? 4 : 0;
    return 0;
}

// The high bit of each byte of `word` (eight bytes of text read little-endian) that does not stand for
// itself in a JSON string: a quote, a backslash, a control character or a byte of a character beyond
// ASCII; 0 for none. Exact up to the first such byte (the lowest set bit): past it a borrow may mark
// others wrongly.
inline uint64_t jsonStringStops(uint64_t word) {
    constexpr uint64_t ones = 0x0101010101010101ULL, highs = 0x8080808080808080ULL;
    auto zero = [](uint64_t w) { return (w - ones) & ~w & highs; };
    return ((word - ones * 0x20) & ~word & highs) | zero(word ^ (ones * '"')) | zero(word ^ (ones * '\\')) | (word & highs);
}

}  // namespace foundation
