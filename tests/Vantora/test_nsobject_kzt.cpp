// NSObject(KZT): registration for the dump notification, identity text, opt-out, override test,
// and the shared observation pattern.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Encoders/Protocol/NSObject+KZT.h"
#include "Foundation/NSError.h"
#include "Foundation/NSNotification.h"
#include "Support/KZTNotifications.h"

// Stands for the supplementary dumper: records every object it is asked to serialise.
class KZTRegTestDumper : public NSObject {
    OBJC_CLASS(KZTRegTestDumper, NSObject)
public:
    std::vector<const void*> received;
    int deadReceived = 0;  // objects handed over while (or after) they were being freed
    size_t countOf(const void* object) const { return std::count(received.begin(), received.end(), object); }
};
struct KZTRegTestDumper::Impl {
    static void serialize(KZTRegTestDumper* self, id object) {
        if (object->retainCount() == 0 || (object->flags_.load() & objc::kDeallocating)) ++self->deadReceived;
        self->received.push_back(object);
    }
};

OBJC_IMPLEMENTATION(KZTRegTestDumper) {
    objc::methods(cls, {
        objc::method<&Impl::serialize>(NSObject_KZT::sel::serialize),
    });
}

namespace {
struct RegSel {
    static inline const objc::Sel<int()> probe{"reg_probe"};
    static inline const objc::Sel<int()> absent{"reg_absent"};
};
}  // namespace

class KZTRegBase : public NSObject {
    OBJC_CLASS(KZTRegBase, NSObject)
};
class KZTRegInheriting : public KZTRegBase {
    OBJC_CLASS(KZTRegInheriting, KZTRegBase)
};
class KZTRegOverriding : public KZTRegBase {
    OBJC_CLASS(KZTRegOverriding, KZTRegBase)
};
OBJC_IMPLEMENTATION(KZTRegBase) { objc::addMethod(cls, RegSel::probe, [](id) { return 1; }); }
OBJC_IMPLEMENTATION(KZTRegInheriting) {}
OBJC_IMPLEMENTATION(KZTRegOverriding) { objc::addMethod(cls, RegSel::probe, [](id) { return 2; }); }

namespace {

void postDump(id object) {
    NSNotificationCenter::defaultCenter()->postNotificationName(KZTDumpTriggeredNotification, object);
}

}  // namespace

TEST(NSObjectKZT, SetUpObservationTwiceRegistersOneObserver) {
    auto center = NSNotificationCenter::defaultCenter();
    auto object = NSObject::new_();
    size_t before = center->observerCount();

    kzt_setUpObservation(object);
    Ref<objc_object> token = objc::objc_getAssociatedObject(object, NSObject_KZT::sel::kzt_dumpObserver);
    kzt_setUpObservation(object);

    EXPECT_EQ(center->observerCount(), before + 1);
    ASSERT_NE(token, nullptr);
    // The getter answers the kept token, and the token stays the same.
    EXPECT_EQ(objc::send(object.get(), NSObject_KZT::sel::kzt_dumpObserver), token.get());
    EXPECT_EQ(objc::objc_getAssociatedObject(object, NSObject_KZT::sel::kzt_dumpObserver), token.get());

    auto dumper = KZTRegTestDumper::new_();
    postDump(dumper);
    EXPECT_EQ(dumper->countOf(object.get()), 1u);
    postDump(dumper);
    EXPECT_EQ(dumper->countOf(object.get()), 2u);
}

// A class answering the dump observer's getter with its own method: the set-up sends it, and what
// that method does (here nothing) is all that happens.
class KZTRegOwnGetter : public NSObject {
    OBJC_CLASS(KZTRegOwnGetter, NSObject)
public:
    static inline int asked = 0;
};
OBJC_IMPLEMENTATION(KZTRegOwnGetter) {
    objc::addMethod(cls, NSObject_KZT::sel::kzt_dumpObserver, [](id) -> Ref<NSObject> {
        ++KZTRegOwnGetter::asked;
        return nil;
    });
}

TEST(NSObjectKZT, SetUpSendsAGetterTheObjectsClassAnswersItself) {
    auto center = NSNotificationCenter::defaultCenter();
    size_t before = center->observerCount();
    auto object = KZTRegOwnGetter::new_();
    kzt_setUpObservation(object);
    EXPECT_EQ(KZTRegOwnGetter::asked, 1);
    EXPECT_EQ(center->observerCount(), before);
    EXPECT_FALSE(KZTHasObserver(object, NSObject_KZT::sel::kzt_dumpObserver));
    // An object of the platform's class is registered by the set-up itself, the getter's token.
    auto plain = NSObject::new_();
    kzt_setUpObservation(plain);
    EXPECT_EQ(center->observerCount(), before + 1);
    Ref<objc_object> token = objc::objc_getAssociatedObject(plain, NSObject_KZT::sel::kzt_dumpObserver);
    ASSERT_TRUE(token);
    EXPECT_EQ(objc::send(plain.get(), NSObject_KZT::sel::kzt_dumpObserver), token.get());
}

