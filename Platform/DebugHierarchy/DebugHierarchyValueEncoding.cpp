// The service's JSON value encoder and the value fallbacks of NSValue, UIColor and UIImage.
#include <cmath>
#include <string>

#include "DebugHierarchy/DebugHierarchyFoundation.h"
#include "DebugHierarchy/DebugHierarchyTargetHub_internal.h"
#include "Foundation/NSAttributedString.h"
#include "Foundation/NSData.h"
#include "Foundation/JSONWriter.h"
#include "Foundation/NSJSONSerialization.h"
#include "Foundation/NSValue.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIImage.h"

namespace {

using Fallback = DebugHierarchyValueFallback;

// Keeps the first error: one that is already set is not replaced, and a null `error` is accepted.
// The result is always false; callers that return an object ignore it and return nil themselves.
bool fail(Ref<NSError>* error, long code, const Ref<NSString>& text) {
    if (error && !*error) *error = dbg::error(code, text->utf8());
    return false;
}

// The numeric fields of a structure box, in order, each at its natural alignment; false when the
// encoding holds anything but numbers.
bool numericFields(NSValue* box, std::vector<double>& out) {
    // Walks the type encoding and the bytes side by side. For example
    // "{CGRect={CGPoint=dd}{CGSize=dd}}" gives four doubles, read at offsets 0, 8, 16 and 24. On
    // false, `out` may already hold the fields read before the walk stopped.
    std::string_view enc = box->objCType();
    const auto& bytes = box->bytes();
    size_t offset = 0;
    for (size_t i = 0; i < enc.size(); ++i) {
        char c = enc[i];
        if (c == '{') {  // skip the structure's name up to '='
            // The name has to be skipped because its letters would otherwise be read as type
            // codes, such as the 'i' in "Point". The loop's own increment then steps past the '='.
            size_t eq = enc.find('=', i);
            if (eq == std::string_view::npos) return false;
            i = eq;
            continue;
        }
        if (c == '}') continue;
        size_t size = 0;
        switch (c) {
            case 'c': case 'C': case 'B': size = 1; break;
            case 's': case 'S': size = 2; break;
            case 'i': case 'I': case 'f': size = 4; break;
            case 'q': case 'Q': case 'l': case 'L': case 'd': size = 8; break;
            default: return false;
        }
        // Rounds the offset up to a multiple of the field's size: after one char, a float goes
        // from offset 1 to (1 + 3) / 4 * 4 = 4. A field already aligned does not move.
        offset = (offset + size - 1) / size * size;
        // An encoding that describes more bytes than the box holds ends the walk here, before
        // anything is read past the end.
        if (offset + size > bytes.size()) return false;
        const unsigned char* p = bytes.data() + offset;
        double v = 0;
        switch (c) {
            case 'c': v = static_cast<signed char>(*p); break;
            case 'C': case 'B': v = *p; break;
            // The copies through memcpy read the field without requiring the buffer itself to be
            // aligned for that type.
            case 's': { int16_t x; std::memcpy(&x, p, 2); v = x; break; }
            case 'S': { uint16_t x; std::memcpy(&x, p, 2); v = x; break; }
            case 'i': { int32_t x; std::memcpy(&x, p, 4); v = x; break; }
            case 'I': { uint32_t x; std::memcpy(&x, p, 4); v = x; break; }
            case 'f': { float x; std::memcpy(&x, p, 4); v = x; break; }
            // A double holds integers exactly only up to 2^53, so larger 64-bit fields come out
            // rounded.
            case 'q': case 'l': { int64_t x; std::memcpy(&x, p, 8); v = static_cast<double>(x); break; }
            case 'Q': case 'L': { uint64_t x; std::memcpy(&x, p, 8); v = static_cast<double>(x); break; }
            default: { double x; std::memcpy(&x, p, 8); v = x; break; }
        }
        out.push_back(v);
        offset += size;
    }
    // A structure without fields, such as "{Empty=}", counts as having no numeric form.
    return !out.empty();
}

// The count of "CGf" fields of a format like "CGf, CGf, CGf, CGf"; 0 when it is not such a list.
size_t cgfCount(std::string_view format) {
    // Each turn takes one "CGf" and then the separator. "CGf, CGf" leaves ", CGf" with count 1,
    // then an empty rest with count 2. Another word anywhere gives 0, as does an empty format,
    // which lets encodeValue go on to the other formats.
    size_t count = 0;
    while (!format.empty()) {
        if (!format.starts_with("CGf")) return 0;
        format.remove_prefix(3);
        ++count;
        if (format.empty()) break;
        if (!format.starts_with(", ")) return 0;
        format.remove_prefix(2);
    }
    return count;
}

Ref<NSArray> numbersArray(const std::vector<double>& values) {
    NSArray::Items items;
    for (double v : values) items.push_back(NSNumber::numberWithDouble(v));
    return NSArray::arrayWithVector(std::move(items));
}

// An array of exactly `count` finite numbers as doubles; nil otherwise.
Ref<NSArray> numbersOf(id value, size_t count) {
    std::vector<double> values;
    // NSNumber is a subclass of NSValue, so it is excluded by name: a single number is not a list,
    // and falls through to nil below.
    if (auto* box = objc::dyn<NSValue>(value); box && !objc::dyn<NSNumber>(value)) {
        if (!numericFields(box, values)) return nil;
    } else if (auto* array = objc::dyn<NSArray>(value)) {
        for (auto* n : array->of<NSNumber>()) {
            if (!n) return nil;
            values.push_back(n->doubleValue());
        }
        // Together with the null test above, this refuses an array with an element that is not a
        // number, whether the typed walk yields null for it or passes over it.
        if (values.size() != array->count()) return nil;
    } else {
        return nil;
    }
    if (values.size() != count) return nil;
    // JSON has no form for NaN or infinity, so one such number refuses the whole list.
    for (double v : values)
        if (!std::isfinite(v)) return nil;
    return numbersArray(values);
}

bool srgbComponents(UIColor* color, std::vector<double>& out) {
    CGFloat r = 0, g = 0, b = 0, a = 0;
    // RGB is asked first; a colour that only answers as grey has its white level repeated, so
    // white 0.5 with alpha 1 becomes {0.5, 0.5, 0.5, 1}. `out` is left alone on failure.
    if (color->getRed(&r, &g, &b, &a)) {
        out = {r, g, b, a};
        return true;
    }
    CGFloat w = 0;
    if (color->getWhite(&w, &a)) {
        out = {w, w, w, a};
        return true;
    }
    return false;
}

Ref<NSObject> encodeImage(id value, Ref<NSError>* error) {
    Ref<NSData> png;
    // An image is turned into PNG data here, while NSData is used as it stands. The second case
    // takes what UIImage's fallback returns, so that such a value is not encoded as PNG twice.
    if (auto* image = objc::dyn<UIImage>(value)) png = UIImagePNGRepresentation(image);
    else if (auto* data = objc::dyn<NSData>(value)) png = Ref<NSData>(data);
    if (!png) {
        fail(error, DebugHierarchyErrorUnencodableValue, NSStr("The value is not an image with PNG data"));
        return nil;
    }
    return png->base64EncodedString();
}

Ref<NSObject> encodeColor(id value, Ref<NSError>* error) {
    if (auto* color = objc::dyn<UIColor>(value)) {
        std::vector<double> c;
        // A UIColor is settled here, either way. Only other values go on to be read as four
        // numbers, the shape that UIColor's fallback returns.
        if (srgbComponents(color, c)) return numbersArray(c);
        fail(error, DebugHierarchyErrorUnencodableValue, NSStr("The colour has no sRGB components"));
        return nil;
    }
    if (Ref<NSArray> numbers = numbersOf(value, 4)) return numbers;
    fail(error, DebugHierarchyErrorUnencodableValue, NSStr("The value is not a colour"));
    return nil;
}

Ref<NSObject> encodeScalar(id value, NSString* format, Ref<NSError>* error) {
    auto* number = objc::dyn<NSNumber>(value);
    // The finite test is limited to floating-point numbers, as integers and booleans cannot be NaN
    // or infinite.
    if (!number || (number->isFloatingPoint() && !std::isfinite(number->doubleValue()))) {
        fail(error, DebugHierarchyErrorUnencodableValue,
             NSString::stringWithFormat("The value is not a number for the format %@", format));
        return nil;
    }
    // The number is converted to what the format asks for, whatever it was made from: 2.7 under
    // the integer format becomes 2. The last return serves DBGFormatCGFloat, the one format left
    // of the four that encodeValue sends here.
    if (format->isEqualToString(DBGFormatBool)) return NSBool(number->boolValue());
    if (format->isEqualToString(DBGFormatInteger)) return NSNumber::numberWithLongLong(number->longLongValue());
    if (format->isEqualToString(DBGFormatUInteger))
        return NSNumber::numberWithUnsignedLongLong(number->unsignedLongLongValue());
    return NSNumber::numberWithDouble(number->doubleValue());
}

bool isJSONValue(id value) {
    // NSJSONSerialization accepts only an array or dictionary at the top, so strings, nulls and
    // numbers are judged before it is asked.
    if (objc::dyn<NSString>(value) || objc::dyn<NSNull>(value)) return true;
    if (auto* n = objc::dyn<NSNumber>(value)) return !n->isFloatingPoint() || std::isfinite(n->doubleValue());
    return NSJSONSerialization::isValidJSONObject(value);
}

}  // namespace

