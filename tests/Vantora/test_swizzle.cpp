// Method replacement: overrides for inherited methods, chains of replacements, and the reported
// preconditions.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "Foundation/NSError.h"
#include "Support/KZT_Swizzle.h"

namespace {

struct SwzSel {
    static inline const objc::Sel<int()> inheritedValue{"swz_inheritedValue"};
    static inline const objc::Sel<int()> ownValue{"swz_ownValue"};
    static inline const objc::Sel<std::string(std::string)> chained{"swz_chained:"};
    static inline const objc::Sel<int()> untouched{"swz_untouched"};
    static inline const objc::Sel<int(int)> byName{"swz_byName:"};
    static inline const objc::Sel<int()> missing{"swz_missing"};
};

}  // namespace

class KZTSwzBase : public NSObject {
    OBJC_CLASS(KZTSwzBase, NSObject)
};
class KZTSwzDerived : public KZTSwzBase {
    OBJC_CLASS(KZTSwzDerived, KZTSwzBase)
};

OBJC_IMPLEMENTATION(KZTSwzBase) {
    objc::addMethod(cls, SwzSel::chained, [](id, std::string s) { return s + "base"; });
    objc::addMethod(cls, SwzSel::untouched, [](id) { return 7; });
    objc::addMethod(cls, SwzSel::byName, [](id, int x) { return x * 2; });
}
OBJC_IMPLEMENTATION(KZTSwzDerived) {}

namespace {

// Replacements last for the life of the process, so each test works on classes of its own, made
// at run time under the test classes (the tests can then run repeatedly in one process).
Class freshSubclass(Class base) {
    static std::atomic<int> counter{0};
    std::string name = std::string(objc::class_getName(base)) + "_" + std::to_string(++counter);
    Class cls = objc::objc_allocateClassPair(base, name);
    objc::objc_registerClassPair(cls);
    return cls;
}

Ref<objc_object> make(Class cls) { return objc::newInstance(cls); }

// The slot that a replacement reads its previous implementation from.
template <class Sig>
using Slot = std::shared_ptr<objc::Imp<Sig>>;
template <class Sig>
Slot<Sig> slot() {
    return std::make_shared<objc::Imp<Sig>>();
}

}  // namespace

TEST(KZTReplaceMethodWithBlock, InheritedMethodGetsAnOverrideOnTheSubclassOnly) {
    Class base = freshSubclass(KZTSwzBase::class_());
    Class derived = freshSubclass(base);
    objc::addMethod(base, SwzSel::inheritedValue, [](id) { return 1; });
    objc::IMP baseImp = objc::method_getImplementation(objc::class_getInstanceMethod(base, SwzSel::inheritedValue));
    ASSERT_EQ(objc::class_getOwnMethod(derived, SwzSel::inheritedValue), nullptr);

    auto previous = slot<int()>();
    *previous = KZTReplaceMethodWithBlock(derived, SwzSel::inheritedValue, [previous](KZTSwzBase* self) {
        return (*previous)(self, SwzSel::inheritedValue) + 100;
    });

    EXPECT_EQ(previous->raw(), baseImp);
    EXPECT_NE(objc::class_getOwnMethod(derived, SwzSel::inheritedValue), nullptr);
    EXPECT_EQ(objc::method_getImplementation(objc::class_getOwnMethod(base, SwzSel::inheritedValue)), baseImp);
    EXPECT_EQ(objc::send(make(derived), SwzSel::inheritedValue), 101);
    EXPECT_EQ(objc::send(make(base), SwzSel::inheritedValue), 1);
}