// An unregistered scope keeps the objects set up on its own thread out of the dump, nested scopes
// included, and no other thread's; once it ends, set-ups register again.
TEST(NSObjectKZT, UnregisteredScopeCoversItsOwnThreadOnly) {
    auto registered = [](const Ref<NSObject>& o) { return KZTHasObserver(o, NSObject_KZT::sel::kzt_dumpObserver); };
    auto setUp = [] {
        Ref<NSObject> o = NSObject::new_();
        kzt_setUpObservation(o);
        return o;
    };
    EXPECT_TRUE(registered(setUp()));
    {
        KZTUnregisteredScope outer;
        EXPECT_FALSE(registered(setUp()));
        {
            KZTUnregisteredScope inner;
            EXPECT_FALSE(registered(setUp()));
        }
        EXPECT_FALSE(registered(setUp()));  // the outer scope still holds
        Ref<NSObject> elsewhere;
        std::thread other([&] { elsewhere = setUp(); });
        other.join();
        EXPECT_TRUE(registered(elsewhere));
    }
    EXPECT_TRUE(registered(setUp()));
    // A scope alive on another thread leaves this thread's set-ups registered.
    std::mutex m;
    std::condition_variable cv;
    bool scoped = false, done = false;
    std::thread holder([&] {
        KZTUnregisteredScope scope;
        std::unique_lock<std::mutex> lock(m);
        scoped = true;
        cv.notify_all();
        cv.wait_for(lock, std::chrono::seconds(10), [&] { return done; });
    });
    {
        std::unique_lock<std::mutex> lock(m);
        EXPECT_TRUE(cv.wait_for(lock, std::chrono::seconds(10), [&] { return scoped; }));
    }
    EXPECT_TRUE(registered(setUp()));
    {
        std::lock_guard<std::mutex> lock(m);
        done = true;
    }
    cv.notify_all();
    holder.join();
}

TEST(NSObjectKZT, DumpWithoutObjectRecordsNothing) {
    auto object = NSObject::new_();
    kzt_setUpObservation(object);
    EXPECT_NO_THROW(postDump(nil));
    // Sent directly, too.
    EXPECT_NO_THROW(objc::send(object.get(), NSObject_KZT::sel::kzt_dump,
                               NSNotification::notificationWithName(KZTDumpTriggeredNotification, nil)));
}

TEST(NSObjectKZT, FreedObjectIsSkippedByLaterPosts) {
    auto dumper = KZTRegTestDumper::new_();
    Weak<NSObject> weak;
    const void* address = nullptr;
    {
        auto object = NSObject::new_();
        kzt_setUpObservation(object);
        weak = object.get();
        address = object.get();
        postDump(dumper);
        EXPECT_EQ(dumper->countOf(address), 1u);
    }
    ASSERT_TRUE(weak.expired()) << "the observer must not keep its object alive";
    size_t before = dumper->received.size();
    EXPECT_NO_THROW(postDump(dumper));
    // Whatever else is registered in the process may answer; the freed object does not.
    EXPECT_EQ(std::count(dumper->received.begin() + static_cast<long>(before), dumper->received.end(), address), 0);
}

