// The object runtime: selectors, method tables, classes, messaging, associated objects, images.
//
// Messages are typed: a Sel<R(A...)> carries the C++ signature of its method, so sending,
// implementing and replacing are checked by the compiler, while the runtime finds methods by name.
// Object pointers in signatures are canonicalised to id (and Ref<T> to Ref<objc_object>), so that
// a method written for UIView* answers a send made with any object type, as on the platform.
//
// An implementation (IMP) holds a plain function pointer that the runtime calls directly: a
// trampoline that converts the canonical arguments and calls the method's body. A body known at
// compile time (objc::method<&X::Impl::name>) is called without a further hop; a block (a lambda,
// with or without captures) is stored in the implementation object and called from there.
//
// A send finds its implementation in the selector constant's own cache (a few entries of class,
// epoch and implementation); a miss looks the class's method cache up, checks the signature and the
// receiver once, and fills the entry. Adding, replacing, setting or exchanging an implementation
// bumps the epoch, which empties every such cache at once.
#pragma once

#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "objc/encoding.h"
#include "objc/objc.h"

struct OBJC_EXPORT objc_selector {
    const char* name;
};

namespace objc {

OBJC_EXPORT SEL sel_registerName(std::string_view name);
inline const char* sel_getName(SEL s) { return s ? s->name : "<null selector>"; }

struct ImpBase;
using IMP = const ImpBase*;

// Send caches ----------------------------------------------------------------------------------

// Bumped by every change that can make a send reach another implementation.
OBJC_EXPORT extern std::atomic<uint64_t> sendEpoch;

// One remembered (class, implementation) pair, valid while its epoch is the current one. Written
// under a sequence number (odd while a writer fills it), so that a reader never takes a class from
// one fill and the implementation from another.
struct SendCacheEntry {
    std::atomic<uint32_t> seq{0};
    std::atomic<Class> cls{nullptr};
    std::atomic<uint64_t> epoch{0};
    std::atomic<IMP> imp{nullptr};

    IMP probe(Class c, uint64_t current) const {
        uint32_t s = seq.load(std::memory_order_acquire);
        Class ec = cls.load(std::memory_order_relaxed);
        uint64_t ee = epoch.load(std::memory_order_relaxed);
        IMP i = imp.load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        uint32_t again = seq.load(std::memory_order_relaxed);
        // One branch: an even, unchanged sequence number, the receiver's class, the current epoch.
        bool hit = ((s & 1) | (s ^ again) | (reinterpret_cast<uintptr_t>(ec) ^ reinterpret_cast<uintptr_t>(c)) |
                    (ee ^ current)) == 0;
        if (!hit) return nullptr;
        if (!i) __builtin_unreachable();  // a filled entry always holds an implementation
        return i;
    }
};

struct SendCache {
    static constexpr unsigned kWays = 4;  // a few receiver classes per selector constant
    SendCacheEntry entries[kWays];
    SendCacheEntry& entryFor(Class c) {
        // Class records are heap blocks of more than 128 bytes: bit 7 up tells them apart.
        return entries[(reinterpret_cast<uintptr_t>(c) >> 7) & (kWays - 1)];
    }
};

// Selectors ------------------------------------------------------------------------------------

// The untyped part of a selector constant: its name, the interned selector and its send cache.
class OBJC_EXPORT SelBase {
public:
    constexpr SelBase(const char* name) : name_(name) {}
    SelBase(const SelBase&) = delete;
    SelBase& operator=(const SelBase&) = delete;
    SEL sel() const {
        SEL s = cached_.load(std::memory_order_acquire);
        return s ? s : intern();
    }
    // The selector once implementationFor has answered (its fill interned it).
    SEL selAfterLookup() const { return cached_.load(std::memory_order_relaxed); }
    operator SEL() const { return sel(); }
    const char* name() const { return name_; }

