// NSParagraphStyle: values, equality, copying, archiving.
#include "UIKit/NSParagraphStyle.h"

#include "Foundation/NSKeyedArchiver.h"

// The one shared instance is built on the first call, and the language makes that initialization
// run once even with several threads. Callers get a plain pointer that they do not own.
NSParagraphStyle* NSParagraphStyle::defaultParagraphStyle() {
    static NSParagraphStyle* const style = [] {
        Ref<NSParagraphStyle> s = objc::ref_cast<NSParagraphStyle>(alloc()->init());
        // The object is made immortal before release() gives up the local reference, so the static
        // pointer stays valid for the life of the process.
        s->makeImmortal();
        return s.release();
    }();
    return style;
}

// Each call gives a new object that starts with the default values, so its setters never touch
// another style.
Ref<NSMutableParagraphStyle> NSMutableParagraphStyle::paragraphStyle() {
    return objc::ref_cast<NSMutableParagraphStyle>(alloc()->init());
}

struct NSParagraphStyle::Impl {
    // The getter of one field of the values.
    template <auto Field>
    static auto value(NSParagraphStyle* self) {
        // Field is a pointer to a member of Values, so this single template produces a separate
        // getter for each field named at registration. The auto return type gives back a copy,
        // either a long or a CGFloat.
        return self->v_.*Field;
    }
    using V = Values;
    // The cast gives null for nil and for objects of other kinds, which then compare unequal. A
    // mutable style passes the cast too, so it equals an immutable one with the same values.
    static bool isEqual(NSParagraphStyle* self, id other) {
        auto* o = dynamic_cast<NSParagraphStyle*>(other);
        return o && o->v_ == self->v_;
    }
    static unsigned long hash(NSParagraphStyle* self) {
        // Only two fields are mixed in: alignment 1 with line break mode 4 gives 1 * 31 + 4 = 35.
        // Equal styles therefore hash alike, while styles that differ only in spacing collide and
        // are told apart by isEqual. Changing either field of a mutable style changes its hash, so
        // it should not be altered while it is a key.
        return static_cast<unsigned long>(self->v_.alignment * 31 + self->v_.lineBreakMode);
    }
    static Ref<NSObject> copy(NSParagraphStyle* self) {
        // The test is for the exact class. A test by kind would let a mutable style through as its
        // own copy, and a later setter call would then change what the caller took for a fixed
        // value.
        if (objc::object_getClass(self) == NSParagraphStyle::class_()) return Ref<NSObject>(self);
        Ref<NSParagraphStyle> s = objc::ref_cast<NSParagraphStyle>(NSParagraphStyle::alloc()->init());
        s->v_ = self->v_;
        return s;
    }
    // Makes a new object even when the source is already mutable, so the two can be edited
    // independently.
    static Ref<NSObject> mutableCopy(NSParagraphStyle* self) {
        Ref<NSMutableParagraphStyle> s = NSMutableParagraphStyle::paragraphStyle();
        s->setValues(self->v_);
        return s;
    }
    static Ref<NSString> description(NSParagraphStyle* self) {
        const Values& v = self->v_;
        return NSString::stringWithFormat(
            "Alignment %ld, LineSpacing %g, ParagraphSpacing %g, ParagraphSpacingBefore %g, HeadIndent %g, TailIndent %g, "
            "FirstLineHeadIndent %g, LineHeight %g/%g, LineHeightMultiple %g, LineBreakMode %ld",
            v.alignment, v.lineSpacing, v.paragraphSpacing, v.paragraphSpacingBefore, v.headIndent, v.tailIndent,
            v.firstLineHeadIndent, v.minimumLineHeight, v.maximumLineHeight, v.lineHeightMultiple, v.lineBreakMode);
    }
    static void encodeWithCoder(NSParagraphStyle* self, NSCoder* coder) {
        const Values& v = self->v_;
        // A default-constructed Values is the reference for what to leave out, so changing an
        // initializer in the header also changes which keys are written and what a missing key
        // stands for.
        const Values d;
        if (v.alignment != d.alignment) coder->encodeInteger(v.alignment, "NSAlignment"_ns);
        if (v.lineBreakMode != d.lineBreakMode) coder->encodeInteger(v.lineBreakMode, "NSLineBreakMode"_ns);
        if (v.baseWritingDirection != d.baseWritingDirection)
            coder->encodeInteger(v.baseWritingDirection, "NSBaseWritingDirection"_ns);
        // The comparison is exact. With only a head indent of 20 set, NSHeadIndent is the single
        // key that this method writes.
        auto put = [&](CGFloat value, CGFloat def, NSString* key) {
            if (value != def) coder->encodeDouble(value, key);
        };
        put(v.lineSpacing, d.lineSpacing, "NSLineSpacing"_ns);
        put(v.paragraphSpacing, d.paragraphSpacing, "NSParagraphSpacing"_ns);
        put(v.paragraphSpacingBefore, d.paragraphSpacingBefore, "NSParagraphSpacingBefore"_ns);
        put(v.headIndent, d.headIndent, "NSHeadIndent"_ns);
        put(v.firstLineHeadIndent, d.firstLineHeadIndent, "NSFirstLineHeadIndent"_ns);
        put(v.tailIndent, d.tailIndent, "NSTailIndent"_ns);
        put(v.minimumLineHeight, d.minimumLineHeight, "NSMinimumLineHeight"_ns);
        put(v.maximumLineHeight, d.maximumLineHeight, "NSMaximumLineHeight"_ns);
        put(v.lineHeightMultiple, d.lineHeightMultiple, "NSLineHeightMultiple"_ns);
    }
};