// The centre keeps no observer of a freed object: each freed object's tokens leave it, whatever
// getters made them, while live objects keep theirs and the application's own observers stay.
TEST(NSObjectKZT, FreedObjectsLeaveTheCentre) {
    static const objc::Sel<Ref<NSObject>()> otherGetter{"reg_otherObserver"};
    static char appKey;
    auto center = NSNotificationCenter::defaultCenter();
    auto dumper = KZTRegTestDumper::new_();
    auto survivor = NSObject::new_();
    kzt_setUpObservation(survivor);
    size_t before = center->observerCount();

    int appCalls = 0;
    Ref<NSObject> appToken, appWeakToken;
    {
        std::vector<Ref<NSObject>> objects;
        for (int i = 0; i < 200; ++i) {
            objects.push_back(NSObject::new_());
            kzt_setUpObservation(objects.back());
            if (i % 2) KZTObserverFor(objects.back(), otherGetter, "KZTRegistrationTestNotification"_ns, [](id, NSNotification*) {});
        }
        // The application's own observers: one whose block holds an object weakly, and one whose token
        // the application keeps on an object under a key of its own.
        Weak<NSObject> weak(objects.front().get());
        appWeakToken = center->addObserverForName(KZTDumpTriggeredNotification, nil, nil, [weak, &appCalls](NSNotification*) {
            if (weak.lock()) ++appCalls;
        });
        appToken = center->addObserverForName("KZTRegistrationTestNotification"_ns, nil, nil, [](NSNotification*) {});
        objc::objc_setAssociatedObject(objects.back(), &appKey, appToken, objc::OBJC_ASSOCIATION_RETAIN_NONATOMIC);
        EXPECT_EQ(center->observerCount(), before + 200 + 100 + 2);
        postDump(dumper);
        EXPECT_EQ(appCalls, 1);
    }
    EXPECT_EQ(center->observerCount(), before + 2);  // the application's two
    dumper->received.clear();
    postDump(dumper);
    EXPECT_EQ(dumper->countOf(survivor.get()), 1u);
    EXPECT_EQ(appCalls, 1);
    center->removeObserver(appToken);
    center->removeObserver(appWeakToken);
    EXPECT_EQ(center->observerCount(), before);
}

TEST(NSObjectKZT, DumpToAnObjectThatCannotSerializeRaises) {
    auto object = NSObject::new_();
    Ref instance2 = NSObject::new_();
    auto note = NSNotification::notificationWithName(KZTDumpTriggeredNotification, instance2);
    EXPECT_THROW(objc::send(object.get(), NSObject_KZT::sel::kzt_dump, note.get()), objc::Exception);
}

TEST(NSObjectKZT, IdentityIsTheAddressText) {
    auto a = NSObject::new_(), b = NSObject::new_();
    Ref<NSString> first = kzt_id(a);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->utf8(), kzt_id(a)->utf8());
    EXPECT_EQ(first->utf8(), objc::pointerText(a.get()));
    EXPECT_EQ(first->utf8(), NSString::stringWithFormat("%p", static_cast<const void*>(a.get()))->utf8());
    EXPECT_TRUE(first->hasPrefix("0x"));
    EXPECT_EQ(first->utf8(), first->lowercaseString()->utf8());
    EXPECT_NE(first->utf8(), kzt_id(b)->utf8());
    EXPECT_FALSE(kzt_shouldSkipSerialization(a));
}

TEST(NSObjectKZT, OverrideTest) {
    auto base = KZTRegBase::new_();
    auto inheriting = KZTRegInheriting::new_();
    auto overriding = KZTRegOverriding::new_();
    Class baseClass = KZTRegBase::class_();
    EXPECT_FALSE(KZTCheckIfObjectOverridesSelector(inheriting, RegSel::probe, baseClass));
    EXPECT_TRUE(KZTCheckIfObjectOverridesSelector(overriding, RegSel::probe, baseClass));
    // Against a reference class that only inherits the method.
    EXPECT_TRUE(KZTCheckIfObjectOverridesSelector(overriding, RegSel::probe, KZTRegInheriting::class_()));
    // The object's own class as reference: NO, without looking at any method (none exists here).
    EXPECT_FALSE(KZTCheckIfObjectOverridesSelector(base, RegSel::absent, baseClass));
}

TEST(NSObjectKZT, OverrideTestReportsMissingMethods) {
    struct Case {
        id object;
        Class reference;
        const char* reason;
    };
    auto overriding = KZTRegOverriding::new_();
    auto plain = NSObject::new_();
    const Case cases[] = {
        {overriding, KZTRegBase::class_(), nullptr},  // control: both present
        {plain, KZTRegBase::class_(), "Invalid parameter not satisfying: objectMethod"},
        {overriding, NSObject::class_(), "Invalid parameter not satisfying: referenceMethod"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason ? c.reason : "control");
        if (!c.reason) {
            EXPECT_NO_THROW(KZTCheckIfObjectOverridesSelector(c.object, RegSel::probe, c.reference));
            continue;
        }
        try {
            KZTCheckIfObjectOverridesSelector(c.object, RegSel::probe, c.reference);
            ADD_FAILURE() << "no exception";
        } catch (const objc::Exception& e) {
            EXPECT_EQ(e.name, "NSInternalInconsistencyException");
            EXPECT_EQ(e.reason, c.reason);
        }
    }
}

