// The object runtime: selectors, method tables, classes, messaging, associated objects, images.
//
// Messages are typed: a Sel<R(Args...)> carries the C++ signature of its method, so sending,
// implementing and replacing are checked by the compiler, while the runtime finds methods by name.
// Object pointers in signatures are canonicalised to id (and Ref<T> to Ref<objc_object>), so that
// a method written for UIView* answers a send made with any object type, as on the platform.
#pragma once

#include <functional>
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

// A selector with its C++ signature. Constant-initialised; interned on first use.
template <class Sig>
class Sel;
template <class R, class... A>
class Sel<R(A...)> {
public:
    using Signature = R(A...);
    constexpr Sel(const char* name) : name_(name) {}
    SEL sel() const {
        SEL s = cached_.load(std::memory_order_acquire);
        if (!s) { s = sel_registerName(name_); cached_.store(s, std::memory_order_release); }
        return s;
    }
    operator SEL() const { return sel(); }
    const char* name() const { return name_; }

private:
    const char* name_;
    mutable std::atomic<SEL> cached_{nullptr};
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

template <class To, class From>
inline To fromCanon(From&& v) {
    if constexpr (std::is_same_v<std::decay_t<From>, Ref<objc_object>> && !std::is_same_v<To, Ref<objc_object>>)
        return ref_cast<typename std::pointer_traits<To>::element_type>(std::move(v));
    else if constexpr (std::is_pointer_v<To> && std::is_same_v<std::decay_t<From>, id>)
        return static_cast<To>(v);
    else
        return To(std::forward<From>(v));
}

// Implementations ------------------------------------------------------------------------------

struct OBJC_EXPORT ImpBase {
    // typeid name of the canonical signature; two implementations are interchangeable when equal.
    const char* sig;
    // Canonical result and argument types, for untyped calls.
    const std::type_info* retType;
    std::vector<const std::type_info*> argTypes;
    ImpBase(const char* s, const std::type_info* r, std::vector<const std::type_info*> a)
        : sig(s), retType(r), argTypes(std::move(a)) {}
    virtual ~ImpBase();
    // An untyped call: args points at the arguments (canonical types), ret at storage for the result,
    // which the call constructs. Used by key-value coding and performSelector.
    virtual void invoke(id self, SEL cmd, void* ret, void* const* args) const = 0;
};
using IMP = const ImpBase*;

template <class R, class... A>
struct ImpT final : ImpBase {
    std::function<R(id, SEL, A...)> fn;
    explicit ImpT(std::function<R(id, SEL, A...)> f)
        : ImpBase(typeid(R(A...)).name(), &typeid(R), {&typeid(std::remove_cvref_t<A>)...}), fn(std::move(f)) {}
    void invoke(id self, SEL cmd, void* ret, void* const* args) const override {
        invokeImpl(self, cmd, ret, args, std::index_sequence_for<A...>{});
    }
    template <size_t... I>
    void invokeImpl(id self, SEL cmd, void* ret, void* const* args, std::index_sequence<I...>) const {
        if constexpr (std::is_void_v<R>) {
            (void)ret;
            fn(self, cmd, *static_cast<std::remove_reference_t<A>*>(args[I])...);
        } else {
            new (ret) R(fn(self, cmd, *static_cast<std::remove_reference_t<A>*>(args[I])...));
        }
    }
};

OBJC_EXPORT bool sameSignature(const char* a, const char* b);
[[noreturn]] OBJC_EXPORT void signatureMismatch(id self, SEL sel, IMP imp, const char* wanted);

template <class R, class... A>
const ImpT<canon_t<R>, canon_t<A>...>* impAs(id self, SEL sel, IMP imp) {
    using T = ImpT<canon_t<R>, canon_t<A>...>;
    static const char* const wanted = typeid(canon_t<R>(canon_t<A>...)).name();
    if (imp->sig != wanted && !sameSignature(imp->sig, wanted)) signatureMismatch(self, sel, imp, wanted);
    return static_cast<const T*>(imp);
}

// A typed implementation handle: what a replacement gets back, callable with (receiver, selector,
// arguments) like the platform's IMP.
template <class Sig>
class Imp;
template <class R, class... A>
class Imp<R(A...)> {
public:
    Imp() = default;
    explicit Imp(IMP i) : imp_(i) {}
    IMP raw() const { return imp_; }
    explicit operator bool() const { return imp_ != nullptr; }
    R operator()(id self, SEL cmd, A... args) const {
        auto* t = impAs<R, A...>(self, cmd, imp_);
        if constexpr (std::is_void_v<R>)
            t->fn(self, cmd, static_cast<canon_t<A>>(std::forward<A>(args))...);
        else
            return fromCanon<R>(t->fn(self, cmd, static_cast<canon_t<A>>(std::forward<A>(args))...));
    }

private:
    IMP imp_ = nullptr;
};

// Turns a callable into an implementation of the signature R(A...). The callable takes the
// receiver (any object pointer type) and then either the selector and the arguments, or the
// arguments alone (a block, in the platform's terms).
template <class R, class... A, class F>
IMP makeImp(F&& f) {
    using T = ImpT<canon_t<R>, canon_t<A>...>;
    using Fn = std::decay_t<F>;
    return new T([f = Fn(std::forward<F>(f))](id self, SEL cmd, canon_t<A>... args) -> canon_t<R> {
        auto call = [&](auto&& recv) -> decltype(auto) {
            if constexpr (std::is_invocable_v<const Fn&, decltype(recv), SEL, A...>)
                return f(recv, cmd, fromCanon<A>(std::move(args))...);
            else
                return f(recv, fromCanon<A>(std::move(args))...);
        };
        using Self = typename SelfOf<Fn>::type;
        if constexpr (std::is_void_v<R>)
            call(static_cast<Self>(self));
        else
            return canon_t<R>(call(static_cast<Self>(self)));
    });
}

// Methods and classes ---------------------------------------------------------------------------

struct OBJC_EXPORT objc_method {
    SEL name;
    std::string types;
    std::atomic<IMP> imp;
    objc_method(SEL n, std::string t, IMP i) : name(n), types(std::move(t)), imp(i) {}
};
using Method = objc_method*;

struct Protocol;
struct ClassData;
using Factory = objc_object* (*)();

}  // namespace objc

