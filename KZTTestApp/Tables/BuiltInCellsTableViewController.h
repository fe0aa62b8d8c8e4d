// Menu: "Table Views" / "Built-in Cells"
// The platform's own cells: two sections of six rows, one per CellStyleWithAccessoryType, each a new
// cell of that style (no reuse) reading "Hello" and, where the style has a detail label, "World".
// Section 1 adds the "sunrise" symbol, tinted red, green, blue by row (row mod 3) and turned a quarter
// turn per row (row mod 4). The screen is its table's data source, with no delegate.
#pragma once

#include <optional>

#include "Tables/TableViewController.h"

enum class CellStyleWithAccessoryType : long {
    defaultWithNone = 0,
    value1WithDisclosure = 1,
    value2WithDetailDisclosure = 2,
    subtitleWithCheckmark = 3,
    subtitleWithDetail = 4,
    subtitleWithCustomAccessoryView = 5,
};
namespace kzt {
inline constexpr long kCellStyleWithAccessoryTypeCount = 6;
std::optional<CellStyleWithAccessoryType> cellStyleWithAccessoryType(long rawValue);  // nothing outside 0...5
}  // namespace kzt

class BuiltInCellsTableViewController : public TableViewController {
    OBJC_CLASS(BuiltInCellsTableViewController, TableViewController)
};

