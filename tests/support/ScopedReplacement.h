// Replaces a method for the life of a scope and puts the previous implementation back after, so
// that tests can watch what the platform calls without leaving a trace for the next test. The method
// is the one the class answers with: when it is inherited, the replacement serves the superclass and
// its other subclasses too, so the block takes the declaring class's receiver type.
#pragma once

#include <utility>

#include "objc/runtime.h"

namespace test_support {

template <class Sig>
struct Replacement {
    Method method;
    IMP previous;
    template <class F>
    Replacement(Class cls, const objc::Sel<Sig>& sel, F&& block)
        : method(objc::class_getInstanceMethod(cls, sel)),
          previous(objc::method_setImplementation(method, objc::imp_implementationWithBlock(sel, std::forward<F>(block)))) {}
    Replacement(const Replacement&) = delete;
    Replacement& operator=(const Replacement&) = delete;
    ~Replacement() { objc::method_setImplementation(method, previous); }
    objc::Imp<Sig> prev() const { return objc::Imp<Sig>(previous); }
};

}  // namespace test_support
