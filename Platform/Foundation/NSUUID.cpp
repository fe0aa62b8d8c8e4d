/*
 * Makes, parses and prints 16-byte identifiers. New ones take their bytes from an installed
 * generator or, with none installed, from the random device, and text goes through a strict parser
 * that accepts a single layout. The generator slot is shared by the process and guarded by one
 * mutex, both while it is replaced and while it runs. Equality and hashing look at the bytes
 * alone, so two objects parsed from the same text are interchangeable.
 */
#include "Foundation/NSUUID.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <random>

namespace {

std::mutex& genLock() {
    static std::mutex m;
    return m;
}
// Callers hold genLock() while they use the result, because it refers to the shared slot itself.
std::function<NSUUID::Bytes()>& generator() {
    static auto* const g = new std::function<NSUUID::Bytes()>();  // read during exit too
    return *g;
}

NSUUID::Bytes randomBytes() {
    NSUUID::Bytes b{};
    // One device per thread, so concurrent callers share no state here.
    static thread_local std::random_device rd;
    for (size_t i = 0; i < b.size(); i += 4) {
        uint32_t v = rd();
        std::memcpy(b.data() + i, &v, 4);
    }
    // Keeps the low four bits and forces the high four: 0xAB becomes 0x4B.
    b[6] = static_cast<uint8_t>((b[6] & 0x0F) | 0x40);  // version 4
    // The top two bits become 10, so 0xFF turns into 0xBF.
    b[8] = static_cast<uint8_t>((b[8] & 0x3F) | 0x80);  // RFC 4122 variant
    return b;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// On failure the output may already hold some decoded bytes, so a caller must discard it.
bool parse(std::string_view s, NSUUID::Bytes& out) {
    if (s.size() != 36) return false;
    size_t k = 0;
    for (size_t i = 0; i < 36;) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (s[i] != '-') return false;
            ++i;
            continue;
        }
        // The digit groups have even lengths, so the last pair starts at 34 and s[i + 1] stays
        // within the 36 characters.
        int hi = hexValue(s[i]), lo = hexValue(s[i + 1]);
        if (hi < 0 || lo < 0 || i + 1 == 8 || i + 1 == 13 || i + 1 == 18 || i + 1 == 23) return false;
        out[k++] = static_cast<uint8_t>(hi * 16 + lo);
        i += 2;
    }
    return k == 16;
}

}  // namespace

struct NSUUID::Impl {
    static Ref<NSString> description(NSUUID* self) {
        return NSString::stringWithFormat("<__NSConcreteUUID %p> %@", self, self->UUIDString());
    }
    static bool isEqual(NSUUID* self, id other) {
        auto* o = dynamic_cast<NSUUID*>(other);
        return o && o->bytes_ == self->bytes_;
    }
    static unsigned long hash(NSUUID* self) {
        unsigned long h = 0;
        std::memcpy(&h, self->bytes_.data(), sizeof h);
        return h;
    }
    static Ref<NSObject> copy(NSUUID* self) { return Ref<NSObject>(self); }
};

OBJC_IMPLEMENTATION(NSUUID) {
    objc::methods(cls, {
        OBJC_METHOD(description),
        OBJC_METHOD(isEqual),
        OBJC_METHOD(hash),
        OBJC_METHOD(copy),
    });
}

Ref<NSUUID> NSUUID::UUID() {
    Bytes b;
    {
        // The lock is not recursive and stays held while the generator runs, so a generator must
        // not call UUID() or setGenerator(). The counting generator's plain counter relies on this
        // lock too.
        std::lock_guard<std::mutex> g(genLock());
        b = generator() ? generator()() : randomBytes();
    }
    return UUIDWithBytes(b);
}

Ref<NSUUID> NSUUID::UUIDWithBytes(const Bytes& bytes) {
    auto u = NSUUID::alloc();
    u->bytes_ = bytes;
    return u;
}

Ref<NSUUID> NSUUID::UUIDWithString(std::string_view text) {
    Bytes b{};
    if (!parse(text, b)) return nullptr;
    return UUIDWithBytes(b);
}

Ref<NSUUID> NSUUID::initWithUUIDString(NSString* text) {
    if (!text || !parse(text->utf8(), bytes_)) return nullptr;
    return Ref<NSUUID>(this);
}

Ref<NSString> NSUUID::UUIDString() const {
    char buf[40];
    const uint8_t* b = bytes_.data();
    std::snprintf(buf, sizeof buf, "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", b[0], b[1],
                  b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
    return NSStr(buf);
}

void NSUUID::setGenerator(std::function<Bytes()> g) {
    std::lock_guard<std::mutex> lock(genLock());
    generator() = std::move(g);
}

void NSUUID::useCountingGenerator(uint64_t start) {
    auto counter = std::make_shared<uint64_t>(start);
    setGenerator([counter]() {
        Bytes b{};
        b[6] = 0x40;
        b[8] = 0x80;
        uint64_t n = (*counter)++;
        // Writes the low 48 bits of n, last byte first: 0x0102 puts 02 in b[15] and 01 in b[14].
        for (int i = 0; i < 6; ++i) b[15 - i] = static_cast<uint8_t>(n >> (8 * i));
        return b;
    });
}
