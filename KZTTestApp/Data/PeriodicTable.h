// The catalogue's sample data: every element of "PeriodicTableJSON.json" (the main bundle), in the
// resource's order, and the queries by period that the table, grid and bar screens use. Section s
// stands for period s + 1.
//
// Making a table reads the resource; it never fails. A missing resource gives an empty table,
// silently; a resource that cannot be read or decoded (not JSON, no "elements", any element that
// fails) gives an empty table and one line on standard output with the error.
//
// The sections run from period 1 to the highest period present, so that a period after a gap is
// still reached (periods 1, 2 and 4 give four sections, the third empty). Queries outside the data
// (a negative section, an item past its period's count) answer 0 or nothing.
#pragma once

#include <map>
#include <optional>

#include "Data/Element.h"
#include "Foundation/NSBundle.h"
#include "Foundation/NSIndexPath.h"

struct PeriodicTable {
    std::vector<Element> elements;

    // Loads the main bundle's resource.
    PeriodicTable();
    // Loads the resource of a bundle (tests and tools).
    explicit PeriodicTable(NSBundle* bundle);
    // Decodes a top-level object {"elements": [...]} (throws foundation::DecodingError).
    explicit PeriodicTable(const foundation::Decoder& decoder);

    // Period number -> its elements, in resource order; made anew at each call.
    std::map<uint64_t, std::vector<Element>> elementsByPeriod() const;
    long numberOfPeriods() const;
    long numberOfElementsInPeriod(long section) const;
    std::optional<Element> elementAt(NSIndexPath* indexPath) const;  // section and item (or row)
    std::optional<Element> elementAt(long section, long item) const;
    static std::string titleOfPeriod(long section);
    std::string subtitleOfPeriod(long section) const;
};
