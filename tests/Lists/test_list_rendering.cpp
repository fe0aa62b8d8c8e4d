// A table drawn on the screen: the pixels under a pinned header, under a selected row and under the
// rows that reuse its cell once it has scrolled away.
#include "ListsTestSupport.h"

#include "CoreGraphics/CGImage.h"
#include "UIKit/UIColor.h"
#include "UIKit/UILabel.h"

namespace {

using T = UITableView::sel;

const CGPixelRGBA kRed{255, 0, 0, 255}, kBlue{0, 0, 255, 255}, kWhite{255, 255, 255, 255};

// A plain table of one section of 100 rows (44 points) under a red 30-point header view; row 1 is
// selected and every cell's selected background is blue. At rest the content starts 20 points down
// (the safe area): the header covers 20-50, row 0 50-94, row 1 94-138, row 2 138-182 of the screen.
struct Sample {
    CGFloat y;  // screen points, at x = 300 (right of the row titles)
    CGPixelRGBA color;
    const char* shows;
};
struct RenderCase {
    const char* what;
    std::vector<CGFloat> offsets;  // scrolled through in order; the screen is drawn at the last
    std::vector<Sample> samples;
};

const RenderCase kRenders[] = {
    {"at rest", {-20},
     {{35, kRed, "header"}, {72, kWhite, "row 0"}, {116, kBlue, "selected row 1"}, {160, kWhite, "row 2"}}},
    {"header pinned over the rows", {400},
     {{35, kRed, "pinned header"}, {60, kWhite, "row 9 below it"}, {116, kWhite, "row 10"}}},
    {"selected cell reused far below", {2000},
     {{35, kRed, "pinned header"}, {72, kWhite, "row 46"}, {116, kWhite, "row 47"}, {160, kWhite, "row 48"},
      {400, kWhite, "row 53"}}},
    {"back at rest after reuse", {2000, 4000, -20},
     {{35, kRed, "header"}, {72, kWhite, "row 0"}, {116, kBlue, "selected row 1"}, {160, kWhite, "row 2"}}},
};

class ListRendering : public ::testing::TestWithParam<RenderCase> {};

TEST_P(ListRendering, PixelsOfHeadersSelectionAndReusedRows) {
    const RenderCase& c = GetParam();
    ListsScreen s(UITableViewStylePlain);
    Ref<ListsSource> source = makeListsSource(kHeaderView | kHeaderHeight, {100});
    Ref<UIView> header = UIView::alloc()->initWithFrame(CGRectMake(0, 0, 375, 30));
    header->setBackgroundColor(UIColor::redColor());
    source->headerView = [header](long) { return header; };
    source->headerHeight = [](long) { return CGFloat(30); };
    source->cell = [](UITableView* t, NSIndexPath* p) {
        Ref<UITableViewCell> cell = t->dequeueReusableCell("count"_ns, p);
        if (!objc::send(cell.get(), UITableViewCell::sel::selectedBackgroundView)) {
            Ref<UIView> blue = UIView::alloc()->initWithFrame(CGRectZero);
            blue->setBackgroundColor(UIColor::blueColor());
            objc::send(cell.get(), UITableViewCell::sel::setSelectedBackgroundView, blue.get());
        }
        cell->textLabel()->setText(NSString::stringWithFormat("Row %ld", p->rowValue()));
        return cell;
    };
    s.table->setDataSource(source);
    s.table->setDelegate(source);
    s.screen.layout();
    s.table->selectRow(IP(1, 0), false, UITableViewScrollPositionNone);
    for (CGFloat y : c.offsets) s.scrollTo(y);
    Ref<CGImage> image = s.screen.render();
    ASSERT_TRUE(image);
    for (const Sample& p : c.samples)
        EXPECT_EQ(CGImageGetPixelRGBA(image, 300 * 2, size_t(p.y * 2)), p.color) << p.shows << " at " << p.y;
}

INSTANTIATE_TEST_SUITE_P(Table, ListRendering, ::testing::ValuesIn(kRenders), test_support::NameFromWhat());

}  // namespace
