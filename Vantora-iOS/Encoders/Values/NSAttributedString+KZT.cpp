/*
 * Turns attributed strings into base64 archives and passes drawn ones on to a recording. Bare text
 * attributes are first put on a placeholder text; the text is archived through
 * KZTArchivedDataWithRootObject, and the bytes become base64, which two of the encoders then wrap
 * in JSON. The drawing hooks are separate from this path: they hand the text on first and then
 * call the implementation that was saved at load.
 */
#include "Encoders/Values/NSAttributedString+KZT.h"

#include "CoreGraphics/CGGeometry+Functions.h"
#include "Encoders/Values/KZTDrawnText.h"
#include "Encoders/Values/NSString+KZT.h"
#include "Foundation/NSData.h"
#include "Foundation/NSValue.h"
#include "Support/KZT_Swizzle.h"
#include "UIKit/NSStringDrawing.h"
#include "UIKit/NSTextAttachment.h"
#include "UIKit/UIImage.h"


NSString* const KZTAttributedStringPlaceholder = "AttributedString"_ns;
NSString* const KZTTitleTextAttributesEncodedStringPropertyName = "kztTitleTextAttributesEncodedString"_ns;

namespace {

// The state number of a per-state dictionary key as decimal text.
Ref<NSString> stateText(id key) { return NSString::stringWithFormat("%@", key); }

// The text a drawing hook hands on.
KZTDrawnText drawnText(NSAttributedString* string) {
    // The function captures a plain pointer, which keeps nothing alive. A receiver that needs the
    // text after the hand-over has to call the function during it and keep the returned Ref.
    return [string] { return Ref<NSAttributedString>(string); };
}

}  // namespace

struct NSAttributedString_KZT::Impl {
    static Ref<NSString> kzt_base64EncodedString(NSAttributedString* self) {
        Ref<NSMutableDictionary> root = NSMutableDictionary::dictionary();
        root->setObject(self, "kztAttributedString"_ns);
        // Tells whether the wrapping dictionary is needed at all. It stays false when the
        // attachments are all symbol images or have no PNG data, and the string is then archived
        // bare.
        bool addedImage = false;
        // Visits the whole string run by run. Runs without an attachment arrive with a nil value
        // and are left by the first return.
        self->enumerateAttribute(NSAttachmentAttributeName, NSMakeRange(0, self->length()), 0,
                                 [&](id value, NSRange range, bool*) {
            auto* attachment = objc::dyn<NSTextAttachment>(value);
            if (!attachment) return;
            Ref<UIImage> image = attachment->image();
            if (!image || image->isSymbolImage()) return;
            // An image without a PNG representation has no data to carry: its entry is left out.
            Ref<NSData> png = UIImagePNGRepresentation(image);
            if (!png) return;
            Ref<NSDictionary> entry = NSDictionary::dictionaryWithPairs({
                {"kztImageAttachment"_ns, png->base64EncodedString()},
                {"kztImageScale"_ns, NSNumber::numberWithDouble(image->scale())},
                {"kztImageRenderingMode"_ns, NSNumber::numberWithInteger(image->renderingMode())},
            });
            // The range text is the key by which a reader finds the attachment again. The visited
            // ranges do not overlap, so one entry cannot replace another.
            root->setObject(entry, NSStringFromRange(range));
            addedImage = true;
        });
        // The root has two possible classes, so a reader must check which one it got: a dictionary
        // when at least one image entry was made, otherwise the attributed string itself.
        Ref<NSData> data = KZTArchivedDataWithRootObject(addedImage ? static_cast<id>(root.get()) : self);
        if (!data) return nil;
        return data->base64EncodedString();
    }

    static Ref<NSString> kzt_encodedStringFromAttributedString(Class, NSAttributedString* string) {
        // The leading :: is needed: inside Impl the plain name would find the static member above
        // instead of the free function that sends the message.
        Ref<NSString> archive = ::kzt_base64EncodedString(string);
        if (!archive) return NSStr("[]");
        Ref array = NSArray::of(archive.get());
        Ref<NSString> json = kzt_encodedStringFromArray(array);
        return json ? json : NSStr("[]");
    }

