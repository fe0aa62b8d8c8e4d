// Text positions and ranges.
#include "UIKit/UITextInput.h"

// Wraps offsets into a text as objects that can be passed in messages: a position holds one
// offset, a range holds two positions. The two factories store what they are given without sorting
// it or checking it against a text, so the caller settles order and bounds first.
Ref<UITextPosition> UITextPosition::positionWithOffset(long offset) {
    Ref<UITextPosition> p = new_();
    p->offset_ = offset;
    return p;
}

struct UITextPosition::Impl {
    static long _offset(UITextPosition* self) { return self->offset_; }
    // Equality goes by offset, so two separately made positions at 4 are equal; an object of
    // another class is not.
    static bool isEqual(UITextPosition* self, id other) {
        auto* o = objc::dyn<UITextPosition>(static_cast<NSObject*>(other));
        return o && o->offset_ == self->offset_;
    }
};

OBJC_IMPLEMENTATION(UITextPosition) {
    objc::methods(cls, {
        OBJC_METHOD(_offset),
        objc::method<&Impl::isEqual>(NSObject::sel::isEqual),
    });
}

Ref<UITextRange> UITextRange::rangeWithOffsets(long start, long end) {
    Ref<UITextRange> r = new_();
    r->start_ = UITextPosition::positionWithOffset(start);
    r->end_ = UITextPosition::positionWithOffset(end);
    return r;
}

struct UITextRange::Impl {
    static Ref<UITextPosition> start(UITextRange* self) { return self->start_; }
    static Ref<UITextPosition> end(UITextRange* self) { return self->end_; }
    // Compares offsets rather than pointers, because rangeWithOffsets makes two distinct position
    // objects even when start and end are the same.
    static bool isEmpty(UITextRange* self) { return self->start_->offset() == self->end_->offset(); }
};

OBJC_IMPLEMENTATION(UITextRange) {
    objc::methods(cls, {
        OBJC_METHOD(start),
        OBJC_METHOD(end),
        OBJC_METHOD(isEmpty),
    });
}
