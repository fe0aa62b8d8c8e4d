#include "Layers/LayersSupport.h"

#include <cstdio>
#include <cstdlib>

namespace layers_support {

void fatalError(const char* message) {
    std::fprintf(stderr, "Fatal error: %s\n", message);
    std::fflush(stderr);
    std::abort();
}

void activate(std::initializer_list<Ref<NSLayoutConstraint>> constraints) {
    Ref<NSMutableArray> all = NSMutableArray::array();
    for (const Ref<NSLayoutConstraint>& c : constraints) all->addObject(c);
    NSLayoutConstraint::activateConstraints(all);
}

}  // namespace layers_support
