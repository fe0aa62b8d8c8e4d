// UIBarItemProxyAppearanceHook: nothing changes while the toolkit has no bar-item appearance proxy
// class; once it has one, every new proxy registers for the dump and the class answers the
// property-description protocol.
#include <gtest/gtest.h>

#include "KZTObjectProtocol.h"
#include "NSObject+KZT.h"
#include "UIBarItemProxyAppearanceHook.h"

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

}  // namespace
