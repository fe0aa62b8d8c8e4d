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

// A plain table's pinned header over red rows: a header-footer view without a background of its own
// is opaque in the platform's header colour (the rows do not show through); one with its own colour
// or background view keeps it; a plain view is drawn as the app made it. One case has a single row,
// which its header, pushed up by the section's end, still covers.
enum class HeaderKind { BareHeaderFooter, Title, OwnColour, OwnBackgroundView, PlainView };

struct PinnedLookCase {
    const char* what;
    HeaderKind kind;
    long rows;
    CGFloat offset;
    CGPixelRGBA color;  // at (300, 35), under the pinned header
};

const CGPixelRGBA kHeaderGrey{242, 242, 247, 255}, kGreen{0, 255, 0, 255};

const PinnedLookCase kPinnedLooks[] = {
    {"header-footer view without a background", HeaderKind::BareHeaderFooter, 100, 400, kHeaderGrey},
    {"title header", HeaderKind::Title, 100, 400, kHeaderGrey},
    {"header-footer view with its own colour", HeaderKind::OwnColour, 100, 400, kGreen},
    {"header-footer view with its own background view", HeaderKind::OwnBackgroundView, 100, 400, kBlue},
    {"plain view without a colour", HeaderKind::PlainView, 100, 400, kRed},
    {"one row under its pinned header", HeaderKind::BareHeaderFooter, 1, 10, kHeaderGrey},
};

class PinnedHeaderLook : public ::testing::TestWithParam<PinnedLookCase> {};

TEST_P(PinnedHeaderLook, RowsPassingUnderThePinnedHeaderDoNotShowThrough) {
    const PinnedLookCase& c = GetParam();
    ListsScreen s(UITableViewStylePlain);
    unsigned optional = kHeaderHeight | (c.kind == HeaderKind::Title ? kTitles : kHeaderView);
    Ref<ListsSource> source = makeListsSource(optional, {c.rows});
    source->headerTitles = {"Period 2"};
    HeaderKind kind = c.kind;
    source->headerView = [kind](long) -> Ref<UIView> {
        if (kind == HeaderKind::PlainView) return UIView::alloc()->initWithFrame(CGRectMake(0, 0, 375, 30));
        Ref<UITableViewHeaderFooterView> hf = objc::ref_cast<UITableViewHeaderFooterView>(
            objc::init(UITableViewHeaderFooterView::alloc(), UITableViewHeaderFooterView::sel::initWithReuseIdentifier, static_cast<NSString*>("H"_ns)));
        if (kind == HeaderKind::OwnColour) hf->setBackgroundColor(UIColor::greenColor());
        if (kind == HeaderKind::OwnBackgroundView) {
            Ref<UIView> blue = UIView::alloc()->initWithFrame(CGRectZero);
            blue->setBackgroundColor(UIColor::blueColor());
            objc::send(hf.get(), UITableViewHeaderFooterView::sel::setBackgroundView, blue.get());
        }
        return hf;
    };
    source->headerHeight = [](long) { return CGFloat(30); };
    source->cell = [](UITableView* t, NSIndexPath* p) {
        Ref<UITableViewCell> cell = t->dequeueReusableCell("count"_ns, p);
        cell->setBackgroundColor(UIColor::redColor());
        return cell;
    };
    s.table->setDataSource(source);
    s.table->setDelegate(source);
    s.screen.layout();
    s.scrollTo(c.offset);
    UIView* header = objc::send(s.table.get(), T::headerViewForSection, 0L);
    ASSERT_TRUE(header);
    ASSERT_EQ(s.table->convertRectToView(header->frame(), nullptr).origin.y, 20) << "pinned at the top of the visible area";
    Ref<CGImage> image = s.screen.render();
    ASSERT_TRUE(image);
    EXPECT_EQ(CGImageGetPixelRGBA(image, 300 * 2, 35 * 2), c.color);
    EXPECT_EQ(CGImageGetPixelRGBA(image, 300 * 2, 60 * 2), kRed) << "the rows below the header";
}

INSTANTIATE_TEST_SUITE_P(Table, PinnedHeaderLook, ::testing::ValuesIn(kPinnedLooks), test_support::NameFromWhat());

}  // namespace
