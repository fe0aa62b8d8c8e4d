#include "UIKit/UIEvent.h"

#include "QuartzCore/CAAnimation.h"
#include "QuartzCore/CALayer.h"

namespace {

Ref<NSSet> setOf(const std::vector<Ref<UITouch>>& touches, const std::function<bool(UITouch*)>& keep) {
    Ref<NSMutableSet> s = NSMutableSet::set();
    for (auto& t : touches)
        if (keep(t.get())) s->addObject(t.get());
    return s;
}

// The layer of a view or window (every view answers "layer").
CALayer* layerOf(id view) {
    static const objc::Sel<CALayer*()> layer{"layer"};
    return view ? objc::send(view, layer) : nullptr;
}

}  // namespace

struct UITouch::Impl {
    static auto view(UITouch* self) { return self->view_.lock(); }
    static auto window(UITouch* self) { return self->window_.lock(); }
    static long phase(UITouch* self) { return self->phase_; }
    static unsigned long tapCount(UITouch* self) { return self->tapCount_; }
    static double timestamp(UITouch* self) { return self->timestamp_; }
};

OBJC_IMPLEMENTATION(UITouch) {
    objc::methods(cls, {
        OBJC_METHOD(view),
        OBJC_METHOD(window),
        OBJC_METHOD(phase),
        OBJC_METHOD(tapCount),
        OBJC_METHOD(timestamp),
    });
    auto convert = [](UITouch* self, CGPoint p, id view) {
        Ref<NSObject> window = self->window_.lock();
        if (!view || !window || view == window.get()) return p;
        CALayer* wl = layerOf(window.get());
        CALayer* vl = layerOf(view);
        if (!wl || !vl) return p;
        return wl->convertPointToLayer(p, vl);
    };
    objc::methods(cls, {
        objc::method(sel::locationInView, [convert](UITouch* self, id view) { return convert(self, self->locationInWindow_, view); }),
        objc::method(sel::previousLocationInView, [convert](UITouch* self, id view) { return convert(self, self->previousLocationInWindow_, view); }),
    });
}

struct UIEvent::Impl {
    static long type(UIEvent* self) { return self->type_; }
    static long subtype(UIEvent*) { return 0L; }
    static double timestamp(UIEvent* self) { return self->timestamp_; }
    static auto allTouches(UIEvent* self) { return setOf(self->touches_, [](UITouch*) { return true; }); }
    static auto touchesForView(UIEvent* self, id view) {
        return setOf(self->touches_, [view](UITouch* t) { return t->viewValue() == view; });
    }
    static auto touchesForWindow(UIEvent* self, id window) {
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
