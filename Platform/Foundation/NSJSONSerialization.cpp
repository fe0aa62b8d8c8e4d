// NSJSONSerialization: a direct writer into one growing buffer, and a reader over rapidjson's SAX
// reader that builds the Foundation objects as the text is read (members in order, number kinds kept).
#include "Foundation/NSJSONSerialization.h"

#include "Foundation/JSONWriter.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>
#include <rapidjson/error/en.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>
#include <span>

#include "Foundation/NSData.h"
#include "Foundation/NSDictionary.h"
#include "Foundation/NSValue.h"
#include "Foundation/UTF8_internal.h"

// Turns Foundation objects into JSON text and JSON text into Foundation objects. Writing goes
// through Writer, which recursively appends to a string it does not own: stringWithJSONObject
// gives it a fresh one, and JSONWriter::value lends it the buffer that its other calls fill piece
// by piece. Reading strips a byte order mark, lets LeftOutValues cut unwanted top-level values out
// of the text when it can, and feeds rapidjson's events to a Builder, whose stack of open
// containers ends in one root. Inside, a failure is a false return with a text beside it; the
// public methods turn it into an NSError.
OBJC_IMPLEMENTATION(NSJSONSerialization) {}

// Counts open brackets in one pass without parsing, so a true answer says nothing about whether
// the text is JSON. Brackets inside strings do not count, which is why quotes and backslashes are
// followed. With a limit of 2, "[[1]]" passes and "[[[" fails at its third bracket.
bool NSJSONSerialization::nestingWithin(std::string_view text, size_t limit) {
    size_t depth = 0;
    bool inString = false, escaped = false;
    for (char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit) return false;
        } else if ((c == ']' || c == '}') && depth > 0) {
            // The depth > 0 test above keeps a stray closing bracket from wrapping the unsigned
            // depth round to a huge value.
            --depth;
        }
    }
    return true;
}

namespace {

constexpr size_t kMaxDepth = NSJSONSerialization::kMaxNesting;

// The description is the general sentence for the whole operation; the detail says what was wrong
// with this object or text and goes under the debug key.
Ref<NSError> makeError(long code, std::string_view description, std::string_view detail) {
    Ref<NSString> desc = NSStr(description), dbg = NSStr(detail);
    return NSError::errorWithDomain(NSCocoaErrorDomain, code,
                                    NSDictionary::dictionaryWithPairs(
                                        {{NSLocalizedDescriptionKey, desc.get()}, {NSDebugDescriptionErrorKey, dbg.get()}}));
}

constexpr std::string_view kWriteFailed = "The data couldn’t be written because it isn’t in the correct format.";
constexpr std::string_view kReadFailed = "The data couldn’t be read because it isn’t in the correct format.";

// Writing ------------------------------------------------------------------------------------------

void appendDouble(std::string& out, double d, bool isFloat) {
    if (d == 0) d = 0;  // a negative zero is written 0, not -0
    char buf[64];
    // Without a precision, to_chars writes the shortest text that reads back as the same value of
    // the type it is given. A float must therefore be narrowed first: 0.1f is written 0.1, while
    // the same value as a double would give 0.10000000149011612.
    std::to_chars_result r = isFloat ? std::to_chars(buf, buf + sizeof buf, static_cast<float>(d))
                                     : std::to_chars(buf, buf + sizeof buf, d);
    out.append(buf, static_cast<size_t>(r.ptr - buf));
}

void appendInteger(std::string& out, long long v) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, static_cast<size_t>(r.ptr - buf));
}

void appendUnsigned(std::string& out, unsigned long long v) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, static_cast<size_t>(r.ptr - buf));
}

// Which bytes a JSON string writes escaped: the quote, the backslash, the slash (when asked) and
// the control characters.
struct EscapeTable {
    bool escaped[256] = {};
    constexpr EscapeTable() {
        for (int c = 0; c < 0x20; ++c) escaped[c] = true;
        escaped[static_cast<unsigned char>('"')] = true;
        escaped[static_cast<unsigned char>('\\')] = true;
        // Marked for every caller; appendJSONString ignores this entry when its escapeSlash is
        // false.
        escaped[static_cast<unsigned char>('/')] = true;
    }
};
constexpr EscapeTable kEscapes;

// Whether any of the eight bytes of `word` is written escaped: a control character, the quote, the
// backslash or (when asked) the slash. Bytes of UTF-8 sequences (0x80 and above) never are.
inline bool wordNeedsEscape(uint64_t word, bool escapeSlash) {
    constexpr uint64_t ones = 0x0101010101010101ULL, highs = 0x8080808080808080ULL;
    // Leaves a high bit set if some byte is zero: 0x00 - 0x01 borrows and sets the bit, and ~w
    // drops bytes that had it set already. A borrow can also mark the byte above a real zero, so
    // the result tells whether there is one, not exactly where. XOR with a repeated character, as
    // below, turns that character's bytes into zeros.
    auto hasZero = [](uint64_t w) { return (w - ones) & ~w & highs; };
    // The same trick with 0x20 in place of 1: 0x1F - 0x20 sets the high bit and is caught, 0x20 -
    // 0x20 does not. ~word keeps bytes such as 0xC3 out.
    uint64_t control = (word - ones * 0x20) & ~word & highs;  // a byte below 0x20
    uint64_t special = hasZero(word ^ (ones * '"')) | hasZero(word ^ (ones * '\\'));
    if (escapeSlash) special |= hasZero(word ^ (ones * '/'));
    return (control | special) != 0;
}