namespace dbg {

Ref<NSObject> encodeValue(id value, NSString* format, Ref<NSError>* error) {
    // A nil value gives nil without an error, whereas every other nil result below sets one if the
    // caller passed a place for it. That difference tells "no value" from "could not be encoded".
    if (!value) return nil;
    if (!format) {
        fail(error, DebugHierarchyErrorUnknownFormat, NSStr("No property format"));
        return nil;
    }
    // The scalar formats come before the list test because encodeScalar takes an NSNumber, which
    // numbersOf refuses.
    if (format->isEqualToString(DBGFormatBool) || format->isEqualToString(DBGFormatInteger) ||
        format->isEqualToString(DBGFormatUInteger) || format->isEqualToString(DBGFormatCGFloat))
        return encodeScalar(value, format, error);
    if (size_t count = cgfCount(format->utf8())) {
        if (Ref<NSArray> numbers = numbersOf(value, count)) return numbers;
        fail(error, DebugHierarchyErrorUnencodableValue,
             NSString::stringWithFormat("The value does not have %lu numbers", static_cast<unsigned long>(count)));
        return nil;
    }
    if (format->isEqualToString(DBGFormatString)) {
        if (auto* s = objc::dyn<NSString>(value)) return Ref<NSString>(s);
        // Only the characters are kept; the attributes are dropped.
        if (auto* a = objc::dyn<NSAttributedString>(value)) return a->string();
        fail(error, DebugHierarchyErrorUnencodableValue, NSStr("The value is not a string"));
        return nil;
    }
    if (format->isEqualToString(DBGFormatColor) || format->isEqualToString(DBGFormatColorSRGB))
        return encodeColor(value, error);
    if (format->isEqualToString(DBGFormatPNG)) return encodeImage(value, error);
    if (format->isEqualToString(DBGFormatCustom)) {
        // The value itself is returned, not a copy, once it is known to be writable as JSON.
        if (isJSONValue(value)) return Ref<NSObject>(static_cast<NSObject*>(value));
        fail(error, DebugHierarchyErrorUnencodableValue, NSStr("The value cannot be written as JSON"));
        return nil;
    }
    // Works for a value of any class, since it reads only the class name and the pointer and never
    // the object's contents.
    if (format->isEqualToString(DBGFormatObjectInfo)) {
        return NSDictionary::dictionaryWithPairs(
            {{"className"_ns, NSStr(objc::object_getClass(value)->name)},
             {"memoryAddress"_ns, NSStr(objc::pointerText(value))}});
    }
    fail(error, DebugHierarchyErrorUnknownFormat, NSString::stringWithFormat("Unknown property format %@", format));
    return nil;
}

// The implementation of NSValue's fallback as this image installs it.
static objc::IMP ownValueFallback = nullptr;

NumericEncoding encodeNumeric(id value, NSString* format, NumericValue& out) {
    // Until the NSValue category below is installed there is no implementation to compare with, so
    // everything takes the general road.
    if (!value || !format || !ownValueFallback) return NumericEncoding::NotHandled;
    auto* box = objc::dyn<NSValue>(value);
    // A subclass with its own fallback may answer something other than its number or fields.
    // Comparing the implementation found for the value's class with the installed one leaves such
    // boxes to the general road.
    if (!box || objc::lookUpImp(objc::object_getClass(value), Fallback::fallback_debugHierarchyValueWithOutOptions_outError.sel()) !=
                    ownValueFallback)
        return NumericEncoding::NotHandled;
    bool scalar = format->isEqualToString(DBGFormatBool) || format->isEqualToString(DBGFormatInteger) ||
                  format->isEqualToString(DBGFormatUInteger) || format->isEqualToString(DBGFormatCGFloat);
    size_t count = scalar ? 0 : cgfCount(format->utf8());
    if (!scalar && !count) return NumericEncoding::NotHandled;
    // A caller may reuse `out`, and numericFields only appends, so old numbers have to go first.
    out.values.clear();
    if (auto* number = objc::dyn<NSNumber>(value)) {  // the fallback keeps a number as it is
        // NoValue, not NotHandled: the general road would refuse these too, as numbersOf takes no
        // NSNumber and encodeScalar no NaN or infinity.
        if (!scalar || (number->isFloatingPoint() && !std::isfinite(number->doubleValue()))) return NumericEncoding::NoValue;
        if (format->isEqualToString(DBGFormatBool)) {
            out.kind = NumericValue::Boolean;
            out.integer = number->boolValue();
        } else if (format->isEqualToString(DBGFormatInteger)) {
            out.kind = NumericValue::Signed;
            out.integer = number->longLongValue();
        } else if (format->isEqualToString(DBGFormatUInteger)) {
            out.kind = NumericValue::Unsigned;
            out.unsignedInteger = number->unsignedLongLongValue();
        } else {
            out.kind = NumericValue::Doubles;
            out.values.push_back(number->doubleValue());
        }
        return NumericEncoding::Written;
    }
    // A structure box becomes the array of its fields, which only a list of that many finite
    // numbers encodes.
    if (scalar || !numericFields(box, out.values) || out.values.size() != count) return NumericEncoding::NoValue;
    // `out.values` can be partly or wholly filled when NoValue is returned, so `out` is meaningful
    // only after Written.
    for (double v : out.values)
        if (!std::isfinite(v)) return NumericEncoding::NoValue;
    out.kind = NumericValue::List;
    return NumericEncoding::Written;
}

void writeNumeric(JSONWriter& json, const NumericValue& value) {
    switch (value.kind) {
        case NumericValue::Boolean: json.boolean(value.integer != 0); break;
        case NumericValue::Signed: json.integer(value.integer); break;
        case NumericValue::Unsigned: json.unsignedInteger(value.unsignedInteger); break;
        // Relies on encodeNumeric having stored exactly one number for this kind; a default
        // NumericValue has this kind but an empty list.
        case NumericValue::Doubles: json.number(value.values[0]); break;
        case NumericValue::List:
            json.beginArray();
            for (double v : value.values) json.number(v);
            json.endArray();
            break;
    }
}

}  // namespace dbg