    // The implementation an instance of the receiver's class reaches (cached), with the signature
    // checked against `signature` and the receiver against the implementation's class.
    IMP implementationFor(id self, const char* signature) const {
        Class c = self->isa;
        IMP imp = cache_.entryFor(c).probe(c, sendEpoch.load(std::memory_order_acquire));
        if (imp) [[likely]] return imp;
        return fill(self, signature);
    }

private:
    [[gnu::cold]] SEL intern() const;
    [[gnu::cold]] IMP fill(id self, const char* signature) const;
    [[gnu::cold, gnu::noinline]] IMP lookUpAndFill(id self, const char* signature) const;
    const char* name_;
    mutable std::atomic<SEL> cached_{nullptr};
    mutable SendCache cache_;
    // A larger table of the same entries, made once the selector is sent to more receiver classes
    // than its own entries tell apart (see fill); never freed.
    mutable std::atomic<SendCacheEntry*> more_{nullptr};
};

// A selector with its C++ signature. Constant-initialised; interned on first use.
template <class Sig>
class Sel;
template <class R, class... A>
class Sel<R(A...)> : public SelBase {
public:
    using Signature = R(A...);
    constexpr Sel(const char* name) : SelBase(name) {}
};

// Canonical forms of argument and result types --------------------------------------------------

template <class T>
struct Canon { using type = T; };
template <class T>
    requires std::is_base_of_v<objc_object, T>
struct Canon<T*> { using type = id; };
template <class T>
    requires std::is_base_of_v<objc_object, T>
struct Canon<Ref<T>> { using type = Ref<objc_object>; };
template <class T>
using canon_t = typename Canon<T>::type;

// The name of a canonical signature; two implementations are interchangeable when equal.
template <class R, class... A>
const char* signatureName() {
    return typeid(canon_t<R>(canon_t<A>...)).name();
}

// Whether a parameter type is a pointer to a C++ object type with a runtime class.
template <class P>
inline constexpr bool hasRuntimeClassOf = [] {
    if constexpr (std::is_pointer_v<P>) return HasRuntimeClass<std::remove_cv_t<std::remove_pointer_t<P>>>;
    return false;
}();

// The runtime class of a C++ object type, when it has one (nil for id, Class and plain types).
template <class P>
constexpr Class (*runtimeClassOf())() {
    if constexpr (hasRuntimeClassOf<P>) return &std::remove_cv_t<std::remove_pointer_t<P>>::class_;
    else return nullptr;
}

// A value of canonical type as the type a body declares: object pointers and references are
// downcast, checked in checked builds.
template <class To, class From>
inline To fromCanon(From&& v) {
    if constexpr (std::is_same_v<std::decay_t<From>, Ref<objc_object>> && !std::is_same_v<To, Ref<objc_object>>)
        return ref_cast<typename To::element_type>(std::move(v));
    else if constexpr (std::is_pointer_v<To> && std::is_same_v<std::decay_t<From>, id>)
        return checked_cast<std::remove_pointer_t<To>>(v);
    else
        return To(std::forward<From>(v));
}

// Implementations ------------------------------------------------------------------------------

struct OBJC_EXPORT ImpBase {
    const char* sig;  // signatureName of the canonical signature
    // Canonical result and argument types, for untyped calls.
    const std::type_info* retType;
    std::vector<const std::type_info*> argTypes;
    // The class of the body's receiver type (nil when the body takes id or Class): a receiver of
    // another class is refused in checked builds.
    Class (*receiverClassFn)();

    ImpBase(const char* s, const std::type_info* r, std::vector<const std::type_info*> a, Class (*recv)())
        : sig(s), retType(r), argTypes(std::move(a)), receiverClassFn(recv) {}
    ImpBase(const ImpBase&) = delete;
    ImpBase& operator=(const ImpBase&) = delete;
    virtual ~ImpBase();
    // An untyped call: args points at the arguments (canonical types), ret at storage for the result,
    // which the call constructs. Used by key-value coding and performSelector.
    virtual void invoke(id self, SEL cmd, void* ret, void* const* args) const = 0;

