/*
 * Cuts outside text by its raw bytes and escapes it afterwards, so no escape is split and the
 * printed result may exceed the limit.
 */
#include "Services/RunnerText_internal.h"

namespace vantora::services::runner {

std::string printable(std::string_view text, bool keepLineBreaks) {
    std::string out;
    out.reserve(text.size());
    escapeInto(text, keepLineBreaks, [&](const char* bytes, size_t n) { out.append(bytes, n); });
    return out;
}

size_t wholeCharacters(std::string_view text, size_t limit) {
    // text[limit] is the first byte dropped; stepping back over continuation bytes keeps a
    // character from being split: "aé" (3 bytes) with limit 2 gives 1.
    if (text.size() <= limit) return text.size();
    while (limit > 0 && (static_cast<unsigned char>(text[limit]) & 0xC0) == 0x80) --limit;
    return limit;
}

std::string shown(std::string_view text, size_t limit) {
    size_t kept = wholeCharacters(text, limit);
    return printable(text.substr(0, kept)) + (kept < text.size() ? "..." : "");
}

std::string firstBytes(std::string_view body) { return "\"" + shown(body, kShownBytes) + "\""; }

std::string printedLine(std::string_view line) {
    size_t kept = wholeCharacters(line, kLongestPrintedLine);
    if (kept == line.size()) return printable(line);
    return printable(line.substr(0, kept)) + " ... (" + std::to_string(line.size() - kept) + " more bytes not shown)";
}

std::string sizeText(uint64_t bytes) {
    // Only exact multiples get a unit: 65536 gives "64 KiB", 1536 gives "1536 bytes", and 0 gives
    // "0 MiB".
    if (bytes % (1 << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
    if (bytes % (1 << 10) == 0) return std::to_string(bytes >> 10) + " KiB";
    return std::to_string(bytes) + " bytes";
}

const json* memberOf(const json& value, const char* key) {
    if (!value.is_object()) return nullptr;
    auto it = value.find(key);
    return it == value.end() ? nullptr : &*it;
}

std::string shortText(const json& value, size_t limit) {
    // The replace handler puts U+FFFD for invalid UTF-8, where dump()'s default would throw.
    return shown(value.dump(-1, ' ', false, json::error_handler_t::replace), limit);
}

}  // namespace vantora::services::runner
