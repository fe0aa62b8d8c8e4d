// The ground floor of the catalogue: what every family of screens uses. Everything of the app that is
// not a class lives in the namespace kzt.
#pragma once

#include <initializer_list>

#include "UIKit/NSLayoutConstraint.h"
#include "UIKit/UIView.h"

namespace kzt {

// Writes "Fatal error: <message>" to the error output and stops the program: what an initialiser a
// class does not support does, and what a resource the app must have does when it is missing.
[[noreturn]] void fatalError(const char* message);
// The fatal error of an initWithCoder: that a class made only in code does not support:
// "init(coder:) has not been implemented".
[[noreturn]] void initWithCoderNotImplemented();

// A view of the class made with initWithFrame:.
template <class V>
Ref<V> makeView(CGRect frame = CGRectZero) {
    return objc::ref_cast<V>(objc::init(V::alloc(), UIView::sel::initWithFrame, frame));
}

// Adds the view to the parent and leaves its placement to constraints.
inline void addConstrained(UIView* parent, UIView* view) {
    parent->addSubview(view);
    view->setTranslatesAutoresizingMaskIntoConstraints(false);
}

// Activates the constraints together, in the order given.
void activate(std::initializer_list<Ref<NSLayoutConstraint>> constraints);
void activate(const Ref<NSArray>& constraints);

// What a weak outlet (or delegate) holds, borrowed: the view hierarchy keeps it, as it keeps the
// platform's weak outlets.
template <class T>
T* outlet(const Weak<T>& held) {
    Ref<T> v = held.lock();
    return v.get();
}

// The class's bare run-time name, without a module prefix ("KZTTestApp.Foo" -> "Foo").
Ref<NSString> bareClassName(Class cls);

}  // namespace kzt
