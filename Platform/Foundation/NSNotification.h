// NSNotification and NSNotificationCenter.
//
// Observers are blocks (any thread; a nil queue runs the block synchronously on the posting thread
// inside the post, a queue gets the block as an operation) or target/selector pairs (the target is
// held weakly: once it is freed, posts skip it). A nil name observes every name, a nil object every
// sender. Names match by string equality; an object matches by identity.
//
// Posting copies nothing per observer: each name's observer list is shared copy-on-write, so a post
// takes the list under the lock and runs the observers outside it. Observers may add or remove
// observers and post during a post; an observer removed during a post is not called afterwards.
#pragma once

#include <functional>
#include <new>
#include <type_traits>
#include <utility>

#include "Foundation/NSDictionary.h"

#include "Foundation/NSOperationQueue.h"

class OBJC_EXPORT NSNotification : public NSObject {
    OBJC_CLASS(NSNotification, NSObject)
public:
    static Ref<NSNotification> notificationWithName(NSString* name, id object, NSDictionary* userInfo = nullptr);
    NSString* name() const { return name_; }
    id object() const { return object_; }
    NSDictionary* userInfo() const { return userInfo_; }

private:
    Ref<NSString> name_;
    Ref<objc_object> object_;
    Ref<NSDictionary> userInfo_;
};

// The block an observer runs: a copyable callable taking the notification, as std::function is, but
// one of up to three pointers' size (a weak reference to an object and two plain values, say) is
// kept in place: registering such an observer allocates nothing beside its token. Larger callables
// are kept on the heap. Calling an empty block throws std::bad_function_call.
class NSNotificationBlock {
public:
    NSNotificationBlock() noexcept = default;
    NSNotificationBlock(std::nullptr_t) noexcept {}
    template <class F>
        requires(!std::is_same_v<std::remove_cvref_t<F>, NSNotificationBlock> &&
                 std::is_invocable_v<std::decay_t<F>&, NSNotification*>)
    NSNotificationBlock(F&& f) {
        using T = std::decay_t<F>;
        if constexpr (std::is_pointer_v<T> || std::is_member_pointer_v<T>) {
            if (!f) return;  // a null function pointer makes an empty block
        } else if constexpr (std::is_same_v<T, std::function<void(NSNotification*)>>) {
            if (!f) return;
        }
        if constexpr (keepsInPlace<T>) ::new (static_cast<void*>(storage_)) T(std::forward<F>(f));
        else *reinterpret_cast<T**>(storage_) = new T(std::forward<F>(f));
        ops_ = &kOps<T>;
    }
    NSNotificationBlock(const NSNotificationBlock& other) {
        if (other.ops_) other.ops_->copy(storage_, other.storage_);
        ops_ = other.ops_;
    }
    NSNotificationBlock(NSNotificationBlock&& other) noexcept { take(other); }
    NSNotificationBlock& operator=(const NSNotificationBlock& other) {
        if (this != &other) *this = NSNotificationBlock(other);
        return *this;
    }
    NSNotificationBlock& operator=(NSNotificationBlock&& other) noexcept {
        if (this != &other) {
            reset();
            take(other);
        }
        return *this;
    }
    NSNotificationBlock& operator=(std::nullptr_t) noexcept {
        reset();
        return *this;
    }
    ~NSNotificationBlock() { reset(); }

    explicit operator bool() const noexcept { return ops_ != nullptr; }
    void operator()(NSNotification* note) const {
        if (!ops_) throw std::bad_function_call();
        ops_->call(const_cast<unsigned char*>(storage_), note);
    }

