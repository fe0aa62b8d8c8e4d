/*
 * Finds where selectors lie in a window. The list method sends each selector to the single method,
 * which takes a rectangle from a view or from the selector's own text, depending on the type, and
 * passes it through one shared cut to the window's bounds. A selector that can't be resolved gives
 * the null object and not nil, so it keeps its place in the resulting array.
 */
#include "Screenshots/KZTSelectorToRegionConverter.h"

#include <cmath>

#include "CoreGraphics/CGGeometry+Functions.h"
#include "Encoders/Views/UIView+KZT.h"
#include "Foundation/NSLog.h"
#include "Foundation/NSValue.h"

namespace {

Ref<NSObject> null() { return Ref<NSObject>(NSNull::null()); }

// The part of the rectangle inside the window, as a region; null when nothing of it is inside.
Ref<NSObject> regionInside(CGRect rect, UIWindow* window) {
    // With window bounds of 0, 0, 390, 844, a rectangle at -10, 20 of size 100 by 50 is cut to [0,
    // 20, 90, 50]: both the origin and the size change.
    CGRect cut = CGRectIntersection(rect, window->bounds());
    // The null rectangle has an infinite origin, which must not reach the numbers of a region.
    if (CGRectIsNull(cut) || !std::isfinite(cut.origin.x) || !std::isfinite(cut.origin.y) ||
        !std::isfinite(cut.size.width) || !std::isfinite(cut.size.height))
        return null();
    return NSArray::of(NSDouble(CGRectGetMinX(cut)), NSDouble(CGRectGetMinY(cut)), NSDouble(cut.size.width),
                       NSDouble(cut.size.height));
}

}  // namespace

struct KZTSelectorToRegionConverter::Impl {
    static Ref<NSArray> regionsFromSelectors_window(Class self, NSArray* selectors, UIWindow* window) {
        NSArray::Items regions;
        if (selectors)
            for (id selector : selectors->items())
                regions.push_back(objc::send(self, sel::regionFromSelector_window, selector, window));
        return NSArray::arrayWithVector(std::move(regions));
    }

    static Ref<NSObject> regionFromSelector_window(Class, id object, UIWindow* window) {
        auto* selector = objc::dyn<KZTCommonSelector>(object);
        Ref<NSString> type = selector ? selector->type() : nil;
        // An object of another class gives no type, so it ends here as well. A missing window
        // alone returns null without the log line, which is kept for selectors.
        if (!window || !type) {
            if (!type) NSLog("Unknown selector type");
            return null();
        }
        if (type->isEqualToString(VantoraSelectorTypeAccessibilityIdentifier)) {
            UIView* view = objc::send(window, UIView_KZT::sel::kzt_findViewWithSelector, selector);
            if (!view) return null();
            // The frame in the window's coordinates; the window itself has no superview to
            // convert from, and covers its own bounds.
            UIView* superview = view->superview();
            CGRect rect = superview ? superview->convertRectToView(view->frame(), window)
                                    : view->convertRectToView(view->bounds(), window);
            return regionInside(rect, window);
        }
        if (type->isEqualToString(VantoraSelectorTypeRegion)) {
            Ref<NSString> text = selector->selector();
            return regionInside(CGRectFromString(text), window);
        }
        NSLog("Unknown selector type");
        return null();
    }
};

OBJC_IMPLEMENTATION(KZTSelectorToRegionConverter) {
    objc::methods(cls, {
        OBJC_CLASS_METHOD(regionsFromSelectors_window),
        OBJC_CLASS_METHOD(regionFromSelector_window),
    });
}
