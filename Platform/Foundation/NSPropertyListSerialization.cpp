// NSPropertyListSerialization over libplist.
//
// The XML form is written here directly, so that it reads like the platform's (tabs, <dict/> for an
// empty dictionary, reals in their shortest round-trip form: 0.1 not 0.10000000000000001); the
// binary form is made by libplist. XML is read by libplist; the binary form is read here, as the
// graph it is: each object is decoded once and shared by the references to it (libplist would copy
// a shared object for every reference, so that a few hundred bytes of arrays each holding the next
// twice stand for more objects than memory holds). Before either is read, its shape is measured:
// lists nested too deep, binary ones whose containers hold themselves, and binary ones that stand
// for more objects than they may make are refused with an error that says which.
//
// Limits of this implementation: integers are kept as 64-bit signed values in the binary form and
// on reading (an unsigned value above 2^63-1 reads back negative); dates keep whole seconds in the
// XML form and microseconds in the binary form that is written. A UID (found only in keyed
// archives) reads as a dictionary {"CF$UID": n}, as the XML form spells it.
#include "Foundation/NSPropertyListSerialization.h"

#include <plist/plist.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <algorithm>
#include <memory>
#include <string_view>
#include <vector>

#include "Foundation/NSData.h"
#include "Foundation/NSDate.h"
#include "Foundation/NSDictionary.h"
#include "Foundation/NSValue.h"
#include "Foundation/NSPropertyListSerialization_internal.h"

// Writing and reading each pass through a check before any output or object is made. On the way
// out, validate walks the whole object tree first, so writeXML and toNode can cast keys and ignore
// foreign classes without checks of their own. On the way in, propertyListWithData has
// propertyListShape measure the raw bytes, then builds objects through BinaryReader for the binary
// form or through libplist nodes and Reader for XML. The measuring has to come first, because
// BinaryReader recurses along references without counting depth or looking for cycles. Both
// readers keep the first failure text they meet, and propertyListWithData turns it into an
// NSError.
OBJC_IMPLEMENTATION(NSPropertyListSerialization) {}

namespace {

// The root value is at depth 0 and a value at depth 512 is still accepted, so a list may be 513
// levels deep. Writing and reading share this bound.
constexpr size_t kPlistMaxDepth = 512;

// The general sentence goes under the localized description and the specific cause under the debug
// description. The two local Refs keep the strings alive while the dictionary is built from raw
// pointers.
Ref<NSError> makePlistError(long code, std::string_view description, std::string_view detail) {
    Ref<NSString> desc = NSStr(description), dbg = NSStr(detail);
    return NSError::errorWithDomain(NSCocoaErrorDomain, code,
                                    NSDictionary::dictionaryWithPairs(
                                        {{NSLocalizedDescriptionKey, desc.get()}, {NSDebugDescriptionErrorKey, dbg.get()}}));
}

constexpr std::string_view kWriteFailed = "The data couldn’t be written because it isn’t in the correct format.";
constexpr std::string_view kReadFailed = "The data couldn’t be read because it isn’t in the correct format.";

// The name comes from the object's runtime class, so an error names the concrete class that was
// found, not a static type.
std::string plistClassName(id obj) { return objc::class_getName(objc::object_getClass(obj)); }

// Checks that obj is a property list; `why` receives the first problem.
bool validate(id obj, std::string& why, size_t depth = 0) {
    // This test also ends the walk of a container that holds itself: its depth grows by one per
    // turn until it reaches 513. The comma expression stores the reason and then returns false.
    if (depth > kPlistMaxDepth) return why = "Property list nested too deeply (or cyclic)", false;
    if (!obj) return why = "Property list invalid for format: nil object", false;
    if (dynamic_cast<NSString*>(obj) || dynamic_cast<NSData*>(obj)) return true;
    if (dynamic_cast<NSNumber*>(obj) || dynamic_cast<NSDate*>(obj)) return true;
    if (auto* a = dynamic_cast<NSArray*>(obj)) {
        for (auto& item : a->items())
            if (!validate(item.get(), why, depth + 1)) return false;
        return true;
    }
    if (auto* d = dynamic_cast<NSDictionary*>(obj)) {
        // The callback cannot stop forEach, so after the first problem the flag makes the
        // remaining calls return at once. Without it a later bad entry would overwrite the first
        // reason in why.
        bool ok = true;
        d->forEach([&](id key, id value) {
            if (!ok) return;
            if (!dynamic_cast<NSString*>(key)) {
                why = "Property list invalid for format: dictionary key of class " + plistClassName(key) + " is not a string";
                ok = false;
            } else if (!validate(value, why, depth + 1)) {
                ok = false;
            }
        });
        return ok;
    }
    why = "Property list invalid for format (property lists cannot contain objects of type '" + plistClassName(obj) + "')";
    return false;
}

// XML -------------------------------------------------------------------------------------------

void appendEscaped(std::string& out, std::string_view s) {
    // run marks the start of the text not yet copied, so plain stretches are appended in one
    // piece. For "a<b", the '<' at index 1 first flushes "a", then adds "&lt;" and sets run to 2.
    // Quotes need no escape because the result is used as element text, not in attributes. UTF-8
    // sequences pass unchanged, as none of their bytes can equal these ASCII characters.
    size_t run = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const char* esc = nullptr;
        switch (s[i]) {
        case '&': esc = "&amp;"; break;
        case '<': esc = "&lt;"; break;
        case '>': esc = "&gt;"; break;
        default: break;
        }
        if (esc) {
            out.append(s.data() + run, i - run);
            out += esc;
            run = i + 1;
        }
    }
    // Flushes the stretch after the last escaped character: "b" in the example, or the whole text
    // when nothing was escaped.
    out.append(s.data() + run, s.size() - run);
}

