// Base64 of NSData: the standard alphabet with "=" padding, no line breaks.
//
// Decoding accepts padded text and, as a convenience, text whose final padding was left out (a
// length of 2 or 3 modulo 4). Anything else is rejected with nil: characters outside the alphabet
// (line breaks and blanks included), "=" anywhere but at the end, or a length of 1 modulo 4.
#include <array>

#include "Foundation/NSData.h"

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<int8_t, 256> makeDecodeTable() {
    std::array<int8_t, 256> t{};
    for (auto& v : t) v = -1;
    for (int i = 0; i < 64; ++i) t[static_cast<unsigned char>(kAlphabet[i])] = static_cast<int8_t>(i);
    return t;
}
constexpr auto kDecode = makeDecodeTable();

}  // namespace

Ref<NSString> NSData::base64EncodedString() const {
    std::string out;
    out.reserve((bytes_.size() + 2) / 3 * 4);
    size_t i = 0;
    const size_t n = bytes_.size();
    for (; i + 3 <= n; i += 3) {
        uint32_t v = (uint32_t(bytes_[i]) << 16) | (uint32_t(bytes_[i + 1]) << 8) | bytes_[i + 2];
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    if (n - i == 1) {
        uint32_t v = uint32_t(bytes_[i]) << 16;
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += "==";
    } else if (n - i == 2) {
        uint32_t v = (uint32_t(bytes_[i]) << 16) | (uint32_t(bytes_[i + 1]) << 8);
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += '=';
    }
    return NSStr(out);
}

Ref<NSData> NSData::dataWithBase64EncodedString(std::string_view text) {
    // Strip the final padding, then every remaining character must be in the alphabet.
    size_t len = text.size();
    size_t padding = 0;
    while (len > 0 && text[len - 1] == '=' && padding < 2) {
        --len;
        ++padding;
    }
    if (padding && text.size() % 4 != 0) return nullptr;
    if (len % 4 == 1) return nullptr;
    if (padding && (len + padding) % 4 != 0) return nullptr;

    std::vector<uint8_t> out;
    out.reserve(len / 4 * 3 + 2);
    uint32_t acc = 0;
    int bits = 0;
    for (size_t i = 0; i < len; ++i) {
        int8_t v = kDecode[static_cast<unsigned char>(text[i])];
        if (v < 0) return nullptr;
        acc = (acc << 6) | static_cast<uint32_t>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<uint8_t>((acc >> bits) & 0xFF));
        }
    }
    return dataWithVector(std::move(out));
}
