#include <gtest/gtest.h>

#include <thread>

#include "Foundation/Foundation.h"
#include "objc/runtime.h"

namespace {

class Animal : public NSObject {
    OBJC_CLASS(Animal, NSObject)
public:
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
        static inline const objc::Sel<bool()> isFriendly{"isFriendly"};
    };
    Ref<Animal> initWithLegs(long n) { return objc::send(this, sel::initWithLegs, n); }
    long legs_ = 0;
    CGRect frame_{};
    Ref<NSString> name_;
    std::vector<std::string>* log = nullptr;
};

class Dog : public Animal {
    OBJC_CLASS(Dog, Animal)
public:
    bool initRan = false;
};

OBJC_IMPLEMENTATION(Animal) {
    objc::addMethod(cls, sel::speak, [](Animal*) { return NSStr("..."); });
    objc::addMethod(cls, sel::add, [](Animal*, long a, long b) { return a + b; });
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

OBJC_IMPLEMENTATION(Dog) {
    objc::addMethod(cls, sel::speak, [](Dog*) { return NSStr("woof"); });
    objc::addMethod(cls, sel::initWithLegs, [](Dog* self, long n) -> Ref<Animal> {
        self->initRan = true;
        return objc::sendSuper(self, Dog::class_(), sel::initWithLegs, n);
    });
}

std::string speak(id o) {
    Ref<NSString> s = objc::send(o, Animal::sel::speak);
    return s ? s->utf8() : "<nil>";
}

TEST(Messaging, DispatchesByDynamicClassAndReachesSuper) {
    auto a = Animal::alloc()->initWithLegs(4);
    auto d = Dog::alloc()->initWithLegs(3);
    EXPECT_EQ(speak(a), "...");
    EXPECT_EQ(speak(d), "woof");
    EXPECT_EQ(objc::send(d.get(), Animal::sel::legs), 3);
    EXPECT_TRUE(static_cast<Dog*>(d.get())->initRan);
    EXPECT_EQ(objc::send(a.get(), Animal::sel::add, 2L, 40L), 42);
    EXPECT_EQ(objc::object_getClass(d), Dog::class_());
    EXPECT_TRUE(d->isKindOfClass(Animal::class_()));
    EXPECT_FALSE(d->isMemberOfClass(Animal::class_()));
    EXPECT_FALSE(a->isKindOfClass(Dog::class_()));
}

TEST(Messaging, InitialisersKeepTheAllocatedType) {
    Ref<Dog> d = Dog::allocInit(Animal::sel::initWithLegs, 3L);
    EXPECT_EQ(objc::send(d.get(), Animal::sel::legs), 3);
    EXPECT_TRUE(d->initRan);
    Ref<Dog> e = objc::init(Dog::alloc(), Animal::sel::initWithLegs, 5L);
    EXPECT_EQ(e->legs_, 5);
}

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
        EXPECT_NE(e.reason.find("-[NSObject speak]: unrecognized selector sent to instance 0x"), std::string::npos)
            << e.reason;
        EXPECT_TRUE(dynamic_cast<NSException*>(e.object.get()));
    }
}

TEST(Messaging, SendWithWrongSignatureRaisesInsteadOfCorrupting) {
    auto a = Animal::alloc()->initWithLegs(4);
    static const objc::Sel<double()> legsAsDouble{"legs"};
    EXPECT_THROW(objc::send(a.get(), legsAsDouble), objc::Exception);
}

TEST(Messaging, StructArgumentsAndResults) {
    auto a = Animal::alloc()->initWithLegs(4);
    objc::send(a.get(), Animal::sel::setFrame, CGRectMake(1, 2, 3, 4));
    EXPECT_EQ(objc::send(a.get(), Animal::sel::frame), CGRectMake(1, 2, 3, 4));
    Method m = objc::class_getInstanceMethod(Animal::class_(), Animal::sel::setFrame);
    EXPECT_STREQ(objc::method_getTypeEncoding(m), "v@:{CGRect={CGPoint=dd}{CGSize=dd}}");
}

TEST(Messaging, ClassMessagesAndMetaclasses) {
    Class meta = objc::object_getClass(Dog::class_());
    EXPECT_TRUE(objc::class_isMetaClass(meta));
    EXPECT_EQ(objc::class_getSuperclass(meta), objc::object_getClass(Animal::class_()));
    // Class objects answer the root class's instance methods.
    EXPECT_TRUE(objc::send(Dog::class_(), NSObject::sel::respondsToSelector, NSObject::sel::isEqual.sel()));
    EXPECT_TRUE(objc::send(Dog::class_(), NSObject::sel::isSubclassOfClass, Animal::class_()));
    EXPECT_TRUE(objc::send(Dog::class_(), NSObject::sel::instancesRespondToSelector, Animal::sel::speak.sel()));
}

