// NSTextAttachment: an image shown inline in text, at the attachment character U+FFFC.
//
// bounds: where the image is drawn relative to the baseline (origin.y upwards); a zero size means
// the image's size. encodeWithCoder: writes "NSTextAttachmentImage" (the image, when set) and
// "NSTextAttachmentBounds" (a rectangle value, when not zero).
#pragma once

#include "CoreGraphics/CGGeometry.h"
#include "Foundation/NSAttributedString.h"

#include "UIKit/UIImage.h"

class OBJC_EXPORT NSTextAttachment : public NSObject {
    OBJC_CLASS(NSTextAttachment, NSObject)
public:
    struct sel : NSObject::sel {
        static inline const objc::Sel<Ref<UIImage>()> image{"image"};
        static inline const objc::Sel<void(UIImage*)> setImage{"setImage:"};
        static inline const objc::Sel<CGRect()> bounds{"bounds"};
        static inline const objc::Sel<void(CGRect)> setBounds{"setBounds:"};
    };
    static Ref<NSTextAttachment> textAttachmentWithImage(UIImage* image);
    // The platform's attributedStringWithAttachment: U+FFFC carrying the attachment.
    static Ref<NSAttributedString> attributedStringWithAttachment(NSTextAttachment* attachment);

    Ref<UIImage> image();
    void setImage(UIImage* image);
    CGRect bounds() { return objc::send(this, sel::bounds); }
    void setBounds(CGRect r) { objc::send(this, sel::setBounds, r); }

private:
    Ref<UIImage> image_;
    CGRect bounds_;
};
