// Shared pieces of the host tests: a small screen of views that a UI test drives, and JSON reading.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "Foundation/NSData.h"
#include "CoreGraphics/CGGeometry+Functions.h"
#include "Foundation/NSJSONSerialization.h"
#include "Foundation/NSValue.h"
#include "Host/ScreenHarness.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIView.h"
#include "UIKit/UIViewController.h"
#include "support/ScratchDir.h"

// Views of the test screen: a view that counts taps, a responder that takes typed text as its
// accessibility value and offers the key command Command-K.
class HostTapTarget : public UIView {
    OBJC_CLASS(HostTapTarget, UIView)
public:
    int taps_ = 0;
};

class HostTextTarget : public UIView {
    OBJC_CLASS(HostTextTarget, UIView)
public:
    int keys_ = 0;
};

// A controller whose view holds: "greeting" (red, 20,40 100x50), "tap_target" (20,120 100x44),
// "text_target" (20,200 200x40), and the hidden 2 x 2 element "probe" at (-4,-2) with the value
// "session-info".
class HostScreenController : public UIViewController {
    OBJC_CLASS(HostScreenController, UIViewController)
public:
    Ref<HostTapTarget> tapTarget_;
    Ref<HostTextTarget> textTarget_;
};

namespace host_test {

inline Ref<NSObject> parseJSON(const std::string& text) {
    Ref<NSError> error;
    Ref<objc_object> obj = NSJSONSerialization::JSONObjectWithData(NSData::dataWithString(text), 0, &error);
    EXPECT_TRUE(obj) << "not JSON: " << text;
    return ref_cast<NSObject>(obj);
}

inline NSDictionary* dict(id obj) { return dynamic_cast<NSDictionary*>(obj); }
inline NSArray* array(id obj) { return dynamic_cast<NSArray*>(obj); }
inline std::string str(id obj) {
    auto* s = dynamic_cast<NSString*>(obj);
    return s ? s->utf8() : std::string("<not a string>");
}
inline double num(id obj) {
    auto* n = dynamic_cast<NSNumber*>(obj);
    return n ? n->doubleValue() : -12345;
}
inline id member(id obj, const char* key) {
    auto* d = dict(obj);
    return d ? d->objectForKey(NSStr(key)) : nullptr;
}
// Whether a control answer says it did what was asked ("ok": true).
inline bool answeredOk(id answer) { return member(answer, "ok") == static_cast<id>(NSBool(true)); }

// The width and height in a PNG's header, read straight from the bytes.
inline std::pair<uint32_t, uint32_t> pngSize(NSData* png) {
    if (!png || png->length() < 24) return {0, 0};
    const uint8_t* b = png->bytes();
    auto be = [&](size_t o) { return uint32_t(b[o]) << 24 | uint32_t(b[o + 1]) << 16 | uint32_t(b[o + 2]) << 8 | b[o + 3]; };
    if (std::string_view(reinterpret_cast<const char*>(b + 12), 4) != "IHDR") return {0, 0};
    return {be(16), be(20)};
}

using test_support::ScratchDir;

}  // namespace host_test
