/*
 * Reads a bundle's element list once, at construction, and answers the queries from that stored
 * list. loadElements asks the JSON decoder for a PeriodicTable, so the Decoder constructor does
 * the inner decoding and lets its errors escape to the catch in loadElements. The queries by
 * section group the list afresh on each call and keep no cache, so a change to elements shows in
 * the next answer.
 */
#include "Data/PeriodicTable.h"

#include <cstdio>

#include "Foundation/NSData.h"

namespace {

std::vector<Element> loadElements(NSBundle* bundle) {
    Ref<NSURL> url = bundle ? bundle->URLForResource("PeriodicTableJSON"_ns, "json"_ns) : nullptr;
    if (!url) return {};
    try {
        Ref<NSData> data = NSData::dataWithContentsOfURL(url);
        if (!data) throw foundation::DecodingError(foundation::DecodingError::Kind::dataCorrupted, {},
                                                   "The file " + url->absoluteString()->utf8() + " could not be read.");
        foundation::JSONDecoder decoder;
        // Must be set before decode, or the resource's snake-case keys would not match the
        // converted field names.
        decoder.keyDecodingStrategy = foundation::KeyDecodingStrategy::convertFromSnakeCase;
        return decoder.decode<PeriodicTable>(data.get()).elements;
    } catch (const foundation::DecodingError& e) {
        std::printf("%s\n", e.what());
        std::fflush(stdout);
        return {};
    }
}

}  // namespace

PeriodicTable::PeriodicTable() : PeriodicTable(NSBundle::mainBundle()) {}

PeriodicTable::PeriodicTable(NSBundle* bundle) : elements(loadElements(bundle)) {}

PeriodicTable::PeriodicTable(const foundation::Decoder& decoder) {
    foundation::KeyedDecodingContainer c = decoder.container();
    elements = c.decodeList<Element>("elements");
}

std::map<uint64_t, std::vector<Element>> PeriodicTable::elementsByPeriod() const {
    std::map<uint64_t, std::vector<Element>> out;
    // operator[] creates a period's list at its first element, and push_back keeps the order of
    // elements within it.
    for (const Element& e : elements) out[e.period].push_back(e);
    return out;
}

long PeriodicTable::numberOfPeriods() const {
    // Stays 0 for an empty table, which then has no sections.
    uint64_t highest = 0;
    for (const auto& [period, list] : elementsByPeriod()) highest = std::max(highest, period);
    return static_cast<long>(highest);
}

long PeriodicTable::numberOfElementsInPeriod(long section) const {
    // Tested before the cast: -1 turned unsigned and raised by 1 would wrap to period 0 instead of
    // being refused.
    if (section < 0) return 0;
    auto byPeriod = elementsByPeriod();
    auto it = byPeriod.find(static_cast<uint64_t>(section) + 1);
    return it == byPeriod.end() ? 0 : static_cast<long>(it->second.size());
}

std::optional<Element> PeriodicTable::elementAt(long section, long item) const {
    if (section < 0 || item < 0) return std::nullopt;
    auto byPeriod = elementsByPeriod();
    auto it = byPeriod.find(static_cast<uint64_t>(section) + 1);
    // The end test must come first, because the iterator may only be dereferenced when the period
    // exists.
    if (it == byPeriod.end() || static_cast<size_t>(item) >= it->second.size()) return std::nullopt;
    return it->second[static_cast<size_t>(item)];
}

std::optional<Element> PeriodicTable::elementAt(NSIndexPath* indexPath) const {
    if (!indexPath) return std::nullopt;
    return elementAt(indexPath->section(), indexPath->item());
}

std::string PeriodicTable::titleOfPeriod(long section) { return "Period " + std::to_string(section + 1); }

std::string PeriodicTable::subtitleOfPeriod(long section) const {
    long n = numberOfElementsInPeriod(section);
    return std::to_string(n) + (n < 2 ? " element" : " elements");
}