// isFloat selects the precision in which the shortest digits are sought. A float 0.1 widened to
// double would print as 0.10000000149011612, so it is narrowed again and comes out as 0.1.
void appendReal(std::string& out, double d, bool isFloat) {
    // Values that are not finite are spelled out here, because to_chars would write an infinity as
    // "inf" and without a plus sign.
    if (std::isnan(d)) { out += "nan"; return; }
    if (std::isinf(d)) { out += d > 0 ? "+infinity" : "-infinity"; return; }
    if (d == 0) d = 0;  // a negative zero is written 0, not -0
    // The shortest form of a double takes at most 24 characters, so the buffer cannot run out and
    // the error code in r needs no look. to_chars writes no terminating null, hence the append up
    // to r.ptr.
    char buf[64];
    auto r = isFloat ? std::to_chars(buf, buf + sizeof buf, static_cast<float>(d)) : std::to_chars(buf, buf + sizeof buf, d);
    out.append(buf, r.ptr);
}

// Writes its own indentation and ends with a newline, so callers can put elements one after
// another. The object must have passed validate: for another class just the tabs would be written,
// and the element would be missing.
void writeXML(std::string& out, id obj, size_t depth) {
    std::string indent(depth, '\t');
    out += indent;
    if (auto* s = dynamic_cast<NSString*>(obj)) {
        out += "<string>";
        appendEscaped(out, s->utf8());
        out += "</string>\n";
    } else if (auto* n = dynamic_cast<NSNumber*>(obj)) {
        // The longest 64-bit integer takes 20 characters including a sign, so 32 bytes suffice for
        // both integer kinds.
        char buf[32];
        // The kind decides the element, so a boolean stays <true/> and does not become the integer
        // 1. Unsigned values have a case of their own because 18446744073709551615 read as signed
        // would be written as -1.
        switch (n->kind()) {
        case NSNumber::Kind::Bool: out += n->boolValue() ? "<true/>\n" : "<false/>\n"; break;
        case NSNumber::Kind::Signed:
            out += "<integer>";
            out.append(buf, std::to_chars(buf, buf + sizeof buf, n->longLongValue()).ptr);
            out += "</integer>\n";
            break;
        case NSNumber::Kind::Unsigned:
            out += "<integer>";
            out.append(buf, std::to_chars(buf, buf + sizeof buf, n->unsignedLongLongValue()).ptr);
            out += "</integer>\n";
            break;
        case NSNumber::Kind::Double:
        case NSNumber::Kind::Float:
            out += "<real>";
            appendReal(out, n->doubleValue(), n->kind() == NSNumber::Kind::Float);
            out += "</real>\n";
            break;
        }
    } else if (auto* date = dynamic_cast<NSDate*>(obj)) {
        // floor moves a fraction toward the past, also before 1970: -0.5 becomes -1 and gives
        // 1969-12-31T23:59:59Z. A plain cast would cut toward zero and give the first second of
        // 1970.
        time_t t = static_cast<time_t>(std::floor(date->timeIntervalSince1970()));
        struct tm tm {};
        // The text ends in Z, so the fields must be in UTC and not in local time. tm_year counts
        // from 1900 and tm_mon from 0, which the format arguments make up for.
        gmtime_r(&t, &tm);
        char buf[64];
        std::snprintf(buf, sizeof buf, "<date>%04d-%02d-%02dT%02d:%02d:%02dZ</date>\n", tm.tm_year + 1900,
                      tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
        out += buf;
    } else if (auto* data = dynamic_cast<NSData*>(obj)) {
        out += "<data>\n";
        std::string b64 = data->base64EncodedString()->utf8();
        // Base64 text is broken after 68 characters, and its lines have the indentation of the
        // <data> tag itself. append stops at the end of the text, so 100 characters give lines of
        // 68 and 32. Empty data gives the two tags with nothing between them.
        for (size_t i = 0; i < b64.size(); i += 68) {
            out += indent;
            out.append(b64, i, 68);
            out += '\n';
        }
        out += indent;
        out += "</data>\n";
    } else if (auto* a = dynamic_cast<NSArray*>(obj)) {
        // The indentation is already in out, so the short form can follow it directly and the
        // method can return.
        if (a->empty()) {
            out += "<array/>\n";
            return;
        }
        out += "<array>\n";
        for (auto& item : a->items()) writeXML(out, item.get(), depth + 1);
        out += indent;
        out += "</array>\n";
    } else if (auto* d = dynamic_cast<NSDictionary*>(obj)) {
        if (d->count() == 0) {
            out += "<dict/>\n";
            return;
        }
        out += "<dict>\n";
        // A key and its value are siblings one level below <dict>; the extra tab gives the key the
        // indentation that depth + 1 gives the value. The static_cast relies on validate having
        // refused keys that are not strings.
        d->forEach([&](id key, id value) {
            out += indent;
            out += "\t<key>";
            appendEscaped(out, static_cast<NSString*>(key)->utf8());
            out += "</key>\n";
            writeXML(out, value, depth + 1);
        });
        out += indent;
        out += "</dict>\n";
    }
}

// Binary (through libplist nodes) -----------------------------------------------------------------

plist_t toNode(id obj) {
    // The caller owns the returned node. Nodes added to an array or dictionary node belong to that
    // parent, so freeing the root releases the whole tree.
    if (auto* s = dynamic_cast<NSString*>(obj)) return plist_new_string(s->UTF8String());
    if (auto* n = dynamic_cast<NSNumber*>(obj)) {
        switch (n->kind()) {
        case NSNumber::Kind::Bool: return plist_new_bool(n->boolValue());
        // A negative value goes in as its two's complement bits, -1 as 0xFFFFFFFFFFFFFFFF. The
        // readers turn the low 64 bits back into a signed value, which restores it.
        case NSNumber::Kind::Signed: return plist_new_uint(static_cast<uint64_t>(n->longLongValue()));
        case NSNumber::Kind::Unsigned: return plist_new_uint(n->unsignedLongLongValue());
        // Both kinds are stored as doubles, so a float read back from the binary form is a number
        // of kind double.
        case NSNumber::Kind::Double:
        case NSNumber::Kind::Float: return plist_new_real(n->doubleValue());
        }
    }
    if (auto* date = dynamic_cast<NSDate*>(obj)) {
        double t = date->timeIntervalSinceReferenceDate();
        // Seconds are rounded down so that the microseconds are not negative. A time of -1.25
        // becomes -2 seconds and 750000 microseconds, which add up to -1.25 again on reading.
        double sec = std::floor(t);
        return plist_new_date(static_cast<int32_t>(sec), static_cast<int32_t>(std::lround((t - sec) * 1e6)));
    }
    if (auto* data = dynamic_cast<NSData*>(obj))
        return plist_new_data(reinterpret_cast<const char*>(data->bytes()), data->length());
    if (auto* a = dynamic_cast<NSArray*>(obj)) {
        plist_t node = plist_new_array();
        for (auto& item : a->items()) plist_array_append_item(node, toNode(item.get()));
        return node;
    }
    if (auto* d = dynamic_cast<NSDictionary*>(obj)) {
        plist_t node = plist_new_dict();
        d->forEach([&](id key, id value) {
            plist_dict_set_item(node, static_cast<NSString*>(key)->UTF8String(), toNode(value));
        });
        return node;
    }
    return plist_new_string("");  // not reached: validated first
}

// Reading ---------------------------------------------------------------------------------------

struct Reader {
    unsigned long options;
    // Empty while nothing has failed; read returns null together with a text here.
    std::string failure;

    // Keeps the first reason, which comes from the innermost value that failed; the containers
    // around it just pass the null up. Returning null lets a caller write the failure as a single
    // return statement.
    Ref<objc_object> fail(std::string why) {
        if (failure.empty()) failure = std::move(why);
        return nullptr;
    }

    Ref<objc_object> read(plist_t node, size_t depth) {
        if (depth > kPlistMaxDepth) return fail("Property list nested too deeply");
        // options is compared as a whole value and not tested bit by bit. Asking for mutable
        // leaves implies mutable containers, so mutableLeaves is worked out first and feeds the
        // next line.
        bool mutableLeaves = options == NSPropertyListMutableContainersAndLeaves;
        bool mutableContainers = options == NSPropertyListMutableContainers || mutableLeaves;
        switch (plist_get_node_type(node)) {
        case PLIST_BOOLEAN: {
            uint8_t v = 0;
            plist_get_bool_val(node, &v);
            return NSNumber::numberWithBool(v != 0);
        }
        case PLIST_UINT: {
            uint64_t v = 0;
            plist_get_uint_val(node, &v);
            // The unsigned bits are reinterpreted as signed, the counterpart of the cast in
            // toNode. A stored 2^64 - 1 reads as -1.
            return NSNumber::numberWithLongLong(static_cast<long long>(v));
        }
        case PLIST_REAL: {
            double v = 0;
            plist_get_real_val(node, &v);
            return NSNumber::numberWithDouble(v);
        }
        case PLIST_STRING: {
            char* s = nullptr;
            plist_get_string_val(node, &s);
            // libplist hands out an allocated string that the caller must free. The guard releases
            // it on both return paths.
            std::unique_ptr<char, decltype(&std::free)> guard(s, &std::free);
            if (mutableLeaves) return NSMutableString::stringWithString(s ? s : "");
            return NSStr(s ? s : "");
        }
        case PLIST_DATA: {
            char* bytes = nullptr;
            uint64_t len = 0;
            plist_get_data_val(node, &bytes, &len);
            // As with strings, the buffer belongs to this method once libplist has filled it in,
            // and the guard frees it after the bytes have been put into the data object.
            std::unique_ptr<char, decltype(&std::free)> guard(bytes, &std::free);
            if (mutableLeaves) {
                Ref<NSMutableData> m = NSMutableData::data();
                m->appendBytes(bytes, len);
                return m;
            }
            return NSData::dataWithBytes(bytes, len);
        }
        case PLIST_ARRAY: {
            NSArray::Items items;
            uint32_t n = plist_array_get_size(node);
            items.reserve(n);
            for (uint32_t i = 0; i < n; ++i) {
                Ref<objc_object> item = read(plist_array_get_item(node, i), depth + 1);
                // One bad item gives up the whole array. The reason is already in failure, so
                // nothing is added here.
                if (!item) return nullptr;
                items.push_back(std::move(item));
            }
            Ref<NSArray> a = NSArray::arrayWithVector(std::move(items));
            if (mutableContainers) return NSMutableArray::arrayWithArray(a);
            return a;
        }
        case PLIST_DICT: {
            Ref<NSMutableDictionary> d = NSMutableDictionary::dictionary();
            plist_dict_iter it = nullptr;
            plist_dict_new_iter(node, &it);
            bool ok = true;
            // At the end of the dictionary libplist leaves value null, which ends the loop. The
            // key is an allocated string and is freed per turn by its guard, while value still
            // belongs to the node tree and must not be freed.
            while (it) {
                char* key = nullptr;
                plist_t value = nullptr;
                plist_dict_next_item(node, it, &key, &value);
                std::unique_ptr<char, decltype(&std::free)> guard(key, &std::free);
                if (!value) break;
                Ref<objc_object> v = read(value, depth + 1);
                if (!v) {
                    // A failure leaves the loop by a flag instead of returning, so that the
                    // iterator is freed in one place on both paths.
                    ok = false;
                    break;
                }
                Ref<NSString> k = NSStr(key ? key : "");
                d->setObject(v, k.get());
            }
            std::free(it);
            if (!ok) return nullptr;
            // The dictionary is built mutable in either case; it is handed out as it is when
            // mutable containers were asked for, and otherwise turned into an immutable one.
            if (mutableContainers) return d;
            return NSDictionary::dictionaryWithDictionary(d);
        }
        case PLIST_UID: {
            uint64_t v = 0;
            plist_get_uid_val(node, &v);
            Ref<NSNumber> n = NSNumber::numberWithUnsignedLongLong(v);
            return NSDictionary::dictionaryWithPairs({{"CF$UID"_ns, n.get()}});
        }
        case PLIST_DATE: {
            int32_t sec = 0, usec = 0;
            plist_get_date_val(node, &sec, &usec);
            // Dividing by 1e6 makes this floating-point arithmetic, so the microseconds survive as
            // a fraction: -2 and 750000 give -1.25.
            return NSDate::dateWithTimeIntervalSinceReferenceDate(sec + usec / 1e6);
        }
        default: return fail("Unknown object type in property list");
        }
    }
};

}  // namespace