OBJC_IMPLEMENTATION(NSParagraphStyle) {
    using V = Values;
    // Each entry binds a selector to one instance of the getter template. A new field of Values
    // needs its own line here, besides its selector in the header.
    objc::methods(cls, {
        objc::method<&Impl::value<&V::alignment>>(sel::alignment),
        objc::method<&Impl::value<&V::lineBreakMode>>(sel::lineBreakMode),
        objc::method<&Impl::value<&V::baseWritingDirection>>(sel::baseWritingDirection),
        objc::method<&Impl::value<&V::lineSpacing>>(sel::lineSpacing),
        objc::method<&Impl::value<&V::paragraphSpacing>>(sel::paragraphSpacing),
        objc::method<&Impl::value<&V::paragraphSpacingBefore>>(sel::paragraphSpacingBefore),
        objc::method<&Impl::value<&V::headIndent>>(sel::headIndent),
        objc::method<&Impl::value<&V::firstLineHeadIndent>>(sel::firstLineHeadIndent),
        objc::method<&Impl::value<&V::tailIndent>>(sel::tailIndent),
        objc::method<&Impl::value<&V::minimumLineHeight>>(sel::minimumLineHeight),
        objc::method<&Impl::value<&V::maximumLineHeight>>(sel::maximumLineHeight),
        objc::method<&Impl::value<&V::lineHeightMultiple>>(sel::lineHeightMultiple),
    });
    objc::methods(cls, {
        OBJC_METHOD(isEqual),
        OBJC_METHOD(hash),
        OBJC_METHOD(copy),
        OBJC_METHOD(mutableCopy),
        OBJC_METHOD(description),
        objc::method<&Impl::encodeWithCoder>(NSCoding::encodeWithCoder),
    });
}

struct NSMutableParagraphStyle::Impl {
    // The setter of one field of the values.
    template <auto Field, class T>
    static void setValue(NSMutableParagraphStyle* self, T v) {
        // Writes v_ directly, which is private to the base class and open here through its friend
        // declaration. Values are stored as given, without a range check.
        self->v_.*Field = v;
    }
};

OBJC_IMPLEMENTATION(NSMutableParagraphStyle) {
    using V = Values;
    // Only setters are registered, as the getters, comparison, copying and encoding are inherited
    // from NSParagraphStyle. The argument type is spelled out so that each function matches the
    // signature of its selector.
    objc::methods(cls, {
        objc::method<&Impl::setValue<&V::alignment, long>>(sel::setAlignment),
        objc::method<&Impl::setValue<&V::lineBreakMode, long>>(sel::setLineBreakMode),
        objc::method<&Impl::setValue<&V::baseWritingDirection, long>>(sel::setBaseWritingDirection),
        objc::method<&Impl::setValue<&V::lineSpacing, CGFloat>>(sel::setLineSpacing),
        objc::method<&Impl::setValue<&V::paragraphSpacing, CGFloat>>(sel::setParagraphSpacing),
        objc::method<&Impl::setValue<&V::paragraphSpacingBefore, CGFloat>>(sel::setParagraphSpacingBefore),
        objc::method<&Impl::setValue<&V::headIndent, CGFloat>>(sel::setHeadIndent),
        objc::method<&Impl::setValue<&V::firstLineHeadIndent, CGFloat>>(sel::setFirstLineHeadIndent),
        objc::method<&Impl::setValue<&V::tailIndent, CGFloat>>(sel::setTailIndent),
        objc::method<&Impl::setValue<&V::minimumLineHeight, CGFloat>>(sel::setMinimumLineHeight),
        objc::method<&Impl::setValue<&V::maximumLineHeight, CGFloat>>(sel::setMaximumLineHeight),
        objc::method<&Impl::setValue<&V::lineHeightMultiple, CGFloat>>(sel::setLineHeightMultiple),
    });
}
