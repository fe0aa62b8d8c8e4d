// The full-page screenshot of a plain table whose section headers pin to its top: every row once
// and in order, and every section header once, where its section begins.
#include <gtest/gtest.h>

#include <string>

#include "CoreGraphics/CGGeometry+Functions.h"
#include "Foundation/Clock.h"
#include "Foundation/NSIndexPath.h"
#include "Foundation/NSRunLoop.h"
#include "Screenshots/UIScrollView+Listable.h"
#include "Screenshots/VantoraFullpageScreenshotMaker.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIKitTesting.h"
#include "UIKit/UITableView.h"
#include "UIKit/UITableViewCell.h"
#include "StripeScreen.h"

namespace {

using T = UITableView::sel;
using stripe_test::argb;
using stripe_test::colorOf;
using stripe_test::pixelOf;
using window_test::flatProfile;

// One section is 30 + 20 × 50 = 1030 points tall, so three sections make a table of 3090 points.
constexpr long kSections = 3;
constexpr long kRows = 20;
constexpr double kRowHeight = 50;
constexpr double kHeaderHeight = 30;

// Gives each of the 60 rows its own colour, because red is 20 + 3 × index and does not wrap before
// index 67. Row 59 has red 197, green 200 - 118 = 82 and blue 60 + 413 % 190 = 93. Red stays below
// the header's 250, so a row is not mistaken for a header.
uint32_t rowColor(long index) { return argb(20 + (index * 3) % 200, 200 - (index * 2) % 150, 60 + (index * 7) % 190); }
const uint32_t kHeaderColor = argb(250, 10, 10);

// Builds the data source and delegate class at run time. The static initialiser runs once, because
// a class name can be registered only once; later calls return the same class.
Class sourceClass() {
    static Class cls = [] {
        Class made = objc::objc_allocateClassPair(NSObject::class_(), "KZTFullPageTableSource");
        objc::addMethod(made, T::numberOfSectionsInTableView, [](NSObject*, UITableView*) -> long { return kSections; });
        objc::addMethod(made, T::tableView_numberOfRowsInSection, [](NSObject*, UITableView*, long) -> long { return kRows; });
        objc::addMethod(made, T::tableView_cellForRowAtIndexPath, [](NSObject*, UITableView* table, NSIndexPath* path) {
            Ref<UITableViewCell> cell = table->dequeueReusableCell("cell"_ns, Ref<NSIndexPath>(path));
            // The index runs on across sections, so row 0 of section 1 is 20. The colour is set on
            // every request because a reused cell still carries that of its former row.
            cell->contentView()->setBackgroundColor(colorOf(rowColor(path->sectionValue() * kRows + path->rowValue())));
            return cell;
        });
        objc::addMethod(made, T::tableView_heightForHeaderInSection, [](NSObject*, UITableView*, long) -> CGFloat { return kHeaderHeight; });
        objc::addMethod(made, T::tableView_viewForHeaderInSection, [](NSObject*, UITableView*, long) {
            Ref<UIView> header = UIView::alloc()->initWithFrame(CGRectMake(0, 0, 100, kHeaderHeight));
            header->setBackgroundColor(colorOf(kHeaderColor));
            return header;
        });
        objc::objc_registerClassPair(made);
        return made;
    }();
    return cls;
}

TEST(FullPageOfATable, EveryRowOnceAndEveryPinnedHeaderOnceWhereItsSectionBegins) {
    objc::clock::VirtualScope virtualTime;
    UIKitTesting::TestWindow tw = UIKitTesting::makeWindow(flatProfile());
    Ref<UITableView> table = UITableView::make(tw.window->bounds(), UITableViewStylePlain);
    // Without automatic insets the table's content starts at offset 0, which the image height and
    // the final offset check both rely on.
    table->setContentInsetAdjustmentBehavior(UIScrollViewContentInsetAdjustmentNever);
    table->registerClassForCellReuseIdentifier(UITableViewCell::class_(), "cell"_ns);
    table->setRowHeight(kRowHeight);
    objc::send(table.get(), T::setSectionHeaderHeight, kHeaderHeight);
    // This local reference keeps the source alive for the whole test; a table does not own its
    // data source or delegate.
    Ref<NSObject> source = objc::ref_cast<NSObject>(objc::allocInstance(sourceClass()));
    table->setDataSource(source.get());
    table->setDelegate(source.get());
    tw.window->addSubview(table);
    tw.window->layoutIfNeeded();
    EXPECT_EQ(objc::send(table.get(), UIScrollView_Listable::sel::maxPinnedHeaderHeight), kHeaderHeight);

    objc::Task<Ref<UIImage>> task = VantoraFullpageScreenshotMaker::screenshot(tw.window, table, 0, 0, 15000, 0);
    ASSERT_TRUE(objc::runloop::runUntil([&] { return task.isDone(); }, 600));
    Ref<UIImage> image = task.result();
    ASSERT_NE(image, nullptr);
    const double sectionHeight = kHeaderHeight + kRows * kRowHeight;
    ASSERT_EQ(image->size().height, kSections * sectionHeight);
    for (long s = 0; s < kSections; ++s) {
        EXPECT_EQ(pixelOf(image.get(), 10, s * sectionHeight + kHeaderHeight / 2), kHeaderColor) << "header " << s;
        for (long r = 0; r < kRows; ++r) {
            // The middle of the row. Row 2 of section 1 is read at 1030 + 30 + 100 + 25 = 1185 and
            // must have the colour of index 22.
            double y = s * sectionHeight + kHeaderHeight + r * kRowHeight + kRowHeight / 2;
            ASSERT_EQ(pixelOf(image.get(), 10, y), rowColor(s * kRows + r)) << "row " << s << "-" << r;
        }
    }
    int headerRows = 0;
    for (double y = 0; y < image->size().height; y += 5) headerRows += pixelOf(image.get(), 10, y) == kHeaderColor;
    // Each 30 point header is hit 6 times at a step of 5, so three headers give 18. A header that
    // stayed pinned in a later slice would add hits in the middle of a section.
    EXPECT_EQ(headerRows, kSections * kHeaderHeight / 5);
    EXPECT_EQ(table->contentOffset().y, 0);
    UIKitTesting::reset();
}

}  // namespace