bool NSPropertyListSerialization::propertyListIsValidForFormat(id plist, NSPropertyListFormat format) {
    // Formats other than XML and binary are refused before the object is looked at. For these two
    // the answer does not depend on the format, since validate applies the same rules to both.
    if (format != NSPropertyListXMLFormat_v1_0 && format != NSPropertyListBinaryFormat_v1_0) return false;
    std::string why;
    return validate(plist, why);
}

Ref<NSData> NSPropertyListSerialization::dataWithPropertyList(const Ref<objc_object>& plist,
                                                              NSPropertyListFormat format,
                                                              NSPropertyListWriteOptions, Ref<NSError>* error) {
    // Cleared at the start so that a caller who reuses an error variable does not find an old
    // error after a success.
    if (error) *error = nullptr;
    if (format != NSPropertyListXMLFormat_v1_0 && format != NSPropertyListBinaryFormat_v1_0) {
        if (error)
            *error = makePlistError(NSPropertyListWriteInvalidError, kWriteFailed,
                               "Property list format " + std::to_string(format) + " cannot be written");
        return nullptr;
    }
    std::string why;
    // Must come before either writer: both cast dictionary keys unchecked and recurse without a
    // depth limit of their own.
    if (!validate(plist, why)) {
        if (error) *error = makePlistError(NSPropertyListWriteInvalidError, kWriteFailed, why);
        return nullptr;
    }
    if (format == NSPropertyListXMLFormat_v1_0) {
        std::string out =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
            "<plist version=\"1.0\">\n";
        // The root value starts at depth 0, so it stands at the left margin although it is inside
        // the plist element.
        writeXML(out, plist, 0);
        out += "</plist>\n";
        return NSData::dataWithVector(std::vector<uint8_t>(out.begin(), out.end()));
    }
    plist_t node = toNode(plist);
    char* bin = nullptr;
    uint32_t len = 0;
    plist_to_bin(node, &bin, &len);
    // The encoded bytes are in a buffer of their own, so the node tree can be released before the
    // result is examined.
    plist_free(node);
    // bin started as null, so a conversion that produced nothing is recognised by the pointer,
    // without a status code. The error code is the stream one, as the object itself has already
    // passed validation.
    if (!bin) {
        if (error) *error = makePlistError(NSPropertyListWriteStreamError, kWriteFailed, "Binary property list writing failed");
        return nullptr;
    }
    Ref<NSData> data = NSData::dataWithBytes(bin, len);
    // libplist allocated this buffer, so it goes back through libplist's own function once data
    // has been made from it.
    plist_to_bin_free(bin);
    return data;
}