void appendJSONString(std::string& out, std::string_view s, bool escapeSlash) {
    static const char* const hex = "0123456789abcdef";
    // Most strings need no escape: they are written in one append. The text is looked at eight bytes
    // at a time up to the first word that may hold a byte to escape, then byte by byte.
    size_t run = 0;  // start of the pending run of characters that need no escape
    size_t i = 0;
    auto needsEscape = [&](unsigned char c) { return kEscapes.escaped[c] && (c != '/' || escapeSlash); };
    for (uint64_t word; i + 8 <= s.size(); i += 8) {
        // memcpy reads the word at any alignment, which a cast pointer could not do validly.
        std::memcpy(&word, s.data() + i, 8);
        // i stays at the start of this word, so the loop below finds the exact byte. That loop
        // also covers the last seven bytes or fewer, which do not fill a word.
        if (wordNeedsEscape(word, escapeSlash)) break;
    }
    while (i < s.size() && !needsEscape(static_cast<unsigned char>(s[i]))) ++i;
    if (i == s.size()) {
        out.reserve(out.size() + s.size() + 2);
        out += '"';
        out.append(s);
        out += '"';
        return;
    }
    out += '"';
    // Goes on from the first byte to escape; run is still 0, so the clean prefix is copied
    // together with the first escape. For a/b with escapeSlash, i starts at 1: "a" is appended,
    // then the escaped slash, run becomes 2, and the "b" is appended after the loop.
    for (; i < s.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (!needsEscape(c)) continue;
        const char* esc = nullptr;
        char uesc[7];
        switch (c) {
        case '"': esc = "\\\""; break;
        case '\\': esc = "\\\\"; break;
        case '/': esc = "\\/"; break;
        case '\b': esc = "\\b"; break;
        case '\f': esc = "\\f"; break;
        case '\n': esc = "\\n"; break;
        case '\r': esc = "\\r"; break;
        case '\t': esc = "\\t"; break;
        default:
            // Control characters without a short form get four hex digits, of which the first two
            // are 0 because c is below 0x20 here: 0x1F ends in 1f.
            uesc[0] = '\\'; uesc[1] = 'u'; uesc[2] = '0'; uesc[3] = '0';
            uesc[4] = hex[c >> 4]; uesc[5] = hex[c & 15]; uesc[6] = 0;
            esc = uesc;
        }
        out.append(s.data() + run, i - run);
        out += esc;
        run = i + 1;
    }
    out.append(s.data() + run, s.size() - run);
    out += '"';
}

// Writes one value and all it holds by recursion. Every write method answers false as soon as
// something cannot be written, and the callers stop at once; out then keeps the text appended so
// far, so whoever owns the buffer must discard it or count it as broken.
struct Writer {
    unsigned long options;
    std::string& out;
    std::string failure;  // the first problem met

    bool pretty() const { return options & NSJSONWritingPrettyPrinted; }
    void newline(size_t depth) {
        out += '\n';
        out.append(depth * 2, ' ');
    }
    bool fail(std::string why) {
        // Answers false so that a caller can return the call itself. A text already there is kept,
        // since the first failure is the cause.
        if (failure.empty()) failure = std::move(why);
        return false;
    }

    bool write(id obj, size_t depth) {
        // The outermost value has the depth its caller passes, and each container hands its
        // members one more. The limit bounds the recursion, and also ends it for a container that
        // holds itself.
        if (depth > kMaxDepth) return fail("Too many nested arrays or dictionaries in JSON write");
        if (!obj) return fail("Invalid type in JSON write (nil)");
        // The plain classes by their class first; subclasses by their type below.
        Class cls = obj->isa;
        // Comparing class pointers is cheap and settles the common cases; the dynamic_casts
        // further down cost more and serve subclasses and null.
        if (cls == NSString::class_() || cls == NSMutableString::class_()) {
            appendJSONString(out, static_cast<NSString*>(obj)->utf8(), !(options & NSJSONWritingWithoutEscapingSlashes));
            return true;
        }
        if (cls == NSNumber::class_()) return writeNumber(static_cast<NSNumber*>(obj));
        if (cls == NSDictionary::class_() || cls == NSMutableDictionary::class_())
            return writeDictionary(static_cast<NSDictionary*>(obj), depth);
        if (cls == NSArray::class_() || cls == NSMutableArray::class_()) return writeArray(static_cast<NSArray*>(obj), depth);
        if (auto* s = dynamic_cast<NSString*>(obj)) {
            appendJSONString(out, s->utf8(), !(options & NSJSONWritingWithoutEscapingSlashes));
            return true;
        }
        if (auto* n = dynamic_cast<NSNumber*>(obj)) return writeNumber(n);
        if (dynamic_cast<NSNull*>(obj)) {
            out += "null";
            return true;
        }
        if (auto* a = dynamic_cast<NSArray*>(obj)) return writeArray(a, depth);
        if (auto* d = dynamic_cast<NSDictionary*>(obj)) return writeDictionary(d, depth);
        return fail(std::string("Invalid type in JSON write (") + objc::class_getName(objc::object_getClass(obj)) + ")");
    }

