/*
 * Holds the shared helpers for stopping the program with a message, activating constraints as one
 * group and shortening a run-time class name.
 */
#include "Common/ScreenSupport.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace kzt {

void fatalError(const char* message) {
    std::fprintf(stderr, "Fatal error: %s\n", message);
    // abort need not flush open streams, so the message is pushed out first.
    std::fflush(stderr);
    std::abort();
}

void initWithCoderNotImplemented() { fatalError("init(coder:) has not been implemented"); }

void activate(std::initializer_list<Ref<NSLayoutConstraint>> constraints) {
    Ref<NSArray> list = NSArray::arrayWithVector(NSArray::Items(constraints.begin(), constraints.end()));
    NSLayoutConstraint::activateConstraints(list.get());
}

void activate(const Ref<NSArray>& constraints) { NSLayoutConstraint::activateConstraints(constraints.get()); }

Ref<NSString> bareClassName(Class cls) {
    std::string_view name = objc::class_getName(cls);
    // The last dot decides: "A.B.Foo" gives "Foo", and a name without a dot stays whole.
    if (size_t dot = name.rfind('.'); dot != std::string_view::npos) name.remove_prefix(dot + 1);
    return NSStr(name);
}

}  // namespace kzt
