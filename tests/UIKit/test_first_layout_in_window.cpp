// A screen pushed in a navigation controller: each of its views hears of its safe area before its
// first layoutSubviews, and is laid out once in the push's layout pass (the controller's view, a view
// pinned to its safe area, a table, its cells and the views pinned inside them); safe-area changes
// after that still reach the views and lay them out again.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "CoreGraphics/CGGeometry+Functions.h"
#include "Foundation/NSRunLoop.h"
#include "UIKit/NSLayoutAnchor.h"
#include "UIKit/NSLayoutConstraint.h"
#include "UIKit/UIKitTesting.h"
#include "UIKit/UILayoutGuide.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UITableView.h"
#include "UIKit/UITableViewCell.h"
#include "UIKit/UIWindow.h"
#include "support/TestNames.h"

namespace {

// What a counted view saw: its layouts, and its frame and safe area at the first one.
struct Seen {
    int layouts = 0;
    int safeAreaChanges = 0;
    CGRect firstFrame{};
    UIEdgeInsets firstSafeArea{};
};
std::map<const UIView*, Seen>& seen() {
    static std::map<const UIView*, Seen> s;
    return s;
}

void noteLayout(UIView* v) {
    Seen& s = seen()[v];
    if (s.layouts++ == 0) {
        s.firstFrame = v->frame();
        s.firstSafeArea = v->safeAreaInsets();
    }
}

}  // namespace

// A view that counts its layouts and safe-area changes.
class KZTFirstLayoutView : public UIView {
    OBJC_CLASS(KZTFirstLayoutView, UIView)
};
OBJC_IMPLEMENTATION(KZTFirstLayoutView) {
    objc::addMethod(cls, UIView::sel::layoutSubviews, [](KZTFirstLayoutView* self) {
        noteLayout(self);
        objc::sendSuper(self, KZTFirstLayoutView::class_(), UIView::sel::layoutSubviews);
    });
    objc::addMethod(cls, UIView::sel::safeAreaInsetsDidChange, [](KZTFirstLayoutView* self) {
        ++seen()[self].safeAreaChanges;
        objc::sendSuper(self, KZTFirstLayoutView::class_(), UIView::sel::safeAreaInsetsDidChange);
    });
}

// A table that counts its layouts.
class KZTFirstLayoutTable : public UITableView {
    OBJC_CLASS(KZTFirstLayoutTable, UITableView)
};
OBJC_IMPLEMENTATION(KZTFirstLayoutTable) {
    objc::addMethod(cls, UIView::sel::layoutSubviews, [](KZTFirstLayoutTable* self) {
        noteLayout(self);
        objc::sendSuper(self, KZTFirstLayoutTable::class_(), UIView::sel::layoutSubviews);
    });
}

// A cell that counts its layouts, with a counted view pinned 5 points inside its content view.
class KZTFirstLayoutCell : public UITableViewCell {
    OBJC_CLASS(KZTFirstLayoutCell, UITableViewCell)
public:
    Ref<UIView> pinned;
};
OBJC_IMPLEMENTATION(KZTFirstLayoutCell) {
    objc::addMethod(cls, UITableViewCell::sel::initWithStyle_reuseIdentifier,
                    [](KZTFirstLayoutCell* self, long style, NSString* identifier) -> Ref<UITableViewCell> {
                        Ref<UITableViewCell> me = objc::sendSuper(self, KZTFirstLayoutCell::class_(),
                                                                  UITableViewCell::sel::initWithStyle_reuseIdentifier, style, identifier);
                        UIView* content = self->contentView();
                        self->pinned = KZTFirstLayoutView::new_();
                        self->pinned->setTranslatesAutoresizingMaskIntoConstraints(false);
                        content->addSubview(self->pinned);
                        Ref<NSArray> pins =
                            NSArray::of(self->pinned->topAnchor()->constraintEqualToAnchor(content->topAnchor(), 5),
                                        self->pinned->bottomAnchor()->constraintEqualToAnchor(content->bottomAnchor(), -5),
                                        self->pinned->leadingAnchor()->constraintEqualToAnchor(content->leadingAnchor(), 5),
                                        self->pinned->trailingAnchor()->constraintEqualToAnchor(content->trailingAnchor(), -5));
                        NSLayoutConstraint::activateConstraints(pins);
                        return me;
                    });
    objc::addMethod(cls, UIView::sel::layoutSubviews, [](KZTFirstLayoutCell* self) {
        noteLayout(self);
        objc::sendSuper(self, KZTFirstLayoutCell::class_(), UIView::sel::layoutSubviews);
    });
}

