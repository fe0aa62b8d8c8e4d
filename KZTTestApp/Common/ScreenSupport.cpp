#include "Common/ScreenSupport.h"

#include <cstdio>
#include <cstdlib>

namespace kzt {

void fatalError(const char* message) {
    std::fprintf(stderr, "Fatal error: %s\n", message);
    std::fflush(stderr);
    std::abort();
}

void activate(std::initializer_list<Ref<NSLayoutConstraint>> constraints) {
    Ref<NSArray> list = NSArray::arrayWithVector(NSArray::Items(constraints.begin(), constraints.end()));
    NSLayoutConstraint::activateConstraints(list.get());
}

}  // namespace kzt