TEST(KZTReplaceMethodWithBlock, OwnMethodIsExchangedAndTheOldOneReturned) {
    Class base = freshSubclass(KZTSwzBase::class_());
    Class derived = freshSubclass(base);
    objc::addMethod(base, SwzSel::ownValue, [](id) { return 10; });
    objc::Method own = objc::addMethod(derived, SwzSel::ownValue, [](id) { return 20; });
    objc::IMP oldImp = objc::method_getImplementation(own);

    auto previous = slot<int()>();
    *previous = KZTReplaceMethodWithBlock(derived, SwzSel::ownValue,
                                          [previous](id self) { return (*previous)(self, SwzSel::ownValue) + 1; });

    EXPECT_EQ(previous->raw(), oldImp);
    EXPECT_EQ(objc::class_getOwnMethod(derived, SwzSel::ownValue), own);  // same method, new implementation
    EXPECT_EQ(objc::send(make(derived), SwzSel::ownValue), 21);
    EXPECT_EQ(objc::send(make(base), SwzSel::ownValue), 10);
}

// The previous implementation's handle is called with the replacement's own receiver: when the
// previous body takes every receiver the replacement's body can be given, that is checked once, at
// install time, and the handle's calls are not checked again.
TEST(KZTReplaceMethodWithBlock, PreviousImplementationChecksReceiversOnceWhenItTakesThemAll) {
    if (!objc::kChecked) GTEST_SKIP() << "receivers are checked in checked builds only";
    static const objc::Sel<int()> typedValue{"swz_typedValue"};
    Class base = freshSubclass(KZTSwzBase::class_());
    Class derived = freshSubclass(base);
    objc::addMethod(base, typedValue, [](KZTSwzBase*) { return 1; });

    // Installed on a subclass of the body's class, with a block for that class too.
    auto onSubclass = slot<int()>();
    *onSubclass = KZTReplaceMethodWithBlock(derived, typedValue, [onSubclass](KZTSwzBase* self) {
        return (*onSubclass)(self, typedValue) + 1;
    });
    EXPECT_FALSE(onSubclass->checksReceivers());
    EXPECT_EQ(objc::send(make(derived), typedValue), 2);

    // A block that takes any object, on a class whose instances the previous body takes.
    Class other = freshSubclass(KZTSwzBase::class_());
    objc::addMethod(other, typedValue, [](KZTSwzBase*) { return 10; });
    auto anyObject = slot<int()>();
    *anyObject = KZTReplaceMethodWithBlock(other, typedValue, [anyObject](id self) {
        return (*anyObject)(self, typedValue) + 1;
    });
    EXPECT_FALSE(anyObject->checksReceivers());
    EXPECT_EQ(objc::send(make(other), typedValue), 11);

    // A block for a wider class than the previous body takes keeps the checks per call.
    static const objc::Sel<int()> narrowValue{"swz_narrowValue"};
    Class narrow = freshSubclass(KZTSwzDerived::class_());
    objc::addMethod(narrow, narrowValue, [](KZTSwzDerived*) { return 5; });
    auto wider = slot<int()>();
    *wider = KZTReplaceMethodWithBlock(narrow, narrowValue, [wider](KZTSwzBase* self) {
        return (*wider)(self, narrowValue) + 1;
    });
    EXPECT_TRUE(wider->checksReceivers());
    EXPECT_EQ(objc::send(make(narrow), narrowValue), 6);
    Ref<KZTSwzBase> outsider = KZTSwzBase::new_();
    EXPECT_THROW((*wider)(outsider, narrowValue), objc::Exception);
}

// The first replacement of an inherited method adds an override, the second exchanges that
// override: the second result is the first replacement, so both blocks run.
TEST(KZTReplaceMethodWithBlock, ReplacingTwiceChainsBothBlocks) {
    Class derived = freshSubclass(KZTSwzBase::class_());
    auto first = slot<std::string(std::string)>();
    auto second = slot<std::string(std::string)>();
    *first = KZTReplaceMethodWithBlock(derived, SwzSel::chained, [first](id self, std::string s) {
        return (*first)(self, SwzSel::chained, s + "first>");
    });
    objc::IMP firstReplacement = objc::method_getImplementation(objc::class_getOwnMethod(derived, SwzSel::chained));
    *second = KZTReplaceMethodWithBlock(derived, SwzSel::chained, [second](id self, SEL cmd, std::string s) {
        return (*second)(self, cmd, s + "second>");
    });

    EXPECT_EQ(second->raw(), firstReplacement);
    EXPECT_EQ(objc::send(make(derived), SwzSel::chained, std::string("<")), "<second>first>base");
    EXPECT_EQ(objc::send(KZTSwzBase::new_(), SwzSel::chained, std::string("<")), "<base");
}

