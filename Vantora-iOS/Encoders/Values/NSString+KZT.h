// NSString(KZT): the JSON and archive encoders that the property descriptions use, the word
// splitter of call-stack lines, and the text-drawing hooks of NSString (installed at load; they hand
// the drawn text to a drawing recording in progress, KZTDrawnText.h, and always draw as the platform
// does).
#pragma once

#include "Foundation/NSArray.h"
#include "Foundation/NSString.h"

struct NSString_KZT {
    struct sel {
        // Class operations: compact JSON text (UTF-8, no options), or nil with a log line
        // ("Array %@ can not be converted to JSON data" / "Object %@ can not be converted to JSON data").
        static inline const objc::Sel<Ref<NSString>(NSArray*)> kzt_encodedStringFromArray{"kzt_encodedStringFromArray:"};
        static inline const objc::Sel<Ref<NSString>(id)> kzt_encodedStringFromJSONObject{
            "kzt_encodedStringFromJSONObject:"};
        // Class operation: base64 text (no line breaks) of a keyed archive of the object made without
        // secure coding; nil when archiving fails or gives no data.
        static inline const objc::Sel<Ref<NSString>(id)> kzt_archiveAndBase64EncodeRootObject{
            "kzt_archiveAndBase64EncodeRootObject:"};
        // Instance operation: the words of the receiver, split at the platform's whitespace (tab and the
        // Unicode space separators, not line breaks), empty pieces dropped.
        static inline const objc::Sel<Ref<NSArray>()> kzt_componentsSeparatedByWhitespaces{
            "kzt_componentsSeparatedByWhitespaces"};
    };
    struct Impl;  // the bodies (in the .cpp)
};

// C++ faces: one send each.
inline Ref<NSString> kzt_encodedStringFromArray(NSArray* array) {
    return objc::send(NSString::class_(), NSString_KZT::sel::kzt_encodedStringFromArray, array);
}
inline Ref<NSString> kzt_encodedStringFromJSONObject(id object) {
    return objc::send(NSString::class_(), NSString_KZT::sel::kzt_encodedStringFromJSONObject, object);
}
inline Ref<NSString> kzt_archiveAndBase64EncodeRootObject(id object) {
    return objc::send(NSString::class_(), NSString_KZT::sel::kzt_archiveAndBase64EncodeRootObject, object);
}
inline Ref<NSArray> kzt_componentsSeparatedByWhitespaces(NSString* string) {
    return objc::send(string, NSString_KZT::sel::kzt_componentsSeparatedByWhitespaces);
}

// Keyed archive (without secure coding) of `root` made by the library for a capture document:
// while it runs, the colour archiving replacement writes pattern colours in the library's form
// (see UIColor+KZT.h). nil when the archiver reports an error. Every archive of the library goes
// through here.
OBJC_EXPORT Ref<NSData> KZTArchivedDataWithRootObject(id root);