// The generic pattern: one observer per object and getter, the action gets the live object.
TEST(NSObjectKZT, ObserverPatternKeepsOneTokenPerGetter) {
    static const objc::Sel<Ref<NSObject>()> firstGetter{"reg_firstObserver"}, secondGetter{"reg_secondObserver"};
    NSString* name = "KZTRegistrationTestNotification"_ns;
    auto center = NSNotificationCenter::defaultCenter();
    auto object = NSObject::new_();
    int firstCalls = 0, secondCalls = 0;
    id seen = nil;
    size_t before = center->observerCount();

    EXPECT_FALSE(KZTHasObserver(object, firstGetter));
    Ref<NSObject> token = KZTObserverFor(object, firstGetter, name, [&](id o, NSNotification* n) {
        ++firstCalls;
        seen = o;
        EXPECT_EQ(n->name(), name);
    });
    EXPECT_TRUE(KZTHasObserver(object, firstGetter));
    // A second request under the same getter keeps the first observer and its action.
    Ref<NSObject> again = KZTObserverFor(object, firstGetter, name, [&](id, NSNotification*) { firstCalls += 100; });
    EXPECT_EQ(again.get(), token.get());
    KZTObserverFor(object, secondGetter, name, [&](id, NSNotification*) { ++secondCalls; });
    EXPECT_EQ(center->observerCount(), before + 2);

    Ref instance2 = NSObject::new_();
    center->postNotificationName(name, instance2);  // any sender
    EXPECT_EQ(firstCalls, 1);
    EXPECT_EQ(secondCalls, 1);
    EXPECT_EQ(seen, object.get());

    object = nil;  // freed: its observers leave the centre, and a post calls neither
    center->postNotificationName(name, nil);
    EXPECT_EQ(firstCalls, 1);
    EXPECT_EQ(secondCalls, 1);
    EXPECT_EQ(center->observerCount(), before);
}

// Objects registered on some threads and freed on another while a fourth posts the dump: a post
// hands the dumper live objects only, and once every object is gone the centre holds none of their
// tokens. Bounded: a fixed number of objects and posts, every thread joined.
TEST(NSObjectKZT, ObjectsMadeAndFreedAcrossThreadsWhilePosting) {
    static const objc::Sel<Ref<NSObject>()> otherGetter{"reg_crossThreadObserver"};
    constexpr int kMakers = 3, kPerMaker = 500, kMaxPosts = 3000;
    auto center = NSNotificationCenter::defaultCenter();
    auto dumper = KZTRegTestDumper::new_();
    size_t before = center->observerCount();

    std::mutex lock;
    std::vector<Ref<NSObject>> handedOver;  // made by a maker, freed by the freer
    std::vector<Weak<NSObject>> made;
    std::atomic<int> makersDone{0};
    std::atomic<bool> churning{true};
    std::vector<std::thread> makers;
    for (int t = 0; t < kMakers; ++t)
        makers.emplace_back([&] {
            for (int i = 0; i < kPerMaker; ++i) {
                Ref<NSObject> object = NSObject::new_();
                kzt_setUpObservation(object);
                if (i % 3 == 0)
                    KZTObserverFor(object, otherGetter, KZTDumpTriggeredNotification,
                                   [](id o, NSNotification* n, const void*) { objc::send(n->object(), NSObject_KZT::sel::serialize, o); },
                                   nullptr);
                std::lock_guard<std::mutex> hold(lock);
                made.push_back(object.get());
                handedOver.push_back(std::move(object));
            }
            ++makersDone;
        });
    std::thread freer([&] {
        for (;;) {
            Ref<NSObject> object;
            {
                std::lock_guard<std::mutex> hold(lock);
                if (!handedOver.empty()) {
                    object = std::move(handedOver.back());
                    handedOver.pop_back();
                } else if (makersDone.load() == kMakers) {
                    return;
                }
            }
            if (!object) std::this_thread::yield();
        }  // freed here, on this thread
    });
    std::thread poster([&] {
        for (int i = 0; i < kMaxPosts && churning.load(); ++i) postDump(dumper);
    });
    for (std::thread& maker : makers) maker.join();
    freer.join();
    churning = false;
    poster.join();

    EXPECT_EQ(dumper->deadReceived, 0);
    for (size_t i = 0; i < made.size(); ++i) EXPECT_TRUE(made[i].expired()) << i;
    EXPECT_EQ(center->observerCount(), before);
    postDump(dumper);  // the retired tokens go at this sweep; none is called
    EXPECT_EQ(dumper->deadReceived, 0);
}
