// NSTextAttachment.
#include "UIKit/NSTextAttachment.h"

#include "Foundation/NSKeyedArchiver.h"
#include "Foundation/NSValue.h"
#include "UIKit/UIImage.h"

// The image is set through the message rather than the field, so a replaced setImage: also takes
// effect here.
Ref<NSTextAttachment> NSTextAttachment::textAttachmentWithImage(UIImage* image) {
    Ref<NSTextAttachment> a = objc::ref_cast<NSTextAttachment>(alloc()->init());
    a->setImage(image);
    return a;
}

Ref<NSAttributedString> NSTextAttachment::attributedStringWithAttachment(NSTextAttachment* attachment) {
    // Without an attachment the result is an empty string, not a bare placeholder character.
    if (!attachment) return NSAttributedString::attributedString(""_ns);
    // The three bytes are U+FFFC in UTF-8, so the string is one character long and the attachment
    // attribute covers just that character.
    return NSAttributedString::attributedString(NSStr("\xEF\xBF\xBC"),
                                                NSDictionary::dictionaryWithPairs({{NSAttachmentAttributeName, attachment}}));
}

Ref<UIImage> NSTextAttachment::image() { return objc::send(this, sel::image); }
void NSTextAttachment::setImage(UIImage* image) { objc::send(this, sel::setImage, image); }

// These bodies use the fields directly; calling the public image() or setImage() from here would
// send the same message again without end.
struct NSTextAttachment::Impl {
    static Ref<UIImage> image(NSTextAttachment* self) { return self->image_; }
    static void setImage(NSTextAttachment* self, UIImage* image) { self->image_ = image; }
    static CGRect bounds(NSTextAttachment* self) { return self->bounds_; }
    static void setBounds(NSTextAttachment* self, CGRect r) { self->bounds_ = r; }
    static void encodeWithCoder(NSTextAttachment* self, NSCoder* coder) {
        if (self->image_) coder->encodeObject(self->image_, "NSTextAttachmentImage"_ns);
        // Both keys are left out when they hold the default, so a decoder must read a missing key
        // as no image or zero bounds.
        if (!(self->bounds_ == CGRectZero))
            coder->encodeObject(NSValue::valueWith(self->bounds_), "NSTextAttachmentBounds"_ns);
    }
};

OBJC_IMPLEMENTATION(NSTextAttachment) {
    objc::methods(cls, {
        OBJC_METHOD(image),
        OBJC_METHOD(setImage),
        OBJC_METHOD(bounds),
        OBJC_METHOD(setBounds),
        objc::method<&Impl::encodeWithCoder>(NSCoding::encodeWithCoder),
    });
}
