// The screens' one way to activate a group of constraints together.
#pragma once

#include <initializer_list>

#include "UIKit/NSLayoutConstraint.h"

namespace controls {

inline void activate(std::initializer_list<Ref<NSLayoutConstraint>> constraints) {
    NSArray::Items items;
    for (auto& c : constraints) items.emplace_back(c);
    Ref<NSArray> all = NSArray::arrayWithVector(std::move(items));
    NSLayoutConstraint::activateConstraints(all);
}

}  // namespace controls
