// NSParagraphStyle: values, equality, copying, archiving.
#include "UIKit/NSParagraphStyle.h"

#include "Foundation/NSKeyedArchiver.h"

NSParagraphStyle* NSParagraphStyle::defaultParagraphStyle() {
    static NSParagraphStyle* const style = [] {
        Ref<NSParagraphStyle> s = objc::ref_cast<NSParagraphStyle>(alloc()->init());
        s->makeImmortal();
        return s.release();
    }();
    return style;
}

Ref<NSMutableParagraphStyle> NSMutableParagraphStyle::paragraphStyle() {
    return objc::ref_cast<NSMutableParagraphStyle>(alloc()->init());
}

OBJC_IMPLEMENTATION(NSParagraphStyle) {
#define GETTER(name) objc::addMethod(cls, sel::name, [](NSParagraphStyle* self) { return self->v_.name; });
    GETTER(alignment) GETTER(lineBreakMode) GETTER(baseWritingDirection) GETTER(lineSpacing) GETTER(paragraphSpacing)
    GETTER(paragraphSpacingBefore) GETTER(headIndent) GETTER(firstLineHeadIndent) GETTER(tailIndent)
    GETTER(minimumLineHeight) GETTER(maximumLineHeight) GETTER(lineHeightMultiple)
#undef GETTER
    objc::addMethod(cls, sel::isEqual, [](NSParagraphStyle* self, id other) {
        auto* o = dynamic_cast<NSParagraphStyle*>(other);
        return o && o->v_ == self->v_;
    });
    objc::addMethod(cls, sel::hash, [](NSParagraphStyle* self) {
        return static_cast<unsigned long>(self->v_.alignment * 31 + self->v_.lineBreakMode);
    });
    objc::addMethod(cls, sel::copy, [](NSParagraphStyle* self) -> Ref<NSObject> {
        if (objc::object_getClass(self) == NSParagraphStyle::class_()) return Ref<NSObject>(self);
        Ref<NSParagraphStyle> s = objc::ref_cast<NSParagraphStyle>(NSParagraphStyle::alloc()->init());
        s->v_ = self->v_;
        return s;
    });
    objc::addMethod(cls, sel::mutableCopy, [](NSParagraphStyle* self) -> Ref<NSObject> {
        Ref<NSMutableParagraphStyle> s = NSMutableParagraphStyle::paragraphStyle();
        s->setValues(self->v_);
        return s;
    });
    objc::addMethod(cls, sel::description, [](NSParagraphStyle* self) {
        const Values& v = self->v_;
        return NSString::stringWithFormat(
            "Alignment %ld, LineSpacing %g, ParagraphSpacing %g, ParagraphSpacingBefore %g, HeadIndent %g, TailIndent %g, "
            "FirstLineHeadIndent %g, LineHeight %g/%g, LineHeightMultiple %g, LineBreakMode %ld",
            v.alignment, v.lineSpacing, v.paragraphSpacing, v.paragraphSpacingBefore, v.headIndent, v.tailIndent,
            v.firstLineHeadIndent, v.minimumLineHeight, v.maximumLineHeight, v.lineHeightMultiple, v.lineBreakMode);
    });
    objc::addMethod(cls, NSCoding::encodeWithCoder, [](NSParagraphStyle* self, NSCoder* coder) {
        const Values& v = self->v_;
        const Values d;
        if (v.alignment != d.alignment) coder->encodeInteger(v.alignment, "NSAlignment"_ns);
        if (v.lineBreakMode != d.lineBreakMode) coder->encodeInteger(v.lineBreakMode, "NSLineBreakMode"_ns);
        if (v.baseWritingDirection != d.baseWritingDirection)
            coder->encodeInteger(v.baseWritingDirection, "NSBaseWritingDirection"_ns);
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
    });
}

OBJC_IMPLEMENTATION(NSMutableParagraphStyle) {
#define SETTER(sig, name, field) \
    objc::addMethod(cls, objc::Sel<void(sig)>{name}, [](NSMutableParagraphStyle* self, sig v) { self->v_.field = v; });
    SETTER(long, "setAlignment:", alignment)
    SETTER(long, "setLineBreakMode:", lineBreakMode)
    SETTER(long, "setBaseWritingDirection:", baseWritingDirection)
    SETTER(CGFloat, "setLineSpacing:", lineSpacing)
    SETTER(CGFloat, "setParagraphSpacing:", paragraphSpacing)
    SETTER(CGFloat, "setParagraphSpacingBefore:", paragraphSpacingBefore)
    SETTER(CGFloat, "setHeadIndent:", headIndent)
    SETTER(CGFloat, "setFirstLineHeadIndent:", firstLineHeadIndent)
    SETTER(CGFloat, "setTailIndent:", tailIndent)
    SETTER(CGFloat, "setMinimumLineHeight:", minimumLineHeight)
    SETTER(CGFloat, "setMaximumLineHeight:", maximumLineHeight)
    SETTER(CGFloat, "setLineHeightMultiple:", lineHeightMultiple)
#undef SETTER
}
