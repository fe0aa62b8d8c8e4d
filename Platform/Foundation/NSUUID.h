// NSUUID: random (version 4) identifiers, printed upper-case as 8-4-4-4-12 hex digits.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "Foundation/NSString.h"

class NSUUID : public NSObject {
    OBJC_CLASS(NSUUID, NSObject)
public:
    using Bytes = std::array<uint8_t, 16>;

    static Ref<NSUUID> UUID();  // a new random identifier
    // nil when the text is not 8-4-4-4-12 hex digits (either case).
    static Ref<NSUUID> UUIDWithString(std::string_view text);
    static Ref<NSUUID> UUIDWithBytes(const Bytes& bytes);
    Ref<NSUUID> initWithUUIDString(NSString* text);  // nil when invalid

    Ref<NSString> UUIDString() const;
    const Bytes& bytes() const { return bytes_; }

    // Test hook: where new identifiers' bytes come from (nil restores the random source).
    static void setGenerator(std::function<Bytes()> generator);
    // Test hook: identifiers 00000000-0000-4000-8000-<n as 12 hex digits>, n counting up from start.
    static void useCountingGenerator(uint64_t start = 1);

private:
    Bytes bytes_{};
};
