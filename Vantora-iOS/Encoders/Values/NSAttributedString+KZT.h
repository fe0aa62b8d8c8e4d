// NSAttributedString(KZT): attributed strings and text attributes as encoded strings, and the
// text-drawing hooks of NSAttributedString (installed at load; they hand the drawn text to a drawing
// recording in progress, KZTDrawnText.h, and always draw as the platform does).
//
// Attributed-string archive: base64 text (no line breaks) of a keyed archive made without secure
// coding, whose root is the attributed string itself, or, when it carries attachments with raster
// (non-symbol) images, a dictionary holding it under "kztAttributedString" and, under each such
// attachment's range text ({5, 1}), {"kztImageAttachment": base64 PNG, "kztImageScale": double,
// "kztImageRenderingMode": integer}.
#pragma once

#include "Foundation/NSAttributedString.h"

struct NSAttributedString_KZT {
    struct sel {
        // Class operations.
        // JSON text of a one-element array holding the archive; "[]" for nil or a failed archive.
        static inline const objc::Sel<Ref<NSString>(NSAttributedString*)> kzt_encodedStringFromAttributedString{
            "kzt_encodedStringFromAttributedString:"};
        // The archive of the text "AttributedString" carrying the attributes (not wrapped in JSON).
        static inline const objc::Sel<Ref<NSString>(NSDictionary*)> kzt_encodedStringFromTextAttributes{
            "kzt_encodedStringFromTextAttributes:"};
        // JSON text of [{"encodedAttributedString": ..., "state": "<n>"}, ...], one per key.
        static inline const objc::Sel<Ref<NSString>(NSDictionary*)> kzt_encodedStringFromTextAttributesForState{
            "kzt_encodedStringFromTextAttributesForState:"};
        // Instance operation: the archive of the receiver.
        static inline const objc::Sel<Ref<NSString>()> kzt_base64EncodedString{"kzt_base64EncodedString"};
    };
    struct Impl;  // the bodies (in the .cpp)
};

// The placeholder text of the text-attributes encoders.
OBJC_EXPORT extern NSString* const KZTAttributedStringPlaceholder;  // "AttributedString"
// The entry of the title text attributes per state, encoded with
// kzt_encodedStringFromTextAttributesForState: (navigation bars, their appearances, the bar-item
// appearance proxies, segmented controls).
OBJC_EXPORT extern NSString* const KZTTitleTextAttributesEncodedStringPropertyName;  // "kztTitleTextAttributesEncodedString"

inline Ref<NSString> kzt_encodedStringFromAttributedString(const Ref<NSAttributedString>& string) {
    return objc::send(NSAttributedString::class_(), NSAttributedString_KZT::sel::kzt_encodedStringFromAttributedString,
                      string);
}
inline Ref<NSString> kzt_encodedStringFromTextAttributes(NSDictionary* attributes) {
    return objc::send(NSAttributedString::class_(), NSAttributedString_KZT::sel::kzt_encodedStringFromTextAttributes,
                      attributes);
}
inline Ref<NSString> kzt_encodedStringFromTextAttributesForState(NSDictionary* attributesForState) {
    return objc::send(NSAttributedString::class_(),
                      NSAttributedString_KZT::sel::kzt_encodedStringFromTextAttributesForState, attributesForState);
}
inline Ref<NSString> kzt_base64EncodedString(NSAttributedString* string) {
    return objc::send(string, NSAttributedString_KZT::sel::kzt_base64EncodedString);
}
