// UIBarItemProxyAppearanceHook: nothing changes while the toolkit has no bar-item appearance proxy
// class; once it has one, every new proxy registers for the dump and the class answers the
// property-description protocol.
#include <gtest/gtest.h>

#include <string>

#include "Encoders/Bars/UIBarItemProxyAppearanceHook.h"
#include "Encoders/Protocol/KZTObjectProtocol.h"
#include "Encoders/Protocol/NSObject+KZT.h"

namespace {

using PS = KZTObjectProtocol::sel;

TEST(UIBarItemProxyAppearanceHook, HooksTheProxyClassOnlyWhenItExists) {
    if (!objc::objc_getClass("_UIBarItemAppearance")) {
        EXPECT_FALSE(UIBarItemProxyAppearanceHook::hook());
        Class proxy = objc::objc_allocateClassPair(NSObject::class_(), "_UIBarItemAppearance");
        objc::objc_registerClassPair(proxy);
    }
    Class proxy = objc::objc_getClass("_UIBarItemAppearance");
    EXPECT_TRUE(UIBarItemProxyAppearanceHook::hook());
    EXPECT_TRUE(UIBarItemProxyAppearanceHook::hook());  // a second call changes nothing more
    Ref<objc_object> made = objc::newInstance(proxy);
    ASSERT_TRUE(made);
    EXPECT_TRUE(KZTHasObserver(made, NSObject_KZT::sel::kzt_dumpObserver));
    Ref<NSArray> list = objc::send(proxy, PS::kzt_propertyDescriptions);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->count(), UIBarItemProxyAppearanceHook::propertyDescriptions()->count());
    Ref<NSObject> value = objc::send(proxy, PS::kzt_valueForPropertyWithName_onObject, "kztTitleTextAttributes"_ns, made.get());
    EXPECT_FALSE(value);
}

Class probeClass(const char* name) {
    Class cls = objc::objc_getClass(name);
    if (!cls) {
        cls = objc::objc_allocateClassPair(NSObject::class_(), name);
        objc::objc_registerClassPair(cls);
    }
    return cls;
}

// A class of its own for each run of a test (a repeated run must not find what the last one copied).
Class freshClass(const std::string& prefix) {
    for (int n = 0;; ++n) {
        std::string name = prefix + std::to_string(n);
        if (objc::objc_getClass(name)) continue;
        Class cls = objc::objc_allocateClassPair(NSObject::class_(), name);
        objc::objc_registerClassPair(cls);
        return cls;
    }
}

// KZTAddClassMethod copies a class operation onto another class unless that class has its own.
TEST(UIBarItemProxyAppearanceHook, CopiesAClassOperationOnlyWhereNoneIsOwn) {
    const objc::Sel<long()> answer{"kzt_probeAnswer"};
    Class source = probeClass("KZTProbeAnswerSource");
    objc::addClassMethod(source, answer, [](Class) { return 7l; });
    Class bare = freshClass("KZTProbeAnswerBare");
    Class own = probeClass("KZTProbeAnswerOwn");
    objc::addClassMethod(own, answer, [](Class) { return 9l; });
    Class silent = probeClass("KZTProbeAnswerSilentSource");
    struct Row {
        const char* what;
        Class from;
        Class to;
        bool copied;
        long answered;
    };
    const Row rows[] = {
        {"a class without the operation gets the source's", source, bare, true, 7},
        {"a class with its own keeps it", source, own, false, 9},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(KZTAddClassMethod(r.from, answer.sel(), objc::object_getClass(r.to)), r.copied);
        EXPECT_EQ(long(objc::send(r.to, answer)), r.answered);
    }
    // A source without the operation copies nothing.
    const objc::Sel<long()> other{"kzt_probeOtherAnswer"};
    EXPECT_FALSE(KZTAddClassMethod(silent, other.sel(), objc::object_getClass(bare)));
    EXPECT_FALSE(objc::send(bare, NSObject::sel::respondsToSelector, other.sel()));
}

}  // namespace