    // Whether a callable of type T is kept in place: it fits and moves without throwing (a move of
    // the block never throws).
    static constexpr size_t kInPlaceSize = 3 * sizeof(void*);
    template <class T>
    static constexpr bool keepsInPlace =
        sizeof(T) <= kInPlaceSize && alignof(T) <= alignof(void*) && std::is_nothrow_move_constructible_v<T>;

private:
    struct Ops {
        void (*call)(void* self, NSNotification* note);
        void (*copy)(void* to, const void* from);
        void (*move)(void* to, void* from) noexcept;  // leaves `from` destroyed
        void (*destroy)(void* self) noexcept;
    };
    template <class T>
    static T& stored(void* p) {
        if constexpr (keepsInPlace<T>) return *std::launder(static_cast<T*>(p));
        else return **static_cast<T**>(p);
    }
    template <class T>
    static constexpr Ops kOps{
        [](void* self, NSNotification* note) { std::invoke(stored<T>(self), note); },
        [](void* to, const void* from) {
            const T& source = stored<T>(const_cast<void*>(from));
            if constexpr (keepsInPlace<T>) ::new (to) T(source);
            else *static_cast<T**>(to) = new T(source);
        },
        [](void* to, void* from) noexcept {
            if constexpr (keepsInPlace<T>) {
                T& source = stored<T>(from);
                ::new (to) T(std::move(source));
                source.~T();
            } else {
                *static_cast<T**>(to) = *static_cast<T**>(from);
            }
        },
        [](void* self) noexcept {
            if constexpr (keepsInPlace<T>) stored<T>(self).~T();
            else delete *static_cast<T**>(self);
        },
    };

    void take(NSNotificationBlock& other) noexcept {
        if (other.ops_) other.ops_->move(storage_, other.storage_);
        ops_ = std::exchange(other.ops_, nullptr);
    }
    void reset() noexcept {
        if (ops_) std::exchange(ops_, nullptr)->destroy(storage_);
    }

    alignas(void*) unsigned char storage_[kInPlaceSize];
    const Ops* ops_ = nullptr;
};

class OBJC_EXPORT NSNotificationCenter : public NSObject {
    OBJC_CLASS(NSNotificationCenter, NSObject)
public:
    struct sel : NSObject::sel {
        static inline const objc::Sel<Ref<NSObject>(NSString*, id, NSOperationQueue*, NSNotificationBlock)>
            addObserverForName{"addObserverForName:object:queue:usingBlock:"};
        static inline const objc::Sel<void(id, SEL, NSString*, id)> addObserver{"addObserver:selector:name:object:"};
        static inline const objc::Sel<void(id)> removeObserver{"removeObserver:"};
        static inline const objc::Sel<void(id, NSString*, id)> removeObserver_name_object{
            "removeObserver:name:object:"};
        static inline const objc::Sel<void(NSNotification*)> postNotification{"postNotification:"};
        static inline const objc::Sel<void(NSString*, id, NSDictionary*)> postNotificationName{
            "postNotificationName:object:userInfo:"};
    };

    static NSNotificationCenter* defaultCenter();
    ~NSNotificationCenter() override;

    // Returns the observer's token, for removeObserver. Sent as the selector's message; while this
    // centre's class answers it with the centre's own method (nothing replaced it and no subclass
    // overrides it), that method is called without the send.
    Ref<NSObject> addObserverForName(NSString* name, id object, NSOperationQueue* queue, NSNotificationBlock block);
    // The selector's method takes the notification: objc::Sel<void(NSNotification*)>.
    void addObserver(id observer, SEL selector, NSString* name, id object) {
        objc::send(this, sel::addObserver, observer, selector, name, object);
    }
    // A token, or a target (all its registrations).
    void removeObserver(id observer) { objc::send(this, sel::removeObserver, observer); }
    // Registrations of a token or target restricted to a name and/or object (nil: any).
    void removeObserver(id observer, NSString* name, id object) {
        objc::send(this, sel::removeObserver_name_object, observer, name, object);
    }
    void postNotification(NSNotification* note) { objc::send(this, sel::postNotification, note); }
    void postNotificationName(NSString* name, id object, NSDictionary* userInfo = nullptr) {
        objc::send(this, sel::postNotificationName, name, object, userInfo);
    }

    size_t observerCount() const;  // registrations currently held

private:
    struct Registry;
    Registry* registry_ = nullptr;
    Registry& registry();
};
