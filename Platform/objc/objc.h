// The object runtime's basic types: objects, classes, selectors, strong and weak references.
//
// Every platform object derives from objc_object. Objects are reference counted intrusively:
// Ref<T> is a strong reference (retain on copy, release on destruction), Weak<T> a zeroing weak
// reference. Raw pointers (T*, id) are borrowed references, as arguments of messages are.
#pragma once

#include <atomic>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>

struct objc_object;
struct objc_class;
struct objc_selector;

using id = objc_object*;
using Class = objc_class*;
using SEL = const objc_selector*;

#define OBJC_EXPORT __attribute__((visibility("default")))

// Checked builds (every build but Release) assert that downcasts and receivers are of their class.
#ifndef OBJC_CHECKED
#define OBJC_CHECKED 1
#endif

namespace objc {

struct WeakControl;

enum ObjectFlags : uint32_t {
    kImmortal = 1u << 0,      // classes, literals, singletons: retain and release do nothing
    kDeallocating = 1u << 1,  // the last strong reference is gone
    kHasAssociations = 1u << 2,
};

OBJC_EXPORT void dispose(objc_object* obj);  // runs when the strong count reaches zero

}  // namespace objc

struct OBJC_EXPORT objc_object {
    Class isa = nullptr;
    std::atomic<uint32_t> rc_{1};
    std::atomic<uint32_t> flags_{0};
    std::atomic<objc::WeakControl*> weak_{nullptr};

    objc_object() = default;
    objc_object(const objc_object&) = delete;
    objc_object& operator=(const objc_object&) = delete;
    virtual ~objc_object();

    bool isImmortal() const { return flags_.load(std::memory_order_relaxed) & objc::kImmortal; }
    void makeImmortal() { flags_.fetch_or(objc::kImmortal, std::memory_order_relaxed); }
    uint32_t retainCount() const { return rc_.load(std::memory_order_relaxed); }
};

inline id objc_retain(id obj) {
    if (obj && !(obj->flags_.load(std::memory_order_relaxed) & (objc::kImmortal | objc::kDeallocating)))
        obj->rc_.fetch_add(1, std::memory_order_relaxed);
    return obj;
}

inline void objc_release(id obj) {
    if (!obj || (obj->flags_.load(std::memory_order_relaxed) & (objc::kImmortal | objc::kDeallocating))) return;
    if (obj->rc_.fetch_sub(1, std::memory_order_acq_rel) == 1) objc::dispose(obj);
}

namespace objc {
struct ClassData;
using Factory = objc_object* (*)();
}  // namespace objc

// The runtime's record of a class (or of a metaclass, whose instance is a class).
struct OBJC_EXPORT objc_class : objc_object {
    std::string name;
    Class superclass = nullptr;
    bool isMeta = false;
    objc::Factory factory = nullptr;
    std::string imagePath;
    objc::ClassData* data = nullptr;  // method table, cache, protocols (runtime-private)
};

namespace objc {

inline constexpr bool kChecked = OBJC_CHECKED;

// Whether obj's class is cls or inherits from it.
inline bool isKindOfClass(id obj, Class cls) {
    for (Class c = obj->isa; c; c = c->superclass)
        if (c == cls) return true;
    return false;
}

// A C++ object type with a runtime class of its own (declared with OBJC_CLASS).
template <class T>
concept HasRuntimeClass = requires {
    { T::class_() } -> std::same_as<Class>;
};

// Reports a downcast to a class the object is not of: raises NSInternalInconsistencyException.
[[noreturn]] OBJC_EXPORT void castMismatch(id obj, Class wanted, const char* what);

// A downcast of a borrowed pointer, checked against T's runtime class in checked builds.
template <class T>
inline T* checked_cast(objc_object* p) {
    if constexpr (kChecked && HasRuntimeClass<T>) {
        if (p && !isKindOfClass(p, T::class_())) [[unlikely]]
            castMismatch(p, T::class_(), "checked_cast");
    }
    return static_cast<T*>(p);
}

// A strong reference. Converts implicitly to and from the raw pointer, as object references do in
// the platform's language; constructing from a raw pointer retains it.
template <class T>
class Ref {
public:
    using element_type = T;
    Ref() noexcept = default;
    Ref(std::nullptr_t) noexcept {}
    Ref(T* p) : p_(p) { objc_retain(p_); }
    Ref(const Ref& o) : p_(o.p_) { objc_retain(p_); }
    Ref(Ref&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& o) : p_(o.get()) { objc_retain(p_); }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(Ref<U>&& o) noexcept : p_(o.release()) {}
    ~Ref() { objc_release(p_); }

