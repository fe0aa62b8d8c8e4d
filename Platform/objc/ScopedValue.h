// Gives a variable a value for the rest of a scope and puts its earlier value back when the scope
// ends, also when an exception from the code inside (the app's, mostly) leaves it: the marks a
// framework sets around calls out ("this layer is laying out", "this view places its subviews").
#pragma once

#include <utility>

namespace objc {

template <class T>
class ScopedValue {
public:
    ScopedValue(T& variable, T value) : variable_(variable), saved_(std::exchange(variable, std::move(value))) {}
    ~ScopedValue() { variable_ = std::move(saved_); }
    ScopedValue(const ScopedValue&) = delete;
    ScopedValue& operator=(const ScopedValue&) = delete;

private:
    T& variable_;
    T saved_;
};

}  // namespace objc
