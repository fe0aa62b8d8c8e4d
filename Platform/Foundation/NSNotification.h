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

using NSNotificationBlock = std::function<void(NSNotification*)>;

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

    // Returns the observer's token, for removeObserver.
    Ref<NSObject> addObserverForName(NSString* name, id object, NSOperationQueue* queue, NSNotificationBlock block) {
        return objc::send(this, sel::addObserverForName, name, object, queue, std::move(block));
    }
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