    static Ref<NSString> kzt_encodedStringFromTextAttributes(Class, NSDictionary* attributes) {
        // Attributes need characters to sit on, so they cover the whole 16-character placeholder.
        // A reader wants the attributes of the result, not its text.
        Ref<NSAttributedString> text = NSAttributedString::attributedString(KZTAttributedStringPlaceholder, attributes);
        return ::kzt_base64EncodedString(text);
    }

    static Ref<NSString> kzt_encodedStringFromTextAttributesForState(Class, NSDictionary* perState) {
        // Stays empty for a nil dictionary, which gives the JSON text "[]". Otherwise the entries
        // follow the dictionary's own enumeration order, which is not sorted by state.
        Ref<NSMutableArray> entries = NSMutableArray::array();
        if (perState) {
            perState->forEach([&](id state, id attributes) {
                Ref<NSMutableDictionary> entry = NSMutableDictionary::dictionary();
                // A state whose attributes cannot be archived keeps its "state" alone.
                if (Ref<NSString> encoded = ::kzt_encodedStringFromTextAttributes(objc::dyn<NSDictionary>(attributes)))
                    entry->setObject(encoded, "encodedAttributedString"_ns);
                // The state is written as text, not as a JSON number: the key 4 becomes "4".
                entry->setObject(stateText(state), "state"_ns);
                entries->addObject(entry);
            });
        }
        return kzt_encodedStringFromArray(entries);
    }

    // The text-drawing hooks: the receiver is the text handed on.
    static inline objc::Imp<void(CGPoint)> previousDrawAtPoint;
    static inline objc::Imp<void(CGRect)> previousDrawInRect;
    static inline objc::Imp<void(CGRect, long, NSStringDrawingContext*)> previousDrawWithRect;

    static void drawAtPoint(NSAttributedString* self, CGPoint point) {
        // The argument that a drawing call lacks is filled with zero: a text drawn at a point
        // arrives with the zero rectangle, the two rectangle forms with the zero point.
        KZTHandOverDrawnText(point, CGRectZero, drawnText(self), nil, 0);
        previousDrawAtPoint(self, UIStringDrawing::sel::drawAtPoint, point);
    }
    static void drawInRect(NSAttributedString* self, CGRect rect) {
        KZTHandOverDrawnText(CGPointZero, rect, drawnText(self), nil, 0);
        previousDrawInRect(self, UIStringDrawing::sel::drawInRect, rect);
    }
    static void drawWithRect_options_context(NSAttributedString* self, CGRect rect, long options,
                                             NSStringDrawingContext* context) {
        KZTHandOverDrawnText(CGPointZero, rect, drawnText(self), context, options);
        // Calls the saved implementation directly. Sending the selector again would come back to
        // this hook and recurse without end.
        previousDrawWithRect(self, UIStringDrawing::sel::drawWithRect_options_context, rect, options, context);
    }
};

OBJC_CATEGORY(NSAttributedString, KZT) {
    using Impl = NSAttributedString_KZT::Impl;
    using sel = NSAttributedString_KZT::sel;
    objc::methods(cls, {
        OBJC_METHOD(kzt_base64EncodedString),
        OBJC_CLASS_METHOD(kzt_encodedStringFromAttributedString),
        OBJC_CLASS_METHOD(kzt_encodedStringFromTextAttributes),
        OBJC_CLASS_METHOD(kzt_encodedStringFromTextAttributesForState),
    });
}

// The text-drawing hooks of NSAttributedString, installed at load.
OBJC_CATEGORY_LOAD(NSAttributedString, KZT) {
    using Impl = NSAttributedString_KZT::Impl;
    using D = UIStringDrawing::sel;
    // Each hook needs the implementation returned here to draw at all, so every replacement must
    // store its result in the matching field.
    Impl::previousDrawAtPoint = KZTReplaceMethod<&Impl::drawAtPoint>(cls, D::drawAtPoint);
    Impl::previousDrawInRect = KZTReplaceMethod<&Impl::drawInRect>(cls, D::drawInRect);
    Impl::previousDrawWithRect = KZTReplaceMethod<&Impl::drawWithRect_options_context>(cls, D::drawWithRect_options_context);
}
