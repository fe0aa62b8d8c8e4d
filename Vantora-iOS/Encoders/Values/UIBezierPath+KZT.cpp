/*
 * Writes a Core Graphics path as base64 text; the path is wrapped in a UIBezierPath first, because
 * a CGPath does not support keyed archiving itself and the wrapper does.
 */
#include "Encoders/Values/UIBezierPath+KZT.h"

#include "Encoders/Values/NSString+KZT.h"
#include "Foundation/NSData.h"

struct UIBezierPath_KZT::Impl {
    static Ref<NSString> kzt_encodedStringFromCGPath(Class, CGPath* path) {
        Ref<UIBezierPath> wrapped = UIBezierPath::bezierPathWithCGPath(path);
        Ref<NSData> data = KZTArchivedDataWithRootObject(wrapped);
        if (!data) return nil;
        return data->base64EncodedString();
    }
};

OBJC_CATEGORY(UIBezierPath, KZT) {
    using Impl = UIBezierPath_KZT::Impl;
    using sel = UIBezierPath_KZT::sel;
    objc::methods(cls, {
        OBJC_CLASS_METHOD(kzt_encodedStringFromCGPath),
    });
}