    Ref& operator=(const Ref& o) { Ref(o).swap(*this); return *this; }
    Ref& operator=(Ref&& o) noexcept { Ref(std::move(o)).swap(*this); return *this; }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref& operator=(const Ref<U>& o) { Ref(o).swap(*this); return *this; }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref& operator=(Ref<U>&& o) { Ref(std::move(o)).swap(*this); return *this; }
    Ref& operator=(T* p) { Ref(p).swap(*this); return *this; }
    Ref& operator=(std::nullptr_t) { Ref().swap(*this); return *this; }

    // Takes over a reference that is already owned (the result of alloc, a +1 result).
    static Ref adopt(T* p) noexcept { Ref r; r.p_ = p; return r; }
    T* release() noexcept { T* p = p_; p_ = nullptr; return p; }

    // A raw pointer is borrowed from a named reference, which outlives its use. A temporary gives
    // none (it would dangle once the statement ends): bind it to a local, or take ownership with
    // release().
    T* get() const& noexcept { return p_; }
    T* get() const&& = delete;
    operator T*() const& noexcept { return p_; }
    operator T*() const&& = delete;
    // Member access on a temporary is safe: the object lives until the end of the statement.
    T* operator->() const noexcept { return p_; }
    T& operator*() const noexcept { return *p_; }
    explicit operator bool() const noexcept { return p_ != nullptr; }
    void swap(Ref& o) noexcept { std::swap(p_, o.p_); }

private:
    T* p_ = nullptr;
};

// Identity comparisons, on named and temporary references alike (no pointer escapes).
template <class T, class U>
bool operator==(const Ref<T>& a, const Ref<U>& b) {
    return static_cast<const objc_object*>(a.get()) == static_cast<const objc_object*>(b.get());
}
template <class T, class U>
    requires std::is_convertible_v<U*, const objc_object*>
bool operator==(const Ref<T>& a, U* b) {
    return static_cast<const objc_object*>(a.get()) == static_cast<const objc_object*>(b);
}
template <class T>
bool operator==(const Ref<T>& a, std::nullptr_t) {
    return a.get() == nullptr;
}

// Downcast of a strong reference (the platform's "as!" on object types): the object must be of T's
// class (asserted in checked builds); nil stays nil.
template <class T, class U>
Ref<T> ref_cast(Ref<U> r) {
    if constexpr (kChecked && HasRuntimeClass<T>) {
        if (r.get() && !isKindOfClass(r.get(), T::class_())) [[unlikely]]
            castMismatch(r.get(), T::class_(), "ref_cast");
    }
    return Ref<T>::adopt(static_cast<T*>(r.release()));
}

namespace detail {
// The answers of one kind of checked downcast, by the object's vtable pointer: it names the object's
// complete type and which of its subobjects the pointer is to, so the cast's answer (the offset to
// the target, or none) is the same for every object that has it. Each entry is one word, the vtable
// pointer above a 16-bit answer, so a reader never sees half of an entry; 0 is an empty entry.
struct DowncastAnswers {
    static constexpr uint64_t kNone = 1;            // not of the target type
    static constexpr int64_t kOffsetBias = 0x8000;  // offsets in (-0x4000, 0x4000), biased
    std::atomic<uint64_t> entries[8] = {};

