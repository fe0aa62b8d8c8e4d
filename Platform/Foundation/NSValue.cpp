/*
 * Boxes raw bytes together with a type encoding, and builds numbers and the null object on the
 * same base. A small recursive walker reads an encoding to work out field offsets and, when given
 * bytes, prints the fields as it goes; size queries use the same walk without output. Numbers
 * leave the byte box empty and keep their value as signed, unsigned and double at once, so they
 * have their own comparison, hash and text. Equality and hashing are written as pairs: whatever
 * changes one must keep equal values hashing alike.
 */
#include "Foundation/NSValue.h"

#include <algorithm>
#include <charconv>
#include <cmath>

struct NSValue::Impl {
    // An object that is not an NSValue casts to null, which isEqualToValue answers with false.
    static bool isEqual(NSValue* self, id other) { return self->isEqualToValue(dynamic_cast<NSValue*>(other)); }
    static unsigned long hash(NSValue* self) {
        unsigned long h = 1469598103934665603ul;
        // The encoding is left out of the hash. Equal boxes still hash alike, since equality also
        // demands the same bytes.
        for (unsigned char b : self->bytes_) h = (h ^ b) * 1099511628211ul;
        return h;
    }
    static Ref<NSObject> copy(NSValue* self) { return Ref<NSObject>(self); }
    static Ref<NSString> description(NSValue* self) {
        if (self->encoding_.empty() || self->encoding_[0] != '{')
            return NSString::stringWithFormat("<%s>", self->encoding_.c_str());
        return NSStr(self->fieldsText());
    }
};

OBJC_IMPLEMENTATION(NSValue) {
    objc::methods(cls, {
        OBJC_METHOD(isEqual),
        OBJC_METHOD(hash),
        OBJC_METHOD(copy),
        OBJC_METHOD(description),
    });
}

struct NSNumber::Impl {
    static Ref<NSString> description(NSNumber* self) { return self->stringValue(); }
    static bool isEqual(NSNumber* self, id other) {
        auto* n = dynamic_cast<NSNumber*>(other);
        return n && self->compare(n) == NSOrderedSame;
    }
    // Equal numbers hash alike whatever their kind (2, 2.0 and YES... of value 1 among them).
    static unsigned long hash(NSNumber* self) {
        // Going through double matches compare(), which uses doubles as soon as one side is
        // floating point. A large integer that equals a double after rounding therefore gets the
        // same hash.
        double d = self->doubleValue();
        // The bound keeps the cast within the range of long long; infinities, NaN and larger
        // values take the double hash below.
        if (d == std::floor(d) && std::fabs(d) < 9.2e18) return static_cast<unsigned long>(static_cast<long long>(d));
        return static_cast<unsigned long>(std::hash<double>{}(d));
    }
};

OBJC_IMPLEMENTATION(NSNumber) {
    objc::methods(cls, {
        OBJC_METHOD(description),
        OBJC_METHOD(isEqual),
        OBJC_METHOD(hash),
    });
}

struct NSNull::Impl {
    static Ref<NSString> description(NSNull*) { return Ref<NSString>("<null>"_ns); }
    // There is one null object: +alloc answers it.
    static Ref<NSObject> alloc(Class) { return Ref<NSObject>(NSNull::null()); }
};

OBJC_IMPLEMENTATION(NSNull) {
    objc::methods(cls, {
        OBJC_METHOD(description),
        OBJC_CLASS_METHOD(alloc),
    });
}

// Structures by their type encodings ------------------------------------------------------------