    bool writeNumber(NSNumber* n) {
        switch (n->kind()) {
        // Truth values are numbers too; only their kind makes them come out as true and false and
        // not as 1 and 0.
        case NSNumber::Kind::Bool: out += n->boolValue() ? "true" : "false"; return true;
        case NSNumber::Kind::Signed: appendInteger(out, n->longLongValue()); return true;
        // Values above the largest long long need the unsigned path: read as signed,
        // 18446744073709551615 would come out as -1.
        case NSNumber::Kind::Unsigned: appendUnsigned(out, n->unsignedLongLongValue()); return true;
        case NSNumber::Kind::Double:
        case NSNumber::Kind::Float: {
            double d = n->doubleValue();
            // JSON has no notation for NaN or infinity, so these fail the whole write. isWritable
            // must refuse the same values.
            if (std::isnan(d)) return fail("Invalid number value (NaN) in JSON write");
            if (std::isinf(d)) return fail("Invalid number value (infinite) in JSON write");
            appendDouble(out, d, n->kind() == NSNumber::Kind::Float);
            return true;
        }
        }
        return true;
    }

    bool writeArray(NSArray* a, size_t depth) {
        out += '[';
        // An empty container still takes a blank line when pretty: at depth 0 the result is a
        // bracket, two line breaks and the closing bracket. The same holds for dictionaries.
        if (pretty() && a->empty()) {
            out += '\n';
            newline(depth);
        }
        bool first = true;
        for (auto& item : a->items()) {
            if (!first) out += ',';
            first = false;
            // Members are indented one level deeper than the brackets, by two spaces a level, and
            // the closing bracket returns to the container's own depth.
            if (pretty()) newline(depth + 1);
            if (!write(item.get(), depth + 1)) return false;
        }
        if (pretty() && !a->empty()) newline(depth);
        out += ']';
        return true;
    }

    bool writeDictionary(NSDictionary* d, size_t depth) {
        // The members are gathered first so that keys can be checked and sorted before the opening
        // brace is written. The pointers are borrowed from the dictionary, which must not change
        // until the loop below is done.
        std::vector<std::pair<NSString*, id>> members;
        members.reserve(d->count());
        bool badKey = false;
        d->forEach([&](id key, id value) {
            Class keyClass = key->isa;
            auto* k = keyClass == NSString::class_() || keyClass == NSMutableString::class_() ? static_cast<NSString*>(key)
                                                                                               : dynamic_cast<NSString*>(key);
            if (!k) badKey = true;
            members.emplace_back(k, value);
        });
        // Must come before the sort and the writing loop, which both dereference the keys: a key
        // that is not a string was stored as null.
        if (badKey) return fail("Invalid (non-string) key in JSON dictionary");
        // Sorts by the bytes of the UTF-8 text, not by a language's rules: "Z" comes before "a",
        // and "10" before "9". Without the option the order is that of forEach.
        if (options & NSJSONWritingSortedKeys)
            std::stable_sort(members.begin(), members.end(),
                             [](const auto& a, const auto& b) { return a.first->utf8() < b.first->utf8(); });
        out += '{';
        if (pretty() && members.empty()) {
            out += '\n';
            newline(depth);
        }
        bool first = true;
        bool escapeSlash = !(options & NSJSONWritingWithoutEscapingSlashes);
        for (auto& [k, v] : members) {
            if (!first) out += ',';
            first = false;
            if (pretty()) newline(depth + 1);
            appendJSONString(out, k->utf8(), escapeSlash);
            out += pretty() ? " : " : ":";
            if (!write(v, depth + 1)) return false;
        }
        if (pretty() && !members.empty()) newline(depth);
        out += '}';
        return true;
    }
};

// A null object is neither, so nil fails the top-level check with no test of its own.
bool isContainer(id obj) { return dynamic_cast<NSArray*>(obj) || dynamic_cast<NSDictionary*>(obj); }

// What Writer::write accepts, checked without writing.
bool isWritable(id obj, size_t depth) {
    // Must refuse what Writer::write refuses, with the same depth count, or isValidJSONObject
    // would approve objects that then fail to be written.
    if (!obj || depth > kMaxDepth) return false;
    Class cls = obj->isa;
    if (cls == NSString::class_() || cls == NSMutableString::class_()) return true;
    auto* n = cls == NSNumber::class_() ? static_cast<NSNumber*>(obj) : dynamic_cast<NSNumber*>(obj);
    if (n) {
        bool floating = n->kind() == NSNumber::Kind::Double || n->kind() == NSNumber::Kind::Float;
        return !floating || std::isfinite(n->doubleValue());
    }
    auto* d = cls == NSDictionary::class_() || cls == NSMutableDictionary::class_() ? static_cast<NSDictionary*>(obj)
                                                                                  : dynamic_cast<NSDictionary*>(obj);
    if (d) {
        bool ok = true;
        d->forEach([&](id key, id value) {
            // forEach is not stopped from here; once ok is false, the short circuit skips the
            // checks of the remaining members.
            ok = ok && key && (key->isa == NSString::class_() || dynamic_cast<NSString*>(key)) && isWritable(value, depth + 1);
        });
        return ok;
    }
    auto* a = cls == NSArray::class_() || cls == NSMutableArray::class_() ? static_cast<NSArray*>(obj)
                                                                        : dynamic_cast<NSArray*>(obj);
    if (a) {
        for (auto& item : a->items())
            if (!isWritable(item.get(), depth + 1)) return false;
        return true;
    }
    return dynamic_cast<NSString*>(obj) || dynamic_cast<NSNull*>(obj);
}

