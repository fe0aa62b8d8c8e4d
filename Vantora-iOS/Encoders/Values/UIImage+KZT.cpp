/*
 * Describes images as dictionaries, and per-state images as JSON text, and compares images by
 * their PNG data. Raster images are encoded here, while symbol images go to a dumper class that is
 * looked up at run time. The per-state encoder builds on the single-image one and adds the state
 * to each result.
 */
#include "Encoders/Values/UIImage+KZT.h"

#include "CoreGraphics/CGGeometry+Functions.h"
#include "Encoders/Protocol/KZTObjectProtocol.h"
#include "Encoders/Values/NSString+KZT.h"
#include "Foundation/NSError.h"
#include "Foundation/NSValue.h"


namespace {

// The supplementary dumper's serialised property of a symbol image, or nil when the dumper is not
// loaded, does not answer, or serialises nothing (its error is not used).
Ref<NSDictionary> serializedSymbolImage(UIImage* image) {
    // Looked up by name, so this code needs no link to the dumper and still works when the class
    // is absent.
    Class dumper = objc::objc_getClass("KZTSupplementaryDumper");
    SEL selector = KZTSupplementaryDumperSerializing::serializeProperty_object_error;
    if (!dumper || !objc::class_getClassMethod(dumper, selector)) return nil;
    Ref<NSDictionary> description = KZTPropertyDescriptionWithValue(
        "kztSymbolImage"_ns, "UIImage"_ns, KZTLogicalPropertyTypeImage, KZTPropertyFormatImage, image);
    Ref<NSError> error;
    // The description says how to treat the value, and the image itself travels as the object
    // argument. Failure is judged by the nil result alone.
    Ref<NSDictionary> serialized =
        objc::send(dumper, KZTSupplementaryDumperSerializing::serializeProperty_object_error, description.get(),
                   static_cast<id>(image), &error);
    if (!serialized) return nil;
    return NSDictionary::dictionaryWithDictionary(serialized);
}

}  // namespace

struct UIImage_KZT::Impl {
    static Ref<NSDictionary> kzt_dictionaryForControlFrom(Class, UIImage* image) {
        if (image && image->isSymbolImage()) return serializedSymbolImage(image);
        Ref<NSMutableDictionary> result = NSMutableDictionary::dictionary();
        // A nil image still gives a dictionary, with the size text "{0, 0}".
        CGSize size = image ? image->size() : CGSizeZero;
        result->setObject(NSStringFromCGSize(size), "originalImageSize"_ns);
        Ref<NSData> png = UIImagePNGRepresentation(image);
        // Scale and rendering mode are written only together with the image data, so a reader can
        // take "encodedImage" as the sign that all three are there.
        if (Ref<NSString> encoded = png ? png->base64EncodedString() : nil) {
            result->setObject(encoded, "encodedImage"_ns);
            result->setObject(NSNumber::numberWithDouble(image->scale()), "kztImageScale"_ns);
            result->setObject(NSNumber::numberWithInteger(image->renderingMode()), "kztImageRenderingMode"_ns);
        }
        return NSDictionary::dictionaryWithDictionary(result);
    }

    static Ref<NSString> kzt_encodedStringFromImagesForState(Class, NSDictionary* imagesForState) {
        Ref<NSMutableArray> entries = NSMutableArray::array();
        if (imagesForState) {
            imagesForState->forEach([&](id state, id image) {
                Ref<NSMutableDictionary> entry = NSMutableDictionary::dictionary();
                // Nil, as for a symbol image that the dumper cannot serialise, leaves an entry
                // that holds only its state.
                if (Ref<NSDictionary> encoded = ::kzt_dictionaryForControlFrom(objc::dyn<UIImage>(image)))
                    entry->addEntriesFromDictionary(encoded);
                // Set after the merge, so this value wins if the encoded dictionary has a "state"
                // key of its own.
                entry->setObject(NSString::stringWithFormat("%@", state), "state"_ns);
                entries->addObject(entry);
            });
        }
        return kzt_encodedStringFromArray(entries);
    }

    static bool kzt_isEqualToImage(UIImage* self, UIImage* other) {
        // Both images are encoded on each call, which is costly for large ones. An image without
        // PNG data equals nothing, not even itself.
        Ref<NSData> mine = UIImagePNGRepresentation(self);
        if (!mine) return NO;
        return mine->isEqualToData(UIImagePNGRepresentation(other));
    }
};

OBJC_CATEGORY(UIImage, KZT) {
    using Impl = UIImage_KZT::Impl;
    using sel = UIImage_KZT::sel;
    objc::methods(cls, {
        OBJC_CLASS_METHOD(kzt_dictionaryForControlFrom),
        OBJC_CLASS_METHOD(kzt_encodedStringFromImagesForState),
        OBJC_METHOD(kzt_isEqualToImage),
    });
}