TEST(MethodTables, AddMethodOverridesInheritedOnlyAndExchange) {
    Class c = objc::objc_allocateClassPair(Animal::class_(), "TestPuppy");
    if (!c) GTEST_SKIP() << "the class was made by an earlier run in this process";
    objc::objc_registerClassPair(c);
    auto p = objc::ref_cast<Animal>(objc::newInstance(c));
    EXPECT_EQ(speak(p), "...");
    IMP mine = objc::imp_implementationWithBlock(Animal::sel::speak, [](id) { return NSStr("yip"); });
    EXPECT_TRUE(objc::class_addMethod(c, Animal::sel::speak, mine, "@@:"));
    EXPECT_FALSE(objc::class_addMethod(c, Animal::sel::speak, mine, "@@:"));  // now its own
    EXPECT_EQ(speak(p), "yip");
    auto a = Animal::new_();
    EXPECT_EQ(speak(a), "...");  // the base class is unchanged

    Method speakM = objc::class_getInstanceMethod(c, Animal::sel::speak);
    Method nameM = objc::class_getInstanceMethod(Animal::class_(), Animal::sel::name);
    IMP before = objc::method_getImplementation(speakM);
    IMP replaced = objc::method_setImplementation(speakM, objc::imp_implementationWithBlock(
                                                              Animal::sel::speak, [](id) { return NSStr("arf"); }));
    EXPECT_EQ(replaced, before);
    EXPECT_EQ(speak(p), "arf");
    EXPECT_NE(nameM, nullptr);
    EXPECT_STREQ(objc::class_getImageName(c), objc::class_getImageName(Animal::class_()));
}

TEST(MethodTables, TypedImpCallsPreviousImplementation) {
    Class c = objc::objc_allocateClassPair(Dog::class_(), "TestHound");
    if (!c) GTEST_SKIP() << "the class was made by an earlier run in this process";
    objc::objc_registerClassPair(c);
    Method m = objc::class_getInstanceMethod(c, Animal::sel::add);
    objc::Imp<long(long, long)> prev(objc::method_getImplementation(m));
    objc::addMethod(c, Animal::sel::add, [prev](id self, long a, long b) { return 10 * prev(self, Animal::sel::add, a, b); });
    auto h = objc::newInstance(c);
    EXPECT_EQ(objc::send(h.get(), Animal::sel::add, 1L, 2L), 30);
}

TEST(Registry, LookupByNameListOrderAndImage) {
    EXPECT_EQ(objc::objc_getClass("Dog"), Dog::class_());
    EXPECT_EQ(objc::objc_getClass("NoSuchClass"), nullptr);
    auto list = objc::objc_getClassList();
    auto pos = [&](Class c) { return std::find(list.begin(), list.end(), c) - list.begin(); };
    EXPECT_LT(pos(NSObject::class_()), pos(Animal::class_()));
    EXPECT_LT(pos(Animal::class_()), pos(Dog::class_()));
    EXPECT_EQ(list, objc::objc_getClassList());
    std::string img = objc::class_getImageName(Dog::class_());
    EXPECT_TRUE(img.ends_with("/objc_tests")) << img;
    std::string root = objc::class_getImageName(NSObject::class_());
    EXPECT_TRUE(root.ends_with("/usr/lib/libobjc.so")) << root;
    std::string foundation = objc::class_getImageName(NSString::class_());
    EXPECT_TRUE(foundation.ends_with("Foundation.framework/Foundation")) << foundation;
}

TEST(Registry, DuplicateRuntimeClassNamesAreRefused) {
    EXPECT_EQ(objc::objc_allocateClassPair(NSObject::class_(), "Animal"), nullptr);
    objc::objc_registerClassPair(nullptr);  // nothing to register, no failure
    EXPECT_EQ(objc::objc_getClass("Animal"), Animal::class_());
}