// Reading ------------------------------------------------------------------------------------------

// The reader's events, as rapidjson's reader hands them over (strings with their length: a string
// may hold U+0000).
class Builder {
public:
    // The span is only a view: the names passed as skipped must outlive the Builder.
    Builder(unsigned long options, std::span<const std::string_view> skipped = {}) : options_(options), skipped_(skipped) {}

    Ref<objc_object> root;
    std::string failure;

    // Each event answers true to go on; false makes rapidjson stop with a termination error. A
    // scalar first asks skipScalar, which also uses up the mark that Key left for a left-out
    // member.
    bool Null() { return skipScalar() || add(NSNull::null()); }
    bool Bool(bool v) { return skipScalar() || add(NSNumber::numberWithBool(v)); }
    bool Int(int v) { return Int64(v); }
    bool Uint(unsigned v) { return Int64(v); }
    bool Int64(int64_t v) {
        if (skipScalar()) return true;
        if (v < 0 || v >= kSmallIntegers) return add(NSNumber::numberWithLongLong(v));
        // Whole numbers from 0 to 255 are made on first use and shared within this text. Negative
        // and larger ones get an object each.
        Ref<NSNumber>& shared = smallIntegers_[v];
        if (!shared) shared = NSNumber::numberWithLongLong(v);
        return add(shared);
    }
    bool Uint64(uint64_t v) {
        if (skipScalar()) return true;
        // Numbers that fit a signed 64-bit integer take the signed path, so 5000000000 gets the
        // same kind as 5. Only values above INT64_MAX become unsigned numbers.
        if (v <= static_cast<uint64_t>(INT64_MAX)) return Int64(static_cast<int64_t>(v));
        return add(NSNumber::numberWithUnsignedLongLong(v));
    }
    bool Double(double v) {
        if (skipScalar()) return true;
        if (!std::isfinite(v)) {
            // Set before answering false, so that the reader's caller can report this cause in
            // place of rapidjson's general termination error.
            failure = "Number wider than a double in JSON text";
            return false;
        }
        return add(NSNumber::numberWithDouble(v));
    }
    bool RawNumber(const char*, rapidjson::SizeType, bool) { return false; }  // not asked for
    bool String(const char* text, rapidjson::SizeType length, bool) {
        if (skipScalar()) return true;
        std::string_view v(text, length);
        // Mutable strings are made one by one and never shared: changing one would otherwise
        // change every equal string of the result.
        if (options_ & NSJSONReadingMutableLeaves) return add(NSMutableString::stringWithString(std::string(v)));
        return add(shared(v));
    }
    bool StartObject() {
        // Left-out containers count as well, so a text too deep fails whether or not the deep part
        // is kept. With kMaxDepth containers open, the next one is refused.
        if (stack_.size() + skipDepth_ >= kMaxDepth) return tooDeep();
        if (skipContainer()) return true;
        stack_.emplace_back();
        return true;
    }
    bool Key(const char* text, rapidjson::SizeType length, bool) {
        if (skipDepth_) return true;
        std::string_view k(text, length);
        // One open frame means the key belongs to the outermost object, so a member of the same
        // name further down is kept. The name compared here is already unescaped by the reader.
        if (stack_.size() == 1 && !skipped_.empty() && std::find(skipped_.begin(), skipped_.end(), k) != skipped_.end()) {
            skipNext_ = true;  // the member is left out: its value is read, not made
            return true;
        }
        // Each key kept here is followed by exactly one add to the same frame, which keeps keys
        // and items in step. A left-out member puts nothing in either.
        stack_.back().keys.emplace_back(shared(k));
        return true;
    }
    // The members are set in their order (a repeated key keeps its first place and its last value).
    bool EndObject(rapidjson::SizeType) {
        if (skipDepth_) return --skipDepth_, true;
        Frame f = std::move(stack_.back());
        // The frame is popped before add, so that the finished object lands in its parent, or
        // becomes root when no parent is left.
        stack_.pop_back();
        if (options_ & NSJSONReadingMutableContainers) {
            Ref<NSMutableDictionary> m = NSMutableDictionary::dictionary();
            for (size_t i = 0; i < f.keys.size(); ++i) m->setObject(f.items[i], f.keys[i]);
            return add(m.get());
        }
        Ref<NSDictionary> d = NSDictionary::dictionaryWithObjectsForKeys(f.items, f.keys);
        return add(d.get());
    }
    bool StartArray() {
        if (stack_.size() + skipDepth_ >= kMaxDepth) return tooDeep();
        if (skipContainer()) return true;
        stack_.emplace_back().isArray = true;
        return true;
    }
    bool EndArray(rapidjson::SizeType) {
        if (skipDepth_) return --skipDepth_, true;
        Frame f = std::move(stack_.back());
        stack_.pop_back();
        Ref<NSArray> a = NSArray::arrayWithVector(std::move(f.items));
        if (options_ & NSJSONReadingMutableContainers) {
            Ref<NSMutableArray> m = NSMutableArray::arrayWithArray(a);
            return add(m.get());
        }
        return add(a.get());
    }

private:
    // One container still being read. It becomes a Foundation object only at its end event, when
    // all its values are known.
    struct Frame {
        bool isArray = false;
        NSArray::Items items;  // an object's values, in the order of its keys
        NSArray::Items keys;
    };