// Five rows of counted cells.
class KZTFirstLayoutRows : public NSObject {
    OBJC_CLASS(KZTFirstLayoutRows, NSObject)
};
OBJC_IMPLEMENTATION(KZTFirstLayoutRows) {
    objc::addMethod(cls, UITableView::sel::tableView_numberOfRowsInSection, [](KZTFirstLayoutRows*, UITableView*, long) -> long { return 5; });
    objc::addMethod(cls, UITableView::sel::tableView_cellForRowAtIndexPath,
                    [](KZTFirstLayoutRows*, UITableView* table, NSIndexPath* path) -> Ref<UITableViewCell> {
                        return objc::send(table, UITableView::sel::dequeueReusableCellWithIdentifier_forIndexPath, "Row"_ns, path);
                    });
}

// A screen whose view is counted, with a counted banner 40 points tall pinned to the top of its safe
// area, and a counted table filling the view. It logs the safe-area and layout callbacks with the
// view's safe area at each.
class KZTFirstLayoutScreen : public UIViewController {
    OBJC_CLASS(KZTFirstLayoutScreen, UIViewController)
public:
    Ref<UIView> banner;
    Ref<UITableView> table;
    Ref<NSObject> rows;
    std::vector<std::string> calls;
    std::vector<UIEdgeInsets> safeAreaAtCall;
};
OBJC_IMPLEMENTATION(KZTFirstLayoutScreen) {
    using V = UIViewController::sel;
    objc::addMethod(cls, V::loadView, [](KZTFirstLayoutScreen* self) {
        Ref<UIView> view = KZTFirstLayoutView::alloc()->initWithFrame(CGRectMake(0, 0, 320, 480));
        self->setView(view);
        self->table = objc::ref_cast<UITableView>(
            objc::init(KZTFirstLayoutTable::alloc(), UITableView::sel::initWithFrame_style, view->bounds(), UITableViewStylePlain));
        self->table->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        objc::send(self->table.get(), UITableView::sel::registerClass_forCellReuseIdentifier, KZTFirstLayoutCell::class_(), "Row"_ns);
        self->rows = KZTFirstLayoutRows::new_();
        objc::send(self->table.get(), UITableView::sel::setDataSource, static_cast<id>(self->rows.get()));
        view->addSubview(self->table);
        self->banner = KZTFirstLayoutView::new_();
        self->banner->setTranslatesAutoresizingMaskIntoConstraints(false);
        view->addSubview(self->banner);
        UILayoutGuide* safe = view->safeAreaLayoutGuide();
        Ref<NSArray> pins = NSArray::of(self->banner->topAnchor()->constraintEqualToAnchor(safe->topAnchor()),
                                        self->banner->leadingAnchor()->constraintEqualToAnchor(view->leadingAnchor()),
                                        self->banner->trailingAnchor()->constraintEqualToAnchor(view->trailingAnchor()),
                                        self->banner->heightAnchor()->constraintEqualToConstant(40));
        NSLayoutConstraint::activateConstraints(pins);
    });
    auto log = [](KZTFirstLayoutScreen* self, const char* what) {
        self->calls.push_back(what);
        self->safeAreaAtCall.push_back(self->view()->safeAreaInsets());
    };
    objc::addMethod(cls, V::viewSafeAreaInsetsDidChange, [log](KZTFirstLayoutScreen* self) { log(self, "safeArea"); });
    objc::addMethod(cls, V::viewWillLayoutSubviews, [log](KZTFirstLayoutScreen* self) { log(self, "willLayout"); });
}

