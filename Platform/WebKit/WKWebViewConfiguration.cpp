/*
 * Answers copy with a fresh configuration, as the class has no fields to duplicate.
 */
#include "WebKit/WKWebViewConfiguration.h"

struct WKWebViewConfiguration::Impl {
    static Ref<NSObject> copy(WKWebViewConfiguration*) { return WKWebViewConfiguration::new_(); }
};

OBJC_IMPLEMENTATION(WKWebViewConfiguration) {
    objc::methods(cls, {
        OBJC_METHOD(copy),
    });
}