TEST(Protocols, ConformanceThroughSuperclassAndInheritance) {
    auto* base = objc::objc_registerProtocol("TestBase");
    auto* derived = objc::objc_registerProtocol("TestDerived", {}, {}, {base});
    objc::class_addProtocol(Animal::class_(), derived);
    EXPECT_TRUE(objc::class_conformsToProtocol(Dog::class_(), base));
    EXPECT_TRUE(Dog::new_()->conformsToProtocol(derived));
    EXPECT_FALSE(NSObject::new_()->conformsToProtocol(base));
    // Every object adopts the root protocol.
    EXPECT_TRUE(Dog::new_()->conformsToProtocol(objc::objc_getProtocol("NSObject")));
    EXPECT_EQ(objc::objc_getProtocol("TestBase"), base);
}

// Lifetime ---------------------------------------------------------------------------------------

struct Tracked : NSObject {
    OBJC_CLASS(Tracked, NSObject)
public:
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
        EXPECT_EQ(w.lock().get(), t.get());
        EXPECT_EQ(Tracked::alive, 1);
    }
    EXPECT_EQ(Tracked::alive, 0);
    EXPECT_FALSE(w.lock());
}

TEST(Lifetime, AssociatedObjectsFollowTheirPolicyAndOwner) {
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
        t = nullptr;
        EXPECT_TRUE(value.lock());  // kept by the owner
        EXPECT_EQ(objc::objc_getAssociatedObject(owner, &retainKey).get(), value.lock().get());
        mutableName->appendString("b");
        auto copied = objc::ref_cast<NSString>(objc::objc_getAssociatedObject(owner, &copyKey));
        EXPECT_EQ(copied->utf8(), "a");
        objc::objc_setAssociatedObject(owner, &assignKey, nullptr, objc::OBJC_ASSOCIATION_ASSIGN);
        EXPECT_FALSE(objc::objc_getAssociatedObject(owner, &assignKey));
    }
    EXPECT_FALSE(value.lock());  // released with the owner
    EXPECT_EQ(Tracked::alive, 0);
}

TEST(Lifetime, WeakLoadsRaceSafelyWithRelease) {
    for (int round = 0; round < 200; ++round) {
        auto t = Tracked::new_();
        Weak<Tracked> w(t.get());
        std::thread reader([&] {
            for (int i = 0; i < 50; ++i)
                if (auto s = w.lock()) {
                    EXPECT_GT(s->retainCount(), 0u);
                }
        });
        t = nullptr;
        reader.join();
        EXPECT_FALSE(w.lock());
    }
    EXPECT_EQ(Tracked::alive, 0);
}

// Key-value coding ---------------------------------------------------------------------------------

TEST(KeyValueCoding, BoxesScalarsStructsAndObjects) {
    auto a = Animal::alloc()->initWithLegs(4);
    a->setValueForKey(NSInt(6), "legs"_ns);
    EXPECT_EQ(static_cast<Animal*>(a.get())->legs_, 6);
    auto legs = objc::ref_cast<NSNumber>(a->valueForKey("legs"_ns));
    ASSERT_TRUE(legs);
    EXPECT_EQ(legs->integerValue(), 6);
    EXPECT_FALSE(legs->isBoolean());
    auto friendly = objc::ref_cast<NSNumber>(a->valueForKey("friendly"_ns));  // isFriendly
    EXPECT_TRUE(friendly->isBoolean());
    a->setValueForKey(NSValue::valueWithCGRect(CGRectMake(0, 0, 10, 20)), "frame"_ns);
    auto frame = objc::ref_cast<NSValue>(a->valueForKey("frame"_ns));
    EXPECT_EQ(frame->CGRectValue(), CGRectMake(0, 0, 10, 20));
    EXPECT_STREQ(frame->objCType(), "{CGRect={CGPoint=dd}{CGSize=dd}}");
    a->setValueForKey("Rex"_ns, "name"_ns);
    EXPECT_EQ(objc::describe(a->valueForKey("name"_ns)), "Rex");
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
    EXPECT_THROW(a->setValueForKey(nullptr, "legs"_ns), objc::Exception);  // nil for a scalar
    auto d = NSDictionary::dictionaryWithPairs({{"pet"_ns, a.get()}});
    a->setValueForKey("Rex"_ns, "name"_ns);
    EXPECT_EQ(objc::describe(d->valueForKeyPath("pet.name"_ns)), "Rex");
    auto arr = NSArray::of(d, NSDictionary::dictionary());
    auto names = objc::ref_cast<NSArray>(arr->valueForKey("pet"_ns));
    EXPECT_EQ(names->count(), 2u);
    EXPECT_EQ(names->objectAtIndex(1), NSNull::null());
}

}  // namespace
