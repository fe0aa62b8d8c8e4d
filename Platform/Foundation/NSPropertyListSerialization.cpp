// NSPropertyListSerialization over libplist.
//
// The XML form is written here directly, so that it reads like the platform's (tabs, <dict/> for an
// empty dictionary, reals in their shortest round-trip form: 0.1 not 0.10000000000000001); the
// binary form is made by libplist, and both forms are read by libplist.
//
// Limits of this implementation: integers are kept as 64-bit signed values in the binary form and
// on reading (an unsigned value above 2^63-1 reads back negative); dates keep whole seconds in the
// XML form and microseconds in the binary form. A UID (found only in keyed
// archives) reads as a dictionary {"CF$UID": n}, as the XML form spells it.
#include "Foundation/NSPropertyListSerialization.h"

#include <plist/plist.h>

#include <charconv>
#include <cstdio>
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

OBJC_IMPLEMENTATION(NSPropertyListSerialization) {}

namespace {

constexpr size_t kMaxDepth = 512;

Ref<NSError> makeError(long code, std::string_view description, std::string_view detail) {
    Ref<NSString> desc = NSStr(description), dbg = NSStr(detail);
    return NSError::errorWithDomain(NSCocoaErrorDomain, code,
                                    NSDictionary::dictionaryWithPairs(
                                        {{NSLocalizedDescriptionKey, desc.get()}, {NSDebugDescriptionErrorKey, dbg.get()}}));
}

constexpr std::string_view kWriteFailed = "The data couldn’t be written because it isn’t in the correct format.";
constexpr std::string_view kReadFailed = "The data couldn’t be read because it isn’t in the correct format.";

std::string className(id obj) { return objc::class_getName(objc::object_getClass(obj)); }

// Checks that obj is a property list; `why` receives the first problem.
bool validate(id obj, std::string& why, size_t depth = 0) {
    if (depth > kMaxDepth) return why = "Property list nested too deeply (or cyclic)", false;
    if (!obj) return why = "Property list invalid for format: nil object", false;
    if (dynamic_cast<NSString*>(obj) || dynamic_cast<NSData*>(obj)) return true;
    if (dynamic_cast<NSNumber*>(obj) || dynamic_cast<NSDate*>(obj)) return true;
    if (auto* a = dynamic_cast<NSArray*>(obj)) {
        for (auto& item : a->items())
            if (!validate(item.get(), why, depth + 1)) return false;
        return true;
    }
    if (auto* d = dynamic_cast<NSDictionary*>(obj)) {
        bool ok = true;
        d->forEach([&](id key, id value) {
            if (!ok) return;
            if (!dynamic_cast<NSString*>(key)) {
                why = "Property list invalid for format: dictionary key of class " + className(key) + " is not a string";
                ok = false;
            } else if (!validate(value, why, depth + 1)) {
                ok = false;
            }
        });
        return ok;
    }
    why = "Property list invalid for format (property lists cannot contain objects of type '" + className(obj) + "')";
    return false;
}

// XML -------------------------------------------------------------------------------------------

void appendEscaped(std::string& out, std::string_view s) {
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
    out.append(s.data() + run, s.size() - run);
}

void appendReal(std::string& out, double d, bool isFloat) {
    if (std::isnan(d)) { out += "nan"; return; }
    if (std::isinf(d)) { out += d > 0 ? "+infinity" : "-infinity"; return; }
    if (d == 0) d = 0;  // a negative zero is written 0, not -0
    char buf[64];
    auto r = isFloat ? std::to_chars(buf, buf + sizeof buf, static_cast<float>(d)) : std::to_chars(buf, buf + sizeof buf, d);
    out.append(buf, r.ptr);
}

void writeXML(std::string& out, id obj, size_t depth) {
    std::string indent(depth, '\t');
    out += indent;
    if (auto* s = dynamic_cast<NSString*>(obj)) {
        out += "<string>";
        appendEscaped(out, s->utf8());
        out += "</string>\n";
    } else if (auto* n = dynamic_cast<NSNumber*>(obj)) {
        char buf[32];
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
        time_t t = static_cast<time_t>(std::floor(date->timeIntervalSince1970()));
        struct tm tm {};
        gmtime_r(&t, &tm);
        char buf[64];
        std::snprintf(buf, sizeof buf, "<date>%04d-%02d-%02dT%02d:%02d:%02dZ</date>\n", tm.tm_year + 1900,
                      tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
        out += buf;
    } else if (auto* data = dynamic_cast<NSData*>(obj)) {
        out += "<data>\n";
        std::string b64 = data->base64EncodedString()->utf8();
        for (size_t i = 0; i < b64.size(); i += 68) {
            out += indent;
            out.append(b64, i, 68);
            out += '\n';
        }
        out += indent;
        out += "</data>\n";
    } else if (auto* a = dynamic_cast<NSArray*>(obj)) {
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
    if (auto* s = dynamic_cast<NSString*>(obj)) return plist_new_string(s->UTF8String());
    if (auto* n = dynamic_cast<NSNumber*>(obj)) {
        switch (n->kind()) {
        case NSNumber::Kind::Bool: return plist_new_bool(n->boolValue());
        case NSNumber::Kind::Signed: return plist_new_uint(static_cast<uint64_t>(n->longLongValue()));
        case NSNumber::Kind::Unsigned: return plist_new_uint(n->unsignedLongLongValue());
        case NSNumber::Kind::Double:
        case NSNumber::Kind::Float: return plist_new_real(n->doubleValue());
        }
    }
    if (auto* date = dynamic_cast<NSDate*>(obj)) {
        double t = date->timeIntervalSinceReferenceDate();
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
    std::string failure;

    Ref<objc_object> fail(std::string why) {
        if (failure.empty()) failure = std::move(why);
        return nullptr;
    }

    Ref<objc_object> read(plist_t node, size_t depth) {
        if (depth > kMaxDepth) return fail("Property list nested too deeply");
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
            std::unique_ptr<char, decltype(&std::free)> guard(s, &std::free);
            if (mutableLeaves) return NSMutableString::stringWithString(s ? s : "");
            return NSStr(s ? s : "");
        }
        case PLIST_DATA: {
            char* bytes = nullptr;
            uint64_t len = 0;
            plist_get_data_val(node, &bytes, &len);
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
            while (it) {
                char* key = nullptr;
                plist_t value = nullptr;
                plist_dict_next_item(node, it, &key, &value);
                std::unique_ptr<char, decltype(&std::free)> guard(key, &std::free);
                if (!value) break;
                Ref<objc_object> v = read(value, depth + 1);
                if (!v) {
                    ok = false;
                    break;
                }
                Ref<NSString> k = NSStr(key ? key : "");
                d->setObject(v, k.get());
            }
            std::free(it);
            if (!ok) return nullptr;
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
            return NSDate::dateWithTimeIntervalSinceReferenceDate(sec + usec / 1e6);
        }
        default: return fail("Unknown object type in property list");
        }
    }
};

}  // namespace

bool NSPropertyListSerialization::propertyListIsValidForFormat(id plist, NSPropertyListFormat format) {
    if (format != NSPropertyListXMLFormat_v1_0 && format != NSPropertyListBinaryFormat_v1_0) return false;
    std::string why;
    return validate(plist, why);
}

Ref<NSData> NSPropertyListSerialization::dataWithPropertyList(const Ref<objc_object>& plist,
                                                              NSPropertyListFormat format,
                                                              NSPropertyListWriteOptions, Ref<NSError>* error) {
    if (error) *error = nullptr;
    if (format != NSPropertyListXMLFormat_v1_0 && format != NSPropertyListBinaryFormat_v1_0) {
        if (error)
            *error = makeError(NSPropertyListWriteInvalidError, kWriteFailed,
                               "Property list format " + std::to_string(format) + " cannot be written");
        return nullptr;
    }
    std::string why;
    if (!validate(plist, why)) {
        if (error) *error = makeError(NSPropertyListWriteInvalidError, kWriteFailed, why);
        return nullptr;
    }
    if (format == NSPropertyListXMLFormat_v1_0) {
        std::string out =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
            "<plist version=\"1.0\">\n";
        writeXML(out, plist, 0);
        out += "</plist>\n";
        return NSData::dataWithVector(std::vector<uint8_t>(out.begin(), out.end()));
    }
    plist_t node = toNode(plist);
    char* bin = nullptr;
    uint32_t len = 0;
    plist_to_bin(node, &bin, &len);
    plist_free(node);
    if (!bin) {
        if (error) *error = makeError(NSPropertyListWriteStreamError, kWriteFailed, "Binary property list writing failed");
        return nullptr;
    }
    Ref<NSData> data = NSData::dataWithBytes(bin, len);
    plist_to_bin_free(bin);
    return data;
}

namespace foundation {

namespace {

// XML: every element that is opened and not closed at once counts a level (containers are elements;
// other nested elements cost libplist's reader the same recursion).
bool xmlNestingWithin(std::string_view text, size_t limit) {
    size_t depth = 0;
    for (size_t i = text.find('<'); i != std::string_view::npos; i = text.find('<', i)) {
        std::string_view rest = text.substr(i);
        if (rest.starts_with("<!--")) {
            size_t end = text.find("-->", i + 4);
            i = end == std::string_view::npos ? text.size() : end + 3;
            continue;
        }
        if (rest.starts_with("<![CDATA[")) {
            size_t end = text.find("]]>", i + 9);
            i = end == std::string_view::npos ? text.size() : end + 3;
            continue;
        }
        size_t end = text.find('>', i);
        if (end == std::string_view::npos) break;
        std::string_view tag = text.substr(i + 1, end - i - 1);
        i = end + 1;
        if (tag.empty() || tag.front() == '?' || tag.front() == '!') continue;  // declarations
        if (tag.front() == '/') {
            if (depth > 0) --depth;
        } else if (tag.back() != '/' && ++depth > limit) {
            return false;
        }
    }
    return true;
}

// Binary ("bplist00"): the objects form a graph through their references. The depth of each
// container is found from its children's (each object once, without recursion); a reference back
// to a container being measured is a cycle and counts as too deep.
class BinaryDepth {
public:
    BinaryDepth(const uint8_t* bytes, size_t length) : b_(bytes), n_(length) {}

