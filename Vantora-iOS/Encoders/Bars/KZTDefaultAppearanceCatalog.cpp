/*
 * Supplies the reference side of the encoders' default tests: process-wide untouched appearances,
 * the state appearances picked out of them, and the equality rules for attributes, offsets,
 * colours and images. Each bar appearance is built on first request and then handed out as the
 * same pointer. The state lookups go through those accessors by message, so asking for a state
 * appearance can be what first creates the bar appearance.
 */
#include "Encoders/Bars/KZTDefaultAppearanceCatalog.h"

#include "Encoders/Protocol/NSObject+KZT.h"
#include "Encoders/Values/UIColor+KZT.h"
#include "Encoders/Values/UIImage+KZT.h"
#include "Foundation/NSValue.h"
#include "Foundation/dispatch.h"
#include "UIKit/UIControl.h"

bool KZTSameAttributes(const Ref<NSDictionary>& left, const Ref<NSDictionary>& right) {
    bool leftEmpty = !left || left->count() == 0, rightEmpty = !right || right->count() == 0;
    // Once either side is empty the answer depends on both being so: nil against an empty
    // dictionary is equal, nil against one entry is not. The full comparison below thus always has
    // two filled dictionaries.
    if (leftEmpty || rightEmpty) return leftEmpty && rightEmpty;
    return left->isEqualToDictionary(right);
}

// The comparison is exact, without tolerance: a vertical 1.0 against 1.001 counts as different.
bool KZTSameOffset(UIOffset left, UIOffset right) {
    return left.horizontal == right.horizontal && left.vertical == right.vertical;
}

bool KZTSameColor(const Ref<UIColor>& left, const Ref<UIColor>& right) {
    // A missing left colour is settled here, so the comparison below always has a left side; the
    // right one may still be nil when it gets there.
    if (!left) return !right;
    return kzt_isEqualToColor(left, right);
}

bool KZTSameImage(const Ref<UIImage>& left, const Ref<UIImage>& right) {
    if (!left) return !right;
    return kzt_isEqualToImage(left, right);
}

namespace {

// A pristine appearance, kept for the process; it and the appearances it holds stay out of the
// documents (a capture that made them would otherwise grow the next capture's).
template <class A>
A* pristine() {
    // The scope has to be open before the appearance is created and stay open until its
    // initialiser is done, since it is what keeps the new objects out of the documents. The
    // release() then gives up the Ref's hold without destroying the object, which lets the raw
    // pointer outlive this call.
    KZTUnregisteredScope unregistered;
    return A::new_().release();
}

}  // namespace

struct KZTDefaultAppearanceCatalog::Impl {
    static UINavigationBarAppearance* defaultNavigationBarAppearance(Class) {
        static dispatch_once_t once;
        static UINavigationBarAppearance* made = nullptr;
        // The block runs once even when several threads ask together, and the others wait for it,
        // so the pointer is set before anyone returns it. All callers share this one object;
        // changing it would shift every later default test.
        dispatch_once(&once, [] { made = pristine<UINavigationBarAppearance>(); });
        return made;
    }
    static UITabBarAppearance* defaultTabBarAppearance(Class) {
        static dispatch_once_t once;
        static UITabBarAppearance* made = nullptr;
        dispatch_once(&once, [] { made = pristine<UITabBarAppearance>(); });
        return made;
    }
    static UIToolbarAppearance* defaultToolbarAppearance(Class) {
        static dispatch_once_t once;
        static UIToolbarAppearance* made = nullptr;
        dispatch_once(&once, [] { made = pristine<UIToolbarAppearance>(); });
        return made;
    }
    static UIBarButtonItemStateAppearance* defaultBarButtonItemStateAppearanceForStyle_state(Class self, long style,
                                                                                           unsigned long state) {
        UINavigationBarAppearance* pristine = objc::send(self, sel::defaultNavigationBarAppearance);
        UIBarButtonItemAppearance* item = style == 2 ? pristine->doneButtonAppearance() : pristine->buttonAppearance();
        // The state is matched as a whole value, not bit by bit: highlighted together with
        // disabled (1 | 2 = 3) matches no case and gives nil.
        switch (state) {
            case UIControlStateNormal: return item->normal();
            case UIControlStateHighlighted: return item->highlighted();
            case UIControlStateDisabled: return item->disabled();
            case UIControlStateFocused: return item->focused();
            default: return nullptr;
        }
    }
    static UITabBarItemStateAppearance* defaultTabBarItemStateAppearanceForStyle_state(Class self, long style,
                                                                                     unsigned long state) {
        UITabBarAppearance* pristine = objc::send(self, sel::defaultTabBarAppearance);
        // Styles other than 0 and 1 fall to the compact inline layout, so style 2 and style 7 get
        // the same item appearance.
        UITabBarItemAppearance* item = style == 0   ? pristine->stackedLayoutAppearance()
                                       : style == 1 ? pristine->inlineLayoutAppearance()
                                                    : pristine->compactInlineLayoutAppearance();
        // Selected takes the place that highlighted has for bar button items, so state 1 gives nil
        // here and state 4 gives nil there.
        switch (state) {
            case UIControlStateNormal: return item->normal();
            case UIControlStateDisabled: return item->disabled();
            case UIControlStateSelected: return item->selected();
            case UIControlStateFocused: return item->focused();
            default: return nullptr;
        }
    }
};

OBJC_IMPLEMENTATION(KZTDefaultAppearanceCatalog) {
    objc::methods(cls, {
        OBJC_CLASS_METHOD(defaultNavigationBarAppearance),
        OBJC_CLASS_METHOD(defaultTabBarAppearance),
        OBJC_CLASS_METHOD(defaultToolbarAppearance),
        OBJC_CLASS_METHOD(defaultBarButtonItemStateAppearanceForStyle_state),
        OBJC_CLASS_METHOD(defaultTabBarItemStateAppearanceForStyle_state),
    });
}

struct KZTBarMetrics::Impl {
    static Ref<NSArray> allExistingBarMetrics(Class) {
        // Built on the first call and shared by all later ones; its order is the order in which
        // the encoders ask for the metrics.
        static Ref<NSArray> list = NSArray::of(NSInt(0), NSInt(1), NSInt(101), NSInt(102));
        return list;
    }
};

OBJC_IMPLEMENTATION(KZTBarMetrics) {
    objc::methods(cls, {OBJC_CLASS_METHOD(allExistingBarMetrics)});
}