namespace {

struct Layout {
    size_t size = 0, align = 1;
};

// Rounds n up to a multiple of a, which must not be zero: 5 with alignment 4 gives 8 / 4 * 4 = 8.
size_t alignUp(size_t n, size_t a) { return (n + a - 1) / a * a; }

// The letters l and L count as 4 bytes here; a 64-bit long travels as q or Q, as in
// numberWithInteger. An unknown letter takes no space and leaves the alignment at 1.
Layout scalarLayout(char c) {
    switch (c) {
        case 'c': case 'C': case 'B': return {1, 1};
        case 's': case 'S': return {2, 2};
        case 'i': case 'I': case 'l': case 'L': case 'f': return {4, 4};
        case 'q': case 'Q': case 'd': case '@': case '#': case ':': case '*': case '^': return {8, 8};
        default: return {0, 1};
    }
}

template <class T>
std::string read(const std::vector<unsigned char>& bytes, size_t at) {
    // A box shorter than its encoding claims prints a question mark for the field instead of
    // reading past the end.
    if (at + sizeof(T) > bytes.size()) return "?";
    T v;
    std::memcpy(&v, bytes.data() + at, sizeof v);
    if constexpr (std::is_floating_point_v<T>) {
        if (v == 0) v = 0;  // a negative zero reads "0"
        char buf[64];
        auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
        return std::string(buf, ec == std::errc() ? end : buf);
    } else if constexpr (std::is_pointer_v<T>) {
        return objc::pointerText(v);
    } else {
        return std::to_string(v);
    }
}

std::string scalarText(char c, const std::vector<unsigned char>& bytes, size_t at) {
    switch (c) {
        case 'c': return read<signed char>(bytes, at);
        case 'C': return read<unsigned char>(bytes, at);
        case 'B': return read<bool>(bytes, at);
        case 's': return read<short>(bytes, at);
        case 'S': return read<unsigned short>(bytes, at);
        case 'i': case 'l': return read<int>(bytes, at);
        case 'I': case 'L': return read<unsigned>(bytes, at);
        case 'f': return read<float>(bytes, at);
        case 'q': return read<long long>(bytes, at);
        case 'Q': return read<unsigned long long>(bytes, at);
        case 'd': return read<double>(bytes, at);
        default: return read<const void*>(bytes, at);  // objects, classes, selectors, pointers
    }
}

// Walks the type at e[i] (leaving i after it) and gives its layout; with `out`, also appends the
// text of the value whose bytes start at `base`.
Layout walk(std::string_view e, size_t& i, const std::vector<unsigned char>* bytes, size_t base, std::string* out) {
    if (i >= e.size()) return {};
    char c = e[i];
    if (c == '{') {
        size_t eq = e.find('=', i);
        size_t close = e.find('}', i);
        // Without an equals sign before the closing brace there is no field list to read. The
        // index still moves past the brace, or to the end if it is missing, so an enclosing walk
        // can go on; the structure counts as size 0.
        if (eq == std::string_view::npos || (close != std::string_view::npos && close < eq)) {
            i = close == std::string_view::npos ? e.size() : close + 1;  // an opaque structure
            return {};
        }
        i = eq + 1;
        Layout s;
        bool first = true;
        if (out) *out += "{";
        while (i < e.size() && e[i] != '}') {
            // A field's padding depends on its alignment, so it is walked first on a copy of the
            // index, without output, and then again at its real offset. In {S=cd} the c ends at 1,
            // the d is aligned up to 8, and the size becomes 16.
            size_t j = i;
            Layout f = walk(e, j, nullptr, 0, nullptr);
            size_t at = alignUp(s.size, f.align);
            if (out && !first) *out += ", ";
            walk(e, i, bytes, base + at, out);
            first = false;
            s.size = at + f.size;
            s.align = std::max(s.align, f.align);
        }
        if (i < e.size()) ++i;  // '}'
        if (out) *out += "}";
        // Tail padding, as in C: {S=dc} ends at 9 and is rounded up to 16.
        s.size = alignUp(s.size, s.align);
        return s;
    }
    ++i;
    if (c == '^') {
        // The pointee is walked just to step over its encoding; the pointer itself takes 8 bytes
        // whatever it points to.
        size_t j = i;
        walk(e, j, nullptr, 0, nullptr);  // the pointee's type
        i = j;
    } else if (c == '@' && i < e.size() && e[i] == '?') {
        ++i;  // a block
    }
    if (out && bytes) *out += scalarText(c, *bytes, base);
    return scalarLayout(c);
}

}  // namespace

std::string NSValue::fieldsText() const {
    if (encoding_.empty() || encoding_[0] != '{') return {};
    std::string out;
    size_t i = 0;
    walk(encoding_, i, &bytes_, 0, &out);
    return out;
}

size_t NSValue::sizeOfEncoding(std::string_view encoding) {
    size_t i = 0;
    // Measures the first type in the text; anything after it is ignored.
    return walk(encoding, i, nullptr, 0, nullptr).size;
}

// Copies the bytes, so the source may go away afterwards. The size is not checked against the
// encoding; the readers guard against a mismatch themselves.
Ref<NSValue> NSValue::valueWithBytes(const void* bytes, size_t size, std::string encoding) {
    auto v = NSValue::alloc();
    v->encoding_ = std::move(encoding);
    v->bytes_.assign(static_cast<const unsigned char*>(bytes), static_cast<const unsigned char*>(bytes) + size);
    return v;
}

// The box stores the pointer's own bytes and does not keep the object alive.
Ref<NSValue> NSValue::valueWithNonretainedObject(id obj) { return valueWithBytes(&obj, sizeof obj, "@"); }
Ref<NSValue> NSValue::valueWithPointer(const void* p) { return valueWithBytes(&p, sizeof p, "^v"); }

id NSValue::nonretainedObjectValue() const {
    id o = nullptr;
    if (encoding_ == "@" && bytes_.size() == sizeof o) std::memcpy(&o, bytes_.data(), sizeof o);
    return o;
}

const void* NSValue::pointerValue() const {
    const void* p = nullptr;
    // Checks the size alone, so a box made from an object pointer can be read here too.
    if (bytes_.size() == sizeof p) std::memcpy(&p, bytes_.data(), sizeof p);
    return p;
}