    bool within(size_t limit) {
        if (n_ < 8 + 32) return true;
        const uint8_t* trailer = b_ + n_ - 32;
        offsetSize_ = trailer[6];
        refSize_ = trailer[7];
        uint64_t count = be(trailer + 8, 8), top = be(trailer + 16, 8), table = be(trailer + 24, 8);
        if (offsetSize_ == 0 || offsetSize_ > 8 || refSize_ == 0 || refSize_ > 8 || count == 0 || top >= count ||
            table >= n_ || count > (n_ - table) / offsetSize_)
            return true;  // not readable: libplist refuses it
        count_ = count;
        table_ = table;
        std::vector<uint32_t> depth(count_, 0);    // 0: not measured yet
        std::vector<uint8_t> onPath(count_, 0);
        struct Frame {
            uint64_t object;
            std::vector<uint64_t> children;
            size_t next = 0;
            uint32_t deepest = 0;
        };
        std::vector<Frame> path;
        auto enter = [&](uint64_t object) {
            onPath[object] = 1;
            path.push_back({object, children(object)});
        };
        enter(top);
        while (!path.empty()) {
            if (path.size() > limit) return false;
            Frame& f = path.back();
            if (f.next < f.children.size()) {
                uint64_t child = f.children[f.next++];
                if (child >= count_) continue;  // a dangling reference: libplist refuses it
                if (onPath[child]) return false;
                if (depth[child] == 0) {
                    enter(child);
                    continue;
                }
                f.deepest = std::max(f.deepest, depth[child]);
                continue;
            }
            uint32_t d = f.deepest + 1;
            if (d > limit) return false;
            depth[f.object] = d;
            onPath[f.object] = 0;
            path.pop_back();
            if (!path.empty()) path.back().deepest = std::max(path.back().deepest, d);
        }
        return true;
    }

private:
    uint64_t be(const uint8_t* p, size_t size) const {
        uint64_t v = 0;
        for (size_t i = 0; i < size; ++i) v = (v << 8) | p[i];
        return v;
    }
    // The references of a container (an array's items, a set's members, a dictionary's keys and
    // values); none for other objects or what cannot be read.
    std::vector<uint64_t> children(uint64_t object) const {
        uint64_t at = be(b_ + table_ + object * offsetSize_, offsetSize_);
        if (at >= table_) return {};
        uint8_t marker = b_[at], kind = marker >> 4;
        if (kind != 0xA && kind != 0xC && kind != 0xD) return {};
        uint64_t entries = marker & 0x0F, pos = at + 1;
        if (entries == 0x0F) {  // the count follows as an integer object
            if (pos >= table_ || (b_[pos] >> 4) != 0x1) return {};
            size_t size = size_t{1} << (b_[pos] & 0x0F);
            if (size > 8 || pos + 1 + size > table_) return {};
            entries = be(b_ + pos + 1, size);
            pos += 1 + size;
        }
        uint64_t refs = kind == 0xD ? entries * 2 : entries;
        if (entries > table_ || refs > (table_ - pos) / refSize_) return {};
        std::vector<uint64_t> out(refs);
        for (uint64_t i = 0; i < refs; ++i) out[i] = be(b_ + pos + i * refSize_, refSize_);
        return out;
    }