    bool tooDeep() {
        failure = "Too many nested arrays or dictionaries (more than 512 levels)";
        return false;
    }

    // A value of a left-out member, or inside one: read, not made.
    bool skipScalar() {
        // Inside a left-out container the answer is yes for every value, and skipNext_ is already
        // false there. Otherwise the mark covers just one value and is cleared, so that the next
        // member is kept.
        if (skipDepth_) return true;
        if (!skipNext_) return false;
        skipNext_ = false;
        return true;
    }
    bool skipContainer() {
        if (!skipDepth_ && !skipNext_) return false;
        skipNext_ = false;
        // Trace for {"a":[1,{"b":2}],"c":3} without "a": Key sets skipNext_, the array raises
        // skipDepth_ to 1 and the inner object to 2, their ends bring it back to 0, and "c" is
        // then made as usual.
        ++skipDepth_;
        return true;
    }

    bool add(const Ref<objc_object>& value) {
        // With no container open the value is the whole text's result, which may be a scalar;
        // whether that is allowed is decided after the reading.
        if (stack_.empty()) {
            root = value;
            return true;
        }
        stack_.back().items.emplace_back(value);
        return true;
    }

    // Immutable strings and numbers that repeat (member names, formats, small counts) are made once
    // per text: a string of up to kSharedLength bytes is looked up in a small table by its hash and
    // reused when the slot holds the same text.
    static constexpr size_t kSharedLength = 32;
    // Must stay a power of two: shared() picks the slot by masking the hash with this minus one.
    static constexpr size_t kSharedSlots = 4096;
    static constexpr long long kSmallIntegers = 256;
    Ref<NSString> shared(std::string_view text) {
        if (text.size() > kSharedLength) return NSStr(std::string(text));
        Ref<NSString>& slot = sharedStrings_[std::hash<std::string_view>{}(text) & (kSharedSlots - 1)];
        // Two texts may fall on one slot, so the text itself is compared. The newer string then
        // takes the slot; the older one lives on wherever the result refers to it.
        if (!slot || slot->utf8() != text) slot = NSStr(std::string(text));
        return slot;
    }

    unsigned long options_;
    std::span<const std::string_view> skipped_;  // top-level members left out
    bool skipNext_ = false;                       // the next value is a left-out member's
    size_t skipDepth_ = 0;                        // containers open inside a left-out member
    // The containers being built, outermost first. Left-out containers are not here, only in
    // skipDepth_.
    std::vector<Frame> stack_;
    std::vector<Ref<NSString>> sharedStrings_ = std::vector<Ref<NSString>>(kSharedSlots);
    Ref<NSNumber> smallIntegers_[kSmallIntegers];
};

// A quick check of the members a reading leaves out, so that their values need not go through the
// reader: it accepts only well-formed JSON in a plain form (no escaped surrogate halves, numbers of
// ordinary size, little nesting) and gives up on anything else, which then goes through the reader
// as it stands. What it accepts the reader accepts too. The members the reading keeps are only
// passed over here (the reader reads them).
class LeftOutValues {
public:
    explicit LeftOutValues(std::string_view text) : text_(text) {}

    // The text with the values of the named top-level members each replaced by a 0 (read, not made,
    // as the member's value would be), or nothing when the quick check gives up.
    std::optional<std::string> without(std::span<const std::string_view> members) {
        // For {"a":[1,2],"b":3} without "a", the value spans offsets 5 to 10, and the answer is
        // {"a":0,"b":3}. The key stays so that the text remains well formed; a Builder given the
        // same names then drops the member with its 0.
        at_ = 0;
        space();
        if (!take('{')) return std::nullopt;
        std::vector<std::pair<size_t, size_t>> cut;  // the values replaced: where they start and end
        space();
        if (take('}')) return std::nullopt;  // nothing left out
        while (true) {
            size_t keyStart = at_ + 1;
            if (!string(true)) return std::nullopt;
            // string() leaves at_ behind the closing quote, hence the -1. The key is compared as
            // written: one spelled with escapes does not match, stays in the text, and is left out
            // by the Builder, which sees it decoded.
            std::string_view key = text_.substr(keyStart, at_ - 1 - keyStart);
            space();
            if (!take(':')) return std::nullopt;
            space();
            size_t valueStart = at_;
            bool leftOut = std::find(members.begin(), members.end(), key) != members.end();
            // A value that will be cut must be checked in full, because the reader will never see
            // it. A kept one only needs its end found.
            if (leftOut ? !value(0) : !skipToMemberEnd()) return std::nullopt;
            if (leftOut) cut.emplace_back(valueStart, at_);
            space();
            if (take('}')) break;
            if (!take(',')) return std::nullopt;
            space();
        }
        // Without a cut the copy would equal the original, so the caller reads the original
        // directly.
        if (cut.empty()) return std::nullopt;
        std::string out;
        size_t kept = text_.size();
        // The exact size of the result: in the example above, 17 bytes less 5, and one more for
        // the 0.
        for (auto [from, to] : cut) kept -= to - from;
        out.reserve(kept + cut.size());
        size_t from = 0;
        for (auto [start, end] : cut) {
            out.append(text_.substr(from, start - from));
            out.push_back('0');
            from = end;
        }
        // Takes along what follows the last cut, including anything after the closing brace, which
        // has not been looked at and is left to the reader.
        out.append(text_.substr(from));
        return out;
    }

private:
    // Bounds the recursion of value(). A deeper value makes the quick check give up, which is not
    // an error: the full reading then decides.
    static constexpr int kMaxQuickDepth = 256;
    // Numbers whose size the reader may refuse (too large for a double) are left to it.
    static constexpr size_t kMaxIntegerDigits = 100, kMaxFractionDigits = 300, kMaxExponentDigits = 2;