namespace foundation {

namespace {

// XML: every element that is opened and not closed at once counts a level (containers are elements;
// other nested elements cost libplist's reader the same recursion).
bool xmlNestingWithin(std::string_view text, size_t limit) {
    // A scan for tags, not a parser: names are not matched and malformed text is left for libplist
    // to judge. In "<plist><array><dict/></array></plist>" the depth reaches 2, since <dict/>
    // opens and closes at once.
    size_t depth = 0;
    for (size_t i = text.find('<'); i != std::string_view::npos; i = text.find('<', i)) {
        std::string_view rest = text.substr(i);
        // Comments are skipped whole, so tags inside them do not count and a '>' in them does not
        // end anything early. An unclosed comment moves i to the end of the text, where the next
        // find ends the loop.
        if (rest.starts_with("<!--")) {
            size_t end = text.find("-->", i + 4);
            i = end == std::string_view::npos ? text.size() : end + 3;
            continue;
        }
        // Character data may contain '<' as plain text, so it is skipped in the same way up to its
        // closing mark.
        if (rest.starts_with("<![CDATA[")) {
            size_t end = text.find("]]>", i + 9);
            i = end == std::string_view::npos ? text.size() : end + 3;
            continue;
        }
        size_t end = text.find('>', i);
        // A tag without an end cannot open another level, so the count so far decides.
        if (end == std::string_view::npos) break;
        std::string_view tag = text.substr(i + 1, end - i - 1);
        i = end + 1;
        if (tag.empty() || tag.front() == '?' || tag.front() == '!') continue;  // declarations
        if (tag.front() == '/') {
            // The depth stays at 0 on a stray closing tag; being unsigned, it would otherwise wrap
            // to a huge value and the next opening tag would misjudge the level.
            if (depth > 0) --depth;
        } else if (tag.back() != '/' && ++depth > limit) {
            return false;
        }
    }
    return true;
}

// The objects of a binary property list ("bplist00"). A trailer at the end gives the size of offsets
// and of references, the count of objects, the top object and where the table of offsets starts;
// each object starts with a marker (kind in the high four bits, a small count or size in the low
// four), and containers hold references: indexes into the table of offsets.
class BinaryList {
public:
    // The bytes are borrowed and must outlive this object. open has to succeed before the other
    // methods are used, because they index with the sizes and the table position it reads.
    BinaryList(const uint8_t* bytes, size_t length) : b_(bytes), n_(length) {}

