#include "Messaging/NSString+Wexa.h"

#include "Foundation/NSArray.h"

struct NSString_Wexa::Impl {
    static Ref<NSString> channelKey(NSString* self) {
        // Split at every "/": "a/b/" has the parts "a", "b" and "", and the key "b/".
        Ref<NSArray> parts = self->componentsSeparatedByString("/");
        unsigned long n = parts->count();
        if (n < 3) return NSString::stringWithString(self);
        return NSString::stringWithFormat("%@/%@", parts->objectAtIndex(n - 2), parts->objectAtIndex(n - 1));
    }
};

OBJC_CATEGORY(NSString, Wexa) {
    using Impl = NSString_Wexa::Impl;
    using sel = NSString_Wexa::sel;
    objc::methods(cls, {
        OBJC_METHOD(channelKey),
    });
}
