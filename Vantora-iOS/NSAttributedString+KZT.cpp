/*
 * Turns attributed strings, and text attributes alone, into base64 archives or JSON text, and
 * hooks the drawing methods of NSAttributedString. The encoders are layered: the per-state one
 * encodes each attribute dictionary through the text-attributes one, which puts the attributes on
 * a fixed placeholder text and hands that to the base64 one. The hooks are put in place when the
 * category loads; each gives the recorder the geometry and the text, then runs the implementation
 * it replaced.
 */
#include "NSAttributedString+KZT.h"

#include "CoreGraphics/CGGeometry+Functions.h"
#include "Foundation/NSData.h"
#include "Foundation/NSValue.h"
#include "KZTDrawingRecorder.h"
#include "KZT_Swizzle.h"
#include "NSString+KZT.h"
#include "UIKit/NSStringDrawing.h"
#include "UIKit/NSTextAttachment.h"
#include "UIKit/UIImage.h"

using S = NSAttributedString_KZT::sel;

NSString* const KZTAttributedStringPlaceholder = "AttributedString"_ns;

// Only a kern of NSNull is replaced, and in a copy, so the caller's dictionary stays as it was:
// {kern: NSNull, font: F} comes back as {kern: 0, font: F}, while a kern of 2 returns the given
// dictionary itself. Nil comes back as nil.
Ref<NSDictionary> kzt_correctAttributesIfNeeded(NSDictionary* attributes) {
    if (!attributes || !objc::isKindOf<NSNull>(attributes->objectForKey(NSKernAttributeName))) return attributes;
    Ref<NSMutableDictionary> corrected = NSMutableDictionary::dictionaryWithDictionary(attributes);
    corrected->setObject(NSNumber::numberWithInt(0), NSKernAttributeName);
    return corrected;
}

namespace {

// The state number of a per-state dictionary key as decimal text.
Ref<NSString> stateText(id key) { return NSString::stringWithFormat("%@", key); }

}  // namespace

OBJC_CATEGORY(NSAttributedString, KZT) {
    objc::addMethod(cls, S::kzt_base64EncodedString, [](NSAttributedString* self) -> Ref<NSString> {
        Ref<NSMutableDictionary> root = NSMutableDictionary::dictionary();
        root->setObject(self, "kztAttributedString"_ns);
        bool addedImage = false;
        // The walk covers the whole string and also visits stretches without an attachment, whose
        // value is not an NSTextAttachment; the first check in the block drops them.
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
            // The range text is the key that ties an image to its place: an attachment on the one
            // character at index 3 is stored under "{3, 1}". The ranges of one walk do not
            // overlap, so no entry replaces another.
            root->setObject(entry, NSStringFromRange(range));
            addedImage = true;
        });
        // The archive has two shapes: the dictionary when at least one image was added, otherwise
        // the bare string. A reader has to tell them apart by the class of the root.
        Ref<NSData> data = KZTArchivedDataWithRootObject(addedImage ? static_cast<id>(root.get()) : self);
        if (!data) return nil;
        return data->base64EncodedString();
    });

    objc::addClassMethod(cls, S::kzt_encodedStringFromAttributedString, [](Class, NSAttributedString* string) {
        Ref<NSString> archive = kzt_base64EncodedString(string);
        // Failure gives the text of an empty array, not nil, so callers get valid JSON either way.
        // Success gives an array of one string.
        if (!archive) return NSStr("[]");
        Ref array = NSArray::of(archive.get());
        Ref<NSString> json = kzt_encodedStringFromArray(array);
        return json ? json : NSStr("[]");
    });

    objc::addClassMethod(cls, S::kzt_encodedStringFromTextAttributes, [](Class, NSDictionary* attributes) {
        Ref<NSAttributedString> text = NSAttributedString::attributedString(KZTAttributedStringPlaceholder, attributes);
        return kzt_base64EncodedString(text);
    });

    objc::addClassMethod(cls, S::kzt_encodedStringFromTextAttributesForState, [](Class, NSDictionary* perState) {
        Ref<NSMutableArray> entries = NSMutableArray::array();
        if (perState) {
            // The entries come in the dictionary's own order, so a state is found by its "state"
            // value and not by its position. A nil dictionary leaves the array empty.
            perState->forEach([&](id state, id attributes) {
                Ref<NSMutableDictionary> entry = NSMutableDictionary::dictionary();
                // A state whose attributes cannot be archived keeps its "state" alone.
                if (Ref<NSString> encoded = kzt_encodedStringFromTextAttributes(objc::dyn<NSDictionary>(attributes)))
                    entry->setObject(encoded, "encodedAttributedString"_ns);
                entry->setObject(stateText(state), "state"_ns);
                entries->addObject(entry);
            });
        }
        return kzt_encodedStringFromArray(entries);
    });
}

// The text-drawing hooks of NSAttributedString.
OBJC_CATEGORY_LOAD(NSAttributedString, KZT) {
    using D = UIStringDrawing::sel;
    // Building the reference is put off until the recorder calls the closure. Until then the
    // string is held by a plain pointer.
    auto text = [](NSAttributedString* string) { return [string] { return Ref<NSAttributedString>(string); }; };

    // The replaced implementation is kept in a static, which the block can read without capturing
    // it. Sending the selector again instead would enter the hook once more, without end.
    static objc::Imp<void(CGPoint)> drawAtPoint;
    drawAtPoint = KZTReplaceMethodWithBlock(cls, D::drawAtPoint, [text](NSAttributedString* self, CGPoint point) {
        KZTRecordTextDrawingIfNeeded(point, CGRectZero, text(self), nil, 0);
        drawAtPoint(self, D::drawAtPoint, point);
    });

    static objc::Imp<void(CGRect)> drawInRect;
    drawInRect = KZTReplaceMethodWithBlock(cls, D::drawInRect, [text](NSAttributedString* self, CGRect rect) {
        KZTRecordTextDrawingIfNeeded(CGPointZero, rect, text(self), nil, 0);
        drawInRect(self, D::drawInRect, rect);
    });

    static objc::Imp<void(CGRect, long, NSStringDrawingContext*)> drawWithRect;
    drawWithRect = KZTReplaceMethodWithBlock(
        cls, D::drawWithRect_options_context,
        [text](NSAttributedString* self, CGRect rect, long options, NSStringDrawingContext* context) {
            // Only this variant has options and a context to pass on; the two above record nil and
            // 0.
            KZTRecordTextDrawingIfNeeded(CGPointZero, rect, text(self), context, options);
            drawWithRect(self, D::drawWithRect_options_context, rect, options, context);
        });
}
