// The table screens built on the table screen base: what each shows (styles, sections, rows, texts,
// header and footer views and their heights), the base's wiring, and what happens on scrolling and
// reuse.
#include "TableScreensSupport.h"

#include "Data/PeriodicTable.h"
#include "Tables/BackgroundViewTableViewController.h"
#include "Tables/GradientView.h"
#include "Tables/HeadersFootersTableViewController.h"
#include "Tables/PlainTableViewController.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIImageView.h"
#include "QuartzCore/CALayer.h"
#include "support/ScopedReplacement.h"
#include "support/TestNames.h"

using namespace test_support;
using T = UITableView::sel;

namespace {

class TableScreens : public CatalogueTest {
protected:
    void SetUp() override {
        CatalogueTest::SetUp();
        data = PeriodicTable();  // read from the app bundle, now the main bundle
    }
    PeriodicTable data;
};

// How each screen of the base shows its data.
struct ScreenCase {
    const char* what;
    const char* title;  // the menu's item (nil: the base, made with init)
    const char* className;
    long style;
    bool dataSource, delegate;
    long sections;        // -1: one per period
    long firstSectionRows;  // -1: the first period's elements; -2: every element plus one
    const char* firstText;  // the text of row 0 of section 0 ("" for none); "@" the first element's symbol
};

const ScreenCase kScreens[] = {
    {"bare base", nullptr, "TableViewController", UITableViewStylePlain, false, false, 0, 0, ""},
    {"plain table", "Plain Table", "PlainTableViewController", UITableViewStylePlain, true, false, 1, -2, ""},
    {"sections", "Table Sections", "SectionedTableViewController", UITableViewStylePlain, true, false, -1, -1, "@"},
    {"grouped", "Grouped Table", "GroupedTableViewController", UITableViewStyleGrouped, true, false, -1, -1, "@"},
    {"inset grouped", "Inset Grouped Table", "InsetGroupedTableViewController", UITableViewStyleInsetGrouped, true, false, -1, -1, "@"},
    {"headers and footers", "Headers and Footers", "HeadersFootersTableViewController", UITableViewStylePlain, true, true, -1, -1, "@"},
    {"background", "Background Table View", "BackgroundViewTableViewController", UITableViewStylePlain, true, true, 1, 2, "@"},
    {"margins", "Table with Margins", "MarginsTableViewViewController", UITableViewStylePlain, true, true, -1, -1, "@"},
    {"huge header", "Huge Header", "HugeHeaderTableViewController", UITableViewStylePlain, true, false, 1, -2, ""},
    {"floating buttons", "Floating Buttons", "FABTableViewController", UITableViewStylePlain, true, false, 1, -2, ""},
    {"hidden cells", "Hidden Cells Table", "HiddenCellsTableView", UITableViewStylePlain, true, true, 3, 5, ""},
    {"collapsing header", "Collapsing Header", "CollapsingHeaderTableViewController", UITableViewStylePlain, true, true, 1, -3, "@"},
    {"built-in cells", "Built-in Cells", "BuiltInCellsTableViewController", UITableViewStylePlain, true, false, 2, 6, "Hello"},
    {"grouped built-in cells", "Grouped Built-in Cells", "GroupedBuiltInCellsTableViewController", UITableViewStyleGrouped, true, false, 2,
     6, "Hello"},
    {"inset grouped built-in cells", "Inset Grouped Built-in Cells", "InsetGroupedBuiltInCellsTableViewController",
     UITableViewStyleInsetGrouped, true, false, 2, 6, "Hello"},
    {"self-sized cells", "Self Sized Cell", "SelfSizedCellsTableViewController", UITableViewStylePlain, true, false, -1, -1, ""},
};

class TableScreenShows : public TableScreens, public ::testing::WithParamInterface<ScreenCase> {};

TEST_P(TableScreenShows, ItsTableAndData) {
    const ScreenCase& c = GetParam();
    Ref<UIViewController> made = c.title ? menuItem(c.title).titledScreen() : Ref<UIViewController>(TableViewController::new_());
    ShownTableScreen s(made);
    EXPECT_STREQ(objc::class_getName(objc::object_getClass(s.screen.get())), c.className);
    UITableView* table = s.table();
    ASSERT_TRUE(table);
    // The base lays the table over the whole root view, by its autoresizing mask (the margins screen
    // pins it by constraints instead).
    EXPECT_EQ(table->superview(), s.screen->view());
    if (std::string(c.className) != "MarginsTableViewViewController") {
        EXPECT_TRUE(table->translatesAutoresizingMaskIntoConstraints());
        EXPECT_EQ(table->autoresizingMask(), 2ul | 16ul);
        EXPECT_TRUE(CGRectEqualToRect(table->frame(), s.screen->view()->bounds()));
    }
    EXPECT_EQ(table->style(), c.style);
    EXPECT_EQ(table->dataSource() == static_cast<NSObject*>(s.screen.get()), c.dataSource);
    EXPECT_EQ(objc::send(table, UIScrollView::sel::delegate) == static_cast<NSObject*>(s.screen.get()), c.delegate);
    long periods = data.numberOfPeriods();
    EXPECT_EQ(table->numberOfSections(), c.sections < 0 ? periods : c.sections);
    if (table->numberOfSections() == 0) return;
    long rows = c.firstSectionRows == -1 ? data.numberOfElementsInPeriod(0)
                : c.firstSectionRows == -2 ? long(data.elements.size()) + 1
                : c.firstSectionRows == -3 ? long(data.elements.size())
                                           : c.firstSectionRows;
    EXPECT_EQ(table->numberOfRowsInSection(0), rows);
    std::string first = std::string(c.firstText) == "@" ? data.elements[0].symbol : c.firstText;
    if (!first.empty()) {
        EXPECT_EQ(s.text(0), first);
    }
    // The shared views are registered on every screen of the base.
    for (const char* id : {"TableViewHeader", "TableViewFooter"}) {
        EXPECT_TRUE(objc::send(table, T::dequeueReusableHeaderFooterViewWithIdentifier, NSStr(id))) << id;
    }
    EXPECT_TRUE(table->dequeueReusableCell("TableViewCell"_ns, IP(0)));
}

INSTANTIATE_TEST_SUITE_P(Table, TableScreenShows, ::testing::ValuesIn(kScreens), test_support::NameFromWhat());

TEST_F(TableScreens, SectionedScreensTitleEachPeriod) {
    ShownTableScreen s("Table Sections");
    UITableView* table = s.table();
    for (long section = 0; section < table->numberOfSections(); ++section) {
        Ref<NSString> title = objc::send(s.screen.get(), T::tableView_titleForHeaderInSection, table, section);
        EXPECT_EQ(title->utf8(), "Period " + std::to_string(section + 1));
        EXPECT_EQ(table->numberOfRowsInSection(section), data.numberOfElementsInPeriod(section));
    }
    ShownTableScreen inset("Inset Grouped Table");
    UIEdgeInsets separator = objc::send(inset.table(), T::separatorInset);
    EXPECT_EQ(separator.left, 4);
    EXPECT_EQ(objc::send(inset.cell(0), UITableViewCell::sel::separatorInset).left, 4);
}

// Opening the screen over a shown menu lays each of its views out once, already under the bar and at
// its final frame: the padding buttons alone take a second layout, as their own layoutSubviews
// changes their image's insets (by their width) the first time.
TEST_F(TableScreens, PlainTableOpensWithEachViewLaidOutOnce) {
    host::ScreenHarness harness(*host::knownDeviceProfile("iPhone 14 Pro"));
    Ref<UIViewController> menu = UIViewController::new_();
    Ref<UINavigationController> navigation =
        objc::init(UINavigationController::alloc(), UINavigationController::sel::initWithRootViewController, menu.get());
    harness.showViewController(navigation.get());
    harness.layout();
    Ref<UIViewController> screen = menuItem("Plain Table").titledScreen();
    std::map<UIView*, int> layouts;
    std::map<UIView*, CGRect> firstFrames;
    std::vector<Ref<UIView>> kept;
    Replacement<void(CALayer*)>* previous = nullptr;
    Replacement<void(CALayer*)> counting(UIView::class_(), CALayer::sel::layoutSublayersOfLayer, [&](UIView* self, CALayer* layer) {
        if (layouts[self]++ == 0) {
            firstFrames[self] = self->frame();
            kept.emplace_back(self);
        }
        previous->prev()(self, CALayer::sel::layoutSublayersOfLayer, layer);
    });
    previous = &counting;
    navigation->pushViewController(screen.get(), false);
    harness.layout();

    Ref<UITableView> table = objc::dyn<TableViewController>(screen.get())->tableView();
    ASSERT_TRUE(table);
    EXPECT_EQ(layouts[screen->view()], 1);
    EXPECT_EQ(layouts[table.get()], 1);
    EXPECT_EQ(table->contentOffset().y, -table->adjustedContentInset().top);
    int cells = 0, buttons = 0;
    for (auto& [view, count] : layouts) {
        bool inScreen = false;
        for (UIView* v = view; v; v = v->superview()) inScreen |= v == screen->view();
        if (!inScreen) continue;
        std::string name = objc::class_getName(objc::object_getClass(view));
        if (objc::dyn<UITableViewCell>(view)) ++cells;
        if (objc::dyn<PaddingButton>(view)) {
            ++buttons;
            EXPECT_EQ(count, 2) << name;
        } else {
            EXPECT_EQ(count, 1) << name;
        }
        // (The parts of a padding button move in its second layout.)
        if (!objc::dyn<PaddingButton>(view->superview())) {
            EXPECT_EQ(firstFrames[view], view->frame()) << name;
        }
    }
    EXPECT_GE(cells, 10);
    EXPECT_EQ(buttons, 2);
}

TEST_F(TableScreens, PlainTableButtonRowAndOneSkeletonAfterReuse) {
    ShownTableScreen s("Plain Table");
    UITableViewCell* buttonCell = s.cell(0);
    ASSERT_TRUE(objc::dyn<PaddingButtonCell>(buttonCell));
    PaddingButton* button = nullptr;
    for (UIView* v : buttonCell->contentView()->subviews()->of<UIView>())
        if (auto* b = objc::dyn<PaddingButton>(v)) button = b;
    ASSERT_TRUE(button);
    EXPECT_EQ(button->currentTitle()->utf8(), "Padding Button");
    CGRect content = buttonCell->contentView()->bounds(), f = button->frame();
    EXPECT_EQ(f.origin.y, 5);
    EXPECT_EQ(CGRectGetMaxY(f), content.size.height - 5);
    EXPECT_EQ(f.origin.x, 15);
    EXPECT_EQ(CGRectGetMaxX(f), content.size.width + 15);  // reaches past the trailing edge
    // The insets follow each layout pass.
    UIEdgeInsets title = objc::send(button, UIButton::sel::titleEdgeInsets), image = objc::send(button, UIButton::sel::imageEdgeInsets);
    EXPECT_EQ(title.left, -10);
    EXPECT_EQ(image.left, f.size.width - 3 * button->imageView()->frame().size.width);
    // Row 1: the first symbol under one "Loading..." button, which stays one after the row is shown again.
    auto skeletonCount = [&] {
        int n = 0;
        if (UITableViewCell* c = s.cell(1))
            for (UIView* v : c->subviews()->of<UIView>())
                if (objc::dyn<PaddingButton>(v)) ++n;
        return n;
    };
    EXPECT_EQ(s.text(1), data.elements[0].symbol);
    EXPECT_EQ(skeletonCount(), 1);
    for (int round = 0; round < 3; ++round) {
        s.scrollTo(3000);
        s.scrollTo(-s.table()->adjustedContentInset().top);
    }
    EXPECT_EQ(skeletonCount(), 1);
    long last = s.table()->numberOfRowsInSection(0) - 1;
    s.table()->scrollToRow(IP(last), UITableViewScrollPositionBottom, false);
    s.harness.layout();
    EXPECT_EQ(s.text(last), data.elements.back().symbol);
}

TEST_F(TableScreens, HeadersAndFootersAreSectionViews) {
    ShownTableScreen s("Headers and Footers");
    UITableView* table = s.table();
    EXPECT_EQ(CGFloat(objc::send(table, T::sectionHeaderHeight)), 70);
    EXPECT_EQ(CGFloat(objc::send(table, T::sectionFooterHeight)), 20);
    EXPECT_FALSE(objc::send(s.screen.get(), T::tableView_titleForHeaderInSection, table, 0L));
    auto* header = objc::dyn<TableViewHeader>(objc::send(table, T::headerViewForSection, 0L));
    ASSERT_TRUE(header);
    EXPECT_EQ(header->frame().size.height, 70);
    EXPECT_EQ(header->label()->text()->utf8(), "Period 1");
    CGRect label = header->convertRectFromView(header->label()->frame(), header->label()->superview());
    EXPECT_EQ(label.origin.x, 10);
    EXPECT_EQ(label.origin.y, 10);
    EXPECT_EQ(CGRectGetMaxX(label), header->bounds().size.width - 10);
    EXPECT_EQ(CGRectGetMaxY(label), 60);
    // The first period's footer shows when its section does.
    UIView* footerView = objc::send(table, T::footerViewForSection, 0L);
    auto* footer = objc::dyn<TableViewFooter>(footerView);
    ASSERT_TRUE(footer);
    EXPECT_EQ(footer->frame().size.height, 20);
    EXPECT_EQ(footer->label()->text()->utf8(), data.subtitleOfPeriod(0));
    EXPECT_TRUE(footer->contentView()->backgroundColor()->isEqual(UIColor::whiteColor()));
    CGRect f = footer->convertRectFromView(footer->label()->frame(), footer->label()->superview());
    EXPECT_NEAR(CGRectGetMidX(f), footer->bounds().size.width / 2, 0.5);
    EXPECT_NEAR(CGRectGetMidY(f), 10, 0.5);
}

// A pinned header of the headers-and-footers table (the table the "Direct child" screen embeds) over
// the rows of its section: opaque in the platform's header colour, so the rows do not show through.
TEST_F(TableScreens, APinnedSectionHeaderHidesTheRowsUnderIt) {
    ShownTableScreen s("Headers and Footers");
    UITableView* table = s.table();
    CGRect second = objc::send(table, T::rectForSection, 1L);
    s.scrollTo(second.origin.y - table->adjustedContentInset().top + 120);
    auto* header = objc::dyn<TableViewHeader>(objc::send(table, T::headerViewForSection, 1L));
    ASSERT_TRUE(header);
    EXPECT_EQ(header->label()->text()->utf8(), "Period 2");
    CGRect pinned = header->convertRectToView(header->bounds(), nullptr);
    ASSERT_EQ(pinned.origin.y, CGRectGetMaxY(s.navigation->navigationBar()->convertRectToView(s.navigation->navigationBar()->bounds(), nullptr)))
        << "pinned under the bar";
    ASSERT_GT(table->visibleCells()->count(), 0u);
    // Across the header's band, beside its label's text: the header's colour, no row.
    int others = 0;
    for (CGFloat y = pinned.origin.y + 2; y < CGRectGetMaxY(pinned) - 2; y += 4)
        for (CGFloat x = 200; x < 380; x += 6) {
            CGPixelRGBA p = s.pixel(CGPointMake(x, y));
            if (!(p.r == 242 && p.g == 242 && p.b == 247)) ++others;
        }
    EXPECT_EQ(others, 0) << "rows showed through the pinned header";
}

// The inset-grouped screen turned on its side: the cards, their text and the section titles keep
// within the safe area (the sensor housing at the left, the home indicator at the right).
TEST_F(TableScreens, InsetGroupedCardsKeepWithinTheSafeAreaOnTheSide) {
    ShownTableScreen s("Inset Grouped Table", "iPhone 14");
    s.harness.scene()->setInterfaceOrientationValue(UIInterfaceOrientationLandscapeLeft);
    s.harness.layout();
    UITableView* table = s.table();
    UIEdgeInsets safe = s.harness.window()->safeAreaInsets();
    CGFloat width = s.harness.window()->bounds().size.width;
    ASSERT_EQ(width, 844);
    ASSERT_EQ(safe.left, 47);
    auto inWindow = [](UIView* v) { return v->convertRectToView(v->bounds(), nullptr); };
    ASSERT_GT(table->visibleCells()->count(), 0u);
    for (UITableViewCell* cell : table->visibleCells()->of<UITableViewCell>()) {
        CGRect card = inWindow(cell);
        EXPECT_EQ(card.origin.x, safe.left + 20);
        EXPECT_EQ(CGRectGetMaxX(card), width - safe.right - 20);
        EXPECT_GE(inWindow(cell->textLabel()).origin.x, card.origin.x + 16) << "the text starts inside its card";
    }
    auto* header = objc::dyn<UITableViewHeaderFooterView>(objc::send(table, T::headerViewForSection, 0L));
    ASSERT_TRUE(header);
    EXPECT_GE(inWindow(header->textLabel()).origin.x, safe.left + 20 + 16);
    // Turned back, the cards stand 20 points from the sides again.
    s.harness.scene()->setInterfaceOrientationValue(UIInterfaceOrientationPortrait);
    s.harness.layout();
    auto* first = objc::dyn<UITableViewCell>(table->visibleCells()->firstObject());
    ASSERT_TRUE(first);
    EXPECT_EQ(inWindow(first).origin.x, 20);
}

// Row 0 under the six-colour axial gradient, row 1 under the radial one; reloading keeps one gradient
// view per cell; the label is centred on the table; the conic background differs across the screen.
TEST_F(TableScreens, BackgroundScreenKeepsOneGradientPerCell) {
    ShownTableScreen s("Background Table View");
    UITableView* table = s.table();
    auto gradients = [&](long row) {
        std::vector<GradientView*> out;
        for (UIView* v : s.cell(row)->subviews()->of<UIView>())
            if (auto* g = objc::dyn<GradientView>(v)) out.push_back(g);
        return out;
    };
    for (int reload = 0; reload < 3; ++reload) {
        ASSERT_EQ(gradients(0).size(), 1u) << reload;
        ASSERT_EQ(gradients(1).size(), 1u) << reload;
        CAGradientLayer* axial = gradients(0)[0]->gradientLayer();
        EXPECT_EQ(axial->colors()->count(), 6u);
        EXPECT_EQ(axial->locations()->count(), 6u);
        EXPECT_TRUE(axial->type()->isEqualToString(kCAGradientLayerAxial));
        CAGradientLayer* radial = gradients(1)[0]->gradientLayer();
        EXPECT_TRUE(radial->type()->isEqualToString(kCAGradientLayerRadial));
        EXPECT_FALSE(radial->locations());
        EXPECT_EQ(radial->startPoint().x, 0.2);
        EXPECT_EQ(radial->endPoint().y, 0.8);
        EXPECT_TRUE(CGRectEqualToRect(gradients(0)[0]->frame(), s.cell(0)->bounds()));
        table->reloadData();
        s.harness.layout();
    }
    auto* background = objc::dyn<UIImageView>(objc::send(table, T::backgroundView));
    ASSERT_TRUE(background);
    EXPECT_TRUE(background->image());
    EXPECT_TRUE(CGRectEqualToRect(background->frame(), table->bounds()));
    UILabel* jaguar = nullptr;
    for (UIView* v : table->subviews()->of<UIView>())
        if (auto* l = objc::dyn<UILabel>(v); l && l->text() && l->text()->utf8() == "Black Jaguar") jaguar = l;
    ASSERT_TRUE(jaguar);
    EXPECT_NEAR(CGRectGetMidX(jaguar->frame()), table->bounds().size.width / 2, 1);
    // The conic gradient: its colours turn round the centre of the picture.
    CGPixelRGBA left = s.pixel(CGPointMake(20, 700)), right = s.pixel(CGPointMake(370, 700));
    EXPECT_NE(left, right);
}

TEST_F(TableScreens, MarginsScreenPinsTheTableAndGrowsSeparatorInsets) {
    ShownTableScreen s("Table with Margins");
    UITableView* table = s.table();
    EXPECT_FALSE(table->translatesAutoresizingMaskIntoConstraints());
    UIView* root = s.screen->view();
    CGRect guide = root->layoutMarginsGuide()->layoutFrame();
    EXPECT_TRUE(CGRectEqualToRect(CGRectMake(guide.origin.x, guide.origin.y, guide.size.width, guide.size.height - 20), table->frame()));
    EXPECT_GE(guide.origin.x, 20);
    // The first period holds two elements: the rows of the second show the growing insets.
    for (long row = 0; row < 4; ++row) {
        ASSERT_TRUE(s.cell(row, 1)) << row;
        EXPECT_EQ(objc::send(s.cell(row, 1), UITableViewCell::sel::separatorInset).left, 4 * row) << row;
    }
}

// The screen asks for margins of 20 on the left and none on the right; the right keeps the system's
// minimum of 16 points, whatever the phone.
TEST_F(TableScreens, MarginsScreenKeepsTheSystemMinimumOnTheRight) {
    for (const char* device : {"iPhone 14 Pro", "iPhone SE (3rd generation)"}) {
        SCOPED_TRACE(device);
        ShownTableScreen s("Table with Margins", device);
        UIView* root = s.screen->view();
        CGRect frame = s.table()->frame();
        EXPECT_EQ(frame.origin.x, 20);
        EXPECT_EQ(root->bounds().size.width - CGRectGetMaxX(frame), 16);
    }
}

}  // namespace
