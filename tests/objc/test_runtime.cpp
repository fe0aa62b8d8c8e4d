/*
 * Exercises an Objective-C style object runtime through small classes defined here: message sends,
 * method tables and the caches in front of them, protocols, checked receivers and downcasts, weak
 * references, associated objects and key-value coding. Animal and Dog carry the messaging, casting
 * and key-value tests, Counter and SubCounter the cache tests, and Tracked counts its living
 * instances so that lifetime tests can tell when a value was freed. Tests that change methods do
 * so on classes they make at run time, which leaves the shared classes' answers alone for the
 * tests that follow. Such classes stay registered in the process, so their names are either
 * numbered or the test skips when the name is taken.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "Foundation/CallStack.h"
#include "CoreGraphics/CGGeometry.h"
#include "Foundation/Foundation.h"
#include "objc/runtime.h"
#include "support/TestNames.h"

namespace {

class Animal : public NSObject {
    OBJC_CLASS(Animal, NSObject)
public:
    // The C++ type of each selector is the signature a send uses for its arguments and result. It
    // has to agree with the body registered under the same name, since a send with another
    // signature raises.
    struct sel : NSObject::sel {
        static inline const objc::Sel<Ref<NSString>()> speak{"speak"};
        static inline const objc::Sel<long(long, long)> add{"add:to:"};
        static inline const objc::Sel<Ref<Animal>(long)> initWithLegs{"initWithLegs:"};
        static inline const objc::Sel<long()> legs{"legs"};
        static inline const objc::Sel<void(long)> setLegs{"setLegs:"};
        static inline const objc::Sel<CGRect()> frame{"frame"};
        static inline const objc::Sel<void(CGRect)> setFrame{"setFrame:"};
        static inline const objc::Sel<Ref<NSString>()> name{"name"};
        static inline const objc::Sel<void(NSString*)> setName{"setName:"};
        // The "is" prefix matters: the key-value test reads this method under the key "friendly".
        static inline const objc::Sel<bool()> isFriendly{"isFriendly"};
    };
    // Sends rather than calling Animal's body, so an override runs when the receiver is a Dog. The
    // result is typed Ref<Animal> even then, which is why tests cast before they read Dog's own
    // fields.
    Ref<Animal> initWithLegs(long n) { return objc::send(this, sel::initWithLegs, n); }
    long legs_ = 0;
    CGRect frame_{};
    Ref<NSString> name_;
    std::vector<std::string>* log = nullptr;
};

class Dog : public Animal {
    OBJC_CLASS(Dog, Animal)
public:
    // Set by Dog's initialiser before it goes on to Animal's, so it tells whether the override ran
    // and not just the inherited body.
    bool initRan = false;
};

OBJC_IMPLEMENTATION(Animal) {
    objc::addMethod(cls, sel::speak, [](Animal*) { return NSStr("..."); });
    objc::addMethod(cls, sel::add, [](Animal*, long a, long b) { return a + b; });
    // Continues with the object the root initialiser returned rather than with self, and stores
    // the legs only when that object is not null, so a failed init passes on as null.
    objc::addMethod(cls, sel::initWithLegs, [](Animal* self, long n) -> Ref<Animal> {
        Ref<NSObject> s = objc::sendSuper(self, Animal::class_(), NSObject::sel::init);
        if (auto* a = static_cast<Animal*>(s.get())) a->legs_ = n;
        return objc::ref_cast<Animal>(s);
    });
    objc::addMethod(cls, sel::legs, [](Animal* self) { return self->legs_; });
    objc::addMethod(cls, sel::setLegs, [](Animal* self, long n) { self->legs_ = n; });
    objc::addMethod(cls, sel::frame, [](Animal* self) { return self->frame_; });
    objc::addMethod(cls, sel::setFrame, [](Animal* self, CGRect r) { self->frame_ = r; });
    objc::addMethod(cls, sel::name, [](Animal* self) { return self->name_; });
    objc::addMethod(cls, sel::setName, [](Animal* self, NSString* n) { self->name_ = n; });
    objc::addMethod(cls, sel::isFriendly, [](Animal*) { return true; });
}

// Overrides two methods and inherits the rest from Animal, so one Dog can show both dispatch to an
// override and lookup through the superclass.
OBJC_IMPLEMENTATION(Dog) {
    objc::addMethod(cls, sel::speak, [](Dog*) { return NSStr("woof"); });
    objc::addMethod(cls, sel::initWithLegs, [](Dog* self, long n) -> Ref<Animal> {
        self->initRan = true;
        // The class named here is the one this body belongs to, not the receiver's own. For an
        // instance of a subclass of Dog, starting above the receiver's class would find this same
        // body again and never end.
        return objc::sendSuper(self, Dog::class_(), sel::initWithLegs, n);
    });
}

// Turns a null answer into the text "<nil>", so that a failed comparison prints something readable
// and no null string is dereferenced.
std::string speak(id o) {
    Ref<NSString> s = objc::send(o, Animal::sel::speak);
    return s ? s->utf8() : "<nil>";
}

TEST(Messaging, DispatchesByDynamicClassAndReachesSuper) {
    auto a = Animal::alloc()->initWithLegs(4);
    auto d = Dog::alloc()->initWithLegs(3);
    EXPECT_EQ(speak(a), "...");
    EXPECT_EQ(speak(d), "woof");
    // Dog has no legs method, so this reaches Animal's. The 3 got there by way of Dog's
    // initialiser, which handed it on to Animal's body through the super send.
    EXPECT_EQ(objc::send(d.get(), Animal::sel::legs), 3);
    EXPECT_TRUE(static_cast<Dog*>(d.get())->initRan);
    EXPECT_EQ(objc::send(a.get(), Animal::sel::add, 2L, 40L), 42);
    EXPECT_EQ(objc::object_getClass(d), Dog::class_());
    EXPECT_TRUE(d->isKindOfClass(Animal::class_()));
    EXPECT_FALSE(d->isMemberOfClass(Animal::class_()));
    EXPECT_FALSE(a->isKindOfClass(Dog::class_()));
}

// Both forms answer a Ref<Dog> although the selector declares Ref<Animal>, so initRan can be read
// without a cast. An initialiser sent through the selector alone would lose that type.
TEST(Messaging, InitialisersKeepTheAllocatedType) {
    Ref<Dog> d = Dog::allocInit(Animal::sel::initWithLegs, 3L);
    EXPECT_EQ(objc::send(d.get(), Animal::sel::legs), 3);
    EXPECT_TRUE(d->initRan);
    Ref<Dog> e = objc::init(Dog::alloc(), Animal::sel::initWithLegs, 5L);
    EXPECT_EQ(e->legs_, 5);
}

// Covers three kinds of result: a number gives 0, an object reference gives null, and a struct
// comes back with its fields zeroed.
TEST(Messaging, NilReceiverAnswersZero) {
    EXPECT_EQ(objc::send(nullptr, Animal::sel::legs), 0);
    EXPECT_FALSE(objc::send(nullptr, Animal::sel::speak));
    EXPECT_EQ(objc::send(nullptr, Animal::sel::frame), CGRectZero);
}

TEST(Messaging, UnrecognizedSelectorRaisesWithPlatformText) {
    auto o = NSObject::new_();
    try {
        objc::send(o.get(), Animal::sel::speak);
        FAIL() << "no exception";
    } catch (const objc::Exception& e) {
        EXPECT_EQ(e.name, "NSInvalidArgumentException");
        // The compared text stops at "0x" because the address that follows differs from run to
        // run.
        EXPECT_NE(e.reason.find("-[NSObject speak]: unrecognized selector sent to instance 0x"), std::string::npos)
            << e.reason;
        // The C++ exception also carries the platform's exception object, for handlers that want
        // an NSException.
        EXPECT_TRUE(dynamic_cast<NSException*>(e.object.get()));
    }
}

TEST(Messaging, SendWithWrongSignatureRaisesInsteadOfCorrupting) {
    auto a = Animal::alloc()->initWithLegs(4);
    // Has the name of Animal's legs method but declares a double, so the lookup succeeds and the
    // signatures alone disagree. The raise keeps the long result from being read as a double.
    static const objc::Sel<double()> legsAsDouble{"legs"};
    EXPECT_THROW(objc::send(a.get(), legsAsDouble), objc::Exception);
}

TEST(Messaging, StructArgumentsAndResults) {
    auto a = Animal::alloc()->initWithLegs(4);
    objc::send(a.get(), Animal::sel::setFrame, CGRectMake(1, 2, 3, 4));
    EXPECT_EQ(objc::send(a.get(), Animal::sel::frame), CGRectMake(1, 2, 3, 4));
    Method m = objc::class_getInstanceMethod(Animal::class_(), Animal::sel::setFrame);
    // In this encoding v is the void result, @ the receiver and : the selector. The argument
    // follows as a CGRect made of a point and a size, each of two doubles (d).
    EXPECT_STREQ(objc::method_getTypeEncoding(m), "v@:{CGRect={CGPoint=dd}{CGSize=dd}}");
}

TEST(Messaging, ClassMessagesAndMetaclasses) {
    // The class of a class object is its metaclass. The metaclasses form a chain beside the
    // classes, so the one above Dog's is Animal's; class methods are inherited along it.
    Class meta = objc::object_getClass(Dog::class_());
    EXPECT_TRUE(objc::class_isMetaClass(meta));
    EXPECT_EQ(objc::class_getSuperclass(meta), objc::object_getClass(Animal::class_()));
    // Class objects answer the root class's instance methods.
    EXPECT_TRUE(objc::send(Dog::class_(), NSObject::sel::respondsToSelector, NSObject::sel::isEqual.sel()));
    EXPECT_TRUE(objc::send(Dog::class_(), NSObject::sel::isSubclassOfClass, Animal::class_()));
    // Asks about instances of Dog, whereas respondsToSelector above asks about the class object
    // itself. Dog's instances answer speak; that says nothing about the class object.
    EXPECT_TRUE(objc::send(Dog::class_(), NSObject::sel::instancesRespondToSelector, Animal::sel::speak.sel()));
}

TEST(MethodTables, AddMethodOverridesInheritedOnlyAndExchange) {
    Class c = objc::objc_allocateClassPair(Animal::class_(), "TestPuppy");
    // A name already in use gives null here, as happens when the tests are repeated within one
    // process.
    if (!c) GTEST_SKIP() << "the class was made by an earlier run in this process";
    objc::objc_registerClassPair(c);
    auto p = objc::ref_cast<Animal>(objc::newInstance(c));
    EXPECT_EQ(speak(p), "...");
    IMP mine = objc::imp_implementationWithBlock(Animal::sel::speak, [](id) { return NSStr("yip"); });
    // Adding fails only if the class itself already has the method; one inherited from Animal does
    // not count. That is why the first call answers true and the same call right after it answers
    // false.
    EXPECT_TRUE(objc::class_addMethod(c, Animal::sel::speak, mine, "@@:"));
    EXPECT_FALSE(objc::class_addMethod(c, Animal::sel::speak, mine, "@@:"));  // now its own
    EXPECT_EQ(speak(p), "yip");
    auto a = Animal::new_();
    EXPECT_EQ(speak(a), "...");  // the base class is unchanged

    // Looked up after the override was added, so this is TestPuppy's own method. Taken earlier it
    // would have been Animal's, and setting its implementation below would have changed what plain
    // Animals answer.
    Method speakM = objc::class_getInstanceMethod(c, Animal::sel::speak);
    Method nameM = objc::class_getInstanceMethod(Animal::class_(), Animal::sel::name);
    IMP before = objc::method_getImplementation(speakM);
    IMP replaced = objc::method_setImplementation(speakM, objc::imp_implementationWithBlock(
                                                              Animal::sel::speak, [](id) { return NSStr("arf"); }));
    EXPECT_EQ(replaced, before);
    EXPECT_EQ(speak(p), "arf");
    EXPECT_NE(nameM, nullptr);
    // A class made at run time has no binary of its own, so it reports the image of its
    // superclass.
    EXPECT_STREQ(objc::class_getImageName(c), objc::class_getImageName(Animal::class_()));
}

TEST(MethodTables, TypedImpCallsPreviousImplementation) {
    Class c = objc::objc_allocateClassPair(Dog::class_(), "TestHound");
    if (!c) GTEST_SKIP() << "the class was made by an earlier run in this process";
    objc::objc_registerClassPair(c);
    Method m = objc::class_getInstanceMethod(c, Animal::sel::add);
    // The handle is made before the override is added and is captured by value, so it keeps the
    // inherited add. Looking the method up from inside the new body would find that body again.
    // With 1 and 2 the previous body gives 3 and the override 30.
    objc::Imp<long(long, long)> prev(objc::method_getImplementation(m));
    objc::addMethod(c, Animal::sel::add, [prev](id self, long a, long b) { return 10 * prev(self, Animal::sel::add, a, b); });
    auto h = objc::newInstance(c);
    EXPECT_EQ(objc::send(h.get(), Animal::sel::add, 1L, 2L), 30);
}

TEST(Registry, LookupByNameListOrderAndImage) {
    EXPECT_EQ(objc::objc_getClass("Dog"), Dog::class_());
    EXPECT_EQ(objc::objc_getClass("NoSuchClass"), nullptr);
    auto list = objc::objc_getClassList();
    // Gives a class's position in the list. The checks below need a superclass to come before its
    // subclasses.
    auto pos = [&](Class c) { return std::find(list.begin(), list.end(), c) - list.begin(); };
    EXPECT_LT(pos(NSObject::class_()), pos(Animal::class_()));
    EXPECT_LT(pos(Animal::class_()), pos(Dog::class_()));
    EXPECT_EQ(list, objc::objc_getClassList());
    std::string img = objc::class_getImageName(Dog::class_());
    // Ties the test to the name of its own program: Dog is compiled into it, while NSObject and
    // NSString come from the two libraries checked below. Renaming the test program means changing
    // this text.
    EXPECT_TRUE(img.ends_with("/objc_tests")) << img;
    std::string root = objc::class_getImageName(NSObject::class_());
    EXPECT_TRUE(root.ends_with("/usr/lib/libobjc.so")) << root;
    std::string foundation = objc::class_getImageName(NSString::class_());
    EXPECT_TRUE(foundation.ends_with("Foundation.framework/Foundation")) << foundation;
    // The image is looked up once: later answers are the same text, the metaclass's the same path.
    EXPECT_EQ(objc::class_getImageName(Dog::class_()), objc::class_getImageName(Dog::class_()));
    EXPECT_EQ(objc::class_getImageName(objc::object_getClass(Dog::class_())), img);
}

// A class compiled into the program blocks a run-time class of the same name, and the refusal
// leaves the compiled one registered. Because a refused allocation gives null, registering null
// has to be harmless.
TEST(Registry, DuplicateRuntimeClassNamesAreRefused) {
    EXPECT_EQ(objc::objc_allocateClassPair(NSObject::class_(), "Animal"), nullptr);
    objc::objc_registerClassPair(nullptr);  // nothing to register, no failure
    EXPECT_EQ(objc::objc_getClass("Animal"), Animal::class_());
}

TEST(Protocols, ConformanceThroughSuperclassAndInheritance) {
    auto* base = objc::objc_registerProtocol("TestBase");
    auto* derived = objc::objc_registerProtocol("TestDerived", {}, {}, {base});
    // Animal adopts only the derived protocol, so Dog's conformance to the base one takes two
    // steps: up to its superclass Animal, then from the derived protocol to the one it inherits.
    // The adoption lasts for the rest of the process, but NSObject lies above Animal and must not
    // gain it.
    objc::class_addProtocol(Animal::class_(), derived);
    EXPECT_TRUE(objc::class_conformsToProtocol(Dog::class_(), base));
    EXPECT_TRUE(Dog::new_()->conformsToProtocol(derived));
    EXPECT_FALSE(NSObject::new_()->conformsToProtocol(base));
    // Every object adopts the root protocol.
    EXPECT_TRUE(Dog::new_()->conformsToProtocol(objc::objc_getProtocol("NSObject")));
    EXPECT_EQ(objc::objc_getProtocol("TestBase"), base);
}

}  // namespace

// Send caches --------------------------------------------------------------------------------------

// A class written in the platform's idiom: named bodies in its Impl, registered from a table. It
// has external linkage, so that call stacks name its bodies as they name the platform's.
class Counter : public NSObject {
    OBJC_CLASS(Counter, NSObject)
public:
    // The selectors value and other share one signature, which lets a test exchange their
    // implementations without causing a mismatch.
    struct sel : NSObject::sel {
        static inline const objc::Sel<long()> value{"value"};
        static inline const objc::Sel<long()> other{"other"};
        static inline const objc::Sel<Ref<NSArray>()> stackOfValue{"stackOfValue"};
        static inline const objc::Sel<long()> makeCount{"makeCount"};
    };
    // Goes through a send, so each call in the cache tests takes the lookup path. Returning value_
    // directly would make those tests pass whatever the caches did.
    long value() { return objc::send(this, sel::value); }

private:
    long value_ = 1;
};

// Being nested in Counter, these bodies may read its private field. Their qualified names also
// matter: the call stack test searches for "Counter::Impl::stackOfValue".
struct Counter::Impl {
    static long value(Counter* self) { return self->value_; }
    static long other(Counter*) { return 2; }
    static Ref<NSArray> stackOfValue(Counter*) { return objc::callStackSymbols(); }
    static long makeCount(Class) { return 7; }
};

OBJC_IMPLEMENTATION(Counter) {
    objc::methods(cls, {
        OBJC_METHOD(value),
        OBJC_METHOD(other),
        OBJC_METHOD(stackOfValue),
        OBJC_CLASS_METHOD(makeCount),
    });
}

class SubCounter : public Counter {
    OBJC_CLASS(SubCounter, Counter)
};
// Registers nothing, so SubCounter is a separate receiver class that reaches Counter's
// implementations by inheritance.
OBJC_IMPLEMENTATION(SubCounter) {}

namespace {

// Each change of what a send reaches, made after a send has filled the selector's cache.
struct CacheChange {
    const char* what;
    void (*change)(Class cls);  // on a fresh subclass of Counter, whose instances answer value 1
    // What value answers on an instance of the changed subclass. It differs from the starting
    // answer 1 in each row, so a stale cached implementation would be noticed.
    long expected;
};

// Makes a new implementation on each call, answering the captured number. It is typed by Counter's
// value selector, but the class cache tests also install it under probe selectors, whose callers
// use the same long() signature.
IMP constantImp(long n) {
    return objc::imp_implementationWithBlock(Counter::sel::value, [n](Counter*) { return n; });
}

const CacheChange kCacheChanges[] = {
    {"set implementation of the own method", [](Class cls) {
         // The fresh subclass has no method of its own, and class_getOwnMethod looks for one
         // there, so one is added first. It answers the old value 1; only the call after it brings
         // the 10.
         objc::class_addMethod(cls, Counter::sel::value, constantImp(1), "q@:");
         objc::method_setImplementation(objc::class_getOwnMethod(cls, Counter::sel::value), constantImp(10));
     }, 10},
    {"add an override to the subclass", [](Class cls) { objc::class_addMethod(cls, Counter::sel::value, constantImp(20), "q@:"); }, 20},
    {"replace the method of the subclass", [](Class cls) { objc::class_replaceMethod(cls, Counter::sel::value, constantImp(30), "q@:"); }, 30},
    {"exchange with another method", [](Class cls) {
         // Both methods are added to the subclass before the exchange, so the swap stays within it
         // and Counter keeps its own pair. Afterwards value runs the body that answers 2.
         objc::class_addMethod(cls, Counter::sel::value, constantImp(1), "q@:");
         objc::class_addMethod(cls, Counter::sel::other, constantImp(2), "q@:");
         objc::method_exchangeImplementations(objc::class_getOwnMethod(cls, Counter::sel::value),
                                              objc::class_getOwnMethod(cls, Counter::sel::other));
     }, 2},
    {"define through a method table", [](Class cls) {
         // The literal is a long so that the block's result type matches the selector's long()
         // signature.
         objc::methods(cls, {objc::method(Counter::sel::value, [](Counter*) { return 40L; })});
     }, 40},
};

class SendCacheChanges : public ::testing::TestWithParam<CacheChange> {};

TEST_P(SendCacheChanges, TheNextSendReachesTheNewImplementation) {
    static int serial = 0;
    // The counter gives each table row a class of its own (TestCacheCounter1, then 2 and so on),
    // so no row meets the changes or the cached answers of another.
    std::string name = "TestCacheCounter" + std::to_string(++serial);
    Class cls = objc::objc_allocateClassPair(Counter::class_(), name);
    ASSERT_TRUE(cls);
    objc::objc_registerClassPair(cls);
    auto counter = objc::ref_cast<Counter>(objc::newInstance(cls));
    auto base = Counter::new_();
    EXPECT_EQ(counter->value(), 1);  // fills the cache
    GetParam().change(cls);
    EXPECT_EQ(counter->value(), GetParam().expected);
    EXPECT_EQ(base->value(), 1);  // the base class is unchanged
}

INSTANTIATE_TEST_SUITE_P(Table, SendCacheChanges, ::testing::ValuesIn(kCacheChanges), test_support::NameFromWhat());

// Mixes receivers of three classes and a class object over a few rounds, so the later sends use
// entries the first round left. An entry taken for the wrong receiver would show as a wrong
// answer, for instance NSObject passing as a kind of Counter.
TEST(SendCaches, ManyReceiverClassesShareOneSelector) {
    auto counter = Counter::new_();
    auto sub = SubCounter::new_();
    auto object = NSObject::new_();
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(counter->value(), 1);
        EXPECT_EQ(sub->value(), 1);
        EXPECT_FALSE(objc::send(object.get(), NSObject::sel::isKindOfClass, Counter::class_()));
        EXPECT_TRUE(objc::send(sub.get(), NSObject::sel::isKindOfClass, Counter::class_()));
        EXPECT_EQ(objc::send(Counter::class_(), Counter::sel::makeCount), 7);
    }
}

TEST(SendCaches, ASelectorSentToManyClassesReachesEachOnesImplementation) {
    // More receiver classes than a selector's own entries hold: each keeps reaching its own
    // implementation, sent in turns, and a change to one reaches its next send and no other's.
    constexpr long kClasses = 40;
    static int serial = 0;
    // Raised once per run and made part of all forty names, so a repeated run makes new classes.
    ++serial;
    std::vector<Ref<Counter>> counters;
    for (long i = 0; i < kClasses; ++i) {
        Class cls = objc::objc_allocateClassPair(Counter::class_(), "TestManyCounter" + std::to_string(serial) + "_" + std::to_string(i));
        ASSERT_TRUE(cls);
        objc::objc_registerClassPair(cls);
        // Every third class inherits the base's answer (1); the others answer 100 + their number.
        if (i % 3) objc::class_addMethod(cls, Counter::sel::value, constantImp(100 + i), "q@:");
        counters.push_back(objc::ref_cast<Counter>(objc::newInstance(cls)));
    }
    // Mirrors the set-up above: number 3 inherits and answers 1, while number 4 has its own body
    // and answers 104.
    auto expected = [](long i) { return i % 3 ? 100 + i : 1; };
    // Since 7 and 40 share no factor, the step visits each of the forty classes once per round in
    // a scattered order: round 0 goes 0, 7, 14 and so on, and round 1 starts at 1. Neighbouring
    // sends therefore go to different classes.
    for (int round = 0; round < 3; ++round)
        for (long i = 0; i < kClasses; ++i) EXPECT_EQ(counters[size_t((i * 7 + round) % kClasses)]->value(), expected((i * 7 + round) % kClasses));
    Class changed = objc::object_getClass(counters[4].get());  // answers 104
    // Class 4 got a method of its own (4 % 3 is 1), so its implementation can be set in place.
    // Class 3 has none, so the next change has to add one instead.
    objc::method_setImplementation(objc::class_getOwnMethod(changed, Counter::sel::value), constantImp(504));
    Class overridden = objc::object_getClass(counters[3].get());  // inherited the base's answer
    objc::class_addMethod(overridden, Counter::sel::value, constantImp(503), "q@:");
    for (int round = 0; round < 2; ++round)
        for (long i = 0; i < kClasses; ++i) {
            long want = i == 4 ? 504 : i == 3 ? 503 : expected(i);
            EXPECT_EQ(counters[size_t(i)]->value(), want) << "class " << i;
        }
}

// Four threads keep sending while this one swaps the implementation. Each send may see the old or
// the new body, 100 or 200, and any other number counts as wrong.
TEST(SendCaches, SendsOnSeveralThreadsSeeWholeImplementationsWhileTheyChange) {
    Class cls = objc::objc_allocateClassPair(Counter::class_(), "TestRacingCounter");
    if (!cls) GTEST_SKIP() << "the class was made by an earlier run in this process";
    objc::objc_registerClassPair(cls);
    objc::class_addMethod(cls, Counter::sel::value, constantImp(100), "q@:");
    Method m = objc::class_getOwnMethod(cls, Counter::sel::value);
    // Both are made before the threads start, so the loop below only swaps between two finished
    // implementations.
    IMP a = constantImp(100), b = constantImp(200);
    auto counter = objc::ref_cast<Counter>(objc::newInstance(cls));
    // A second receiver class on the same selector. Its answer must stay 1 while the other class's
    // method changes under it.
    auto sub = SubCounter::new_();
    std::atomic<bool> stop{false};
    std::atomic<long> wrong{0};
    std::vector<std::thread> senders;
    for (int t = 0; t < 4; ++t)
        senders.emplace_back([&] {
            // Ends at the flag or after 200000 turns, whichever comes first, so the thread stops
            // even if the flag is late.
            for (int i = 0; i < 200000 && !stop.load(); ++i) {
                long v = counter->value();
                if (v != 100 && v != 200) ++wrong;
                if (sub->value() != 1) ++wrong;
            }
        });
    for (int i = 0; i < 2000; ++i) objc::method_setImplementation(m, i % 2 ? a : b);
    stop = true;
    // The threads use this function's locals by reference, so they have to end before it returns,
    // and before the count is read.
    for (auto& t : senders) t.join();
    EXPECT_EQ(wrong.load(), 0);
}

// Class caches ---------------------------------------------------------------------------------------

// Selectors of the class-cache cases, more than a class cache holds before it grows twice.
constexpr int kProbeSelectors = 80;
// The same number gives the same name and so the same registered selector, which lets the table
// rows and the test refer to a probe by its number.
SEL probeSelector(int i) { return objc::sel_registerName("classCacheProbe" + std::to_string(i) + ":"); }

// What a lookup must answer: the implementation found in the method tables themselves (uncached).
IMP tableAnswer(Class c, SEL s) { return objc::method_getImplementation(objc::class_getInstanceMethod(c, s)); }

// The class of the category case, for the category's class function (which takes no arguments).
Class gCategoryTarget = nullptr;

struct ClassCacheCase {
    const char* what;
    // Made on a fresh subclass of a fresh base class, after every probe selector was looked up on
    // both (the base answers the even ones, the subclass overrides every fourth).
    void (*change)(Class base, Class sub);
    int changed;        // a probe selector whose answer on the subclass the change sets
    long subAnswer;     // what the subclass's implementation of it answers afterwards
};

// The probe's number sets its starting state in the test below. Multiples of 4 answer 1000 +
// number on the subclass, the other even ones inherit the base's answer, which is the number
// itself, and odd ones are answered by neither class. So 4 starts at 1004, the probes 2, 6 and 10
// are inherited, and 7, 9 and 11 are unanswered.
const ClassCacheCase kClassCacheCases[] = {
    {"nothing changes", [](Class, Class) {}, 4, 1004},
    {"a method added to the subclass for a selector cached as unanswered",
     [](Class, Class sub) { objc::class_addMethod(sub, probeSelector(7), constantImp(77), "q@:"); }, 7, 77},
    {"a method added to the base for a selector the subclass cached as unanswered",
     [](Class base, Class) { objc::class_addMethod(base, probeSelector(9), constantImp(99), "q@:"); }, 9, 99},
    {"the base's implementation set after the subclass cached it",
     [](Class base, Class) {
         objc::method_setImplementation(objc::class_getOwnMethod(base, probeSelector(2)), constantImp(22));
     }, 2, 22},
    {"the base's implementation replaced after the subclass cached it",
     [](Class base, Class) { objc::class_replaceMethod(base, probeSelector(6), constantImp(66), "q@:"); }, 6, 66},
    {"an override added to the subclass for a selector it inherited",
     [](Class, Class sub) { objc::class_addMethod(sub, probeSelector(10), constantImp(110), "q@:"); }, 10, 110},
    {"a category attached when the next lookup that misses registers it",
     [](Class, Class sub) {
         // Set before the category is queued, because the category's class function reads this
         // variable when the runtime attaches it and cannot be handed the class.
         gCategoryTarget = sub;
         objc::enqueueCategory([] { return gCategoryTarget; }, "ClassCacheProbe(Late)",
                               [](Class cls) { objc::class_addMethod(cls, probeSelector(11), constantImp(111), "q@:"); },
                               nullptr, nullptr);
         // A selector never looked up on the class: its lookup misses the cache and registers.
         EXPECT_EQ(objc::lookUpImp(sub, objc::sel_registerName("classCacheProbeNeverSent")), nullptr);
     }, 11, 111},
};

class ClassCaches : public ::testing::TestWithParam<ClassCacheCase> {};

// Compares the cached lookup with the uncached method tables for all 80 probes on both classes,
// four times: twice before the change and twice after. The second pass of each pair reads what the
// first one cached, so a wrong entry is caught as well as a wrong first answer.
TEST_P(ClassCaches, LookupsAnswerAsTheMethodTablesAfterEachChange) {
    static int serial = 0;
    std::string name = "TestClassCache" + std::to_string(++serial);
    Class base = objc::objc_allocateClassPair(Counter::class_(), name + "Base");
    Class sub = objc::objc_allocateClassPair(base, name);
    ASSERT_TRUE(base && sub);
    // The subclass was allocated on top of the base before either was registered; the base is
    // registered first, so the superclass is known when the subclass follows.
    objc::objc_registerClassPair(base);
    objc::objc_registerClassPair(sub);
    // Gives the base the 40 even probes, and the next loop overrides 20 of them on the subclass.
    // The odd ones stay without a method, which makes the caches remember missing answers too.
    for (int i = 0; i < kProbeSelectors; i += 2) objc::class_addMethod(base, probeSelector(i), constantImp(i), "q@:");
    for (int i = 0; i < kProbeSelectors; i += 4) objc::class_addMethod(sub, probeSelector(i), constantImp(1000 + i), "q@:");
    auto expectTableAnswers = [&](const char* when) {
        for (Class c : {base, sub})
            for (int i = 0; i < kProbeSelectors; ++i)
                EXPECT_EQ(objc::lookUpImp(c, probeSelector(i)), tableAnswer(c, probeSelector(i)))
                    << when << ": " << objc::class_getName(c) << " selector " << i;
    };
    expectTableAnswers("first lookups");
    expectTableAnswers("cached lookups");
    GetParam().change(base, sub);
    expectTableAnswers("after the change");
    expectTableAnswers("cached after the change");
    const ClassCacheCase& c = GetParam();
    IMP changed = objc::lookUpImp(sub, probeSelector(c.changed));
    ASSERT_TRUE(changed);
    auto counter = objc::ref_cast<Counter>(objc::newInstance(sub));
    // Matching the tables would not show that the change took hold, as both could still give the
    // old answer. Calling the implementation found does: probe 7, for example, must now answer 77.
    EXPECT_EQ((objc::Imp<long()>(changed)(counter.get(), probeSelector(c.changed))), c.subAnswer);
    // Odd selectors no class implements stay unanswered, by lookup and by send.
    EXPECT_EQ(objc::lookUpImp(sub, probeSelector(kProbeSelectors - 1)), nullptr);
    // Probe 79 is odd and no table row touches it, so it stays unanswered whichever change was
    // made.
    EXPECT_FALSE(objc::class_respondsToSelector(sub, probeSelector(kProbeSelectors - 1)));
}

INSTANTIATE_TEST_SUITE_P(Table, ClassCaches, ::testing::ValuesIn(kClassCacheCases), test_support::NameFromWhat());

TEST(ClassCaches, LookupsOnSeveralThreadsFillOneCacheWithTheTablesAnswers) {
    // Threads look the same class's selectors up at once in different orders: each first lookup
    // misses, and the cache grows while others read it.
    Class cls = objc::objc_allocateClassPair(Counter::class_(), "TestRacingLookups");
    if (!cls) GTEST_SKIP() << "the class was made by an earlier run in this process";
    objc::objc_registerClassPair(cls);
    // Covers 0, 3, 6 up to 78, which is 27 of the 80 probes. The others have no method, so the
    // threads race over missing answers as well as found ones.
    for (int i = 0; i < kProbeSelectors; i += 3) objc::class_addMethod(cls, probeSelector(i), constantImp(i), "q@:");
    std::vector<IMP> expected;
    // Read from the method tables rather than by lookUpImp, so that preparing the answers does not
    // fill the cache the threads are meant to fill.
    for (int i = 0; i < kProbeSelectors; ++i) expected.push_back(tableAnswer(cls, probeSelector(i)));
    std::atomic<long> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 50; ++round)
                for (int n = 0; n < kProbeSelectors; ++n) {
                    // As 7 and 80 share no factor, each round covers all 80 probes once. The
                    // thread and round numbers shift the start: in round 0 thread 0 begins at
                    // probe 0 and thread 1 at 13.
                    int i = (n * 7 + t * 13 + round) % kProbeSelectors;
                    if (objc::lookUpImp(cls, probeSelector(i)) != expected[size_t(i)]) ++wrong;
                }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(wrong.load(), 0);
}

// Named bodies ---------------------------------------------------------------------------------------

TEST(NamedBodies, CallStacksNameTheBodyOfAMethod) {
    auto counter = Counter::new_();
    Ref<NSArray> lines = objc::send(counter.get(), Counter::sel::stackOfValue);
    ASSERT_TRUE(lines && lines->count() > 0);
    bool named = false;
    // Looks through all the lines, because the body's frame need not be the first one: the call
    // that collects the stack runs inside it.
    for (NSString* line : lines->of<NSString>())
        if (line->utf8().find("Counter::Impl::stackOfValue") != std::string::npos) named = true;
    EXPECT_TRUE(named) << objc::describe(lines);
}

// Checked receivers and downcasts ----------------------------------------------------------------------

TEST(CheckedCasts, ABlockReachedByAReceiverOfAnotherClassIsReported) {
    if (!objc::kChecked) GTEST_SKIP() << "receivers are checked in checked builds only";
    // A block written for Dog, set on Animal's own method: Animal instances now reach it.
    Class c = objc::objc_allocateClassPair(Animal::class_(), "TestWrongReceiverAnimal");
    if (!c) GTEST_SKIP() << "the class was made by an earlier run in this process";
    objc::objc_registerClassPair(c);
    // The signature is the expected bool(), so only the receiver's class is wrong. An Animal has
    // no initRan, and without the check the block would read past the object's own fields.
    objc::class_addMethod(c, Animal::sel::isFriendly, objc::imp_implementationWithBlock(
                                                          Animal::sel::isFriendly, [](Dog* d) { return d->initRan; }),
                          "B@:");
    auto animal = objc::newInstance(c);
    try {
        objc::send(animal.get(), Animal::sel::isFriendly);
        FAIL() << "no exception";
    } catch (const objc::Exception& e) {
        EXPECT_EQ(e.name, "NSInternalInconsistencyException");
        EXPECT_NE(e.reason.find("-[TestWrongReceiverAnimal isFriendly]: the receiver 0x"), std::string::npos) << e.reason;
        EXPECT_NE(e.reason.find("is an instance of TestWrongReceiverAnimal, not of Dog"), std::string::npos) << e.reason;
    }
    // The same body through a handle (as a replacement calls the previous implementation).
    objc::Imp<bool()> handle(objc::class_getMethodImplementation(c, Animal::sel::isFriendly));
    EXPECT_THROW(handle(animal.get(), Animal::sel::isFriendly), objc::Exception);
    auto dog = Dog::new_();
    // Dog::new_ does not go through initWithLegs, so initRan is still false. The point is that the
    // call answers instead of raising.
    EXPECT_FALSE(handle(dog.get(), Animal::sel::isFriendly));  // a Dog passes
}

namespace {

// A handle made for receivers of a known class: the check is made once, when the handle is made.
struct HandleForReceiversCase {
    const char* what;
    Class (*body)();       // the class of the body's receiver type (nil: the body takes any object)
    Class (*receivers)();  // the class the handle is made for (nil: unknown)
    // True in the rows where a receiver of the stated class might not be a Dog, as the body
    // requires. Where the class already proves the receiver fits, no check is left for the calls.
    bool checksPerCall;
};

// Plain functions, so that the table can hold them and the test can compare c.body with dogClass
// to choose the matching block.
Class animalClass() { return Animal::class_(); }
Class dogClass() { return Dog::class_(); }

const HandleForReceiversCase kHandleForReceiversCases[] = {
    {"receivers of the body's own class", animalClass, animalClass, false},
    {"receivers of a subclass of the body's class", animalClass, dogClass, false},
    {"receivers of a superclass of the body's class", dogClass, animalClass, true},
    {"receivers of an unknown class", dogClass, nullptr, true},
    {"a body that takes any object", nullptr, animalClass, false},
};

class HandleForReceivers : public ::testing::TestWithParam<HandleForReceiversCase> {};

}  // namespace

TEST_P(HandleForReceivers, ChecksPerCallOnlyWhatTheBodyMayRefuse) {
    if (!objc::kChecked) GTEST_SKIP() << "receivers are checked in checked builds only";
    const HandleForReceiversCase& c = GetParam();
    static const objc::Sel<long()> probe{"test_handleProbe"};
    // Each block answers its own number: 2 for Dog, 1 for Animal and 0 for any object. The result
    // of the call below thus also shows which body ran.
    objc::IMP body = c.body == dogClass ? objc::imp_implementationWithBlock(probe, [](Dog*) { return 2L; })
                     : c.body         ? objc::imp_implementationWithBlock(probe, [](Animal*) { return 1L; })
                                      : objc::imp_implementationWithBlock(probe, [](id) { return 0L; });
    // Declared before the handle, so the body is destroyed after the handle that uses it.
    std::unique_ptr<const objc::ImpBase> owned(body);  // installed on no class: the test's to free
    auto handle = objc::Imp<long()>::forReceiversOf(body, c.receivers ? c.receivers() : nullptr);
    EXPECT_EQ(handle.checksReceivers(), c.checksPerCall);

    // A receiver the body takes is always answered; one it refuses raises while calls are checked.
    auto dog = Dog::new_();
    // A Dog suits all three bodies, being a Dog, an Animal and an object, so this call must answer
    // in each row.
    EXPECT_EQ(handle(dog.get(), probe), c.body == dogClass ? 2 : c.body ? 1 : 0);
    // Both rows that check per call use the Dog body, so a plain Animal is a receiver they have to
    // refuse.
    if (c.checksPerCall) {
        auto animal = Animal::new_();
        EXPECT_THROW(handle(animal.get(), probe), objc::Exception);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, HandleForReceivers, ::testing::ValuesIn(kHandleForReceiversCases),
                         test_support::NameFromWhat());

TEST(CheckedCasts, DowncastsToAnotherClassAreReported) {
    if (!objc::kChecked) GTEST_SKIP() << "downcasts are checked in checked builds only";
    // Held by the root object type, so the casts below have to find the class from the object
    // itself and not from the reference's type.
    Ref<objc_object> animal = Animal::new_();
    EXPECT_TRUE(objc::ref_cast<Animal>(animal));
    EXPECT_FALSE(objc::ref_cast<Dog>(Ref<objc_object>()));  // nil stays nil
    try {
        objc::ref_cast<Dog>(animal);
        FAIL() << "no exception";
    } catch (const objc::Exception& e) {
        EXPECT_EQ(e.name, "NSInternalInconsistencyException");
        EXPECT_NE(e.reason.find("ref_cast: the object 0x"), std::string::npos) << e.reason;
        EXPECT_NE(e.reason.find("is an instance of Animal, not of Dog"), std::string::npos) << e.reason;
    }
    EXPECT_THROW(objc::checked_cast<Dog>(animal.get()), objc::Exception);
    // A send whose result the selector declares as another class.
    static const objc::Sel<Dog*()> selfAsDog{"self"};
    // The method returns the receiver, which is an Animal, while this selector promises a Dog. The
    // send has to raise before the caller gets a wrongly typed pointer.
    EXPECT_THROW(objc::send(animal.get(), selfAsDog), objc::Exception);
}

TEST(CheckedCasts, AHandleOfAnotherSignatureRaisesWhenCalled) {
    // Making the handle with the wrong signature does not raise; only the call does. Code may
    // therefore hold such a handle as long as it does not call it.
    const objc::Imp<double()> wrong(objc::class_getMethodImplementation(Animal::class_(), Animal::sel::legs));
    auto a = Animal::alloc()->initWithLegs(4);
    try {
        wrong(a.get(), Animal::sel::legs);
        FAIL() << "no exception";
    } catch (const objc::Exception& e) {
        EXPECT_EQ(e.name, "NSInvalidArgumentException");
        EXPECT_NE(e.reason.find("-[Animal legs]: sent as double ()"), std::string::npos) << e.reason;
    }
    // A handle without an implementation raises too when it is called, rather than jumping through
    // a null pointer.
    objc::Imp<long()> empty;
    EXPECT_THROW(empty(a.get(), Animal::sel::legs), objc::Exception);
}

// The stand-in that reports a mismatch is the runtime's, one per pair of signatures: handles made
// again and again make no more of them, and each still reports.
TEST(CheckedCasts, HandlesOfAnotherSignatureShareOneStandIn) {
    IMP legs = objc::class_getMethodImplementation(Animal::class_(), Animal::sel::legs);
    const objc::Imp<float(int)> first(legs);
    const objc::Imp<float(int)> second(legs);
    static int made = 0;
    auto counting = [](const char*, const char*) -> IMP {
        ++made;
        return nullptr;
    };
    const char* wanted = objc::signatureName<float, int>();
    IMP standIn = objc::mismatchStandIn(legs->sig, wanted, counting);
    EXPECT_NE(standIn, nullptr);
    EXPECT_EQ(objc::mismatchStandIn(legs->sig, wanted, counting), standIn);
    EXPECT_EQ(made, 0) << "the handles' stand-in was not the runtime's";

    auto a = Animal::alloc()->initWithLegs(4);
    for (const objc::Imp<float(int)>* handle : {&first, &second}) {
        try {
            (*handle)(a.get(), Animal::sel::legs, 1);
            // Records the failure and goes on, where FAIL would leave the test before the second
            // handle was tried.
            ADD_FAILURE() << "no exception";
        } catch (const objc::Exception& e) {
            EXPECT_NE(e.reason.find("-[Animal legs]: sent as float (int) but implemented as long ()"), std::string::npos)
                << e.reason;
        }
    }
}

// Lifetime ---------------------------------------------------------------------------------------

struct Tracked : NSObject {
    OBJC_CLASS(Tracked, NSObject)
public:
    // Shared by the lifetime tests, which expect it to be 0 when they start, so a leak in one test
    // can also show up in a later one. It is a plain int: the racing test has at most one Tracked
    // at a time and joins its reader before making the next or reading the count.
    static inline int alive = 0;
    Tracked() { ++alive; }
    ~Tracked() override { --alive; }
};
OBJC_IMPLEMENTATION(Tracked) {}

TEST(Lifetime, WeakReferencesZeroWhenTheLastStrongOneGoes) {
    Weak<Tracked> w;
    {
        auto t = Tracked::new_();
        w = t.get();
        // The strong reference lock gives is a temporary that ends with this statement, so t is
        // again the only owner when the block closes.
        EXPECT_EQ(w.lock(), t.get());
        EXPECT_EQ(Tracked::alive, 1);
    }
    EXPECT_EQ(Tracked::alive, 0);
    EXPECT_FALSE(w.lock());
}

TEST(Lifetime, AssociatedObjectsFollowTheirPolicyAndOwner) {
    // Only the addresses of these variables serve as keys; their contents are never used.
    static char retainKey, assignKey, copyKey;
    Weak<Tracked> value;
    auto mutableName = NSMutableString::stringWithString("a");
    {
        auto owner = NSObject::new_();
        auto t = Tracked::new_();
        value = t.get();
        objc::objc_setAssociatedObject(owner, &retainKey, t, objc::OBJC_ASSOCIATION_RETAIN_NONATOMIC);
        objc::objc_setAssociatedObject(owner, &assignKey, t, objc::OBJC_ASSOCIATION_ASSIGN);
        objc::objc_setAssociatedObject(owner, &copyKey, mutableName, objc::OBJC_ASSOCIATION_COPY_NONATOMIC);
        // Drops the test's own reference, leaving the one held under retainKey. The value under
        // assignKey adds none, so it depends on that one.
        t = nullptr;
        EXPECT_TRUE(value.lock());  // kept by the owner
        EXPECT_EQ(objc::objc_getAssociatedObject(owner, &retainKey), value.lock());
        // Changes the original after the set. The copy policy took its own string at that time, so
        // it must still read "a".
        mutableName->appendString("b");
        auto copied = objc::ref_cast<NSString>(objc::objc_getAssociatedObject(owner, &copyKey));
        EXPECT_EQ(copied->utf8(), "a");
        objc::objc_setAssociatedObject(owner, &assignKey, nullptr, objc::OBJC_ASSOCIATION_ASSIGN);
        EXPECT_FALSE(objc::objc_getAssociatedObject(owner, &assignKey));
    }
    EXPECT_FALSE(value.lock());  // released with the owner
    EXPECT_EQ(Tracked::alive, 0);
}

// An object's associations under many keys, through a long run of sets, replacements and removals
// in an order that empties and refills every slot: each key reads what was last set under it (and
// is said to hold a value while it does), and every value replaced or removed is released, as are
// the rest with the owner.
TEST(Lifetime, AssociationsUnderManyKeysFollowEverySetAndRemoval) {
    constexpr int kKeys = 11;
    static char keys[kKeys];
    // The expected state, one weak reference per key. Being weak, it does not keep a value alive,
    // so a value the runtime forgot to release shows as a higher living count.
    std::vector<Weak<Tracked>> model(kKeys);
    Weak<NSObject> ownerRecord;
    {
        auto owner = NSObject::new_();
        ownerRecord = owner.get();  // the record of weak references holds the associations too
        uint32_t state = 12345;
        for (int step = 0; step < 400; ++step) {
            // A fixed generator with a fixed seed, so each run makes the same 400 steps and a
            // failing step can be repeated. The first state is 3554416254: its upper 16 bits are
            // 54236, which modulo 11 picks key 6, and the two bits tested next are 2, so step 0
            // sets a value. A removal needs both bits to be 0, about one step in four.
            state = state * 1103515245u + 12345u;
            int k = static_cast<int>((state >> 16) % kKeys);
            bool remove = ((state >> 8) & 3) == 0;
            if (remove) {
                objc::objc_setAssociatedObject(owner, &keys[k], nullptr, objc::OBJC_ASSOCIATION_RETAIN_NONATOMIC);
                model[k] = nullptr;
            } else {
                // This reference ends with the block, so by the time of the checks the association
                // is the value's only owner.
                auto value = Tracked::new_();
                objc::objc_setAssociatedObject(owner, &keys[k], value, objc::OBJC_ASSOCIATION_RETAIN_NONATOMIC);
                model[k] = value.get();
            }
            int live = 0;
            for (int i = 0; i < kKeys; ++i) {
                Ref<Tracked> expected = model[i].lock();
                live += expected ? 1 : 0;
                ASSERT_EQ(objc::objc_getAssociatedObject(owner, &keys[i]), expected.get()) << "step " << step << " key " << i;
                ASSERT_EQ(objc::objc_hasAssociatedObject(owner, &keys[i]), expected != nullptr) << "step " << step << " key " << i;
            }
            // Both counts cover the same values, as the model holds one per occupied key. A
            // replaced value that was not released would make the living count the larger one.
            ASSERT_EQ(Tracked::alive, live) << "step " << step;  // replaced and removed values were released
        }
    }
    EXPECT_EQ(Tracked::alive, 0);
    EXPECT_FALSE(ownerRecord.lock());
}

// Several keys read in one look answer as each read alone does: whether the owner holds none, one
// or several values (the first slot alone, then the block as it grows), removed ones, assigned and
// retained ones, a key asked twice and one never set (its place left as it was).
TEST(Lifetime, SeveralAssociationsReadInOneLookAnswerAsEachAlone) {
    constexpr int kKeys = 6;
    static char keys[kKeys], neverSet;
    // The order differs from the order in which the keys are set, key 0 comes twice, and one key
    // has no value, so answers have to be matched by key and not by position.
    const void* asked[] = {&keys[5], &neverSet, &keys[0], &keys[3], &keys[1], &keys[0], &keys[4], &keys[2]};
    constexpr size_t kAsked = std::size(asked);
    // Marks the places beforehand. A key without a value must leave the marker there, which a test
    // starting from null could not tell from writing null.
    auto placeholder = NSObject::new_();
    for (int held = 0; held <= kKeys; ++held) {
        auto owner = NSObject::new_();
        // Keeps the values alive throughout: the odd keys use the assign policy, which takes no
        // reference of its own.
        std::vector<Ref<NSObject>> values;
        for (int k = 0; k < held; ++k) {
            values.push_back(NSObject::new_());
            objc::objc_setAssociatedObject(owner, &keys[k], values.back(),
                                           k % 2 ? objc::OBJC_ASSOCIATION_ASSIGN : objc::OBJC_ASSOCIATION_RETAIN_NONATOMIC);
        }
        // Removing key 1 leaves a gap between keys 0 and 2, so the read has to get past a removed
        // entry.
        if (held >= 3) objc::objc_setAssociatedObject(owner, &keys[1], nullptr, objc::OBJC_ASSOCIATION_ASSIGN);
        Ref<objc_object> got[kAsked];
        for (Ref<objc_object>& g : got) g = placeholder;
        // The answer counts places filled, not distinct keys. With three values held and key 1
        // removed, key 0 fills two places and key 2 one, so it is 3.
        size_t filled = objc::objc_getAssociatedObjects(owner, asked, kAsked, got);
        // The form without references answers the same and leaves every count as it was.
        std::vector<unsigned long> countsBefore;
        // Counted after the call above, whose results hold references of their own. What is
        // compared is then the effect of the raw form alone, which must add none.
        for (const Ref<NSObject>& v : values) countsBefore.push_back(v->retainCount());
        id raw[kAsked];
        for (id& r : raw) r = placeholder.get();
        size_t filledRaw = objc::objc_getAssociatedObjects(owner, asked, kAsked, raw);
        for (size_t k = 0; k < values.size(); ++k) EXPECT_EQ(values[k]->retainCount(), countsBefore[k]) << "value " << k;
        size_t expectedFilled = 0;
        for (size_t i = 0; i < kAsked; ++i) {
            Ref<objc_object> alone = objc::objc_getAssociatedObject(owner, asked[i]);
            expectedFilled += alone ? 1 : 0;
            EXPECT_EQ(got[i], alone ? alone.get() : placeholder.get()) << held << " held, key " << i;
            EXPECT_EQ(raw[i], got[i].get()) << held << " held, key " << i;
        }
        EXPECT_EQ(filled, expectedFilled) << held << " held";
        EXPECT_EQ(filledRaw, expectedFilled) << held << " held";
    }
    Ref<objc_object> none;
    // Without an owner nothing is filled and the answer is 0, in both forms.
    EXPECT_EQ(objc::objc_getAssociatedObjects(nullptr, asked, 1, &none), 0u);
    id noneRaw = nullptr;
    EXPECT_EQ(objc::objc_getAssociatedObjects(nullptr, asked, 1, &noneRaw), 0u);
}

// A value released with its owner may set an association on the owner while it goes: that one is
// released too.
class TrackedSetter : public NSObject {
    OBJC_CLASS(TrackedSetter, NSObject)
public:
    // A plain pointer that owns nothing, because the setter uses it while that owner is already
    // being destroyed. The test sets it anew for each owner.
    static inline id owner = nullptr;
    static inline char key;
};
struct TrackedSetter::Impl {
    static void dealloc(TrackedSetter* self) {
        // Once this function ends, the association is the only holder of the new value. If the
        // runtime released the associations it found at the start and looked no further, the value
        // would stay alive.
        auto late = Tracked::new_();
        objc::objc_setAssociatedObject(owner, &key, late, objc::OBJC_ASSOCIATION_RETAIN_NONATOMIC);
        // Comes last, as the root's dealloc ends the object and self must not be used after it.
        objc::sendSuper(self, TrackedSetter::class_(), NSObject::sel::dealloc);
    }
};
OBJC_IMPLEMENTATION(TrackedSetter) {
    objc::methods(cls, {
        objc::method<&Impl::dealloc>(NSObject::sel::dealloc),
    });
}

TEST(Lifetime, AnAssociationSetWhileTheOwnerGoesIsReleased) {
    static char setterKey;
    // Runs both ways because a weakly referenced object keeps its associations in its weak record,
    // so the clean-up takes a different path.
    for (bool weaklyReferenced : {false, true}) {
        SCOPED_TRACE(weaklyReferenced ? "owner weakly referenced" : "owner not weakly referenced");
        Weak<NSObject> weak;
        {
            auto owner = NSObject::new_();
            if (weaklyReferenced) weak = owner.get();
            TrackedSetter::owner = owner.get();
            // Declared after the owner, so this local reference goes first and the association
            // holds the last one. The setter's dealloc then runs while the owner is being torn
            // down, which is the moment under test; the other order of declaration would run it
            // too late.
            Ref<TrackedSetter> setter = TrackedSetter::new_();
            objc::objc_setAssociatedObject(owner, &setterKey, setter, objc::OBJC_ASSOCIATION_RETAIN_NONATOMIC);
        }
        weak = nullptr;
        EXPECT_EQ(Tracked::alive, 0);
    }
}

TEST(Lifetime, WeakLoadsRaceSafelyWithRelease) {
    for (int round = 0; round < 200; ++round) {
        auto t = Tracked::new_();
        Weak<Tracked> w(t.get());
        // Tries to take a strong reference while the main thread drops the last one. Each try must
        // give either null or an object that stays alive while it is held, so its count cannot be
        // 0.
        std::thread reader([&] {
            for (int i = 0; i < 50; ++i)
                if (auto s = w.lock()) {
                    EXPECT_GT(s->retainCount(), 0u);
                }
        });
        t = nullptr;
        // The reader may briefly hold the last strong reference itself, so the object is sure to
        // be gone only after the join.
        reader.join();
        EXPECT_FALSE(w.lock());
    }
    EXPECT_EQ(Tracked::alive, 0);
}

// Key-value coding ---------------------------------------------------------------------------------

TEST(KeyValueCoding, BoxesScalarsStructsAndObjects) {
    auto a = Animal::alloc()->initWithLegs(4);
    // The key leads to setLegs:, and the boxed number is unwrapped to the long it takes. Reading
    // legs_ directly afterwards shows that the setter really ran.
    a->setValueForKey(NSInt(6), "legs"_ns);
    EXPECT_EQ(static_cast<Animal*>(a.get())->legs_, 6);
    auto legs = objc::ref_cast<NSNumber>(a->valueForKey("legs"_ns));
    ASSERT_TRUE(legs);
    EXPECT_EQ(legs->integerValue(), 6);
    // A boxed number must remember whether it came from a bool: legs is no boolean, while friendly
    // below is one.
    EXPECT_FALSE(legs->isBoolean());
    auto friendly = objc::ref_cast<NSNumber>(a->valueForKey("friendly"_ns));  // isFriendly
    EXPECT_TRUE(friendly->isBoolean());
    a->setValueForKey(NSValue::valueWith(CGRectMake(0, 0, 10, 20)), "frame"_ns);
    auto frame = objc::ref_cast<NSValue>(a->valueForKey("frame"_ns));
    EXPECT_EQ(frame->value<CGRect>(), CGRectMake(0, 0, 10, 20));
    EXPECT_STREQ(frame->objCType(), "{CGRect={CGPoint=dd}{CGSize=dd}}");
    a->setValueForKey("Rex"_ns, "name"_ns);
    Ref valueForKey2 = a->valueForKey("name"_ns);
    EXPECT_EQ(objc::describe(valueForKey2), "Rex");
}

TEST(KeyValueCoding, UnknownKeysRaiseAndPathsWalk) {
    auto a = Animal::alloc()->initWithLegs(4);
    try {
        a->valueForKey("wings"_ns);
        FAIL();
    } catch (const objc::Exception& e) {
        EXPECT_EQ(e.name, "NSUnknownKeyException");
        EXPECT_NE(e.reason.find("not key value coding-compliant for the key wings."), std::string::npos);
    }
    // A long has no way to hold nil, so this raises. The name, being an object, could take it.
    EXPECT_THROW(a->setValueForKey(nullptr, "legs"_ns), objc::Exception);  // nil for a scalar
    auto d = NSDictionary::dictionaryWithPairs({{"pet"_ns, a.get()}});
    a->setValueForKey("Rex"_ns, "name"_ns);
    // Walks the path one key at a time: "pet" asks the dictionary and gives the animal, then
    // "name" asks the animal.
    Ref valueForKeyPath2 = d->valueForKeyPath("pet.name"_ns);
    EXPECT_EQ(objc::describe(valueForKeyPath2), "Rex");
    auto arr = NSArray::of(d, NSDictionary::dictionary());
    // An array asks each of its elements. The empty dictionary has no pet, and NSNull takes its
    // place, so the result keeps two entries that line up with the array.
    auto names = objc::ref_cast<NSArray>(arr->valueForKey("pet"_ns));
    EXPECT_EQ(names->count(), 2u);
    EXPECT_EQ(names->objectAtIndex(1), NSNull::null());
}

}  // namespace

// The address text every document names objects by: "0x" and lower-case hex without leading zeros.
TEST(AddressText, IsTheAddressInLowerCaseHex) {
    // Covers the edges of the format: zero still prints one digit, 0xf and 0x10 lie on either side
    // of a second digit, and the largest address needs sixteen, which assumes 64-bit pointers.
    const struct {
        uintptr_t address;
        const char* text;
    } cases[] = {
        {0, "0x0"},
        {0x1, "0x1"},
        {0xf, "0xf"},
        {0x10, "0x10"},
        {0xdeadbeef, "0xdeadbeef"},
        {0x7ffd1234abcd, "0x7ffd1234abcd"},
        {~uintptr_t(0), "0xffffffffffffffff"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(objc::pointerText(reinterpret_cast<const void*>(c.address)), c.text) << c.text;
}

// Checked downcasts answer as the C++ cast does, also when the answer is remembered: the target at an
// offset inside the object (a second base), a cross-cast, other types of the same base sharing the
// remembered answers, and casts on several threads at once.
namespace downcasts {
struct Base {
    virtual ~Base() = default;
    int base = 0;
};
struct Other {
    virtual ~Other() = default;
    // Gives Other some size, so the Base part of Both does not start where the whole object does.
    long other[3] = {};
};
struct Left : Base {};
struct Right : Base {};
struct Both : Other, Base {};  // its Base lies after its Other
template <int N>
struct Many : Base {
    // One more than N, so that Many<0> does not declare an array of length zero.
    char bytes[N + 1] = {};
};

// Asks twice in a row, so that the second answer may come from what the first one left remembered.
// Both have to equal dynamic_cast, including null where the object is of another type.
template <class T>
void expectSameAsCpp(Base* p) {
    for (int twice = 0; twice < 2; ++twice) EXPECT_EQ(objc::dyn<T>(p), dynamic_cast<T*>(p)) << typeid(T).name();
}

// Makes one object each of Many<0>, Many<1> and so on, giving as many different dynamic types
// under the single static type Base.
template <int... N>
std::vector<std::unique_ptr<Base>> many(std::integer_sequence<int, N...>) {
    std::vector<std::unique_ptr<Base>> out;
    (out.push_back(std::make_unique<Many<N>>()), ...);
    return out;
}
}  // namespace downcasts

TEST(CheckedCasts, DowncastsAnswerAsTheLanguageCastDoes) {
    using namespace downcasts;
    Left left;
    Right right;
    Both both;
    std::vector<std::unique_ptr<Base>> objects = many(std::make_integer_sequence<int, 40>());
    // The null pointer is there because the language cast answers null for it, and the remembered
    // answers must not get in the way.
    std::vector<Base*> all = {&left, &right, static_cast<Base*>(&both), nullptr};
    for (auto& o : objects) all.push_back(o.get());
    for (int round = 0; round < 3; ++round)
        for (Base* p : all) {
            expectSameAsCpp<Left>(p);
            expectSameAsCpp<Right>(p);
            expectSameAsCpp<Both>(p);
            // A cross-cast: Other is not related to Base, so this succeeds only for the object of
            // type Both, and the result points at a different place in it.
            expectSameAsCpp<Other>(p);
            expectSameAsCpp<Many<7>>(p);
            expectSameAsCpp<Many<30>>(p);
        }
    EXPECT_EQ(objc::dyn<Both>(static_cast<Base*>(&both)), &both);
    EXPECT_EQ(objc::dyn<Other>(static_cast<Base*>(&both)), static_cast<Other*>(&both));
    // Shows that the two addresses really differ, so the checks above would fail if a remembered
    // answer gave back the pointer it was asked about without its offset.
    EXPECT_NE(static_cast<void*>(static_cast<Base*>(&both)), static_cast<void*>(&both));

    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 20000; ++i) {
                // There are 44 pointers, four named ones and 40 made above. As 7 and 44 share no
                // factor, each thread goes through all of them, starting at its own number, so the
                // threads ask about different types at the same time.
                Base* p = all[static_cast<size_t>(i * 7 + t) % all.size()];
                if (objc::dyn<Many<7>>(p) != dynamic_cast<Many<7>*>(p)) ++wrong;
                if (objc::dyn<Other>(p) != dynamic_cast<Other*>(p)) ++wrong;
            }
        });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(wrong.load(), 0);
}