bool NSValue::isEqualToValue(NSValue* other) const {
    if (!other) return false;
    auto* a = dynamic_cast<const NSNumber*>(this);
    auto* b = dynamic_cast<NSNumber*>(other);
    // Numbers must be settled here: make() leaves bytes_ empty, so the byte comparison below would
    // call two different numbers of one encoding equal. A number and a plain box are unequal.
    if (a || b) return a && b && a->compare(b) == NSOrderedSame;
    return encoding_ == other->encoding_ && bytes_ == other->bytes_;
}

// NSNumber ------------------------------------------------------------------------------------

NSNumber* NSNumber::numberWithBool(bool v) {
    // Built once on first use and made immortal, so the raw pointers can be handed out without a
    // reference being counted for the caller.
    static NSNumber* const values[2] = {
        [] { auto n = make(Kind::Bool, 0, 0, 0, "c"); n->makeImmortal(); return n.release(); }(),
        [] { auto n = make(Kind::Bool, 1, 1, 1, "c"); n->makeImmortal(); return n.release(); }(),
    };
    return values[v ? 1 : 0];
}

// Fills all three representations up front, so the getters simply return a field. Only the
// argument that matches the kind is read.
Ref<NSNumber> NSNumber::make(Kind k, long long i, unsigned long long u, double d, const char* enc) {
    auto n = NSNumber::alloc();
    n->kind_ = k;
    n->encoding_ = enc;
    switch (k) {
        case Kind::Bool:
        case Kind::Signed: n->i_ = i; n->u_ = static_cast<unsigned long long>(i); n->d_ = static_cast<double>(i); break;
        // The signed copy wraps for large values: 18446744073709551615 is stored with i_ as -1,
        // which is why compare() looks at the kind before trusting i_.
        case Kind::Unsigned: n->u_ = u; n->i_ = static_cast<long long>(u); n->d_ = static_cast<double>(u); break;
        case Kind::Double:
        case Kind::Float:
            n->d_ = k == Kind::Float ? static_cast<double>(static_cast<float>(d)) : d;
            // Converting an out-of-range double to an integer is undefined in C++, so NaN,
            // infinities and huge values read as 0. Otherwise the fraction is dropped: 3.9 gives
            // 3.
            n->i_ = std::isfinite(d) && std::fabs(d) < 9.2e18 ? static_cast<long long>(d) : 0;
            n->u_ = static_cast<unsigned long long>(n->i_);
            break;
    }
    return n;
}

// Floating-point kinds test d_, because 0.5 is true although its integer copy is 0.
bool NSNumber::boolValue() const { return isFloatingPoint() ? d_ != 0 : i_ != 0; }
long long NSNumber::longLongValue() const { return i_; }
unsigned long long NSNumber::unsignedLongLongValue() const { return u_; }
double NSNumber::doubleValue() const { return d_; }

Ref<NSString> NSNumber::stringValue() const {
    char buf[40];
    switch (kind_) {
        case Kind::Bool:
        case Kind::Signed: return NSStr(std::to_string(i_));
        case Kind::Unsigned: return NSStr(std::to_string(u_));
        case Kind::Float: {
            // Formatted as a float, so 0.1f reads 0.1 and not the longer digits of its double
            // value.
            auto [end, ec] = std::to_chars(buf, buf + sizeof buf, static_cast<float>(d_));
            return NSStr(std::string(buf, ec == std::errc() ? end : buf));
        }
        case Kind::Double: {
            if (std::isnan(d_)) return NSStr("nan");
            if (std::isinf(d_)) return NSStr(d_ > 0 ? "inf" : "-inf");
            auto [end, ec] = std::to_chars(buf, buf + sizeof buf, d_);
            return NSStr(std::string(buf, ec == std::errc() ? end : buf));
        }
    }
    return NSStr("");
}

NSComparisonResult NSNumber::compare(NSNumber* other) const {
    // A null operand sorts below every number.
    if (!other) return NSOrderedDescending;
    auto cmp = [](auto a, auto b) { return a < b ? NSOrderedAscending : a > b ? NSOrderedDescending : NSOrderedSame; };
    if (isFloatingPoint() || other->isFloatingPoint()) return cmp(d_, other->d_);
    if (kind_ == Kind::Unsigned && other->kind_ == Kind::Unsigned) return cmp(u_, other->u_);
    // A negative signed number is smaller than any unsigned one. The sign test must come first,
    // since -1 and 18446744073709551615 have the same u_; once the sign is ruled out, u_ is exact
    // on both sides.
    if (kind_ == Kind::Unsigned) return other->i_ < 0 ? NSOrderedDescending : cmp(u_, other->u_);
    if (other->kind_ == Kind::Unsigned) return i_ < 0 ? NSOrderedAscending : cmp(u_, other->u_);
    return cmp(i_, other->i_);
}

NSNull* NSNull::null() {
    static NSNull* const n = [] {
        // Uses new and sets isa by hand because +alloc answers null() and would re-enter this
        // initializer.
        auto* o = new NSNull();
        o->isa = class_();
        o->makeImmortal();
        return o;
    }();
    return n;
}
