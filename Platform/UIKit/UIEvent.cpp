/*
 * Implements the read side of touches and events: the stored fields are returned as they are,
 * locations are converted on request, and an event's touches are filtered into sets. A touch keeps
 * its points in window coordinates and refers to its view and window weakly, so both may be nil by
 * the time they are asked for.
 */
#include "UIKit/UIEvent.h"

#include "QuartzCore/CAAnimation.h"
#include "QuartzCore/CALayer.h"
#include "UIKit/UIView.h"

namespace {

// Builds a new set on each call, empty when no touch passes the test, so callers never get the
// event's own list.
Ref<NSSet> setOf(const std::vector<Ref<UITouch>>& touches, const std::function<bool(UITouch*)>& keep) {
    Ref<NSMutableSet> s = NSMutableSet::set();
    for (auto& t : touches)
        if (keep(t.get())) s->addObject(t.get());
    return s;
}

// The layer of a view or window (every view answers "layer").
CALayer* layerOf(id view) {
    return view ? objc::send(view, UIView::sel::layer) : nullptr;
}

}  // namespace

struct UITouch::Impl {
    static Ref<NSObject> view(UITouch* self) { return self->view_.lock(); }
    static Ref<NSObject> window(UITouch* self) { return self->window_.lock(); }
    static long phase(UITouch* self) { return self->phase_; }
    static unsigned long tapCount(UITouch* self) { return self->tapCount_; }
    static double timestamp(UITouch* self) { return self->timestamp_; }
    // A point of the window's space in a view's (nil or the window: the window's own).
    static CGPoint converted(UITouch* self, CGPoint p, id view) {
        // Without a living window, or when either layer is missing, the point is returned
        // unconverted, in window coordinates.
        Ref<NSObject> window = self->window_.lock();
        if (!view || !window || view == window.get()) return p;
        CALayer* wl = layerOf(window.get());
        CALayer* vl = layerOf(view);
        if (!wl || !vl) return p;
        // Converting between layers takes in the positions and transforms of the layers between
        // the window and the view.
        return wl->convertPointToLayer(p, vl);
    }
    static CGPoint locationInView(UITouch* self, id view) { return converted(self, self->locationInWindow_, view); }
    static CGPoint previousLocationInView(UITouch* self, id view) {
        return converted(self, self->previousLocationInWindow_, view);
    }
};

OBJC_IMPLEMENTATION(UITouch) {
    objc::methods(cls, {
        OBJC_METHOD(view),
        OBJC_METHOD(window),
        OBJC_METHOD(phase),
        OBJC_METHOD(tapCount),
        OBJC_METHOD(timestamp),
        OBJC_METHOD(locationInView),
        OBJC_METHOD(previousLocationInView),
    });
}

struct UIEvent::Impl {
    static long type(UIEvent* self) { return self->type_; }
    static long subtype(UIEvent*) { return 0L; }
    static double timestamp(UIEvent* self) { return self->timestamp_; }
    static Ref<NSSet> allTouches(UIEvent* self) { return setOf(self->touches_, [](UITouch*) { return true; }); }
    // Compares by identity, so touches in a subview of the given view are not included.
    static Ref<NSSet> touchesForView(UIEvent* self, id view) {
        return setOf(self->touches_, [view](UITouch* t) { return t->viewValue() == view; });
    }
    static Ref<NSSet> touchesForWindow(UIEvent* self, id window) {
        return setOf(self->touches_, [window](UITouch* t) { return t->windowValue() == window; });
    }
};

OBJC_IMPLEMENTATION(UIEvent) {
    objc::methods(cls, {
        OBJC_METHOD(type),
        OBJC_METHOD(subtype),
        OBJC_METHOD(timestamp),
        OBJC_METHOD(allTouches),
        OBJC_METHOD(touchesForView),
        OBJC_METHOD(touchesForWindow),
    });
}
