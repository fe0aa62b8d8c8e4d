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

OBJC_IMPLEMENTATION(UITouch) {
    objc::addMethod(cls, sel::view, [](UITouch* self) { return self->view_.lock(); });
    objc::addMethod(cls, sel::window, [](UITouch* self) { return self->window_.lock(); });
    objc::addMethod(cls, sel::phase, [](UITouch* self) { return self->phase_; });
    objc::addMethod(cls, sel::tapCount, [](UITouch* self) { return self->tapCount_; });
    objc::addMethod(cls, sel::timestamp, [](UITouch* self) { return self->timestamp_; });
    auto convert = [](UITouch* self, CGPoint p, id view) {
        Ref<NSObject> window = self->window_.lock();
        if (!view || !window || view == window.get()) return p;
        CALayer* wl = layerOf(window.get());
        CALayer* vl = layerOf(view);
        if (!wl || !vl) return p;
        return wl->convertPointToLayer(p, vl);
    };
    objc::addMethod(cls, sel::locationInView,
                    [convert](UITouch* self, id view) { return convert(self, self->locationInWindow_, view); });
    objc::addMethod(cls, sel::previousLocationInView,
                    [convert](UITouch* self, id view) { return convert(self, self->previousLocationInWindow_, view); });
}

OBJC_IMPLEMENTATION(UIEvent) {
    objc::addMethod(cls, sel::type, [](UIEvent* self) { return self->type_; });
    objc::addMethod(cls, sel::subtype, [](UIEvent*) { return 0L; });
    objc::addMethod(cls, sel::timestamp, [](UIEvent* self) { return self->timestamp_; });
    objc::addMethod(cls, sel::allTouches, [](UIEvent* self) { return setOf(self->touches_, [](UITouch*) { return true; }); });
    objc::addMethod(cls, sel::touchesForView, [](UIEvent* self, id view) {
        return setOf(self->touches_, [view](UITouch* t) { return t->view_.lock() == view; });
    });
    objc::addMethod(cls, sel::touchesForWindow, [](UIEvent* self, id window) {
        return setOf(self->touches_, [window](UITouch* t) { return t->window_.lock() == window; });
    });
}