    // False when the trailer or the table of offsets cannot be read.
    bool open() {
        // Eight bytes of header and 32 of trailer are the least a list can have; checking this
        // first keeps the trailer address inside the buffer.
        if (n_ < 8 + 32 || std::string_view(reinterpret_cast<const char*>(b_), 8) != "bplist00") return false;
        const uint8_t* trailer = b_ + n_ - 32;
        offsetSize_ = trailer[6];
        refSize_ = trailer[7];
        count_ = be(trailer + 8, 8);
        top_ = be(trailer + 16, 8);
        table_ = be(trailer + 24, 8);
        // The order of these tests matters. offsetSize_ is known to be nonzero before it divides,
        // and table_ to lie before the trailer before it is subtracted. Dividing the space instead
        // of multiplying the count avoids overflow: with 100 bytes, a table at 60 and one-byte
        // offsets, at most (100 - 32 - 60) / 1 = 8 objects are accepted.
        return offsetSize_ >= 1 && offsetSize_ <= 8 && refSize_ >= 1 && refSize_ <= 8 && count_ > 0 && top_ < count_ &&
               table_ >= 8 && table_ < n_ - 32 && count_ <= (n_ - 32 - table_) / offsetSize_;
    }

    uint64_t count() const { return count_; }
    uint64_t top() const { return top_; }

    // Where an object starts; false when its offset points outside the objects.
    bool offsetOf(uint64_t object, uint64_t& at) const {
        // With the bound that open put on count_, this keeps the read below inside the table.
        if (object >= count_) return false;
        at = be(b_ + table_ + object * offsetSize_, offsetSize_);
        // Objects lie between the eight-byte header and the table, so an offset into either, or
        // past them, is refused.
        return at >= 8 && at < table_;
    }
    // Expects a position that offsetOf has accepted; there is no check here.
    uint8_t marker(uint64_t at) const { return b_[at]; }

    // The count that follows a marker (its low four bits, or an integer object after it when they are
    // all set) and where the object's contents start; false when it cannot be read.
    bool countAfter(uint64_t at, uint64_t& count, uint64_t& contents) const {
        // The bytes 5F 10 20 show the long form: the low bits of 5F are all set, 10 marks a
        // one-byte integer, and 20 is the count 32. The contents then start at at + 3. A marker of
        // 53 gives the count 3 directly, with contents at at + 1.
        count = b_[at] & 0x0F;
        contents = at + 1;
        if (count != 0x0F) return true;
        if (contents >= table_ || (b_[contents] >> 4) != 0x1) return false;
        size_t size = size_t{1} << (b_[contents] & 0x0F);
        // The size can be as large as 2^15 here, and more than eight bytes would not fit the
        // result. The second test keeps the integer before the table.
        if (size > 8 || contents + 1 + size > table_) return false;
        count = be(b_ + contents + 1, size);
        contents += 1 + size;
        return true;
    }

    // Whether `size` bytes from `at` lie among the objects.
    bool fits(uint64_t at, uint64_t size) const { return at <= table_ && size <= table_ - at; }

    // A container's references (an array's items, a set's members, a dictionary's keys then its
    // values); false for other objects and for what cannot be read.
    bool references(uint64_t object, std::vector<uint64_t>& out) const {
        // Cleared before anything can fail, so false comes with an empty list. binaryShape ignores
        // the return value and relies on this to treat leaves as objects without children.
        out.clear();
        uint64_t at = 0, entries = 0, pos = 0;
        if (!offsetOf(object, at)) return false;
        uint8_t kind = b_[at] >> 4;
        if (kind != 0xA && kind != 0xC && kind != 0xD) return false;
        if (!countAfter(at, entries, pos)) return false;
        // A reference takes at least one byte, so more entries than bytes before the table cannot
        // be real. The bound also keeps the two multiplications that follow from overflowing.
        if (entries > table_) return false;
        uint64_t refs = kind == 0xD ? entries * 2 : entries;
        if (!fits(pos, refs * refSize_)) return false;
        out.resize(refs);
        for (uint64_t i = 0; i < refs; ++i) out[i] = be(b_ + pos + i * refSize_, refSize_);
        return true;
    }

