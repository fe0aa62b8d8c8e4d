/*
 * Finds an element in the shown windows by identifier or text, scrolling to it if needed, and
 * reads what a view displays. A search first ranks the views that already exist, then pages
 * through each visible scroll view so that lists create their cells, and last asks findElement for
 * elements that are not views. Each offset change is followed by updateScreen, because the next
 * match and geometry tests depend on the new layout. Views and scroll views are held by Ref across
 * these steps, since scrolling can run application code that removes them.
 */
#include "Host/ScreenFinder.h"

#include <algorithm>
#include <chrono>
#include <functional>

#include "CoreGraphics/CGColor.h"
#include "CoreGraphics/CGGeometry+Functions.h"
#include "Foundation/Clock.h"
#include "UIKit/UIAccessibility.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIColor.h"
#include "UIKit/UILabel.h"
#include "UIKit/UINavigationItem.h"
#include "UIKit/UIScrollView.h"
#include "UIKit/UITextField.h"
#include "UIKit/UITextView.h"
#include "UIKit/UIViewController.h"

namespace host {

namespace {

using AX = UIAccessibilitySels;

// Gives nullopt when the object is null, lacks the method or answers nil, so a missing text stays
// distinct from an empty one.
std::optional<std::string> sentText(id obj, const objc::Sel<Ref<NSString>()>& s) {
    if (!obj || !objc::class_respondsToSelector(objc::object_getClass(obj), s)) return std::nullopt;
    Ref<NSString> text = objc::send(obj, s);
    if (!text) return std::nullopt;
    return text->utf8();
}

std::optional<std::string> textOfView(UIView* v) {
    Ref<NSString> text;
    if (auto* label = objc::dyn<UILabel>(v)) text = label->text();
    else if (auto* button = objc::dyn<UIButton>(v)) text = button->currentTitle();
    else if (auto* field = objc::dyn<UITextField>(v)) text = field->text();
    else if (auto* view = objc::dyn<UITextView>(v)) text = view->text();
    if (!text) return std::nullopt;
    return text->utf8();
}

// An identifier takes precedence: when the query has one, its label is ignored. Comparison is
// exact, and a query with neither matches nothing.
bool finderMatches(UIView* v, const ElementQuery& q) {
    if (!q.identifier.empty()) return sentText(v, AX::accessibilityIdentifier) == q.identifier;
    if (q.label.empty()) return false;
    return sentText(v, AX::accessibilityLabel) == q.label || textOfView(v) == q.label;
}

// A hidden view rules out its whole subtree. Parents are added before their subviews, so when both
// match, the parent is considered first.
void collect(UIView* view, const ElementQuery& q, std::vector<Ref<UIView>>& out) {
    if (view->isHidden()) return;
    if (finderMatches(view, q)) out.emplace_back(view);
    for (auto& sub : view->subviewsValue()) collect(sub.get(), q, out);
}

// The shown windows, front first.
std::vector<Ref<UIWindow>> shownWindowsFrontFirst() {
    std::vector<Ref<UIWindow>> windows = windowsInDrawingOrder();
    std::reverse(windows.begin(), windows.end());
    windows.erase(std::remove_if(windows.begin(), windows.end(), [](const Ref<UIWindow>& w) { return w->isHidden(); }),
                  windows.end());
    return windows;
}

// Converting to a null view gives window coordinates, so the window's origin is added: x 20 in a
// window placed at x 100 becomes 120.
CGRect screenRect(UIView* v, CGRect r) {
    UIWindow* w = v->windowValue();
    CGRect out = v->convertRectToView(r, nullptr);
    if (w && w != v) {
        out.origin.x += w->frame().origin.x;
        out.origin.y += w->frame().origin.y;
    }
    return out;
}

// The part of the view that its scroll views and window let be seen, in screen coordinates (empty
// when none).
CGRect visiblePart(UIView* v) {
    CGRect r = screenRect(v, v->bounds());
    for (UIView* a = v->superviewValue(); a; a = a->superviewValue()) {
        if (a->clipsToBounds() || objc::dyn<UIScrollView>(a) || objc::dyn<UIWindow>(a)) r = CGRectIntersection(r, screenRect(a, a->bounds()));
        if (CGRectIsEmpty(r)) return CGRectZero;
    }
    return r;
}

// At least half the width and half the height must show: a 44-point row with 20 points in sight
// fails, with 22 it passes. A view of zero size never counts as on screen.
bool onScreen(UIView* v) {
    CGRect seen = visiblePart(v);
    CGRect whole = screenRect(v, v->bounds());
    return !CGRectIsEmpty(seen) && seen.size.height >= whole.size.height * 0.5 && seen.size.width >= whole.size.width * 0.5;
}

// Scrolls the enclosing scroll views so that the view is in sight (innermost first). Each is held
// while it scrolls: its delegate (application code) hears of the scrolling.
void reveal(UIView* v) {
    for (Ref<UIView> a(v->superviewValue()); a; a = Ref<UIView>(a->superviewValue())) {
        auto* scroll = objc::dyn<UIScrollView>(a.get());
        if (!scroll) continue;
        // Measured anew for each scroll view, because scrolling an inner one has moved the view
        // within the outer ones.
        CGRect inScroll = v->convertRectToView(v->bounds(), scroll);  // content coordinates
        CGRect b = scroll->bounds();
        UIEdgeInsets inset = objc::send(scroll, UIScrollView::sel::adjustedContentInset);
        // The bounds origin is the scroll offset. With height 800, insets 100 and 34 and offset
        // -100, content from 0 to 666 is unobstructed; a row ending at 1044 then needs offset 1044
        // - 800 + 34 = 278.
        double top = b.origin.y + inset.top, bottom = b.origin.y + b.size.height - inset.bottom;
        double y = b.origin.y;
        if (inScroll.origin.y < top) y = inScroll.origin.y - inset.top;
        else if (CGRectGetMaxY(inScroll) > bottom) y = CGRectGetMaxY(inScroll) - b.size.height + inset.bottom;
        CGSize content = objc::send(scroll, UIScrollView::sel::contentSize);
        // The outer max keeps the upper limit from falling below the lower one, which std::clamp
        // requires. Content of 300 in the case above would give -466, so the limit becomes -100.
        double maxY = std::max(-inset.top, content.height + inset.bottom - b.size.height);
        y = std::clamp(y, -inset.top, maxY);
        if (y != b.origin.y) {
            objc::send(scroll, UIScrollView::sel::setContentOffset, CGPointMake(b.origin.x, y));
            updateScreen();
        }
    }
}

// Whether a finger at the middle of what is seen of the view would touch it: what the window's hit
// test finds there is the view, lies inside it, or holds it (a cell holding a label that takes no
// touches). A view under another (a list under a search's dimming view) is not reached.
bool reachable(UIView* v) {
    UIWindow* w = v->windowValue();
    if (!w) return false;
    CGRect seen = visiblePart(v);
    // Undoes the window offset that screenRect added, as the hit test takes window coordinates.
    CGPoint p = CGPointMake(CGRectGetMidX(seen) - w->frame().origin.x, CGRectGetMidY(seen) - w->frame().origin.y);
    UIView* hit = w->hitTest(p);
    return hit && (hit == v || hit->isDescendantOfView(v) || v->isDescendantOfView(hit));
}

// The best match now: one on screen that a tap reaches, else one on screen under something else,
// else one made out of sight.
Ref<UIView> bestMatch(const ElementQuery& q) {
    // Fallbacks are remembered, not returned at once: a reachable match in a window further back
    // still beats a covered one in front.
    Ref<UIView> covered, offScreen;
    for (auto& w : shownWindowsFrontFirst()) {
        std::vector<Ref<UIView>> found;
        collect(w.get(), q, found);
        for (auto& v : found) {
            if (onScreen(v.get())) {
                if (reachable(v.get())) return v;
                if (!covered) covered = v;
            } else if (!offScreen) {
                offScreen = v;
            }
        }
    }
    return covered ? covered : offScreen;
}

// Outer scroll views come before nested ones. One that is not on screen is left out, but its
// subviews are still visited.
void scrollViewsOf(UIView* view, std::vector<Ref<UIScrollView>>& out) {
    if (view->isHidden()) return;
    if (auto* s = objc::dyn<UIScrollView>(view); s && onScreen(s)) out.emplace_back(s);
    for (auto& sub : view->subviewsValue()) scrollViewsOf(sub.get(), out);
}

}  // namespace

Ref<NSObject> findElementScrolling(const ElementQuery& query, FindLimits limits) {
    if (query.empty()) return nullptr;
    updateScreen();
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(limits.maxSeconds);
    // Scrolls only a match that is not on screen; a covered one is returned where it stands.
    auto finish = [](const Ref<UIView>& v) {
        if (!onScreen(v.get())) reveal(v.get());
        return Ref<NSObject>(v.get());
    };
    if (Ref<UIView> v = bestMatch(query)) return finish(v);
    // Not made yet: page through the lists on screen, front window first.
    for (auto& w : shownWindowsFrontFirst()) {
        // Gathered before any paging, so the walk over subviews is finished when scrolling starts
        // to change them.
        std::vector<Ref<UIScrollView>> scrolls;
        scrollViewsOf(w.get(), scrolls);
        for (auto& scroll : scrolls) {
            CGPoint start = objc::send(scroll.get(), UIScrollView::sel::contentOffset);
            UIEdgeInsets inset = objc::send(scroll.get(), UIScrollView::sel::adjustedContentInset);
            double y = -inset.top;
            // The deadline is checked between pages, so a page already begun is completed.
            for (int page = 0; page < limits.maxPages && std::chrono::steady_clock::now() < deadline; ++page) {
                objc::send(scroll.get(), UIScrollView::sel::setContentOffset, CGPointMake(start.x, y));
                updateScreen();
                if (Ref<UIView> v = bestMatch(query)) return finish(v);
                // Read again on each page, since a list may correct its content size as it makes
                // cells.
                CGSize content = objc::send(scroll.get(), UIScrollView::sel::contentSize);
                double height = scroll->bounds().size.height;
                double maxY = content.height + inset.bottom - height;
                // Pages overlap by 44 points, so a row of that height cut at one edge is whole on
                // the next page. With height 800 and insets 100 and 34 the step is 622; the
                // minimum of 1 keeps the search advancing in very small views.
                double step = std::max(1.0, height - inset.top - inset.bottom - 44);
                if (y >= maxY) break;
                // Stops exactly at the end: for content of 2000 in that case the offsets are -100,
                // 522, 1144 and 1234, and the check above ends the loop after the last has been
                // searched.
                y = std::min(y + step, maxY);
            }
            // Reached only when this scroll view gave no match; a match returns earlier and leaves
            // the list scrolled to it.
            objc::send(scroll.get(), UIScrollView::sel::setContentOffset, start);
            updateScreen();
        }
    }
    // Last: an element that is no view (the objects views list as accessibility elements).
    return findElement(query);
}

// The Ref keeps the element alive during the tap. The limits bound the search, not the tap.
TapResult tapElementScrolling(const ElementQuery& query, FindLimits limits) {
    Ref<NSObject> element = findElementScrolling(query, limits);
    if (!element) {
        TapResult r;
        r.error = "no element with " + query.describe();
        return r;
    }
    return tapFoundElement(element.get(), query);
}

ReadableView readableView(UIView* v) {
    ReadableView r;
    if (!v) return r;
    r.text = textOfView(v);
    if (Ref<UIColor> color = v->backgroundColor()) {
        Ref<::CGColor> cg = color->CGColor();
        if (cg) {
            size_t n = CGColorGetNumberOfComponents(cg.get());
            const CGFloat* c = CGColorGetComponents(cg.get());
            // Two components are grey and alpha, so the grey is repeated: 0.5, 1 becomes 0.5, 0.5,
            // 0.5, 1. Other counts are copied unchanged.
            if (c && n == 2) r.backgroundColor = std::vector<double>{c[0], c[0], c[0], c[1]};
            else if (c) r.backgroundColor = std::vector<double>(c, c + n);
        }
    }
    Ref<UIResponder> next = v->nextResponder();
    // The next responder of a controller's root view is the controller; comparing the views makes
    // sure only that root view reports it.
    if (auto* controller = objc::dyn<UIViewController>(next.get()); controller && controller->viewValue() == v) {
        r.controllerClass = objc::class_getName(objc::object_getClass(controller));
        Ref<NSString> title = controller->title();
        // Only a nil title falls back to the navigation item; an empty one is reported as it is.
        if (!title) {
            Ref<UINavigationItem> item = controller->navigationItemValue() ? Ref<UINavigationItem>(controller->navigationItemValue()) : nullptr;
            if (item) title = objc::send(item.get(), UINavigationItem::sel::title);
        }
        if (title) r.controllerTitle = title->utf8();
    }
    return r;
}

}  // namespace host
