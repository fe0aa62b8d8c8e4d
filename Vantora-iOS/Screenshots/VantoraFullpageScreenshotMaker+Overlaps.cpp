// VantoraFullpageScreenshotMaker: the overlaps between slices and the floating views.
#include <algorithm>
#include <cmath>
#include <string>

#include "CoreGraphics/CGGeometry+Functions.h"
#include "Screenshots/UIScrollView+Listable.h"
#include "Screenshots/UIView+VantoraFloating.h"
#include "Screenshots/VantoraFullpageScreenshotMaker.h"
#include "Support/UIView+VantoraCommon.h"
#include "UIKit/UINavigationBar.h"
#include "UIKit/UINavigationController.h"

namespace {

// Reached by name: the tab bar controller belongs to the bars of the toolkit.
const objc::Sel<id()> kTabBarController{"tabBarController"};
const objc::Sel<id()> kTabBar{"tabBar"};

// Flat overlap, in points, used at both top and bottom for a web view's scroll view in place of
// measuring.
constexpr double kWebViewOverlap = 100;
constexpr double kMinimumExtension = 50;
constexpr double kBottomMargin = 50;

// Looks at the direct superview only, so a scroll view nested deeper in a web view does not count.
// Without the class loaded the answer is no.
bool isInWebView(UIScrollView* root) {
    Class web = objc::objc_getClass("WKWebView");
    UIView* superview = root->superview();
    return web && superview && objc::isKindOf(superview, web);
}

UIViewController* controllerOf(UIScrollView* root) {
    Ref<NSObject> found = objc::send(root, UIView_VantoraCommon::sel::vantora_findViewController);
    return objc::dyn<UIViewController>(found.get());  // borrowed: the view's responder chain keeps it
}

CGRect rectInWindow(UIView* view, UIWindow* window) { return window->convertRectFromView(view->frame(), view->superview()); }

// Gives 0 at whichever step finds nothing, since the controller and its bar are reached by
// selector and either may not answer.
double tabBarHeight(UIViewController* controller) {
    if (!controller || !controller->respondsToSelector(kTabBarController.sel())) return 0;
    id tabs = objc::send(controller, kTabBarController);
    if (!tabs || !objc::send(tabs, NSObject::sel::respondsToSelector, kTabBar.sel())) return 0;
    auto* bar = objc::dyn<UIView>(objc::send(tabs, kTabBar));
    return bar ? bar->frame().size.height : 0;
}

}  // namespace

double VantoraFullpageScreenshotMaker::heuristicTopOverlapSafeExtension(UIWindow*, UIScrollView* root) {
    if (isInWebView(root)) return kWebViewOverlap;
    // A pinned header of 64 gives 65, one point past its edge; one of 28 gives 29 and is raised to
    // 50.
    if (KZTIsPinnable(root)) return std::max(objc::send(root, UIScrollView_Listable::sel::maxPinnedHeaderHeight) + 1, kMinimumExtension);
    return kMinimumExtension;
}

double VantoraFullpageScreenshotMaker::heuristicTopOverlap(UIWindow* window, UIScrollView* root) {
    CGRect rootFrame = rectInWindow(root, window);
    CGRect barFrame = CGRectZero;
    if (UIViewController* controller = controllerOf(root))
        if (UINavigationController* navigation = controller->navigationController())
            if (UINavigationBar* bar = navigation->navigationBar()) barFrame = bar->frame();
    // For a root starting at 0, a bar from 47 to 91 gives 91, and no bar gives 0.
    double top = CGRectGetMinY(rootFrame) == 0 ? CGRectGetMaxY(barFrame) : CGRectGetMinY(rootFrame);
    if (KZTIsListable(root)) {
        Ref<UIView> cell = objc::send(root, UIScrollView_Listable::sel::firstVisibleCell);
        // With 91 from the bar, a first cell at 120 raises the top to 120, while one scrolled up
        // to 60 leaves it at 91.
        if (cell) top = std::max(top, CGRectGetMinY(rectInWindow(cell.get(), window)));
    }
    return top + heuristicTopOverlapSafeExtension(window, root);
}

double VantoraFullpageScreenshotMaker::heuristicBottomOverlap(UIWindow*, UIScrollView* root) {
    if (isInWebView(root)) return kWebViewOverlap;
    // A 49-point tab bar with a bottom inset of 34 gives 49 + 34 + 50 = 133.
    return tabBarHeight(controllerOf(root)) + root->adjustedContentInset().bottom + kBottomMargin;
}

VantoraFullpageScreenshotMaker::FloatingViews VantoraFullpageScreenshotMaker::floatingViews(UIWindow* window, UIScrollView* root,
                                                                                            double topOverlap,
                                                                                            double bottomOverlap) {
    FloatingViews views;
    if (isInWebView(root)) return views;
    double windowBottom = CGRectGetMaxY(window->bounds());
    for (auto& view : UIView_VantoraFloating::recursiveSubviewsOverlapping(window, root, window)) {
        std::string name = objc::class_getName(objc::object_getClass(view.get()));
        if (name.starts_with("_")) continue;
        CGRect rect = UIView_VantoraFloating::frameIn(view.get(), window);
        // In a window 844 tall with overlaps of 141 and 133, a button from 740 to 796 reaches past
        // 711 and starts below 141, so it is a bottom view. One from 120 to 800 starts too high
        // and goes with the top ones, as does one from 300 to 356.
        bool atBottom = CGRectGetMaxY(rect) >= windowBottom - bottomOverlap && CGRectGetMinY(rect) > topOverlap;
        (atBottom ? views.bottomFloatingViews : views.topFloatingView).push_back(view);
    }
    return views;
}
