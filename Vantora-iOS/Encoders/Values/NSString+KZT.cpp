/*
 * Holds the shared last steps of the encoders: making a keyed archive, turning it into base64 and
 * writing JSON text, with nil as the sign of failure. It also splits strings into words and hooks
 * the three string-drawing methods. A hook wraps the string and its attributes in a function,
 * hands that on, and then draws through the implementation saved at load.
 */
#include "Encoders/Values/NSString+KZT.h"

#include "Encoders/Values/KZTDrawnText.h"
#include "Encoders/Values/UIColor+KZT.h"
#include "Foundation/NSData.h"
#include "Foundation/NSError.h"
#include "Foundation/NSJSONSerialization.h"
#include "Foundation/NSKeyedArchiver.h"
#include "Foundation/NSLog.h"
#include "Support/KZT_Swizzle.h"
#include "Support/NSThread+KZT.h"
#include "UIKit/NSStringDrawing.h"


Ref<NSData> KZTArchivedDataWithRootObject(id root) {
    // Must be alive for the whole archiver call, because the colour archiving hook asks for it
    // while the object tree is being encoded. Its destructor ends the marking on both return
    // paths.
    KZTLibraryArchivingScope scope;
    Ref<NSError> error;
    Ref<NSData> data = NSKeyedArchiver::archivedDataWithRootObject(root, NO, &error);
    // A reported error wins over data: bytes returned along with an error are dropped, so callers
    // have to test only for nil.
    if (error) return nil;
    return data;
}

namespace {

// Compact JSON text (UTF-8, no options), or nil with the log line filled with the object.
Ref<NSString> jsonText(id object, std::string_view failureFormat) {
    // The error only fills the argument; failure is judged by the missing data. The format needs
    // exactly one %@, since the object is the single value passed to it.
    Ref<NSError> error;
    Ref<NSData> data = NSJSONSerialization::dataWithJSONObject(object, 0, &error);
    if (!data) {
        NSLog(failureFormat, object);
        return nil;
    }
    return NSString::stringWithData(data, NSUTF8StringEncoding);
}

// The text a drawing hook hands on: made only when a receiver wants it.
KZTDrawnText drawnText(NSString* string, NSDictionary* attributes) {
    // Both pointers are captured without being retained, so the function is meant to be called
    // during the hand-over. The kern correction sits inside it, so a draw that nobody records does
    // not pay for a dictionary copy.
    return [string, attributes] {
        return NSAttributedString::attributedString(string, kzt_correctAttributesIfNeeded(attributes));
    };
}

}  // namespace

struct NSString_KZT::Impl {
    static Ref<NSString> kzt_encodedStringFromArray(Class, NSArray* array) {
        return jsonText(array, "Array %@ can not be converted to JSON data");
    }

    static Ref<NSString> kzt_encodedStringFromJSONObject(Class, id object) {
        return jsonText(object, "Object %@ can not be converted to JSON data");
    }

    static Ref<NSString> kzt_archiveAndBase64EncodeRootObject(Class, id object) {
        Ref<NSData> data = KZTArchivedDataWithRootObject(object);
        if (!data) return nil;
        return data->base64EncodedString();
    }

    static Ref<NSArray> kzt_componentsSeparatedByWhitespaces(NSString* self) {
        Ref<NSMutableArray> words = NSMutableArray::array();
        // A run of spaces counts as one break, since empty pieces are dropped: "3  App  0x10"
        // gives the three words "3", "App" and "0x10".
        for (std::string_view word : kzt::componentsSeparatedByWhitespaces(self->utf8())) words->addObject(NSStr(word));
        return Ref<NSArray>(words);
    }

    // The text-drawing hooks: the text handed on is the receiver with the corrected attributes; the
    // platform draws with the attributes as given.
    static inline objc::Imp<void(CGPoint, NSDictionary*)> previousDrawAtPoint;
    static inline objc::Imp<void(CGRect, NSDictionary*)> previousDrawInRect;
    static inline objc::Imp<void(CGRect, long, NSDictionary*, NSStringDrawingContext*)> previousDrawWithRect;

    static void drawAtPoint_withAttributes(NSString* self, CGPoint point, NSDictionary* attributes) {
        KZTHandOverDrawnText(point, CGRectZero, drawnText(self, attributes), nil, 0);
        // Gets the attributes as the caller gave them, so the correction made for the recording
        // cannot change what appears on screen.
        previousDrawAtPoint(self, UIStringDrawing::sel::drawAtPoint_withAttributes, point, attributes);
    }
    static void drawInRect_withAttributes(NSString* self, CGRect rect, NSDictionary* attributes) {
        KZTHandOverDrawnText(CGPointZero, rect, drawnText(self, attributes), nil, 0);
        previousDrawInRect(self, UIStringDrawing::sel::drawInRect_withAttributes, rect, attributes);
    }
    static void drawWithRect_options_attributes_context(NSString* self, CGRect rect, long options,
                                                        NSDictionary* attributes, NSStringDrawingContext* context) {
        // The only one of the three hooks that has real options and a context to hand on; the
        // others pass 0 and nil.
        KZTHandOverDrawnText(CGPointZero, rect, drawnText(self, attributes), context, options);
        previousDrawWithRect(self, UIStringDrawing::sel::drawWithRect_options_attributes_context, rect, options,
                             attributes, context);
    }
};

OBJC_CATEGORY(NSString, KZT) {
    using Impl = NSString_KZT::Impl;
    using sel = NSString_KZT::sel;
    objc::methods(cls, {
        OBJC_CLASS_METHOD(kzt_encodedStringFromArray),
        OBJC_CLASS_METHOD(kzt_encodedStringFromJSONObject),
        OBJC_CLASS_METHOD(kzt_archiveAndBase64EncodeRootObject),
        OBJC_METHOD(kzt_componentsSeparatedByWhitespaces),
    });
}

// The text-drawing hooks of NSString, installed at load.
OBJC_CATEGORY_LOAD(NSString, KZT) {
    using Impl = NSString_KZT::Impl;
    using D = UIStringDrawing::sel;
    // The saved types differ in their argument lists, so each field must be paired with the
    // selector whose signature it has; a mix-up would pass wrong arguments to the platform.
    Impl::previousDrawAtPoint = KZTReplaceMethod<&Impl::drawAtPoint_withAttributes>(cls, D::drawAtPoint_withAttributes);
    Impl::previousDrawInRect = KZTReplaceMethod<&Impl::drawInRect_withAttributes>(cls, D::drawInRect_withAttributes);
    Impl::previousDrawWithRect =
        KZTReplaceMethod<&Impl::drawWithRect_options_attributes_context>(cls, D::drawWithRect_options_attributes_context);
}
