/*
 * Finds the views that float over a scroll root by walking down the view tree from a given view.
 * Each candidate is judged by its visibility, its rectangle in window coordinates and its drawing
 * order against the root. A view that passes ends its branch, so the result never holds both a
 * floating view and something inside it. The functions keep no state between calls.
 */
#include "Screenshots/UIView+VantoraFloating.h"

#include "CoreGraphics/CGGeometry+Functions.h"
#include "QuartzCore/CALayer.h"
#include "UIKit/UINavigationBar.h"

namespace {

// Bars stay where they are in every slice: they are neither floating views nor searched.
bool isBar(UIView* view) {
    if (objc::isKindOf<UINavigationBar>(view)) return true;
    Class tabBar = objc::objc_getClass("UITabBar");
    return tabBar && objc::isKindOf(view, tabBar);
}

// The first of the view's subviews that is `inner` or holds it.
UIView* branchHolding(UIView* view, UIView* inner) {
    Ref<NSArray> subviews = view->subviews();
    if (!subviews) return nullptr;
    for (auto* sub : subviews->of<UIView>())
        if (sub && (sub == inner || inner->isDescendantOfView(sub))) return sub;
    return nullptr;
}

}  // namespace

CGRect UIView_VantoraFloating::frameIn(UIView* view, UIWindow* window) {
    return objc::send(view, UIView::sel::convertRect_toCoordinateSpace, view->bounds(), static_cast<id>(window));
}

bool UIView_VantoraFloating::isOrderedAbove(UIView* a, UIView* b) {
    double za = a->layer()->zPosition(), zb = b->layer()->zPosition();
    if (za > zb) return true;
    if (zb > za) return false;
    // Climbs from a to the nearest view that is b or holds it. Stopping at a itself means b is a
    // or lies inside it, so a is not above.
    UIView* common = a;
    while (common && !(common == b || b->isDescendantOfView(common))) common = common->superview();
    if (!common || common == a) return false;
    if (common == b) return true;
    UIView* branchA = branchHolding(common, a);
    UIView* branchB = branchHolding(common, b);
    if (!branchA || !branchB) return false;
    Ref<NSArray> subviews = common->subviews();
    // Later subviews are drawn in front: with b's branch at index 1 and a's at 3, a is above.
    return subviews->indexOfObjectIdenticalTo(branchB) < subviews->indexOfObjectIdenticalTo(branchA);
}

bool UIView_VantoraFloating::overlaps(UIView* view, UIScrollView* root, UIWindow* window) {
    if (view->isHidden() || !(view->alpha() > 0)) return false;
    if (view == root || view->isDescendantOfView(root)) return false;
    if (root->isDescendantOfView(view)) return false;
    CGRect mine = frameIn(view, window), rootRect = frameIn(root, window);
    if (!CGRectIntersectsRect(mine, rootRect)) return false;
    // A container of 390 x 844 around a root of 390 x 600 is not floating, but the search still
    // goes into its subviews, where a 56-point button can count.
    if (CGRectContainsRect(mine, rootRect)) return false;
    return isOrderedAbove(view, root);
}

std::vector<Ref<UIView>> UIView_VantoraFloating::recursiveSubviewsOverlapping(UIView* view, UIScrollView* root,
                                                                             UIWindow* window) {
    std::vector<Ref<UIView>> found;
    if (overlaps(view, root, window)) return found;
    std::vector<Ref<UIView>> subviews;
    if (Ref<NSArray> all = view->subviews())
        for (auto* sub : all->of<UIView>())
            if (sub && !isBar(sub)) subviews.emplace_back(sub);
    for (auto& sub : subviews)
        if (overlaps(sub.get(), root, window)) found.push_back(sub);
    for (auto& sub : subviews) {
        std::vector<Ref<UIView>> inner = recursiveSubviewsOverlapping(sub.get(), root, window);
        found.insert(found.end(), inner.begin(), inner.end());
    }
    return found;
}
