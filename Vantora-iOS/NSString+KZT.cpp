/*
 * Makes text from arrays, JSON objects and archived objects, splits strings into words, and hooks
 * the drawing methods of NSString. The archiving function at the top also serves the
 * attributed-string encoders, which in turn use the array encoder here for their JSON. The drawing
 * hooks build an attributed string for the recorder from the plain string and its attributes, then
 * call the implementation they replaced.
 */
#include "NSString+KZT.h"

#include "Foundation/NSData.h"
#include "Foundation/NSError.h"
#include "Foundation/NSJSONSerialization.h"
#include "Foundation/NSKeyedArchiver.h"
#include "Foundation/NSLog.h"
#include "KZTDrawingRecorder.h"
#include "KZT_Swizzle.h"
#include "NSAttributedString+KZT.h"
#include "NSThread+KZT.h"
#include "UIColor+KZT.h"
#include "UIKit/NSStringDrawing.h"

using S = NSString_KZT::sel;

Ref<NSData> KZTArchivedDataWithRootObject(id root) {
    // Must be declared before the archiver runs: the scope lasts until the function returns and so
    // spans the whole archiving.
    KZTLibraryArchivingScope scope;
    Ref<NSError> error;
    // NO means secure coding is not required, so classes that support only plain NSCoding can be
    // archived too.
    Ref<NSData> data = NSKeyedArchiver::archivedDataWithRootObject(root, NO, &error);
    // An error decides the result, even if data came with it; callers need to check only for nil.
    if (error) return nil;
    return data;
}

namespace {

// Compact JSON text (UTF-8, no options), or nil with the log line filled with the object.
Ref<NSString> jsonText(id object, std::string_view failureFormat) {
    Ref<NSError> error;
    Ref<NSData> data = NSJSONSerialization::dataWithJSONObject(object, 0, &error);
    if (!data) {
        // The format must hold exactly one %@, which the object fills.
        NSLog(failureFormat, object);
        return nil;
    }
    return NSString::stringWithData(data, NSUTF8StringEncoding);
}

}  // namespace

OBJC_CATEGORY(NSString, KZT) {
    objc::addClassMethod(cls, S::kzt_encodedStringFromArray, [](Class, NSArray* array) {
        return jsonText(array, "Array %@ can not be converted to JSON data");
    });

    objc::addClassMethod(cls, S::kzt_encodedStringFromJSONObject, [](Class, id object) {
        return jsonText(object, "Object %@ can not be converted to JSON data");
    });

    objc::addClassMethod(cls, S::kzt_archiveAndBase64EncodeRootObject, [](Class, id object) -> Ref<NSString> {
        Ref<NSData> data = KZTArchivedDataWithRootObject(object);
        // Nil tells a failed archive apart from text, and callers must allow for it.
        if (!data) return nil;
        return data->base64EncodedString();
    });

    objc::addMethod(cls, S::kzt_componentsSeparatedByWhitespaces, [](NSString* self) {
        Ref<NSMutableArray> words = NSMutableArray::array();
        // Only spaces and tabs separate words, and a run of them counts as one break, so no empty
        // words arise: "a", two spaces, "b" gives two words. A line break stays inside its word.
        for (std::string_view word : kzt::componentsSeparatedByWhitespaces(self->utf8())) words->addObject(NSStr(word));
        return Ref<NSArray>(words);
    });
}

// The text-drawing hooks of NSString: the recorded text is the receiver with the corrected
// attributes; the platform draws with the attributes as given.
OBJC_CATEGORY_LOAD(NSString, KZT) {
    using D = UIStringDrawing::sel;
    auto text = [](NSString* string, NSDictionary* attributes) {
        // The attributed string is built, and a kern of NSNull corrected, only when the recorder
        // calls this closure, so a draw that is not recorded is spared the work.
        return [string, attributes] {
            return NSAttributedString::attributedString(string, kzt_correctAttributesIfNeeded(attributes));
        };
    };

    static objc::Imp<void(CGPoint, NSDictionary*)> drawAtPoint;
    drawAtPoint = KZTReplaceMethodWithBlock(cls, D::drawAtPoint_withAttributes,
                                            [text](NSString* self, CGPoint point, NSDictionary* attributes) {
        // A draw at a point is recorded with an empty rectangle, and the rectangle draws below
        // with a zero point.
        KZTRecordTextDrawingIfNeeded(point, CGRectZero, text(self, attributes), nil, 0);
        drawAtPoint(self, D::drawAtPoint_withAttributes, point, attributes);
    });

    static objc::Imp<void(CGRect, NSDictionary*)> drawInRect;
    drawInRect = KZTReplaceMethodWithBlock(cls, D::drawInRect_withAttributes,
                                           [text](NSString* self, CGRect rect, NSDictionary* attributes) {
        KZTRecordTextDrawingIfNeeded(CGPointZero, rect, text(self, attributes), nil, 0);
        drawInRect(self, D::drawInRect_withAttributes, rect, attributes);
    });

    static objc::Imp<void(CGRect, long, NSDictionary*, NSStringDrawingContext*)> drawWithRect;
    drawWithRect = KZTReplaceMethodWithBlock(
        cls, D::drawWithRect_options_attributes_context,
        [text](NSString* self, CGRect rect, long options, NSDictionary* attributes, NSStringDrawingContext* context) {
            KZTRecordTextDrawingIfNeeded(CGPointZero, rect, text(self, attributes), context, options);
            // The attributes come before the context here, as the selector has them, while the
            // recorder takes them inside the text closure.
            drawWithRect(self, D::drawWithRect_options_attributes_context, rect, options, attributes, context);
        });
}