TEST(KZTReplaceMethodWithBlock, SelectorKnownByNameTakesTheSignatureExplicitly) {
    Class derived = freshSubclass(KZTSwzBase::class_());
    auto previous = slot<int(int)>();
    SEL byName = objc::sel_registerName("swz_byName:");
    *previous = KZTReplaceMethodWithBlock<int(int)>(derived, byName, [previous](id self, SEL cmd, int x) {
        return (*previous)(self, cmd, x) + 1;
    });
    EXPECT_EQ(objc::send(make(derived), SwzSel::byName, 5), 11);
    EXPECT_EQ(objc::send(KZTSwzBase::new_(), SwzSel::byName, 5), 10);
}

// Missing preconditions are reported through the assertion handler, which raises; the method
// stays as it was.
TEST(KZTReplaceMethodWithBlock, MissingBlockOrMethodIsReported) {
    Class derived = KZTSwzDerived::class_();
    struct Case {
        const char* name;
        std::function<void()> replace;
        const char* reason;
    };
    const Case cases[] = {
        {"empty function", [&] { KZTReplaceMethodWithBlock(derived, SwzSel::untouched, std::function<int(id)>()); },
         "Invalid parameter not satisfying: block"},
        {"null function pointer",
         [&] { KZTReplaceMethodWithBlock(derived, SwzSel::untouched, static_cast<int (*)(id)>(nullptr)); },
         "Invalid parameter not satisfying: block"},
        {"nullptr", [&] { KZTReplaceMethodWithBlock(derived, SwzSel::untouched, nullptr); },
         "Invalid parameter not satisfying: block"},
        {"missing block and method", [&] { KZTReplaceMethodWithBlock(derived, SwzSel::missing, nullptr); },
         "Invalid parameter not satisfying: block"},
        {"missing method", [&] { KZTReplaceMethodWithBlock(derived, SwzSel::missing, [](id) { return 0; }); },
         "Invalid parameter not satisfying: origMethod"},
        {"missing method, nil class", [&] { KZTReplaceMethodWithBlock(nullptr, SwzSel::untouched, [](id) { return 0; }); },
         "Invalid parameter not satisfying: origMethod"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.replace();
            ADD_FAILURE() << "no exception";
        } catch (const objc::Exception& e) {
            EXPECT_EQ(e.name, "NSInternalInconsistencyException");
            EXPECT_EQ(e.reason, c.reason);
            EXPECT_NE(NSException::from(e), nullptr);
        }
    }
    EXPECT_EQ(objc::class_getOwnMethod(derived, SwzSel::untouched), nullptr);
    EXPECT_EQ(objc::class_getOwnMethod(derived, SwzSel::missing), nullptr);
    EXPECT_EQ(objc::send(KZTSwzDerived::new_(), SwzSel::untouched), 7);
}

// A replacement whose signature differs from the method's would fail at its first call; it is
// refused when it is installed.
TEST(KZTReplaceMethodWithBlock, SignatureOtherThanTheMethodsIsRefused) {
    try {
        KZTReplaceMethodWithBlock<long()>(KZTSwzDerived::class_(), SwzSel::untouched.sel(), [](id) { return 0L; });
        ADD_FAILURE() << "no exception";
    } catch (const objc::Exception& e) {
        EXPECT_EQ(e.name, "NSInvalidArgumentException");
        EXPECT_NE(e.reason.find("swz_untouched"), std::string::npos) << e.reason;
    }
    EXPECT_EQ(objc::class_getOwnMethod(KZTSwzDerived::class_(), SwzSel::untouched), nullptr);
    EXPECT_EQ(objc::send(KZTSwzDerived::new_(), SwzSel::untouched), 7);
}
