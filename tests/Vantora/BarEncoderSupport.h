// Helpers of the bar encoder tests: a property's value asked as the dumper asks it (with the name
// object of the object's own description list), the names of that list, identifiers, texts of
// values, a plain attribute dictionary and a solid image.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CoreGraphics/CGImage.h"
#include "Encoders/Protocol/KZTObjectProtocol.h"
#include "Encoders/Values/NSAttributedString+KZT.h"
#include "Foundation/NSAttributedString.h"
#include "Foundation/NSJSONSerialization.h"
#include "Foundation/NSValue.h"
#include "UIKit/UIKit.h"

namespace bar_test {

inline std::vector<std::string> namesOf(id object) {
    std::vector<std::string> names;
    Ref<NSArray> list = KZTPropertyDescriptionsOf(object);
    if (list)
        for (auto* d : list->of<NSDictionary>()) names.push_back(d->get<NSString>(KZTPropertyNameKey)->utf8());
    return names;
}

// The value of the named property; `listed` tells whether the name is in the object's list.
inline Ref<NSObject> valueOf(id object, const char* name, bool* listed = nullptr) {
    Ref<NSArray> list = KZTPropertyDescriptionsOf(object);
    if (list)
        for (auto* d : list->of<NSDictionary>()) {
            NSString* n = d->get<NSString>(KZTPropertyNameKey);
            if (n->utf8() != name) continue;
            if (listed) *listed = true;
            return KZTValueForProperty(object, n);
        }
    if (listed) *listed = false;
    return nullptr;
}

template <class T>
std::vector<std::string> namesOf(const Ref<T>& object) {
    return namesOf(static_cast<id>(object.get()));
}

inline std::string pointer(id object) { return object ? objc::pointerText(object) : "nil"; }

inline std::string describeValue(NSObject* value) {
    if (!value) return "nil";
    if (auto* s = objc::dyn<NSString>(value)) return s->utf8();
    if (auto* n = objc::dyn<NSNumber>(value)) return n->stringValue()->utf8();
    return value->description()->utf8();
}
inline std::string describeValue(const Ref<NSObject>& value) { return describeValue(value.get()); }

// Text attributes with one entry: the foreground colour.
inline Ref<NSDictionary> coloured(const Ref<UIColor>& color) {
    Ref<NSArray> objects = NSArray::of(color);
    Ref<NSArray> keys = NSArray::of(NSForegroundColorAttributeName);
    return NSDictionary::dictionaryWithObjectsForKeys(objects, keys);
}

// A square image of one colour.
inline Ref<UIImage> solidImage(size_t pixels, uint8_t r, uint8_t g, uint8_t b) {
    std::vector<uint8_t> rgba(pixels * pixels * 4);
    for (size_t i = 0; i < pixels * pixels; ++i) {
        rgba[i * 4] = r;
        rgba[i * 4 + 1] = g;
        rgba[i * 4 + 2] = b;
        rgba[i * 4 + 3] = 255;
    }
    Ref image = CGImageCreateWithRGBA8(pixels, pixels, rgba.data(), true);
    return UIImage::imageWithCGImage(image, 1);
}

// The states of an encoded per-state attribute list (its "state" texts, in order, space-separated);
// "nil" for no value.
inline std::string statesOf(NSObject* encoded) {
    auto* text = objc::dyn<NSString>(encoded);
    if (!text) return "nil";
    Ref<objc_object> parsed = NSJSONSerialization::JSONObjectWithData(text->dataUsingEncoding(NSUTF8StringEncoding), 0);
    auto* list = objc::dyn<NSArray>(static_cast<NSObject*>(parsed.get()));
    if (!list) return "not a list";
    std::string states;
    for (auto* element : list->of<NSDictionary>()) states += (states.empty() ? "" : " ") + describeValue(static_cast<NSObject*>(element->objectForKey("state"_ns)));
    return states;
}
inline std::string statesOf(const Ref<NSObject>& encoded) { return statesOf(encoded.get()); }

// The encoding of a per-state map whose states all carry the same attributes.
inline Ref<NSString> encodedPerState(std::initializer_list<unsigned long> states, const Ref<NSDictionary>& attributes) {
    Ref<NSMutableDictionary> map = NSMutableDictionary::dictionary();
    for (unsigned long state : states) map->setObject(attributes, NSNumber::numberWithUnsignedInteger(state));
    return kzt_encodedStringFromTextAttributesForState(map);
}

}  // namespace bar_test
