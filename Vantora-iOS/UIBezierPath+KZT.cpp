/*
 * Turns a CGPath into text by wrapping it in a UIBezierPath, archiving that object and encoding
 * the archive as Base64; without an archive the result is nil.
 */
#include "UIBezierPath+KZT.h"

#include "Foundation/NSData.h"
#include "NSString+KZT.h"

OBJC_CATEGORY(UIBezierPath, KZT) {
    objc::addClassMethod(cls, UIBezierPath_KZT::sel::kzt_encodedStringFromCGPath, [](Class, CGPath* path) -> Ref<NSString> {
        Ref<UIBezierPath> wrapped = UIBezierPath::bezierPathWithCGPath(path);
        Ref<NSData> data = KZTArchivedDataWithRootObject(wrapped);
        if (!data) return nil;
        return data->base64EncodedString();
    });
}