namespace {

class FirstLayoutInWindow : public ::testing::Test {
protected:
    void SetUp() override {
        seen().clear();
        t = UIKitTesting::makeWindow();
        Ref<UIViewController> menu = UIViewController::new_();
        navigation = UINavigationController::alloc()->initWithRootViewController(menu);
        t.window->setRootViewController(navigation);
        settle();
        screen = objc::ref_cast<KZTFirstLayoutScreen>(KZTFirstLayoutScreen::new_());
    }
    void TearDown() override {
        screen = nullptr;
        navigation = nullptr;
        t = {};
        UIKitTesting::reset();
        seen().clear();
    }
    void settle() {
        objc::runloop::drain();
        t.window->layoutIfNeeded();
    }
    // The counted views of the screen: its view, the banner, the table, the visible cells and the
    // views pinned in them.
    std::vector<std::pair<std::string, UIView*>> counted() {
        std::vector<std::pair<std::string, UIView*>> views{
            {"view", screen->view()}, {"banner", screen->banner.get()}, {"table", screen->table.get()}};
        Ref<NSArray> cells = screen->table->visibleCells();
        for (unsigned long i = 0; i < cells->count(); ++i) {
            auto* cell = static_cast<KZTFirstLayoutCell*>(cells->objectAtIndex(i));
            views.push_back({"cell " + std::to_string(i), cell});
            views.push_back({"pinned in cell " + std::to_string(i), cell->pinned.get()});
        }
        return views;
    }
    UIKitTesting::TestWindow t;
    Ref<UINavigationController> navigation;
    Ref<KZTFirstLayoutScreen> screen;
};

TEST_F(FirstLayoutInWindow, APushedScreenKnowsItsSafeAreaFirstAndLaysEachViewOutOnce) {
    navigation->pushViewController(screen, false);
    settle();
    settle();
    UIView* view = screen->view();
    UIEdgeInsets safe = view->safeAreaInsets();
    UIEdgeInsets window = t.window->safeAreaInsets();
    ASSERT_GT(safe.top, window.top) << "the navigation bar adds to the window's safe area";

    // The controller hears of the safe area before its view's first layout, and at that layout its
    // view has its final safe area.
    ASSERT_GE(screen->calls.size(), 2u);
    EXPECT_EQ(screen->calls[0], "safeArea");
    EXPECT_EQ(screen->calls[1], "willLayout");
    EXPECT_EQ(std::count(screen->calls.begin(), screen->calls.end(), "willLayout"), 1);
    EXPECT_EQ(screen->safeAreaAtCall[1], safe);
    EXPECT_EQ(seen()[view].firstSafeArea, safe);
    EXPECT_EQ(seen()[view].safeAreaChanges, 1);

    // The table took its resting offset under the bar, and shows cells.
    EXPECT_EQ(screen->table->adjustedContentInset().top, safe.top);
    EXPECT_EQ(screen->table->contentOffset().y, -safe.top);
    ASSERT_GE(screen->table->visibleCells()->count(), 5u);

    // Each view was laid out once, already at its final frame (the banner under the bar, the pinned
    // views inside their cells).
    for (auto& [what, v] : counted()) {
        EXPECT_EQ(seen()[v].layouts, 1) << what;
        EXPECT_EQ(seen()[v].firstFrame, v->frame()) << what;
    }
    EXPECT_EQ(screen->banner->frame(), CGRectMake(0, safe.top, view->bounds().size.width, 40));
    auto* cell = static_cast<KZTFirstLayoutCell*>(screen->table->visibleCells()->objectAtIndex(0));
    CGRect content = cell->contentView()->bounds();
    EXPECT_EQ(cell->pinned->frame(), CGRectMake(5, 5, content.size.width - 10, content.size.height - 10));
}

TEST_F(FirstLayoutInWindow, AScreenPushedAgainHearsOfItsSafeAreaBeforeItsLayoutAgain) {
    navigation->pushViewController(screen, false);
    settle();
    navigation->popViewControllerAnimated(false);
    settle();
    // Away from the window, the bar gone: the screen comes back to a different safe area.
    navigation->setNavigationBarHidden(true);
    settle();
    screen->calls.clear();
    screen->safeAreaAtCall.clear();
    seen().clear();
    navigation->pushViewController(screen, false);
    settle();
    UIEdgeInsets safe = screen->view()->safeAreaInsets();
    EXPECT_EQ(safe.top, t.window->safeAreaInsets().top);
    ASSERT_GE(screen->calls.size(), 2u);
    EXPECT_EQ(screen->calls[0], "safeArea");
    EXPECT_EQ(screen->calls[1], "willLayout");
    EXPECT_EQ(screen->safeAreaAtCall[1], safe);
    EXPECT_EQ(seen()[screen->view()].layouts, 1);
    EXPECT_EQ(screen->banner->frame().origin.y, safe.top);
}

// Changes of the safe area after the screen is shown: the controller and the view hear of them, and
// what depends on them is laid out again.
struct LaterChange {
    const char* what;
    std::function<void(UINavigationController*)> before;  // before the push (or nil)
    std::function<void(UINavigationController*, UIViewController*)> change;
    // The view's top safe-area inset after the change, given the one before it.
    std::function<CGFloat(UIWindow*, UINavigationController*, CGFloat)> expectedTop;
};

class LaterSafeAreaChange : public FirstLayoutInWindow, public ::testing::WithParamInterface<LaterChange> {};

TEST_P(LaterSafeAreaChange, ReachesTheViewsAndLaysThemOutAgain) {
    if (GetParam().before) {
        GetParam().before(navigation.get());
        settle();
    }
    navigation->pushViewController(screen, false);
    settle();
    UIView* view = screen->view();
    CGFloat before = view->safeAreaInsets().top;
    screen->calls.clear();
    int layoutsBefore = seen()[view].layouts, changesBefore = seen()[view].safeAreaChanges;

    GetParam().change(navigation.get(), screen.get());
    settle();

    CGFloat top = GetParam().expectedTop(t.window.get(), navigation.get(), before);
    EXPECT_NE(top, before);
    EXPECT_EQ(view->safeAreaInsets().top, top);
    EXPECT_NE(std::find(screen->calls.begin(), screen->calls.end(), "safeArea"), screen->calls.end());
    EXPECT_EQ(seen()[view].safeAreaChanges, changesBefore + 1);
    EXPECT_GT(seen()[view].layouts, layoutsBefore);
    EXPECT_EQ(screen->banner->frame().origin.y, top);
    EXPECT_EQ(screen->table->adjustedContentInset().top, top);
}

INSTANTIATE_TEST_SUITE_P(
    Table, LaterSafeAreaChange,
    ::testing::Values(
        LaterChange{"the navigation bar goes", nullptr,
                    [](UINavigationController* n, UIViewController*) { n->setNavigationBarHidden(true); },
                    [](UIWindow* w, UINavigationController*, CGFloat) { return w->safeAreaInsets().top; }},
        LaterChange{"the navigation bar comes", [](UINavigationController* n) { n->setNavigationBarHidden(true); },
                    [](UINavigationController* n, UIViewController*) { n->setNavigationBarHidden(false); },
                    [](UIWindow*, UINavigationController* n, CGFloat) { return CGRectGetMaxY(n->navigationBar()->frame()); }},
        LaterChange{"the controller adds insets", nullptr,
                    [](UINavigationController*, UIViewController* s) { s->setAdditionalSafeAreaInsets(UIEdgeInsetsMake(12, 0, 0, 0)); },
                    [](UIWindow*, UINavigationController*, CGFloat before) { return before + 12; }}),
    test_support::NameFromWhat());

// A view placed by code, not by the engine, in a hierarchy that holds constraints: when it moves
// under the window's unsafe top, it and its subview hear of their new safe area at the next pass.
struct PlacedMove {
    const char* what;
    std::function<void(UIView* placed)> move;  // brings `placed`, 100 points down, to the top
};

class PlacedViewMoves : public ::testing::TestWithParam<PlacedMove> {
protected:
    void TearDown() override {
        UIKitTesting::reset();
        seen().clear();
    }
};

TEST_P(PlacedViewMoves, ItsSafeAreaFollows) {
    seen().clear();
    UIKitTesting::TestWindow t = UIKitTesting::makeWindow();
    Ref<UIView> container = UIView::alloc()->initWithFrame(t.window->bounds());
    t.window->addSubview(container);
    Ref<UIView> pinned = UIView::new_();
    pinned->setTranslatesAutoresizingMaskIntoConstraints(false);
    container->addSubview(pinned);
    Ref<NSArray> pins = NSArray::of(pinned->topAnchor()->constraintEqualToAnchor(container->topAnchor(), 200),
                                    pinned->leadingAnchor()->constraintEqualToAnchor(container->leadingAnchor()),
                                    pinned->widthAnchor()->constraintEqualToConstant(50),
                                    pinned->heightAnchor()->constraintEqualToConstant(50));
    NSLayoutConstraint::activateConstraints(pins);
    Ref<UIView> placed = KZTFirstLayoutView::alloc()->initWithFrame(CGRectMake(100, 100, 100, 100));
    Ref<UIView> inner = KZTFirstLayoutView::alloc()->initWithFrame(CGRectMake(0, 0, 100, 100));
    placed->addSubview(inner);
    container->addSubview(placed);
    t.window->layoutIfNeeded();
    ASSERT_EQ(pinned->frame(), CGRectMake(0, 200, 50, 50));
    ASSERT_EQ(placed->safeAreaInsets(), UIEdgeInsetsZero);
    int placedChanges = seen()[placed.get()].safeAreaChanges, innerChanges = seen()[inner.get()].safeAreaChanges;

    GetParam().move(placed.get());
    t.window->layoutIfNeeded();

    CGFloat top = t.window->safeAreaInsets().top;
    ASSERT_GT(top, 0);
    EXPECT_EQ(placed->safeAreaInsets().top, top);
    EXPECT_EQ(inner->safeAreaInsets().top, top);
    EXPECT_EQ(seen()[placed.get()].safeAreaChanges, placedChanges + 1);
    EXPECT_EQ(seen()[inner.get()].safeAreaChanges, innerChanges + 1);
    EXPECT_EQ(pinned->frame(), CGRectMake(0, 200, 50, 50));
}

INSTANTIATE_TEST_SUITE_P(
    Table, PlacedViewMoves,
    ::testing::Values(PlacedMove{"its frame", [](UIView* v) { v->setFrame(CGRectMake(100, 0, 100, 100)); }},
                      PlacedMove{"its centre", [](UIView* v) { v->setCenter(CGPointMake(150, 50)); }},
                      PlacedMove{"its frame and size", [](UIView* v) { v->setFrame(CGRectMake(100, 0, 120, 120)); }}),
    test_support::NameFromWhat());

}  // namespace
