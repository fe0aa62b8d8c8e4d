/*
 * Shows one sample cell for each named pairing of cell style and accessory. A row number is turned
 * into an enum value, lookOf maps that to UIKit's style and accessory constants, and the cell
 * method builds a new cell from them. The style is fixed at creation, so it has to be known before
 * the cell exists; accessory, text and image follow afterwards.
 */
#include "Tables/BuiltInCellsTableViewController.h"

#include <cmath>

#include "CoreGraphics/CGGeometry+Functions.h"
#include "Tables/TablesSupport.h"
#include "UIKit/UIBarItem.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIImage.h"
#include "UIKit/UINavigationItem.h"
#include "UIKit/UISwitch.h"

namespace {
using T = UITableView::sel;
using S = CellStyleWithAccessoryType;
constexpr long kBuiltInSections = 2;

struct Look {
    long style, accessory;
};
// An empty kind falls back to the default style without accessory. The custom-view case also
// reports no accessory type, since the caller supplies a view instead.
Look lookOf(std::optional<S> kind) {
    switch (kind.value_or(S::defaultWithNone)) {
        case S::value1WithDisclosure: return {UITableViewCellStyleValue1, UITableViewCellAccessoryDisclosureIndicator};
        case S::value2WithDetailDisclosure: return {UITableViewCellStyleValue2, UITableViewCellAccessoryDetailDisclosureButton};
        case S::subtitleWithCheckmark: return {UITableViewCellStyleSubtitle, UITableViewCellAccessoryCheckmark};
        case S::subtitleWithDetail: return {UITableViewCellStyleSubtitle, UITableViewCellAccessoryDetailButton};
        case S::subtitleWithCustomAccessoryView: return {UITableViewCellStyleSubtitle, UITableViewCellAccessoryNone};
        default: return {UITableViewCellStyleDefault, UITableViewCellAccessoryNone};
    }
}
}  // namespace

std::optional<CellStyleWithAccessoryType> kzt::cellStyleWithAccessoryType(long rawValue) {
    // Checked before the cast, which would otherwise turn 6 or -1 into an enum value that matches
    // no named case.
    if (rawValue < 0 || rawValue >= kzt::kCellStyleWithAccessoryTypeCount) return std::nullopt;
    return static_cast<CellStyleWithAccessoryType>(rawValue);
}

struct BuiltInCellsTableViewController::Impl {
    static long numberOfSectionsInTableView(BuiltInCellsTableViewController*, UITableView*) { return kBuiltInSections; }
    static long tableView_numberOfRowsInSection(BuiltInCellsTableViewController*, UITableView*, long) {
        return kzt::kCellStyleWithAccessoryTypeCount;
    }
    static Ref<UITableViewCell> tableView_cellForRowAtIndexPath(BuiltInCellsTableViewController*, UITableView*, NSIndexPath* path) {
        long row = path->row();
        std::optional<S> kind = kzt::cellStyleWithAccessoryType(row);
        Look look = lookOf(kind);
        // With a null identifier the cell stays out of the reuse pool, so no state from another
        // row has to be cleared.
        Ref<UITableViewCell> cell = UITableViewCell::alloc()->initWithStyle(look.style, nullptr);
        if (kind == S::subtitleWithCustomAccessoryView) {
            Ref<UISwitch> control = kzt::makeView<UISwitch>();
            cell->setAccessoryView(control);
        } else {
            cell->setAccessoryType(look.accessory);
        }
        if (UILabel* text = cell->textLabel()) text->setText("Hello"_ns);
        // The default style in row 0 has no detail label and gives null here, so the step is
        // skipped.
        if (UILabel* detail = cell->detailTextLabel()) detail->setText("World"_ns);
        if (path->section() > 0)
            if (UIImageView* image = cell->imageView()) {
                image->setContentMode(UIViewContentModeScaleAspectFit);
                objc::send(image, UIImageView::sel::setImage, UIImage::systemImageNamed("sunrise"_ns));
                long tint = row % 3;
                image->setTintColor(tint == 0 ? UIColor::redColor() : tint == 1 ? UIColor::greenColor() : UIColor::blueColor());
                // Row 5 gives 5 % 4 = 1, a turn of pi/2, while the tint above gives 5 % 3 = 2,
                // blue.
                image->setTransform(CGAffineTransformMakeRotation(CGFloat(row % 4) * M_PI / 2));
            }
        return cell;
    }
};

OBJC_IMPLEMENTATION(BuiltInCellsTableViewController) {
    objc::methods(cls, {
        objc::method<&Impl::numberOfSectionsInTableView>(T::numberOfSectionsInTableView),
        objc::method<&Impl::tableView_numberOfRowsInSection>(T::tableView_numberOfRowsInSection),
        objc::method<&Impl::tableView_cellForRowAtIndexPath>(T::tableView_cellForRowAtIndexPath),
    });
    kzt::adoptDataSource(cls);
}