struct OBJC_EXPORT objc_class : objc_object {
    std::string name;
    Class superclass = nullptr;
    bool isMeta = false;
    objc::Factory factory = nullptr;
    std::string imagePath;
    objc::ClassData* data = nullptr;  // method table, cache, protocols (runtime-private)
};

namespace objc {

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
OBJC_EXPORT bool class_isSubclassOf(Class c, Class ancestor);  // c == ancestor counts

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
template <class Sig, class F>
IMP imp_implementationWithBlock(const Sel<Sig>&, F&& f);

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
OBJC_EXPORT void objc_removeAssociatedObjects(id object);

// Messaging --------------------------------------------------------------------------------------

// The implementation that a message to an instance of c reaches, or nil (cached per class).
OBJC_EXPORT IMP lookUpImp(Class c, SEL sel);
// Reports an unanswered message: sends doesNotRecognizeSelector: and raises.
[[noreturn]] OBJC_EXPORT void unrecognizedSelector(id self, SEL sel);

template <class R, class... A, class... P>
inline R send(id self, const Sel<R(A...)>& s, P&&... args) {
    if (!self) {
        if constexpr (!std::is_void_v<R>) return R{};
        else return;
    }
    SEL sel = s.sel();
    IMP imp = lookUpImp(self->isa, sel);
    if (!imp) unrecognizedSelector(self, sel);
    auto* t = impAs<R, A...>(self, sel, imp);
    if constexpr (std::is_void_v<R>)
        t->fn(self, sel, canon_t<A>(static_cast<A>(std::forward<P>(args)))...);
    else
        return fromCanon<R>(t->fn(self, sel, canon_t<A>(static_cast<A>(std::forward<P>(args)))...));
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

template <class Sig, class F>
IMP imp_implementationWithBlock(const Sel<Sig>&, F&& f) {
    return [&]<class R, class... A>(R (*)(A...)) { return makeImp<R, A...>(std::forward<F>(f)); }(
        static_cast<Sig*>(nullptr));
}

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
//   class UIView : public UIResponder {
//       OBJC_CLASS(UIView, UIResponder)
//   public:
//       ...
//   };
//
// and in UIView.cpp:
//
//   OBJC_IMPLEMENTATION(UIView) {            // body registers the methods; `cls` is the class.
//       objc::addMethod(cls, sel::layoutSubviews, [](UIView* self) { ... });   // runs as a static
//   }                                                                          // member: sel:: and
//                                                                              // private members resolve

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
                                                                                                       \
private:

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