    Class receiverClass() const {
        Class c = receiverClass_.load(std::memory_order_relaxed);
        if (!c && receiverClassFn) receiverClass_.store(c = receiverClassFn(), std::memory_order_relaxed);
        return c;
    }
    // Whether `self` may be handed to the body (always true in unchecked builds).
    bool accepts(id self) const {
        if constexpr (!kChecked) return true;
        return !self || !receiverClassFn || isKindOfClass(self, receiverClass());
    }

private:
    mutable std::atomic<Class> receiverClass_{nullptr};
};

// Reports a receiver the body cannot take: raises NSInternalInconsistencyException.
[[noreturn]] OBJC_EXPORT void receiverMismatch(id self, SEL sel, IMP imp);
OBJC_EXPORT bool sameSignature(const char* a, const char* b);
// Raises NSInvalidArgumentException: the method is sent with another signature than it has.
[[noreturn]] OBJC_EXPORT void signatureMismatch(id self, SEL sel, IMP imp, const char* wanted);
// The same for a body whose signature is `actual` (nil: there is no body).
[[noreturn]] OBJC_EXPORT void signaturesDiffer(id self, SEL sel, const char* actual, const char* wanted);
// What a handle of the signature `wanted` calls in place of a body of the signature `actual`: one
// for the process per pair, made by `make` the first time the pair is asked for (given copies of
// the two texts that live as long as it does) and never freed, since handles may call it until
// the process ends.
OBJC_EXPORT IMP mismatchStandIn(const char* actual, const char* wanted, IMP (*make)(const char* actual, const char* wanted));

inline void checkReceiver(IMP imp, id self, SEL cmd) {
    if (!imp->accepts(self)) [[unlikely]]
        receiverMismatch(self, cmd, imp);
}
// checkReceiver out of line, for the rare receivers that are not instances of the class itself.
[[gnu::cold]] OBJC_EXPORT void checkReceiverSlowly(IMP imp, id self, SEL cmd);

// An implementation of the canonical signature R(A...): a function pointer taking the
// implementation itself (its context), the receiver, the selector and the arguments. A send calls
// it once its cache entry was filled (the receiver's class was checked then); a call through a
// handle (a replacement's previous implementation, a call to super) or an untyped call checks the
// receiver itself.
template <class R, class... A>
struct ImpT : ImpBase {
    using Fn = R (*)(const ImpBase*, id, SEL, A...);
    Fn fn;
    ImpT(Fn f, Class (*recv)())
        : ImpBase(typeid(R(A...)).name(), &typeid(R), {&typeid(std::remove_cvref_t<A>)...}, recv), fn(f) {}
    void invoke(id self, SEL cmd, void* ret, void* const* args) const override {
        checkReceiver(this, self, cmd);
        invokeWith(self, cmd, ret, args, std::index_sequence_for<A...>{});
    }

private:
    template <size_t... I>
    void invokeWith(id self, SEL cmd, void* ret, void* const* args, std::index_sequence<I...>) const {
        if constexpr (std::is_void_v<R>) {
            (void)ret;
            fn(this, self, cmd, *static_cast<std::remove_reference_t<A>*>(args[I])...);
        } else {
            new (ret) R(fn(this, self, cmd, *static_cast<std::remove_reference_t<A>*>(args[I])...));
        }
    }
};

// Calls a body with the receiver as its declared type, then either the selector and the arguments,
// or the arguments alone (a block, in the platform's terms); A are the selector's declared types.
template <class R, class... A, class F, class... C>
inline canon_t<R> callBody(F& f, id self, SEL cmd, C&&... args) {
    using Self = typename SelfOf<std::decay_t<F>>::type;
    auto recv = static_cast<Self>(self);
    if constexpr (std::is_void_v<R>) {
        if constexpr (std::is_invocable_v<F&, Self, SEL, A...>) f(recv, cmd, fromCanon<A>(std::forward<C>(args))...);
        else f(recv, fromCanon<A>(std::forward<C>(args))...);
    } else {
        if constexpr (std::is_invocable_v<F&, Self, SEL, A...>)
            return canon_t<R>(f(recv, cmd, fromCanon<A>(std::forward<C>(args))...));
        else
            return canon_t<R>(f(recv, fromCanon<A>(std::forward<C>(args))...));
    }
}

// A body known at compile time: a function (X::Impl::name), called directly by the trampoline.
template <auto F, class R, class... A>
struct ImpFunction final : ImpT<canon_t<R>, canon_t<A>...> {
    ImpFunction() : ImpT<canon_t<R>, canon_t<A>...>(&body, runtimeClassOf<typename SelfOf<decltype(F)>::type>()) {}
    static canon_t<R> body(const ImpBase*, id self, SEL cmd, canon_t<A>... args) {
        auto f = F;
        return callBody<R, A...>(f, self, cmd, std::forward<canon_t<A>>(args)...);
    }
};

// A block: a callable object (a lambda, with or without captures) kept in the implementation.
template <class F, class R, class... A>
struct ImpBlock final : ImpT<canon_t<R>, canon_t<A>...> {
    mutable F f;
    template <class G>
    explicit ImpBlock(G&& g)
        : ImpT<canon_t<R>, canon_t<A>...>(&body, runtimeClassOf<typename SelfOf<F>::type>()), f(std::forward<G>(g)) {}
    static canon_t<R> body(const ImpBase* imp, id self, SEL cmd, canon_t<A>... args) {
        return callBody<R, A...>(static_cast<const ImpBlock*>(imp)->f, self, cmd, std::forward<canon_t<A>>(args)...);
    }
};

// What a handle of the wrong signature calls: it reports the mismatch, naming the body's signature
// (nil when the handle has no body) and the handle's.
template <class R, class... A>
struct ImpMismatch final : ImpT<R, A...> {
    const char* actual;
    const char* wanted;
    ImpMismatch(const char* a, const char* w) : ImpT<R, A...>(&report, nullptr), actual(a), wanted(w) {}
    static R report(const ImpBase* imp, id self, SEL cmd, A...) {
        auto* m = static_cast<const ImpMismatch*>(imp);
        signaturesDiffer(self, cmd, m->actual, m->wanted);
    }
    static IMP make(const char* a, const char* w) { return new ImpMismatch(a, w); }
};

// Turns a callable into an implementation of the signature R(A...). The callable takes the
// receiver (any object pointer type) and then either the selector and the arguments, or the
// arguments alone (a block, in the platform's terms).
template <class R, class... A, class F>
IMP makeImp(F&& f) {
    return new ImpBlock<std::decay_t<F>, R, A...>(std::forward<F>(f));
}
// The same for a body known at compile time (no stored callable, a direct call).
template <auto F, class R, class... A>
IMP makeImp() {
    return new ImpFunction<F, R, A...>();
}

// A typed implementation handle: what a replacement gets back, callable with (receiver, selector,
// arguments) like the platform's IMP. The signature is checked once, when the handle is made; a call
// through a handle of another signature raises, and one with a receiver of another class than the
// body's raises in checked builds. A handle made for receivers of a known class (forReceiversOf)
// checks that class against the body's once, when it is made, and its calls are not checked again.
template <class Sig>
class Imp;
template <class R, class... A>
class Imp<R(A...)> {
    using T = ImpT<canon_t<R>, canon_t<A>...>;

public:
    Imp() = default;
    explicit Imp(IMP i) : imp_(i), call_(callable(i)), fn_(call_->fn), class_(call_->receiverClass()),
                          classMask_(class_ ? ~uintptr_t(0) : 0) {}
    // A handle whose every call passes a receiver of class `receivers` or of a subclass (the handle of
    // a replacement's previous implementation, called with the replacement's own receiver). When the
    // body accepts all of them, calls skip the receiver check.
    static Imp forReceiversOf(IMP i, Class receivers) {
        Imp handle(i);
        for (Class c = receivers; c && handle.classMask_; c = c->superclass)
            if (c == handle.class_) handle.classMask_ = 0;
        return handle;
    }
    IMP raw() const { return imp_; }
    explicit operator bool() const { return imp_ != nullptr; }
    // Whether calls check their receiver (in checked builds).
    bool checksReceivers() const { return kChecked && classMask_ != 0; }
    R operator()(id self, SEL cmd, A... args) const {
        if constexpr (kChecked) {
            // Nothing to check for a handle whose receivers were checked when it was made, or whose
            // body takes any object; an instance of the body's class itself passes with one test;
            // others are checked out of line.
            if (classMask_) {
                auto other = reinterpret_cast<uintptr_t>(self ? self->isa : class_) ^ reinterpret_cast<uintptr_t>(class_);
                if (other) [[unlikely]]
                    checkReceiverSlowly(call_, self, cmd);
            }
        }
        if constexpr (std::is_void_v<R>)
            fn_(call_, self, cmd, canon_t<A>(std::forward<A>(args))...);
        else
            return fromCanon<R>(fn_(call_, self, cmd, canon_t<A>(std::forward<A>(args))...));
    }

private:
    static const T* callable(IMP i) {
        const char* wanted = signatureName<R, A...>();
        if (!i) {
            static const T* empty = new ImpMismatch<canon_t<R>, canon_t<A>...>(nullptr, wanted);
            return empty;
        }
        if (sameSignature(i->sig, wanted)) return static_cast<const T*>(i);
        // The stand-in of this pair of signatures is of type T: `wanted` names T's signature.
        return static_cast<const T*>(mismatchStandIn(i->sig, wanted, &ImpMismatch<canon_t<R>, canon_t<A>...>::make));
    }
    IMP imp_ = nullptr;
    const T* call_ = callable(nullptr);
    typename T::Fn fn_ = call_->fn;
    Class class_ = nullptr;  // the body's receiver class, nil when it takes any object
    uintptr_t classMask_ = 0;
};

// Methods and classes ---------------------------------------------------------------------------

struct OBJC_EXPORT objc_method {
    SEL name;
    std::string types;
    std::atomic<IMP> imp;
    objc_method(SEL n, std::string t, IMP i) : name(n), types(std::move(t)), imp(i) {}
};
using Method = objc_method*;

struct Protocol;

inline bool class_isSubclassOf(Class c, Class ancestor) {  // c == ancestor counts
    for (; c; c = c->superclass)
        if (c == ancestor) return true;
    return false;
}

struct OBJC_EXPORT Protocol : objc_object {
    std::string name;
    std::vector<Protocol*> inherited;
    std::vector<SEL> required, optional;
};

// Class registry.
OBJC_EXPORT Class objc_getClass(std::string_view name);       // nil when unknown
OBJC_EXPORT Class objc_getMetaClass(std::string_view name);
OBJC_EXPORT std::vector<Class> objc_getClassList();            // registration order
inline const char* class_getName(Class c) { return c ? c->name.c_str() : "nil"; }
inline Class class_getSuperclass(Class c) { return c ? c->superclass : nullptr; }
inline Class object_getClass(id o) { return o ? o->isa : nullptr; }
inline bool class_isMetaClass(Class c) { return c && c->isMeta; }
OBJC_EXPORT const char* class_getImageName(Class c);

// Creates and registers a class at run time; its instances are made by the superclass's factory.
OBJC_EXPORT Class objc_allocateClassPair(Class superclass, std::string_view name);
OBJC_EXPORT void objc_registerClassPair(Class cls);

// Method tables.
OBJC_EXPORT Method class_getInstanceMethod(Class c, SEL sel);  // own or inherited
OBJC_EXPORT Method class_getClassMethod(Class c, SEL sel);
OBJC_EXPORT Method class_getOwnMethod(Class c, SEL sel);
OBJC_EXPORT std::vector<Method> class_copyMethodList(Class c);  // own methods, declaration order
OBJC_EXPORT IMP class_getMethodImplementation(Class c, SEL sel);
// Adds a method unless the class implements the selector itself (an inherited one is overridden).
OBJC_EXPORT bool class_addMethod(Class c, SEL sel, IMP imp, std::string_view types);
// Adds or replaces; returns the previous own implementation, or nil.
OBJC_EXPORT IMP class_replaceMethod(Class c, SEL sel, IMP imp, std::string_view types);
inline IMP method_getImplementation(Method m) { return m ? m->imp.load(std::memory_order_acquire) : nullptr; }
OBJC_EXPORT IMP method_setImplementation(Method m, IMP imp);
OBJC_EXPORT void method_exchangeImplementations(Method a, Method b);
inline SEL method_getName(Method m) { return m ? m->name : nullptr; }
inline const char* method_getTypeEncoding(Method m) { return m ? m->types.c_str() : nullptr; }
OBJC_EXPORT bool class_respondsToSelector(Class c, SEL sel);

// Blocks as implementations: the callable takes the receiver and the method's arguments.
template <class R, class... A, class F>
IMP imp_implementationWithBlock(const Sel<R(A...)>&, F&& f) {
    return makeImp<R, A...>(std::forward<F>(f));
}

// Protocols.
OBJC_EXPORT Protocol* objc_getProtocol(std::string_view name);
OBJC_EXPORT Protocol* objc_registerProtocol(std::string_view name, std::vector<SEL> required = {},
                                            std::vector<SEL> optional = {}, std::vector<Protocol*> inherited = {});
OBJC_EXPORT void class_addProtocol(Class c, Protocol* p);
OBJC_EXPORT bool class_conformsToProtocol(Class c, Protocol* p);  // own, inherited, or through protocol inheritance

// Associated objects.
enum objc_AssociationPolicy : uintptr_t {
    OBJC_ASSOCIATION_ASSIGN = 0,
    OBJC_ASSOCIATION_RETAIN_NONATOMIC = 1,
    OBJC_ASSOCIATION_COPY_NONATOMIC = 3,
    OBJC_ASSOCIATION_RETAIN = 01401,
    OBJC_ASSOCIATION_COPY = 01403,
};
OBJC_EXPORT void objc_setAssociatedObject(id object, const void* key, id value, objc_AssociationPolicy policy);
OBJC_EXPORT Ref<objc_object> objc_getAssociatedObject(id object, const void* key);
// Whether the object holds a value under key (what objc_getAssociatedObject would answer non-nil
// for an object it retains), without taking a reference to it.
OBJC_EXPORT bool objc_hasAssociatedObject(id object, const void* key);
// The values of several keys in one look at the object's table: values[i] (i < count) is what
// objc_getAssociatedObject(object, keys[i]) answers, left as it was for a key the object has no
// value under. Returns the count of values filled.
OBJC_EXPORT size_t objc_getAssociatedObjects(id object, const void* const* keys, size_t count,
                                             Ref<objc_object>* values);
// The same, without taking references: values[i] stays valid while the object holds it under
// keys[i] (for an owner reading its own table as it goes, when nothing else can change it).
OBJC_EXPORT size_t objc_getAssociatedObjects(id object, const void* const* keys, size_t count, id* values);
OBJC_EXPORT void objc_removeAssociatedObjects(id object);

// Messaging --------------------------------------------------------------------------------------

// The implementation that a message to an instance of c reaches, or nil (cached per class).
OBJC_EXPORT IMP lookUpImp(Class c, SEL sel);
// Reports an unanswered message: sends doesNotRecognizeSelector: and raises.
[[noreturn]] OBJC_EXPORT void unrecognizedSelector(id self, SEL sel);

// An argument of a send as the canonical type of the selector's declared type A.
template <class A, class P>
inline canon_t<A> sendArg(P&& p) {
    if constexpr (std::is_pointer_v<A>)
        return static_cast<A>(p);  // borrowed for the length of the send
    else
        return canon_t<A>(static_cast<A>(std::forward<P>(p)));
}

template <class R, class... A, class... P>
inline R send(id self, const Sel<R(A...)>& s, P&&... args) {
    if (!self) {
        if constexpr (!std::is_void_v<R>) return R{};
        else return;
    }
    using T = ImpT<canon_t<R>, canon_t<A>...>;
    auto* imp = static_cast<const T*>(s.implementationFor(self, signatureName<R, A...>()));
    if constexpr (std::is_void_v<R>)
        imp->fn(imp, self, s.selAfterLookup(), sendArg<A>(std::forward<P>(args))...);
    else
        return fromCanon<R>(imp->fn(imp, self, s.selAfterLookup(), sendArg<A>(std::forward<P>(args))...));
}

// Whether the object's class answers `s` with the body `Body` as its class registered it, neither
// overridden nor replaced at run time: a framework may then do what the body does without the send
// (read the object's stored values, call the body's own code). The send's own cache answers, so a
// replacement counts at once. For messages every object of the kind answers.
template <auto Body, class R, class... A>
bool answersWithOwn(id object, const Sel<R(A...)>& s) {
    using T = ImpT<canon_t<R>, canon_t<A>...>;
    auto* imp = static_cast<const T*>(s.implementationFor(object, signatureName<R, A...>()));
    return imp->fn == &ImpFunction<Body, R, A...>::body;
}

// A send to an object held by a reference, a temporary one too (it lives until the send returns),
// as a member call through -> is.
template <class T, class R, class... A, class... P>
inline R send(const Ref<T>& self, const Sel<R(A...)>& s, P&&... args) {
    return send(static_cast<id>(self.get()), s, std::forward<P>(args)...);
}

// Sends with a selector known only by name; the signature is given by the caller.
template <class R, class... A, class... P>
inline R sendNamed(id self, SEL sel, P&&... args) {
    if (!self) {
        if constexpr (!std::is_void_v<R>) return R{};
        else return;
    }
    IMP imp = lookUpImp(self->isa, sel);
    if (!imp) unrecognizedSelector(self, sel);
    return Imp<R(A...)>(imp)(self, sel, static_cast<A>(std::forward<P>(args))...);
}

// Sends to the implementation above `cls` (the class whose method is running): a call to super.
template <class R, class... A, class... P>
inline R sendSuper(id self, Class cls, const Sel<R(A...)>& s, P&&... args) {
    SEL sel = s.sel();
    Class start = cls->superclass;
    IMP imp = start ? lookUpImp(start, sel) : nullptr;
    if (!imp) unrecognizedSelector(self, sel);
    return Imp<R(A...)>(imp)(self, sel, static_cast<A>(std::forward<P>(args))...);
}

// Registering classes and methods ---------------------------------------------------------------

// One row of a class's method table: objc::method<&X::Impl::name>(sel::name).
struct MethodSpec {
    const SelBase* sel;
    IMP imp;
    std::string types;
    bool classSide;
};

// An instance method whose body is the function F (X::Impl::name, taking the receiver and the
// arguments, or the receiver, the selector and the arguments).
template <auto F, class R, class... A>
MethodSpec method(const Sel<R(A...)>& s) {
    return {&s, makeImp<F, R, A...>(), encodeSignature<R, A...>(), false};
}
// A class method (the body takes Class or id as its receiver).
template <auto F, class R, class... A>
MethodSpec classMethod(const Sel<R(A...)>& s) {
    return {&s, makeImp<F, R, A...>(), encodeSignature<R, A...>(), true};
}
// A row whose body is a block (used where a body needs captured state).
template <class R, class... A, class F>
MethodSpec method(const Sel<R(A...)>& s, F&& f) {
    return {&s, makeImp<R, A...>(std::forward<F>(f)), encodeSignature<R, A...>(), false};
}

// Defines (adds or replaces) the methods of a table on the class (class methods on its metaclass).
OBJC_EXPORT void methods(Class cls, std::initializer_list<MethodSpec> table);

// Adds (or, for a class's own registration, defines) an instance method from a callable.
template <class R, class... A, class F>
Method addMethod(Class cls, const Sel<R(A...)>& s, F&& f) {
    IMP imp = makeImp<R, A...>(std::forward<F>(f));
    class_replaceMethod(cls, s.sel(), imp, encodeSignature<R, A...>());
    return class_getOwnMethod(cls, s.sel());
}
template <class R, class... A, class F>
Method addClassMethod(Class cls, const Sel<R(A...)>& s, F&& f) {
    return addMethod(object_getClass(cls), s, std::forward<F>(f));
}

struct ClassSpec {
    const char* name;
    Class (*superclass)();  // nil for a root class
    Factory factory;
    void (*registerMethods)(Class);
    const void* imageAnchor;  // an address inside the image that defines the class
};

// Registers the class of a spec once and returns it (thread-safe; reentrant while registering).
OBJC_EXPORT Class registerClass(std::atomic<Class>& slot, const ClassSpec& spec);

// Per-image load machinery. Each image enqueues its classes, categories and load functions while
// its static initialisers run. Classes and categories are attached when next needed; load functions
// run from loadImages(), classes' before categories', in the image's order.
OBJC_EXPORT void enqueueClass(Class (*classFn)(), const void* imageAnchor);
OBJC_EXPORT void enqueueCategory(Class (*classFn)(), const char* categoryName, void (*attach)(Class),
                                 void (*load)(Class), const void* imageAnchor);
OBJC_EXPORT void enqueueLoad(Class (*classFn)(), void (*load)(Class), const void* imageAnchor);
OBJC_EXPORT void registerPendingImages();
OBJC_EXPORT void loadImages();

// The path of the image (shared object or executable) holding the address.
OBJC_EXPORT std::string imagePathForAddress(const void* addr);
// The real path of the running program ("/proc/self/exe" resolved), empty when it cannot be read.
OBJC_EXPORT std::string executablePath();
// A C++ symbol or type name made readable; the name itself when it is not a mangled one.
OBJC_EXPORT std::string demangle(const char* symbol);

// Raising exceptions from the runtime. Foundation installs a handler that raises NSException; the
// default throws objc::Exception without an exception object.
using RaiseHandler = void (*)(const char* name, const std::string& reason);
OBJC_EXPORT void setRaiseHandler(RaiseHandler h);
[[noreturn]] OBJC_EXPORT void raise(const char* name, const std::string& reason);

struct OBJC_EXPORT Exception : std::exception {
    Ref<objc_object> object;  // the NSException, when Foundation raised it
    std::string name, reason;
    Exception(Ref<objc_object> o, std::string n, std::string r)
        : object(std::move(o)), name(std::move(n)), reason(std::move(r)) {}
    const char* what() const noexcept override { return reason.c_str(); }
};

// "0x" and lower-case hex, "0x0" for null: the platform's %p.
OBJC_EXPORT std::string pointerText(const void* p);

}  // namespace objc

