/*
 * Shortens a path to its last two components, so "a/b/c" gives "b/c"; a path of fewer than three
 * keeps its text.
 */
#include "NSString+Wexa.h"

#include "Foundation/NSArray.h"

OBJC_CATEGORY(NSString, Wexa) {
    objc::addMethod(cls, NSString_Wexa::sel::channelKey, [](NSString* self) -> Ref<NSString> {
        Ref<NSArray> parts = self->pathComponents();
        unsigned long n = parts->count();
        if (n < 3) return NSString::stringWithString(self);
        return NSString::stringWithFormat("%@/%@", parts->objectAtIndex(n - 2), parts->objectAtIndex(n - 1));
    });
}
