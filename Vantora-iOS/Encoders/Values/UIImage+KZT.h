// UIImage(KZT): an image as a dictionary with its PNG data in base64, a per-control-state set of
// images as JSON text, and image equality by PNG data.
//
// Image dictionary, for an image that is not a symbol image:
//   "originalImageSize"       always: the size in points as size text ({24, 24}); {0, 0} for nil
//   "encodedImage"            base64 (no line breaks) of the PNG representation, when there is one
//   "kztImageScale"           with "encodedImage": the scale (double)
//   "kztImageRenderingMode"   with "encodedImage": the rendering mode (integer)
// A symbol image gives instead the supplementary dumper's serialised property for the description
// "kztSymbolImage" / "UIImage" / image logical type / "public.png" with the image as its value
// (nil when the dumper is not there or serialises nothing).
#pragma once

#include "Foundation/NSDictionary.h"
#include "UIKit/UIImage.h"

struct UIImage_KZT {
    struct sel {
        static inline const objc::Sel<Ref<NSDictionary>(UIImage*)> kzt_dictionaryForControlFrom{
            "kzt_dictionaryForControlFrom:"};
        // Class operation; the dictionary maps control-state numbers to images. JSON text of an
        // array of image dictionaries, each with "state" (the state as decimal text); "[]" for none.
        static inline const objc::Sel<Ref<NSString>(NSDictionary*)> kzt_encodedStringFromImagesForState{
            "kzt_encodedStringFromImagesForState:"};
        // Instance operation: the two PNG representations are byte for byte equal (NO without one).
        static inline const objc::Sel<bool(UIImage*)> kzt_isEqualToImage{"kzt_isEqualToImage:"};
    };
    struct Impl;  // the bodies (in the .cpp)
};

// What the symbol-image case asks of the supplementary dumper (a class operation of the class
// named "KZTSupplementaryDumper"): the serialised form of one property description of an object.
struct KZTSupplementaryDumperSerializing {
    static inline const objc::Sel<Ref<NSDictionary>(NSDictionary*, id, Ref<NSError>*)> serializeProperty_object_error{
        "serializeProperty:object:error:"};
};

inline Ref<NSDictionary> kzt_dictionaryForControlFrom(const Ref<UIImage>& image) {
    return objc::send(UIImage::class_(), UIImage_KZT::sel::kzt_dictionaryForControlFrom, image);
}
inline Ref<NSString> kzt_encodedStringFromImagesForState(NSDictionary* images) {
    return objc::send(UIImage::class_(), UIImage_KZT::sel::kzt_encodedStringFromImagesForState, images);
}
inline bool kzt_isEqualToImage(UIImage* image, UIImage* other) {
    return objc::send(image, UIImage_KZT::sel::kzt_isEqualToImage, other);
}