// The runtime's C types, at global scope as on the platform.
using objc::IMP;
using objc::Method;

// Declaring classes ------------------------------------------------------------------------------
//
// A class declares its selector constants and C++ faces in its header, and its methods' bodies as
// static members of its nested Impl in its .cpp (see ARCHITECTURE.md, "The idiom for a class"):
//
//   class UIView : public UIResponder {
//       OBJC_CLASS(UIView, UIResponder)
//   public:
//       struct sel : UIResponder::sel { static inline const objc::Sel<void(CGRect)> setFrame{"setFrame:"}; };
//       void setFrame(CGRect r) { objc::send(this, sel::setFrame, r); }
//   private:
//       CGRect frame_;
//   };
//
// and in UIView.cpp:
//
//   struct UIView::Impl {
//       static void setFrame(UIView* self, CGRect r) { self->frame_ = r; }
//   };
//   OBJC_IMPLEMENTATION(UIView) {
//       objc::methods(cls, {
//           OBJC_METHOD(setFrame),
//       });
//   }

#define OBJC_CLASS(Name, Super)                                                                        \
public:                                                                                                \
    using super = Super;                                                                               \
    static Class class_();                                                                             \
    static Ref<Name> alloc() { return objc::ref_cast<Name>(objc::allocInstance(class_())); }          \
    static Ref<Name> new_() { return objc::ref_cast<Name>(objc::newInstance(class_())); }             \
    /* alloc, then the initialiser initSel: Name::allocInit(Name::sel::initWithFrame, r) */           \
    template <class S, class... P>                                                                     \
    static Ref<Name> allocInit(const S& initSel, P&&... args) {                                        \
        return objc::init(alloc(), initSel, std::forward<P>(args)...);                                 \
    }                                                                                                  \
    static void objc_registerMethods(Class cls);                                                       \
    /* The bodies of the class's methods (defined in its .cpp); they reach its private state. */      \
    struct Impl;                                                                                       \
    friend struct Impl;                                                                                \
                                                                                                       \