// release() gives up the Ref's hold without dropping the reference, so it passes to the caller.
objc_object* DBGEncodeValueAsJSONCompatibleValue(objc_object* value, NSString* format, Ref<NSError>* error) {
    return dbg::encodeValue(value, format, error).release();
}

int DBGWriteNumericPropertyValue(objc_object* value, NSString* format, JSONWriter* json) {
    dbg::NumericValue numeric;
    // Returns -1 when the general encoder has to be used, 0 when the value has no form under this
    // format, and 1 when the member was written.
    switch (dbg::encodeNumeric(value, format, numeric)) {
        case dbg::NumericEncoding::NotHandled: return -1;
        case dbg::NumericEncoding::NoValue: return 0;
        case dbg::NumericEncoding::Written: break;
    }
    if (!json) return -1;
    // The key is written only after the encoding has succeeded, so a refused value leaves the
    // writer untouched.
    json->key("propertyValue");
    dbg::writeNumeric(*json, numeric);
    return 1;
}

// The value fallbacks --------------------------------------------------------------------------------

struct NSValue_DebugHierarchy {
    struct Impl {
        // A number stays itself; a structure box becomes the array of its numeric fields.
        static Ref<NSObject> fallback_debugHierarchyValueWithOutOptions_outError(NSValue* self, Ref<NSDictionary>*,
                                                                                 Ref<NSError>* error) {
            if (objc::dyn<NSNumber>(self)) return Ref<NSObject>(self);
            std::vector<double> fields;
            if (numericFields(self, fields)) return numbersArray(fields);
            fail(error, DebugHierarchyErrorUnencodableValue,
                 NSString::stringWithFormat("A box of %s has no numeric form", self->objCType()));
            return nil;
        }
    };
};