    static size_t slot(uintptr_t vtable) { return ((vtable >> 4) ^ (vtable >> 10)) & 7; }
    // The target's address for `object` whose vtable is `vtable`, or false when not known yet.
    bool find(uintptr_t vtable, const char* object, const char*& target) const {
        uint64_t entry = entries[slot(vtable)].load(std::memory_order_relaxed);
        if (entry == 0 || (entry >> 16) != vtable) return false;
        uint64_t answer = entry & 0xffff;
        target = answer == kNone ? nullptr : object + (static_cast<int64_t>(answer) - kOffsetBias);
        return true;
    }
    void keep(uintptr_t vtable, const char* object, const char* target) {
        if (vtable >> 48) return;  // outside the addresses an entry holds
        uint64_t answer = kNone;
        if (target) {
            int64_t offset = target - object;
            if (offset <= -0x4000 || offset >= 0x4000) return;
            answer = static_cast<uint64_t>(offset + kOffsetBias);
        }
        entries[slot(vtable)].store((static_cast<uint64_t>(vtable) << 16) | answer, std::memory_order_relaxed);
    }
};
}  // namespace detail

// Checked downcast: nil when the object is not of the C++ type T. The answer for an object's
// complete type is remembered (a cast is asked for again and again of the same few types, and the
// C++ cast compares type names as it walks the bases).
template <class T, class U>
T* dyn(U* p) {
    if constexpr (std::is_base_of_v<std::remove_cv_t<T>, std::remove_cv_t<U>> || !std::is_polymorphic_v<U>) {
        return dynamic_cast<T*>(p);
    } else {
        if (!p) return nullptr;
        static detail::DowncastAnswers answers;
        const char* object = reinterpret_cast<const char*>(p);
        uintptr_t vtable;  // a dynamic class's vtable pointer is its first word
        __builtin_memcpy(&vtable, object, sizeof vtable);
        const char* target;
        if (answers.find(vtable, object, target)) return reinterpret_cast<T*>(const_cast<char*>(target));
        T* cast = dynamic_cast<T*>(p);
        answers.keep(vtable, object, reinterpret_cast<const char*>(cast));
        return cast;
    }
}
template <class T, class U>
Ref<T> dyn(const Ref<U>& r) { return Ref<T>(dyn<T>(r.get())); }

// Zeroing weak references ------------------------------------------------------------------------

OBJC_EXPORT WeakControl* weakControlFor(id obj);
OBJC_EXPORT void weakControlRetain(WeakControl* c);
OBJC_EXPORT void weakControlRelease(WeakControl* c);
// Returns a +1 reference to the object, or null once it has started deallocating.
OBJC_EXPORT id weakLoadRetained(WeakControl* c);

class WeakBase {
public:
    WeakBase() = default;
    explicit WeakBase(id obj) : c_(obj ? weakControlFor(obj) : nullptr) {}
    WeakBase(const WeakBase& o) : c_(o.c_) { if (c_) weakControlRetain(c_); }
    WeakBase(WeakBase&& o) noexcept : c_(o.c_) { o.c_ = nullptr; }
    WeakBase& operator=(const WeakBase& o) {
        if (o.c_) weakControlRetain(o.c_);
        if (c_) weakControlRelease(c_);
        c_ = o.c_;
        return *this;
    }
    WeakBase& operator=(WeakBase&& o) noexcept { std::swap(c_, o.c_); return *this; }
    ~WeakBase() { if (c_) weakControlRelease(c_); }

protected:
    id loadRetained() const { return c_ ? weakLoadRetained(c_) : nullptr; }
    WeakControl* c_ = nullptr;
};

template <class T>
class Weak : public WeakBase {
public:
    Weak() = default;
    Weak(std::nullptr_t) {}
    Weak(T* p) : WeakBase(p) {}
    Weak(const Ref<T>& r) : WeakBase(r.get()) {}
    Weak& operator=(T* p) { *this = Weak(p); return *this; }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Weak& operator=(const Ref<U>& r) {
        *this = Weak(static_cast<T*>(r.get()));
        return *this;
    }
    Weak& operator=(const Weak&) = default;
    Weak(const Weak&) = default;
    Weak& operator=(Weak&&) noexcept = default;
    Weak(Weak&&) noexcept = default;

    // The object while it lives, else nil. The result keeps it alive while used.
    Ref<T> lock() const { return Ref<T>::adopt(static_cast<T*>(loadRetained())); }
    bool expired() const { return !lock(); }
};

}  // namespace objc

using objc::Ref;
using objc::Weak;

constexpr std::nullptr_t nil = nullptr;
constexpr bool YES = true;
constexpr bool NO = false;
