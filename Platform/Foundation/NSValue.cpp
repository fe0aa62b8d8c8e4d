#include "Foundation/NSValue.h"

#include <charconv>
#include <cmath>

OBJC_IMPLEMENTATION(NSValue) {
    objc::addMethod(cls, sel::isEqual, [](NSValue* self, id other) {
        return self->isEqualToValue(dynamic_cast<NSValue*>(other));
    });
    objc::addMethod(cls, sel::hash, [](NSValue* self) {
        unsigned long h = 1469598103934665603ul;
        for (unsigned char b : self->bytes_) h = (h ^ b) * 1099511628211ul;
        return h;
    });
    objc::addMethod(cls, sel::copy, [](NSValue* self) { return Ref<NSObject>(self); });
    objc::addMethod(cls, sel::description, [](NSValue* self) {
        // Structures of doubles print their fields: "{{0, 0}, {100, 50}}" style for the geometry boxes.
        std::string out;
        size_t field = 0;
        auto number = [&]() {
            double d = 0;
            if ((field + 1) * 8 <= self->bytes_.size()) std::memcpy(&d, self->bytes_.data() + field * 8, 8);
            ++field;
            char buf[32];
            auto [end, ec] = std::to_chars(buf, buf + sizeof buf, d);
            return std::string(buf, ec == std::errc() ? end : buf);
        };
        const std::string& e = self->encoding_;
        if (e.empty() || e[0] != '{') return NSString::stringWithFormat("<%s>", e.c_str());
        bool first = true;
        for (size_t i = e.find('=') + 1; i < e.size(); ++i) {
            char c = e[i];
            if (c == '{') {
                if (!first) out += ", ";
                out += "{";
                first = true;
                i = e.find('=', i);
            } else if (c == '}') {
                out += "}";
                first = false;
            } else if (c == 'd' || c == 'Q' || c == 'q') {
                if (!first) out += ", ";
                out += number();
                first = false;
            }
        }
        return NSStr("{" + out);
    });
}

OBJC_IMPLEMENTATION(NSNumber) {
    objc::addMethod(cls, sel::description, [](NSNumber* self) { return self->stringValue(); });
    objc::addMethod(cls, sel::isEqual, [](NSNumber* self, id other) {
        auto* n = dynamic_cast<NSNumber*>(other);
        return n && self->compare(n) == NSOrderedSame;
    });
    objc::addMethod(cls, sel::hash, [](NSNumber* self) {
        double d = self->doubleValue();
        if (d == std::floor(d) && std::fabs(d) < 9.2e18) return static_cast<unsigned long>(static_cast<long long>(d));
        return static_cast<unsigned long>(std::hash<double>{}(d));
    });
}

OBJC_IMPLEMENTATION(NSNull) {
    objc::addMethod(cls, sel::description, [](id) { return Ref<NSString>("<null>"_ns); });
    objc::addClassMethod(cls, sel::alloc, [](Class) { return Ref<NSObject>(NSNull::null()); });
}

Ref<NSValue> NSValue::valueWithBytes(const void* bytes, size_t size, std::string encoding) {
    auto v = NSValue::alloc();
    v->encoding_ = std::move(encoding);
    v->bytes_.assign(static_cast<const unsigned char*>(bytes), static_cast<const unsigned char*>(bytes) + size);
    return v;
}

Ref<NSValue> NSValue::valueWithNonretainedObject(id obj) { return valueWithBytes(&obj, sizeof obj, "@"); }
Ref<NSValue> NSValue::valueWithPointer(const void* p) { return valueWithBytes(&p, sizeof p, "^v"); }

id NSValue::nonretainedObjectValue() const {
    id o = nullptr;
    if (encoding_ == "@" && bytes_.size() == sizeof o) std::memcpy(&o, bytes_.data(), sizeof o);
    return o;
}

const void* NSValue::pointerValue() const {
    const void* p = nullptr;
    if (bytes_.size() == sizeof p) std::memcpy(&p, bytes_.data(), sizeof p);
    return p;
}

bool NSValue::isEqualToValue(NSValue* other) const {
    if (!other) return false;
    auto* a = dynamic_cast<const NSNumber*>(this);
    auto* b = dynamic_cast<NSNumber*>(other);
    if (a || b) return a && b && a->compare(b) == NSOrderedSame;
    return encoding_ == other->encoding_ && bytes_ == other->bytes_;
}

// NSNumber ------------------------------------------------------------------------------------

NSNumber* NSNumber::numberWithBool(bool v) {
    static NSNumber* const values[2] = {
        [] { auto n = make(Kind::Bool, 0, 0, 0, "c"); n->makeImmortal(); return n.release(); }(),
        [] { auto n = make(Kind::Bool, 1, 1, 1, "c"); n->makeImmortal(); return n.release(); }(),
    };
    return values[v ? 1 : 0];
}

Ref<NSNumber> NSNumber::make(Kind k, long long i, unsigned long long u, double d, const char* enc) {
    auto n = NSNumber::alloc();
    n->kind_ = k;
    n->encoding_ = enc;
    switch (k) {
        case Kind::Bool:
        case Kind::Signed: n->i_ = i; n->u_ = static_cast<unsigned long long>(i); n->d_ = static_cast<double>(i); break;
        case Kind::Unsigned: n->u_ = u; n->i_ = static_cast<long long>(u); n->d_ = static_cast<double>(u); break;
        case Kind::Double:
        case Kind::Float:
            n->d_ = k == Kind::Float ? static_cast<double>(static_cast<float>(d)) : d;
            n->i_ = std::isfinite(d) && std::fabs(d) < 9.2e18 ? static_cast<long long>(d) : 0;
            n->u_ = static_cast<unsigned long long>(n->i_);
            break;
    }
    return n;
}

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
    if (!other) return NSOrderedDescending;
    auto cmp = [](auto a, auto b) { return a < b ? NSOrderedAscending : a > b ? NSOrderedDescending : NSOrderedSame; };
    if (isFloatingPoint() || other->isFloatingPoint()) return cmp(d_, other->d_);
    if (kind_ == Kind::Unsigned && other->kind_ == Kind::Unsigned) return cmp(u_, other->u_);
    if (kind_ == Kind::Unsigned) return other->i_ < 0 ? NSOrderedDescending : cmp(u_, other->u_);
    if (other->kind_ == Kind::Unsigned) return i_ < 0 ? NSOrderedAscending : cmp(u_, other->u_);
    return cmp(i_, other->i_);
}

NSNull* NSNull::null() {
    static NSNull* const n = [] {
        auto* o = new NSNull();
        o->isa = class_();
        o->makeImmortal();
        return o;
    }();
    return n;
}
