// What every family of screens uses: stopping the program for what a screen does not support, and
// activating a group of constraints together.
#pragma once

#include <initializer_list>

#include "UIKit/NSLayoutConstraint.h"

namespace kzt {

// Writes "Fatal error: <message>" to the error output and stops the program (initialisers a class does
// not support, resources the app must have).
[[noreturn]] void fatalError(const char* message);

// Activates the constraints together, in the order given.
void activate(std::initializer_list<Ref<NSLayoutConstraint>> constraints);

}  // namespace kzt
