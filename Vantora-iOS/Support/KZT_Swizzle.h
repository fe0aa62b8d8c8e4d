// KZTReplaceMethodWithBlock: the one way the library replaces a method of a platform class.
//
//   static objc::Imp<void(CGRect)> previous;
//   previous = KZTReplaceMethodWithBlock(UIView::class_(), UIView::sel::setFrame,
//       [](UIView* self, CGRect frame) { /* library step */ previous(self, UIView::sel::setFrame, frame); });
//
// KZTReplaceMethod<&Body> does the same with a named body (a static member of the category's Impl),
// which the runtime calls directly and a call stack names:
//
//   struct UIView_KZT::Impl {
//       static inline objc::Imp<void(CGRect)> previousSetFrame;
//       static void setFrame(UIView* self, CGRect frame) { previousSetFrame(self, UIView::sel::setFrame, frame); }
//   };
//   Impl::previousSetFrame = KZTReplaceMethod<&Impl::setFrame>(cls, UIView::sel::setFrame);
//
// The block takes the receiver and the method's arguments (or the receiver, the selector and the
// arguments) and returns what the method returns. The result is the implementation that instances
// of the class reached before the call; the block calls it through a slot filled right after the
// call, since the block exists before the previous implementation is known.
#pragma once

#include <functional>
#include <type_traits>

#include "objc/runtime.h"

namespace kzt::detail {

// Checks the preconditions (a block is present; the class has an instance method for the selector,
// its own or inherited) and that the replacement's signature is the method's. A violation is
// reported through the assertion handler ("Invalid parameter not satisfying: block" or
// "... origMethod"), which raises NSInternalInconsistencyException; a signature that differs raises
// NSInvalidArgumentException. Returns the method found.
OBJC_EXPORT objc::Method replacementTarget(Class cls, SEL sel, bool hasBlock, const char* signature);

// Installs the implementation: added to the class as an override when the class only inherits the
// method (the inherited implementation is returned), else set on the class's own method (its old
// implementation is returned).
OBJC_EXPORT objc::IMP installReplacement(Class cls, SEL sel, objc::Method origMethod, objc::IMP imp);

template <class B>
bool blockIsPresent(const B& block) {
    if constexpr (std::is_pointer_v<B> || std::is_member_pointer_v<B>)
        return block != nullptr;
    else if constexpr (requires { static_cast<bool>(block); })
        return static_cast<bool>(block);  // std::function and anything else that can be empty
    else
        return true;  // a lambda
}

// The class of the receivers a replacement's body can be given: its receiver type's class, or the
// class the replacement is installed on when the body takes any object. The previous implementation's
// handle is made for them (objc::Imp::forReceiversOf), so that its calls are checked once, here.
template <class Body>
Class replacementReceivers(Class cls) {
    using Self = typename objc::SelfOf<Body>::type;
    if constexpr (objc::hasRuntimeClassOf<Self>) return objc::runtimeClassOf<Self>()();
    else return cls;
}

template <class Sig>
struct CanonicalSignature;
template <class R, class... A>
struct CanonicalSignature<R(A...)> {
    static const char* name() { return typeid(objc::canon_t<R>(objc::canon_t<A>...)).name(); }
};

}  // namespace kzt::detail

// Replaces the instance method `sel` of `cls` by `block` and returns the previous implementation.
// The selector is known by name only: its signature is given as the template argument.
template <class Sig, class Block>
objc::Imp<Sig> KZTReplaceMethodWithBlock(Class cls, SEL sel, Block&& block) {
    using B = std::decay_t<Block>;
    if constexpr (std::is_null_pointer_v<B>) {
        kzt::detail::replacementTarget(cls, sel, false, kzt::detail::CanonicalSignature<Sig>::name());
        return objc::Imp<Sig>();  // not reached: the missing block was reported
    } else {
        bool present = kzt::detail::blockIsPresent(block);
        objc::Method orig =
            kzt::detail::replacementTarget(cls, sel, present, kzt::detail::CanonicalSignature<Sig>::name());
        objc::IMP imp = [&]<class R, class... A>(R (*)(A...)) {
            return objc::makeImp<R, A...>(std::forward<Block>(block));
        }(static_cast<Sig*>(nullptr));
        return objc::Imp<Sig>::forReceiversOf(kzt::detail::installReplacement(cls, sel, orig, imp),
                                              kzt::detail::replacementReceivers<B>(cls));
    }
}

// Replaces the instance method `sel` of `cls` by the function Body (named, called directly) and
// returns the previous implementation.
template <auto Body, class R, class... A>
objc::Imp<R(A...)> KZTReplaceMethod(Class cls, const objc::Sel<R(A...)>& sel) {
    objc::Method orig =
        kzt::detail::replacementTarget(cls, sel.sel(), true, kzt::detail::CanonicalSignature<R(A...)>::name());
    return objc::Imp<R(A...)>::forReceiversOf(
        kzt::detail::installReplacement(cls, sel.sel(), orig, objc::makeImp<Body, R, A...>()),
        kzt::detail::replacementReceivers<decltype(Body)>(cls));
}

// A previous implementation's handle whose object result is passed on as it comes, not downcast to
// the declared type (a checked build tests each downcast): for the replaced initialisers, which hand
// their previous implementation's result back to the runtime. `receivers` as the replacement's class.
template <class R, class... A>
objc::Imp<objc::canon_t<R>(A...)> KZTPassingResultOn(const objc::Imp<R(A...)>& previous, Class receivers) {
    return objc::Imp<objc::canon_t<R>(A...)>::forReceiversOf(previous.raw(), receivers);
}

// The same with a typed selector.
template <class Sig, class Block>
objc::Imp<Sig> KZTReplaceMethodWithBlock(Class cls, const objc::Sel<Sig>& sel, Block&& block) {
    return KZTReplaceMethodWithBlock<Sig>(cls, sel.sel(), std::forward<Block>(block));
}