    const uint8_t* b_;
    size_t n_;
    size_t offsetSize_ = 0, refSize_ = 0;
    uint64_t count_ = 0, table_ = 0;
};

}  // namespace

bool propertyListNestingWithin(const char* bytes, size_t length, size_t limit) {
    if (length >= 8 && std::string_view(bytes, 8) == "bplist00")
        return BinaryDepth(reinterpret_cast<const uint8_t*>(bytes), length).within(limit);
    return xmlNestingWithin(std::string_view(bytes, length), limit);
}

}  // namespace foundation

Ref<objc_object> NSPropertyListSerialization::propertyListWithData(const Ref<NSData>& data,
                                                                   NSPropertyListReadOptions options,
                                                                   NSPropertyListFormat* format, Ref<NSError>* error) {
    if (error) *error = nullptr;
    auto failWith = [&](const std::string& detail) -> Ref<objc_object> {
        if (error) *error = makeError(NSPropertyListReadCorruptError, kReadFailed, detail);
        return nullptr;
    };
    if (!data || data->length() == 0) return failWith("Cannot parse a nil or zero-length data");
    if (data->length() > UINT32_MAX) return failWith("Property list data too large");
    const char* bytes = reinterpret_cast<const char*>(data->bytes());
    uint32_t len = static_cast<uint32_t>(data->length());
    bool binary = plist_is_binary(bytes, len);
    // What the reader below takes: values down to level kMaxDepth (kMaxDepth + 1 levels), and in XML
    // the plist element above them.
    if (!foundation::propertyListNestingWithin(bytes, len, kMaxDepth + (binary ? 1 : 2)))
        return failWith("Property list nested deeper than " + std::to_string(kMaxDepth) + " levels (or cyclic)");
    plist_t root = nullptr;
    if (binary) plist_from_bin(bytes, len, &root);
    else plist_from_xml(bytes, len, &root);
    if (!root)
        return failWith(binary ? "Corrupt binary property list" : "Malformed XML property list (or unsupported format)");
    Reader reader{options, {}};
    Ref<objc_object> result = reader.read(root, 0);
    plist_free(root);
    if (!result) return failWith(reader.failure);
    if (format) *format = binary ? NSPropertyListBinaryFormat_v1_0 : NSPropertyListXMLFormat_v1_0;
    return result;
}
