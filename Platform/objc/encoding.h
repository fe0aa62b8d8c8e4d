// Type encodings in the platform's notation ("v@:", "{CGRect={CGPoint=dd}{CGSize=dd}}", ...),
// derived from C++ types. Structures declare theirs with OBJC_ENCODE_STRUCT next to their definition.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>

#include "objc/objc.h"

namespace objc {

// The fallback for a type with no encoding of its own: it compiles and yields a question mark. The
// second parameter is where the pointer cases below put their enable_if conditions.
template <class T, class = void>
struct Encode {
    static std::string value() { return "?"; }
};

#define OBJC_ENCODE_SCALAR(T, E)                               \
    template <>                                                \
    struct Encode<T> {                                         \
        static std::string value() { return E; }               \
    };
// These full specializations win over the pointer templates below, so const char*, SEL and Class
// keep their own codes.
OBJC_ENCODE_SCALAR(void, "v")
OBJC_ENCODE_SCALAR(bool, "B")
OBJC_ENCODE_SCALAR(char, "c")
OBJC_ENCODE_SCALAR(signed char, "c")
OBJC_ENCODE_SCALAR(unsigned char, "C")
OBJC_ENCODE_SCALAR(short, "s")
OBJC_ENCODE_SCALAR(unsigned short, "S")
OBJC_ENCODE_SCALAR(int, "i")
OBJC_ENCODE_SCALAR(unsigned int, "I")
OBJC_ENCODE_SCALAR(long, "q")
OBJC_ENCODE_SCALAR(unsigned long, "Q")
OBJC_ENCODE_SCALAR(long long, "q")
OBJC_ENCODE_SCALAR(unsigned long long, "Q")
OBJC_ENCODE_SCALAR(float, "f")
OBJC_ENCODE_SCALAR(double, "d")
OBJC_ENCODE_SCALAR(const char*, "*")
OBJC_ENCODE_SCALAR(SEL, ":")
OBJC_ENCODE_SCALAR(Class, "#")

template <class T>
struct Encode<T*, std::enable_if_t<std::is_base_of_v<objc_object, T> && !std::is_same_v<T, objc_class>>> {
    static std::string value() { return "@"; }
};
template <class T>
struct Encode<Ref<T>> {
    // Same code as a raw object pointer, so a signature does not show ownership.
    static std::string value() { return "@"; }
};
template <class T>
struct Encode<std::function<T>> {
    static std::string value() { return "@?"; }
};
template <class T>
struct Encode<T*, std::enable_if_t<!std::is_base_of_v<objc_object, T>>> {
    // The pointee is dropped: int* and double* encode alike.
    static std::string value() { return "^v"; }
};
// Without this case, const double& would match T& with T as const double, and end in the fallback.
template <class T>
struct Encode<const T&> : Encode<T> {};
template <class T>
struct Encode<T&> : Encode<T> {};

// Opens namespace objc itself, so use it at global scope, and before anything encodes T.
#define OBJC_ENCODE_STRUCT(T, E)                               \
    namespace objc {                                           \
    template <>                                                \
    struct Encode<T> {                                         \
        static std::string value() { return E; }               \
    };                                                         \
    }

// Strips only the outermost const or volatile: const double gives d, while const char* keeps its
// const and still matches its own entry.
template <class T>
std::string encode() { return Encode<std::remove_cv_t<T>>::value(); }

template <class R, class... A>
std::string encodeSignature() {
    // The receiver and selector are added here, so A lists only the arguments after them: void
    // with bool and double gives v@:Bd.
    std::string s = encode<R>() + "@:";
    ((s += encode<A>()), ...);
    return s;
}

// The first parameter type of a callable (its receiver), id when it cannot be told.
template <class F, class = void>
struct SelfOf { using type = id; };
template <class R, class S, class... A>
struct SelfOf<R (*)(S, A...)> { using type = S; };
template <class C, class R, class S, class... A>
struct SelfOf<R (C::*)(S, A...) const> { using type = S; };
template <class C, class R, class S, class... A>
struct SelfOf<R (C::*)(S, A...)> { using type = S; };
// Lambdas and other function objects are read through their call operator. A generic lambda or an
// overloaded operator has no single address to take, so it falls back to id.
template <class F>
struct SelfOf<F, std::void_t<decltype(&F::operator())>> : SelfOf<decltype(&F::operator())> {};

}  // namespace objc