struct UIColor_DebugHierarchy {
    struct Impl {
        static Ref<NSObject> fallback_debugHierarchyValueWithOutOptions_outError(UIColor* self,
                                                                                 Ref<NSDictionary>* options,
                                                                                 Ref<NSError>* error) {
            std::vector<double> c;
            if (!srgbComponents(self, c)) {
                fail(error, DebugHierarchyErrorUnencodableValue, NSStr("The colour has no sRGB components"));
                return nil;
            }
            // The format option tells the caller how to encode the returned array. It is set only
            // on success and only if the caller passed a place for it.
            if (options) *options = NSDictionary::dictionaryWithPairs({{DBGPropertyFormatOptionKey, DBGFormatColorSRGB}});
            return numbersArray(c);
        }
    };
};

struct UIImage_DebugHierarchy {
    struct Impl {
        static Ref<NSObject> fallback_debugHierarchyValueWithOutOptions_outError(UIImage* self,
                                                                                 Ref<NSDictionary>* options,
                                                                                 Ref<NSError>* error) {
            Ref<NSData> png = UIImagePNGRepresentation(self);
            if (!png) {
                fail(error, DebugHierarchyErrorUnencodableValue, NSStr("The image has no PNG data"));
                return nil;
            }
            // The data goes out raw under the PNG format; encodeImage later makes the base64 text.
            if (options) *options = NSDictionary::dictionaryWithPairs({{DBGPropertyFormatOptionKey, DBGFormatPNG}});
            return png;
        }
    };
};

OBJC_CATEGORY(NSValue, DebugHierarchy) {
    objc::methods(cls, {objc::method<&NSValue_DebugHierarchy::Impl::fallback_debugHierarchyValueWithOutOptions_outError>(
                           Fallback::fallback_debugHierarchyValueWithOutOptions_outError)});
    // The lookup has to follow the installation above, because encodeNumeric compares against the
    // implementation that is now in NSValue's method table.
    dbg::ownValueFallback = objc::lookUpImp(cls, Fallback::fallback_debugHierarchyValueWithOutOptions_outError.sel());
}

OBJC_CATEGORY(UIColor, DebugHierarchy) {
    objc::methods(cls, {objc::method<&UIColor_DebugHierarchy::Impl::fallback_debugHierarchyValueWithOutOptions_outError>(
                           Fallback::fallback_debugHierarchyValueWithOutOptions_outError)});
}

OBJC_CATEGORY(UIImage, DebugHierarchy) {
    objc::methods(cls, {objc::method<&UIImage_DebugHierarchy::Impl::fallback_debugHierarchyValueWithOutOptions_outError>(
                           Fallback::fallback_debugHierarchyValueWithOutOptions_outError)});
}