    // A member the reading keeps, passed over: its strings only to their closing quotes, its
    // containers to their closing brackets.
    bool skipToMemberEnd() {
        int depth = 0;
        while (at_ < text_.size()) {
            char c = text_[at_];
            if (c == '"') {
                if (!string(false)) return false;
            } else if (c == '{' || c == '[') {
                // Kinds of brackets are not matched, so a "[" closed by "}" passes. That is
                // harmless because the reader sees this text again and refuses it.
                ++depth;
                ++at_;
            } else if (c == '}' || c == ']') {
                // The closing bracket or comma is left in place for without(), which tells from it
                // whether another member follows. A "]" here matches neither, so without() gives
                // up.
                if (depth == 0) return true;  // the top-level object's end
                --depth;
                ++at_;
            } else if (c == ',' && depth == 0) {
                return true;
            } else {
                ++at_;
            }
        }
        return false;
    }

    bool take(char c) {
        if (at_ < text_.size() && text_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }
    void space() {
        while (at_ < text_.size()) {
            char c = text_[at_];
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return;
            ++at_;
        }
    }
    bool literal(std::string_view word) {
        // Only the word's own letters are checked: for "truex" at_ stops at the x, and the caller
        // gives up there as it finds no comma or closing bracket.
        if (text_.substr(at_, word.size()) != word) return false;
        at_ += word.size();
        return true;
    }
    size_t digits() {
        size_t start = at_;
        while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') ++at_;
        return at_ - start;
    }
    // Follows the JSON grammar: an optional minus, no leading zero, and at least one digit after a
    // point or an exponent. The digit limits keep the size in range: 100 integer digits with
    // exponent 99 stay below 1e199, and a double reaches about 1.8e308.
    bool number() {
        take('-');
        if (take('0')) {
            if (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') return false;
        } else {
            size_t n = digits();
            if (n == 0 || n > kMaxIntegerDigits) return false;
        }
        if (take('.')) {
            size_t n = digits();
            if (n == 0 || n > kMaxFractionDigits) return false;
        }
        if (take('e') || take('E')) {
            if (!take('+')) take('-');
            size_t n = digits();
            if (n == 0 || n > kMaxExponentDigits) return false;
        }
        return true;
    }
    static bool hex(unsigned char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
    // A string from its opening quote; `at_` after its closing one. Checked whole when `strict`, else
    // only followed to its end.
    bool string(bool strict) {
        if (!take('"')) return false;
        if (!strict) {
            for (size_t i = at_; i < text_.size(); ++i) {
                if (text_[i] == '\\') {
                    ++i;
                } else if (text_[i] == '"') {
                    at_ = i + 1;
                    return true;
                }
            }
            return false;
        }
        const auto* p = reinterpret_cast<const unsigned char*>(text_.data());
        size_t n = text_.size(), i = at_;
        while (i < n) {
            // Eight bytes at a time up to the first that is not plain ASCII text.
            if (i + 8 <= n) {
                uint64_t word;
                std::memcpy(&word, p + i, 8);
                if (uint64_t special = foundation::jsonStringStops(word)) {
                    // The lowest set bit gives the byte to stop at: bit 23 means byte 2, as 23 / 8
                    // is 2. On a little-endian machine the lowest byte of the word is the first in
                    // memory. The checks below then decide what that byte is.
                    i += static_cast<size_t>(std::countr_zero(special)) / 8;
                } else {
                    i += 8;
                    continue;
                }
            }
            unsigned char c = p[i];
            if (c >= 0x20 && c < 0x80 && c != '"' && c != '\\') {
                ++i;
                continue;
            }
            if (c == '"') {
                at_ = i + 1;
                return true;
            }
            if (c == '\\') {
                if (i + 1 >= n) return false;
                unsigned char e = p[i + 1];
                if (e == 'u') {
                    if (i + 5 >= n || !hex(p[i + 2]) || !hex(p[i + 3]) || !hex(p[i + 4]) || !hex(p[i + 5])) return false;
                    // A surrogate half (D800-DFFF) must pair up: left to the reader.
                    unsigned char high = p[i + 2] | 0x20, next = p[i + 3] | 0x20;
                    if (high == 'd' && next >= '8' && (next <= '9' || (next >= 'a' && next <= 'f'))) return false;
                    i += 6;
                    continue;
                }
                // The test for 0 is needed because strchr also finds the terminator of its list,
                // so a zero byte after the backslash would pass as a known escape.
                if (e == 0 || !std::strchr("\"\\/bfnrt", e)) return false;
                i += 2;
                continue;
            }
            if (c < 0x80) return false;  // a control character
            // Bytes from 0x80 up must form a whole UTF-8 sequence within the n - i bytes left; a
            // length of 0 makes the check give up.
            size_t length = foundation::utf8SequenceLength(p + i, n - i);
            if (length == 0) return false;
            i += length;
        }
        return false;
    }
    bool value(int depth) {
        if (at_ >= text_.size()) return false;
        char c = text_[at_];
        if (c == '"') return string(true);
        if (c == '{' || c == '[') {
            // Only containers count towards the depth: a scalar inside the deepest allowed
            // container is still accepted.
            if (depth >= kMaxQuickDepth) return false;
            char close = c == '{' ? '}' : ']';
            ++at_;
            space();
            // An empty container may close only here. After a comma the loop demands another
            // member, so [1,] and {"a":1,} are refused.
            if (take(close)) return true;
            while (true) {
                if (c == '{') {
                    if (!string(true)) return false;
                    space();
                    if (!take(':')) return false;
                    space();
                }
                if (!value(depth + 1)) return false;
                space();
                if (take(close)) return true;
                if (!take(',')) return false;
                space();
            }
        }
        if (c == 't') return literal("true");
        if (c == 'f') return literal("false");
        if (c == 'n') return literal("null");
        if (c == '-' || (c >= '0' && c <= '9')) return number();
        return false;
    }

    std::string_view text_;
    size_t at_ = 0;
};

// "<what went wrong> at line L, column C": lines and columns from 1, columns in bytes.
std::string describeParseError(std::string_view text, const rapidjson::ParseResult& parsed) {
    // Clamped so that the loop below stays inside the text even if the offset lies past its end.
    size_t at = std::min<size_t>(parsed.Offset(), text.size());
    size_t line = 1, lineStart = 0;
    for (size_t i = 0; i < at; ++i)
        if (text[i] == '\n') {
            ++line;
            lineStart = i + 1;
        }
    std::string what = rapidjson::GetParseError_En(parsed.Code());
    // The position is appended to the sentence, so its full stop has to go.
    if (!what.empty() && what.back() == '.') what.pop_back();
    return what + " at line " + std::to_string(line) + ", column " + std::to_string(at - lineStart + 1);
}

}  // namespace

// Clears the caller's error first, so after success it is null. On failure the answer is an empty
// string, and the half-written text is dropped with the local buffer.
std::string NSJSONSerialization::stringWithJSONObject(id obj, NSJSONWritingOptions options, Ref<NSError>* error) {
    if (error) *error = nullptr;
    if (!(options & NSJSONWritingFragmentsAllowed) && !isContainer(obj)) {
        if (error)
            *error = makeError(NSPropertyListWriteInvalidError, kWriteFailed, "Invalid top-level type in JSON write");
        return {};
    }
    std::string text;
    Writer w{options, text, {}};
    if (!w.write(obj, 0)) {
        if (error) *error = makeError(NSPropertyListWriteInvalidError, kWriteFailed, w.failure);
        return {};
    }
    return text;
}

Ref<NSData> NSJSONSerialization::dataWithJSONObject(const Ref<objc_object>& obj, NSJSONWritingOptions options,
                                                    Ref<NSError>* error) {
    Ref<NSError> err;
    // Uses an error of its own, because the caller may pass none and the failure must still be
    // told apart here.
    std::string text = stringWithJSONObject(obj, options, &err);
    if (err) {
        if (error) *error = err;
        return nullptr;
    }
    if (error) *error = nullptr;
    return NSData::dataWithBytes(text.data(), text.size());
}

// Holds the object to the rule without NSJSONWritingFragmentsAllowed: a lone string or number
// answers false although it could be written with that option.
bool NSJSONSerialization::isValidJSONObject(id obj) { return isContainer(obj) && isWritable(obj, 0); }

// JSONWriter ----------------------------------------------------------------------------------------

void JSONWriter::separate() {
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (!first_.empty()) {
        if (!first_.back()) out_ += ',';
        first_.back() = false;
    }
}

void JSONWriter::beginObject() {
    separate();
    out_ += '{';
    first_.push_back(true);
}

// Needs an open container begun with beginObject, since pop_back on an empty first_ is undefined.
// The parent's flag was already cleared when the object began, so the next member gets its comma.
void JSONWriter::endObject() {
    out_ += '}';
    first_.pop_back();
}

void JSONWriter::beginArray() {
    separate();
    out_ += '[';
    first_.push_back(true);
}

void JSONWriter::endArray() {
    out_ += ']';
    first_.pop_back();
}

// The key must be followed by exactly one value: afterKey_ makes the next call to separate() write
// nothing.
void JSONWriter::key(std::string_view name) {
    separate();
    appendJSONString(out_, name, true);
    out_ += ':';
    afterKey_ = true;
}

void JSONWriter::string(std::string_view text) {
    separate();
    appendJSONString(out_, text, true);
}

void JSONWriter::integer(long long value) {
    separate();
    appendInteger(out_, value);
}

void JSONWriter::unsignedInteger(unsigned long long value) {
    separate();
    appendUnsigned(out_, value);
}

void JSONWriter::boolean(bool value) {
    separate();
    out_ += value ? "true" : "false";
}

void JSONWriter::number(double value) {
    separate();
    appendDouble(out_, value, false);
}

bool JSONWriter::value(id object) {
    separate();
    Writer w{0, out_, {}};
    // The containers already open count towards the nesting limit, so the depth starts at their
    // number. Options of 0 mean compact text with escaped slashes, like the other calls here.
    if (w.write(object, first_.size())) return true;
    // Keeps the first failure over later ones. What was written of the failed object stays in
    // out_, so the text is not usable after a false answer.
    if (failure_.empty()) failure_ = w.failure;
    return false;
}

// Inserted as it is, without a check: the text must be one complete JSON value.
void JSONWriter::raw(std::string_view json) {
    separate();
    out_ += json;
}

// Unlike key(), this adds neither quotes nor colon: head and tail together must be the escaped
// name in quotes with the colon behind it.
void JSONWriter::rawKey(std::string_view head, std::string_view tail) {
    separate();
    out_.append(head).append(tail);
    afterKey_ = true;
}

// Takes one or more finished members, already joined by commas but with none at either end. The
// text must not be empty, or the comma written by separate() would be left with nothing behind it.
void JSONWriter::rawMembers(std::string_view members) {
    separate();
    out_ += members;
}

std::string JSONWriter::quoted(std::string_view text) {
    std::string out;
    appendJSONString(out, text, true);
    return out;
}

std::string JSONWriter::escaped(std::string_view text) {
    std::string out = quoted(text);
    // Drops the two quotes that quoted() always puts round the text, so an empty text gives an
    // empty result. This suits building a string out of several pieces.
    return out.substr(1, out.size() - 2);
}

Ref<objc_object> NSJSONSerialization::JSONObjectWithData(const Ref<NSData>& data, NSJSONReadingOptions options,
                                                         Ref<NSError>* error) {
    return JSONObjectWithDataLeavingOut(data, {}, options, error);
}

Ref<objc_object> NSJSONSerialization::JSONObjectWithDataLeavingOut(const Ref<NSData>& data,
                                                                   std::span<const std::string_view> members,
                                                                   NSJSONReadingOptions options, Ref<NSError>* error) {
    if (error) *error = nullptr;
    auto failWith = [&](const std::string& detail) -> Ref<objc_object> {
        if (error) *error = makeError(NSPropertyListReadCorruptError, kReadFailed, detail);
        return nullptr;
    };
    if (!data) return failWith("No data to parse (nil)");
    if (data->length() == 0) return failWith("Unable to parse empty data");
    std::string_view text = data->view();
    // A text that is only the byte order mark passes the length check above, becomes empty here
    // and is refused by the reader.
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);

    auto read = [&](std::string_view json, Builder& builder) {
        rapidjson::MemoryStream stream(json.data(), json.size());
        rapidjson::Reader reader;
        // The first flag refuses strings that are not valid UTF-8; the second takes the slower
        // number conversion that gives the nearest double.
        constexpr unsigned kFlags = rapidjson::kParseValidateEncodingFlag | rapidjson::kParseFullPrecisionFlag;
        rapidjson::ParseResult parsed = reader.Parse<kFlags>(stream, builder);
        // The reader takes a U+0000 byte for the end of the text: what follows one is not JSON.
        if (parsed && stream.Tell() != json.size()) parsed.Set(rapidjson::kParseErrorDocumentRootNotSingular, stream.Tell());
        return parsed;
    };
    // Left-out members that pass the quick check are not read again; a text that then fails is read
    // whole, so that the failure names its place in the text given.
    if (!members.empty()) {
        if (std::optional<std::string> shorter = LeftOutValues(text).without(members)) {
            Builder builder(options, members);
            // The Builder gets the names again: it drops the zeros put in for the cut values, and
            // any left-out member whose key was written with escapes.
            if (read(*shorter, builder) && builder.root) {
                if (!(options & NSJSONReadingFragmentsAllowed) && !isContainer(builder.root))
                    return failWith("JSON text did not start with array or object and option to allow fragments not set");
                return builder.root;
            }
        }
    }
    // A new Builder, because one whose reading failed may still hold open frames and skip marks.
    Builder builder(options, members);
    rapidjson::ParseResult parsed = read(text, builder);
    if (!parsed) {
        // The Builder's own reason comes first: when it stops the reading, rapidjson only reports
        // that its handler ended the parse.
        if (!builder.failure.empty()) return failWith(builder.failure);
        return failWith(describeParseError(text, parsed));
    }
    if (!builder.root) return failWith("Invalid JSON text");
    if (!(options & NSJSONReadingFragmentsAllowed) && !isContainer(builder.root))
        return failWith("JSON text did not start with array or object and option to allow fragments not set");
    return builder.root;
}