private:

// A row of a method table whose body is Impl::name and whose selector constant is sel::name.
#define OBJC_METHOD(name) objc::method<&Impl::name>(sel::name)
// The same for a class method; its body is Impl::name (a receiver of type Class or id).
#define OBJC_CLASS_METHOD(name) objc::classMethod<&Impl::name>(sel::name)

#define OBJC_IMPL_COMMON(Name, SuperExpr, NameText)                                                     \
    static objc_object* objc_factory_##Name() { return new Name(); }                                   \
    Class Name::class_() {                                                                              \
        static std::atomic<Class> slot{nullptr};                                                        \
        Class c = slot.load(std::memory_order_acquire);                                                 \
        if (c) return c;                                                                                \
        static const objc::ClassSpec spec{NameText, SuperExpr, &objc_factory_##Name,                    \
                                          &Name::objc_registerMethods,                                  \
                                          reinterpret_cast<const void*>(&objc_factory_##Name)};         \
        return objc::registerClass(slot, spec);                                                         \
    }                                                                                                   \
    static const bool objc_enqueued_##Name =                                                            \
        (objc::enqueueClass(&Name::class_, reinterpret_cast<const void*>(&objc_factory_##Name)), true); \
    void Name::objc_registerMethods([[maybe_unused]] Class cls)

#define OBJC_IMPLEMENTATION(Name) OBJC_IMPL_COMMON(Name, &Name::super::class_, #Name)
// A class whose run-time name differs from its C++ name (module-qualified app classes).
#define OBJC_IMPLEMENTATION_NAMED(Name, RuntimeName) OBJC_IMPL_COMMON(Name, &Name::super::class_, RuntimeName)
#define OBJC_ROOT_IMPLEMENTATION(Name) OBJC_IMPL_COMMON(Name, nullptr, #Name)

// A category: methods attached to an existing class when its image is registered, plus an optional
// load function (the category's +load), run by loadImages().
#define OBJC_CATEGORY(ClassName, Category)                                                            \
    static void objc_attach_##ClassName##_##Category(Class cls);                                       \
    static const bool objc_category_##ClassName##_##Category =                                         \
        (objc::enqueueCategory(&ClassName::class_, #ClassName "(" #Category ")",                       \
                               &objc_attach_##ClassName##_##Category, nullptr,                         \
                               reinterpret_cast<const void*>(&objc_attach_##ClassName##_##Category)),  \
         true);                                                                                        \
    static void objc_attach_##ClassName##_##Category([[maybe_unused]] Class cls)

#define OBJC_CATEGORY_LOAD(ClassName, Category)                                                       \
    static void objc_load_##ClassName##_##Category(Class cls);                                         \
    static const bool objc_categoryload_##ClassName##_##Category =                                     \
        (objc::enqueueCategory(&ClassName::class_, #ClassName "(" #Category ")", nullptr,               \
                               &objc_load_##ClassName##_##Category,                                    \
                               reinterpret_cast<const void*>(&objc_load_##ClassName##_##Category)),    \
         true);                                                                                        \
    static void objc_load_##ClassName##_##Category([[maybe_unused]] Class cls)

// A class's own +load.
#define OBJC_LOAD(ClassName)                                                                          \
    static void objc_classload_##ClassName(Class cls);                                                 \
    static const bool objc_classload_enqueued_##ClassName =                                            \
        (objc::enqueueLoad(&ClassName::class_, &objc_classload_##ClassName,                            \
                           reinterpret_cast<const void*>(&objc_classload_##ClassName)),                \
         true);                                                                                        \
    static void objc_classload_##ClassName([[maybe_unused]] Class cls)

namespace objc {
OBJC_EXPORT Ref<objc_object> allocInstance(Class cls);  // sends +alloc
OBJC_EXPORT Ref<objc_object> newInstance(Class cls);    // sends +new (alloc, then init)

// Sends an initialiser to a freshly allocated object and keeps the allocated object's type, as the
// platform's instancetype does: init(UILabel::alloc(), UIView::sel::initWithFrame, r) is a
// Ref<UILabel> (nil when the initialiser answers nil).
template <class T, class R, class... A, class... P>
Ref<T> init(const Ref<T>& allocated, const Sel<R(A...)>& initSel, P&&... args) {
    Ref<objc_object> r(send(static_cast<id>(allocated.get()), initSel, std::forward<P>(args)...));
    return ref_cast<T>(std::move(r));
}
}  // namespace objc
