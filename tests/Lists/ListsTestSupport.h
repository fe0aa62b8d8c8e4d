// Shared pieces of the list tests: a data source and delegate whose optional answers are chosen per
// test (each choice makes a class of its own at run time, so respondsToSelector: tells the truth),
// cells that count how they are made and reused, and exception reasons.
#pragma once

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "CoreGraphics/CGGeometry+Functions.h"
#include "Foundation/NSIndexPath.h"
#include "Host/DeviceProfileEnvironment.h"
#include "Host/ScreenHarness.h"
#include "UIKit/NSLayoutAnchor.h"
#include "UIKit/NSLayoutConstraint.h"
#include "UIKit/UITableView.h"
#include "support/TestNames.h"

// A cell that counts the cells made and the reuses; its text is what the data source last set.
class ListsCountingCell : public UITableViewCell {
    OBJC_CLASS(ListsCountingCell, UITableViewCell)
public:
    static inline int made = 0, reused = 0;
};

// A cell whose content is one view of a fixed height pinned to the content view's margins: its row
// self-sizes to that height plus the margins (11 + 11).
class ListsSizedCell : public UITableViewCell {
    OBJC_CLASS(ListsSizedCell, UITableViewCell)
public:
    Ref<NSLayoutConstraint> height_;
};

// The data source and delegate. Required answers always; optional ones only in the classes made by
// sourceClass() with them.
class ListsSource : public NSObject {
    OBJC_CLASS(ListsSource, NSObject)
public:
    std::vector<long> rows;                               // rows per section
    std::function<Ref<UITableViewCell>(UITableView*, NSIndexPath*)> cell;  // default: a counting cell "Row s-r"
    std::function<CGFloat(NSIndexPath*)> height;           // tableView:heightForRowAtIndexPath:
    std::function<CGFloat(NSIndexPath*)> estimate;         // tableView:estimatedHeightForRowAtIndexPath:
    std::vector<std::string> headerTitles, footerTitles;  // titles (empty text: none)
    std::function<Ref<UIView>(long)> headerView;           // tableView:viewForHeaderInSection:
    std::function<CGFloat(long)> headerHeight;             // tableView:heightForHeaderInSection:
    std::vector<std::string> indexTitles;
    std::function<long(NSIndexPath*)> editingStyle;        // tableView:editingStyleForRowAtIndexPath:
    std::function<bool(NSIndexPath*)> indent;              // tableView:shouldIndentWhileEditingRowAtIndexPath: (unset: yes)
    std::function<Ref<NSIndexPath>(NSIndexPath*, NSIndexPath*)> retarget;  // ...targetIndexPathForMove...
    std::string deleteTitle;                               // tableView:titleForDeleteConfirmationButton...
    std::vector<std::string> log;                          // the optional messages received, in order
    long sectionsAnswer = kRowsSize;                       // numberOfSectionsInTableView:
    static constexpr long kRowsSize = LONG_MIN;            // answers rows.size()
};

// The optional answers a source class has.
enum ListsOptional : unsigned {
    kSections = 1, kHeight = 2, kEstimate = 4, kTitles = 8, kHeaderView = 16, kHeaderHeight = 32, kIndex = 64,
    kEditing = 128, kMove = 256, kSelect = 512, kEditingStyle = 1024, kRetarget = 2048, kDeleteTitle = 4096,
    kIndent = 8192,
};

Class listsSourceClass(unsigned optional);
Ref<ListsSource> makeListsSource(unsigned optional, std::vector<long> rows);

// The reason of the exception a call raises ("" when it raises none).
std::string raisedReason(const std::function<void()>& f);

// A harness on the iPhone SE (375 x 667 points, 20-point top safe area) and a table filling it.
struct ListsScreen {
    host::ScreenHarness screen{*host::knownDeviceProfile("iPhone SE (3rd generation)")};
    Ref<UITableView> table;
    explicit ListsScreen(long style, UITableView* custom = nullptr);
    void scrollTo(CGFloat y);  // sets the offset and lays out
};

inline Ref<NSIndexPath> IP(long row, long section) { return NSIndexPath::indexPathForRow(row, section); }
// A rectangle as the platform writes it ("{{x, y}, {w, h}}"), for comparisons and messages.
inline std::string rectText(CGRect r) { return NSStringFromCGRect(r)->utf8(); }