    // Reads a big-endian number. With more than eight bytes the first ones would be shifted out,
    // so callers limit size to eight.
    uint64_t be(const uint8_t* p, size_t size) const {
        uint64_t v = 0;
        for (size_t i = 0; i < size; ++i) v = (v << 8) | p[i];
        return v;
    }
    const uint8_t* bytes() const { return b_; }

private:
    const uint8_t* b_;
    size_t n_;
    size_t offsetSize_ = 0, refSize_ = 0;
    // table_ also serves as the end of the object area in the range checks above.
    uint64_t count_ = 0, top_ = 0, table_ = 0;
};

// The shape of a binary list: each reachable object once, by a walk with a stack of its own. A
// container's depth is one more than its deepest child's, and the objects it stands for one more than
// its children's together; a reference back to a container on the walk's path is a cycle.
ListShape binaryShape(const BinaryList& list, size_t depthLimit) {
    // Counts stop here instead of overflowing. Two capped values add up to at most 2^63, which
    // still fits in 64 bits, so the cap can be applied after the addition.
    constexpr uint64_t kSaturated = uint64_t{1} << 62;
    ListShape shape;
    const uint64_t count = list.count();
    std::vector<uint32_t> depth(count, 0);  // 0: not measured yet
    std::vector<uint64_t> objects(count, 0);
    // Set from entering an object until it is finished. It tells a cycle from sharing, since a
    // shared object that is already finished is no longer marked.
    std::vector<uint8_t> onPath(count, 0);
    // Adds up the references of the containers visited. As an object is entered once, a shared
    // container contributes its references once.
    uint64_t references = 0;
    // One object being measured: next is the child to look at when the walk comes back, while
    // deepest and below gather the results of the children finished so far.
    struct Frame {
        uint64_t object;
        std::vector<uint64_t> children;
        size_t next = 0;
        uint32_t deepest = 0;
        uint64_t below = 0;
    };
    std::vector<Frame> path;
    auto enter = [&](uint64_t object) {
        onPath[object] = 1;
        Frame f{object, {}};
        // A leaf, or a container that cannot be read, leaves the children empty and is measured as
        // one object. BinaryReader is the one that reports the unreadable container.
        list.references(object, f.children);
        references += f.children.size();
        path.push_back(std::move(f));
    };
    enter(list.top());
    while (!path.empty()) {
        // Stops a long chain on the way down, before the rest of it is put on the stack.
        if (path.size() > depthLimit) return {ListProblem::TooDeep};
        Frame& f = path.back();
        if (f.next < f.children.size()) {
            uint64_t child = f.children[f.next++];
            if (child >= count) continue;  // a dangling reference: the reader refuses it
            if (onPath[child]) return {ListProblem::Cyclic};
            if (depth[child] == 0) {
                // Entering a child grows path and may move its frames, so f must not be used
                // afterwards. The child's results reach this frame when the child is popped, and
                // next already points past it.
                enter(child);
                continue;
            }
            // A child measured earlier is used again without a second walk, so the time follows
            // the references, not the objects they stand for. An array holding a leaf twice stands
            // for 3 objects, and one holding that array twice for 7.
            f.deepest = std::max(f.deepest, depth[child]);
            f.below = std::min(kSaturated, f.below + objects[child]);
            continue;
        }
        uint32_t d = f.deepest + 1;
        // The path length alone is not enough: a short path can reach a child that was measured
        // earlier and is deep itself, and such a child is not entered again.
        if (d > depthLimit) return {ListProblem::TooDeep};
        depth[f.object] = d;
        objects[f.object] = std::min(kSaturated, f.below + 1);
        onPath[f.object] = 0;
        // Copied before the pop, because f refers to the frame that pop_back destroys.
        uint64_t made = objects[f.object];
        path.pop_back();
        if (!path.empty()) {
            path.back().deepest = std::max(path.back().deepest, d);
            path.back().below = std::min(kSaturated, path.back().below + made);
        }
    }
    shape.objects = objects[list.top()];
    // Without sharing, a list makes at most one object per reference plus the root, so it stays
    // within this bound whatever its size. The constant is a floor that leaves smaller lists room
    // for some sharing. In the example of 7 objects there are 4 references, which alone would
    // allow 5.
    shape.mostObjects = std::max(references + 1, kMostSharedListObjects);
    if (shape.objects > shape.mostObjects) shape.problem = ListProblem::TooManyObjects;
    return shape;
}

}  // namespace

ListShape propertyListShape(const char* bytes, size_t length, size_t depthLimit) {
    // The length is tested first because the comparison reads eight bytes. Data that does not
    // start this way is measured as XML.
    if (length >= 8 && std::string_view(bytes, 8) == "bplist00") {
        BinaryList list(reinterpret_cast<const uint8_t*>(bytes), length);
        if (!list.open()) return {};  // not readable: the reader refuses it
        return binaryShape(list, depthLimit);
    }
    // For XML just the nesting is measured; the object counts keep their defaults, since its text
    // has no shared references.
    if (!xmlNestingWithin(std::string_view(bytes, length), depthLimit)) return {ListProblem::TooDeep};
    return {};
}

// Gives the second half of a sentence that the caller begins with "Property list". depthLimit is
// used for the wording alone, so the caller can pass the limit on values instead of the one it
// measured with.
std::string describeListProblem(const ListShape& shape, size_t depthLimit) {
    switch (shape.problem) {
    case ListProblem::None: return {};
    case ListProblem::TooDeep: return "is nested deeper than " + std::to_string(depthLimit) + " levels";
    case ListProblem::Cyclic: return "has a container that holds itself (its references form a cycle)";
    case ListProblem::TooManyObjects:
        // At the cap the exact number is no longer known, so the text gives a lower bound instead.
        return "stands for more objects through shared references than it may make (" +
               (shape.objects >= (uint64_t{1} << 62) ? std::string("over 2^62") : std::to_string(shape.objects)) +
               ", at most " + std::to_string(shape.mostObjects) + ")";
    }
    return {};
}

namespace {

// Takes a code point that is not a surrogate; callers replace those first. 0xE9 lies below 0x800
// and becomes C3 A9: 0xC0 | 3, then 0x80 | 0x29.
void appendUTF8(std::string& out, uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Makes the objects of a binary list whose shape was measured (no cycle, depth and count bounded).
// Each object is decoded once: an immutable list hands the same object to every reference to it;
// mutable containers (and, when asked, leaves) are made once per reference, as each must be an
// object of its own.
class BinaryReader {
public:
    BinaryReader(const BinaryList& list, unsigned long options)
        : list_(list),
          mutableLeaves_(options == NSPropertyListMutableContainersAndLeaves),
          mutableContainers_(options == NSPropertyListMutableContainers || mutableLeaves_),
          made_(list.count()) {}

    // The list must have been opened and measured without a problem, because object and container
    // call each other along the references with no depth count.
    Ref<objc_object> read() { return object(list_.top()); }
    const std::string& failure() const { return failure_; }

private:
    // As in Reader, the innermost reason is kept and the null travels up through the containers.
    Ref<objc_object> fail(std::string why) {
        if (failure_.empty()) failure_ = std::move(why);
        return nullptr;
    }

    Ref<objc_object> object(uint64_t index) {
        if (index >= list_.count()) return fail("Corrupt binary property list (a reference to no object)");
        // An empty slot means the object has not been made yet, or is of a kind that has to be
        // made anew for this reference.
        if (made_[index]) return made_[index];
        uint64_t at = 0;
        if (!list_.offsetOf(index, at)) return fail("Corrupt binary property list (an object outside the list)");
        uint8_t kind = list_.marker(at) >> 4;
        bool container = kind == 0xA || kind == 0xC || kind == 0xD;
        Ref<objc_object> made = container ? this->container(index, at) : leaf(at);
        // Containers and leaves are judged separately: with mutable containers alone, strings and
        // numbers are still shared among the new containers. With mutable leaves nothing is
        // stored, so numbers are made again as well.
        bool shared = container ? !mutableContainers_ : !mutableLeaves_;
        if (made && shared) made_[index] = made;
        return made;
    }

    Ref<objc_object> leaf(uint64_t at) {
        const uint8_t* b = list_.bytes();
        uint8_t marker = b[at], kind = marker >> 4, info = marker & 0x0F;
        switch (kind) {
        case 0x0:
            // The low bits tell the two booleans apart, 08 for false and 09 for true. Other
            // markers of this kind, the null object among them, are refused.
            if (marker == 0x08 || marker == 0x09) return NSNumber::numberWithBool(marker == 0x09);
            return fail("Unknown object type in property list");
        case 0x1: {
            size_t size = size_t{1} << info;
            // Integers take 1, 2, 4, 8 or 16 bytes, so an exponent above 4 is refused. This must
            // pass before the bytes are read.
            if (info > 4 || !list_.fits(at + 1, size)) return fail("Corrupt binary property list (an integer)");
            // Sixteen-byte integers keep their low 64 bits.
            uint64_t v = list_.be(b + at + 1 + (size > 8 ? size - 8 : 0), std::min<size_t>(size, 8));
            return NSNumber::numberWithLongLong(static_cast<long long>(v));
        }
        case 0x2: {
            if ((info != 2 && info != 3) || !list_.fits(at + 1, size_t{1} << info))
                return fail("Corrupt binary property list (a real number)");
            // be has already put the bits in the machine's order, so copying them into a float
            // gives the value. It is widened to double, so the number has the kind that Reader
            // gives reals too.
            if (info == 2) {
                uint32_t bits = static_cast<uint32_t>(list_.be(b + at + 1, 4));
                float f;
                std::memcpy(&f, &bits, 4);
                return NSNumber::numberWithDouble(f);
            }
            uint64_t bits = list_.be(b + at + 1, 8);
            double d;
            std::memcpy(&d, &bits, 8);
            return NSNumber::numberWithDouble(d);
        }
        case 0x3: {
            // A date is an eight-byte double, hence the single accepted marker. It counts seconds
            // from the reference date and keeps its fraction.
            if (marker != 0x33 || !list_.fits(at + 1, 8)) return fail("Corrupt binary property list (a date)");
            uint64_t bits = list_.be(b + at + 1, 8);
            double t;
            std::memcpy(&t, &bits, 8);
            return NSDate::dateWithTimeIntervalSinceReferenceDate(t);
        }
        case 0x4:
        case 0x5:
        case 0x6: {
            uint64_t count = 0, pos = 0;
            // Text of kind 6 is counted in 16-bit units, so a count of 5 takes 10 bytes; data and
            // kind 5 text are counted in bytes. The limit of 2^62 keeps the doubled count from
            // wrapping.
            uint64_t unit = kind == 0x6 ? 2 : 1;
            if (!list_.countAfter(at, count, pos) || count > (uint64_t{1} << 62) || !list_.fits(pos, count * unit))
                return fail("Corrupt binary property list (data or text longer than the list)");
            const uint8_t* p = b + pos;
            if (kind == 0x4) {
                if (mutableLeaves_) {
                    Ref<NSMutableData> m = NSMutableData::data();
                    m->appendBytes(p, count);
                    return m;
                }
                return NSData::dataWithBytes(p, count);
            }
            std::string text;
            text.reserve(count);
            if (kind == 0x5) {
                for (uint64_t i = 0; i < count; ++i) appendUTF8(text, p[i]);  // bytes above 0x7F as Latin-1
            } else {
                for (uint64_t i = 0; i < count; ++i) {
                    uint32_t c = (uint32_t{p[2 * i]} << 8) | p[2 * i + 1];
                    // Joins a high and a low surrogate: D83D DE00 gives 0x10000 + (0x3D << 10) +
                    // 0x200 = 0x1F600, and the extra ++i skips the second unit. Testing i + 1
                    // keeps the look ahead inside the text. If the next unit is no low surrogate
                    // it is not consumed, and the following turn decodes it by itself.
                    if (c >= 0xD800 && c < 0xDC00 && i + 1 < count) {
                        uint32_t low = (uint32_t{p[2 * i + 2]} << 8) | p[2 * i + 3];
                        if (low >= 0xDC00 && low < 0xE000) {
                            c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                            ++i;
                        }
                    }
                    appendUTF8(text, c >= 0xD800 && c < 0xE000 ? 0xFFFD : c);  // a lone surrogate
                }
            }
            if (mutableLeaves_) return NSMutableString::stringWithString(text);
            return NSStr(text);
        }
        case 0x8: {
            // The low four bits hold the number of bytes less one, so 80 is followed by one byte
            // and 81 by two.
            if (!list_.fits(at + 1, info + 1u)) return fail("Corrupt binary property list (a UID)");
            uint64_t v = list_.be(b + at + 1, std::min<size_t>(info + 1u, 8));
            Ref<NSNumber> n = NSNumber::numberWithUnsignedLongLong(v);
            return NSDictionary::dictionaryWithPairs({{"CF$UID"_ns, n.get()}});
        }
        default: return fail("Unknown object type in property list");
        }
    }

    Ref<objc_object> container(uint64_t index, uint64_t at) {
        std::vector<uint64_t> refs;
        // references checks that the whole run of indexes lies among the objects, so refs can be
        // reserved for and walked without further range checks.
        if (!list_.references(index, refs)) return fail("Corrupt binary property list (a container)");
        if ((list_.marker(at) >> 4) != 0xD) {  // an array, or a set read as an array
            NSArray::Items items;
            items.reserve(refs.size());
            for (uint64_t ref : refs) {
                Ref<objc_object> item = object(ref);
                // Whatever made the item fail has already stored its reason, so the null is passed
                // on as it is.
                if (!item) return nullptr;
                items.push_back(std::move(item));
            }
            Ref<NSArray> a = NSArray::arrayWithVector(std::move(items));
            if (mutableContainers_) return NSMutableArray::arrayWithArray(a);
            return a;
        }
        Ref<NSMutableDictionary> d = NSMutableDictionary::dictionary();
        // Keys fill the first half of refs and values the second. With two entries the order is k0
        // k1 v0 v1, so key 1 at index 1 belongs to the value at 2 + 1 = 3.
        size_t entries = refs.size() / 2;
        for (size_t i = 0; i < entries; ++i) {
            Ref<objc_object> key = object(refs[i]);
            if (!key) return nullptr;
            auto* text = dynamic_cast<NSString*>(key.get());
            if (!text) return fail("Corrupt binary property list (a dictionary key that is not text)");
            // A mutable key could change after it was stored and no longer be found by its hash.
            // The assignment may release the string that text points to, so text is not used after
            // this line.
            if (mutableLeaves_) key = NSString::stringWithString(text);  // keys stay immutable
            Ref<objc_object> value = object(refs[entries + i]);
            if (!value) return nullptr;
            // When a key occurs twice, the later entry replaces the earlier one.
            d->setObject(value, key);
        }
        if (mutableContainers_) return d;
        return NSDictionary::dictionaryWithDictionary(d);
    }

    // Held by reference, so the list, and the bytes it borrows, must outlive the reader.
    const BinaryList& list_;
    // The order of these two matters: members are initialized as declared, and mutableContainers_
    // is computed from mutableLeaves_.
    bool mutableLeaves_, mutableContainers_;
    // One slot per object of the list, by its index; filled after an object is complete, and just
    // for those that may be shared.
    std::vector<Ref<objc_object>> made_;
    std::string failure_;
};

}  // namespace

}  // namespace foundation

Ref<objc_object> NSPropertyListSerialization::propertyListWithData(const Ref<NSData>& data,
                                                                   NSPropertyListReadOptions options,
                                                                   NSPropertyListFormat* format, Ref<NSError>* error) {
    // Cleared first, so that after a success the caller finds null here.
    if (error) *error = nullptr;
    auto failWith = [&](const std::string& detail) -> Ref<objc_object> {
        if (error) *error = makePlistError(NSPropertyListReadCorruptError, kReadFailed, detail);
        return nullptr;
    };
    if (!data || data->length() == 0) return failWith("Cannot parse a nil or zero-length data");
    // libplist takes lengths as 32-bit values; past this point the cast below loses nothing.
    if (data->length() > UINT32_MAX) return failWith("Property list data too large");
    const char* bytes = reinterpret_cast<const char*>(data->bytes());
    uint32_t len = static_cast<uint32_t>(data->length());
    // This answer picks the reader and the level limit. A value at depth 512 is on level 513 in a
    // binary list and on level 514 in XML, where the plist element comes first.
    bool binary = plist_is_binary(bytes, len);
    // What the readers take: values down to level kMaxDepth (kMaxDepth + 1 levels), and in XML the
    // plist element above them.
    foundation::ListShape shape = foundation::propertyListShape(bytes, len, kPlistMaxDepth + (binary ? 1 : 2));
    if (shape.problem != foundation::ListProblem::None)
        return failWith("Property list " + foundation::describeListProblem(shape, kPlistMaxDepth));
    Ref<objc_object> result;
    if (binary) {
        foundation::BinaryList list(reinterpret_cast<const uint8_t*>(bytes), len);
        // Opened a second time because propertyListShape keeps its own list and reports no problem
        // for one it cannot open. This is where such data is refused.
        if (!list.open()) return failWith("Corrupt binary property list");
        foundation::BinaryReader reader(list, options);
        result = reader.read();
        if (!result) return failWith(reader.failure());
    } else {
        plist_t root = nullptr;
        plist_from_xml(bytes, len, &root);
        // root started as null and stays so when parsing fails, so the pointer is what is tested.
        if (!root) return failWith("Malformed XML property list (or unsupported format)");
        Reader reader{options, {}};
        result = reader.read(root, 0);
        // The tree is freed before the result is tested, so it is released on failure as well.
        // reader.failure is a string of its own and remains valid.
        plist_free(root);
        if (!result) return failWith(reader.failure);
    }
    // Set on success alone; after a failure the caller's format variable keeps its old value.
    if (format) *format = binary ? NSPropertyListBinaryFormat_v1_0 : NSPropertyListXMLFormat_v1_0;
    return result;
}
