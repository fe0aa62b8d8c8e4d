// Shared pieces of the table screens' tests: a screen made as the menu makes it, pushed inside a
// navigation controller on a device, with its table and cells at hand.
#pragma once

#include "support/CatalogueScreens.h"

#include "CoreGraphics/CGGeometry+Functions.h"
#include "CoreGraphics/CGImage.h"
#include "Tables/TableViewController.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UITableViewController.h"

namespace test_support {

inline Ref<NSIndexPath> IP(long row, long section = 0) { return NSIndexPath::indexPathForRow(row, section); }

// The menu item's screen (or a screen the test made) pushed over a shown root controller, as the
// catalogue pushes it over the menu, on the iPhone 14 Pro (393 x 852 points, scale 3) or another
// device: the bars are in place when its view loads.
struct ShownTableScreen {
    host::ScreenHarness harness;
    Ref<UIViewController> screen;
    Ref<UINavigationController> navigation;

    explicit ShownTableScreen(const std::string& menuTitle, const char* device = "iPhone 14 Pro");
    explicit ShownTableScreen(Ref<UIViewController> made, const char* device = "iPhone 14 Pro");
    UITableView* table() const;
    UITableViewCell* cell(long row, long section = 0) const;  // the visible cell, or nil
    std::string text(long row, long section = 0) const;       // its text label's text ("" for none)
    // Scrolls the table to a content offset and lays out.
    void scrollTo(CGFloat y);
    // The screen's pixel at a point of the window.
    CGPixelRGBA pixel(CGPoint p) const;

private:
    mutable Ref<CGImage> image_;
};

}  // namespace test_support
