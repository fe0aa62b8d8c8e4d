// The load-time runtime fixes and the common view helpers: the accessibility bundle's
// hardware-keyboard query, the application-wide scroll-view list, and UIView(VantoraCommon).
#include <dlfcn.h>
#include <gtest/gtest.h>

#include "CoreGraphics/CGGeometry+Functions.h"

#include "Encoders/Views/UIApplication+KZT.h"
#include "Encoders/Views/UIView+KZT.h"
#include "Encoders/Views/UIViewController+KZT.h"
#include "Foundation/NSBundle.h"
#include "Foundation/NSError.h"
#include "Support/KZTRuntimeFixes.h"
#include "Support/UIView+VantoraCommon.h"
#include "UIKit/UIScene.h"
#include "UIKit/UIScrollView.h"
#include "UIKit/UIWindow.h"


namespace {

// Sent by name with a typed signature, because the class that answers it is looked up at run time
// after the bundle has loaded.
const objc::Sel<bool()> kHardware{"_accessibilityHardwareKeyboardActive"};

// Allocation goes through the class object rather than a C++ type, so the helper can also build
// instances of classes that a test registers at run time.
Ref<UIView> makeView(CGRect frame, Class cls = UIView::class_()) {
    return objc::ref_cast<UIView>(objc::send(objc::allocInstance(cls), UIView::sel::initWithFrame, frame));
}

}  // namespace

TEST(KZTRuntimeFixes, HardwareKeyboardAnswersTheOppositeOfTheSoftwareKeyboard) {
    ASSERT_TRUE(KZTAccessibilityBundleObserver()) << "the observer is made when the library loads";
    NSBundle* bundle = NSBundle::bundleWithPath(NSStr(KZT_AX_BUNDLE_PATH));
    ASSERT_TRUE(bundle);
    ASSERT_EQ(bundle->bundleIdentifier()->utf8(), "com.apple.UIKit.axbundle");
    Ref<NSError> error;
    // The class and function lookups below come after this load. The message tests error first,
    // since it is read only on failure and may still be null then.
    ASSERT_TRUE(bundle->loadAndReturnError(&error)) << (error ? error->localizedDescription()->utf8() : "");
    Class cls = objc::objc_getClass("UIApplicationAccessibility");
    ASSERT_TRUE(cls);
    // The cast is unchecked: the signature written here has to match the function in the bundle,
    // taking one bool and returning nothing.
    auto setSoftware = reinterpret_cast<void (*)(bool)>(bundle->functionPointerForName("KZTAXSetSoftwareKeyboardActive"));
    ASSERT_TRUE(setSoftware);
    Ref<NSObject> ax = objc::ref_cast<NSObject>(objc::send(objc::allocInstance(cls), NSObject::sel::init));
    // Both states are set in turn, so an answer that was fixed at either value would fail one of
    // the two expectations.
    setSoftware(true);
    EXPECT_FALSE(objc::send(ax.get(), kHardware));
    setSoftware(false);
    EXPECT_TRUE(objc::send(ax.get(), kHardware));
}

TEST(UIViewVantoraCommon, FindViewController) {
    Ref<UIWindow> window = objc::ref_cast<UIWindow>(UIWindow::alloc()->initWithFrame(CGRectMake(0, 0, 100, 100)));
    Ref<UIView> direct = makeView(CGRectMake(0, 0, 10, 10));
    // The window has no root controller, so the search upwards from this view meets no controller
    // and gives null.
    window->addSubview(direct);
    EXPECT_FALSE(objc::send(direct.get(), UIView_VantoraCommon::sel::vantora_findViewController));
    Ref<UIViewController> vc = UIViewController::alloc()->init();
    Ref<UIView> inner = makeView(CGRectMake(0, 0, 10, 10));
    vc->view()->addSubview(inner);
    // The controller's own view finds it directly, and the nested view finds it through its
    // superview. Neither is in a window, so the search does not depend on one.
    EXPECT_EQ(objc::send(vc->view(), UIView_VantoraCommon::sel::vantora_findViewController), static_cast<NSObject*>(vc.get()));
    EXPECT_EQ(objc::send(inner.get(), UIView_VantoraCommon::sel::vantora_findViewController), static_cast<NSObject*>(vc.get()));
}

TEST(UIViewVantoraCommon, EngineScrollViewByExactName) {
    // Pins the literal name, because the checks below build their class from the same constant and
    // would not notice a change to it.
    EXPECT_STREQ(KZTEngineScrollViewClassName, "EmbeddedEngineSemanticsScrollView");
    Class engine = objc::objc_getClass(KZTEngineScrollViewClassName);
    // A class name can be registered only once in a process, so an existing class is reused, for
    // example when the test is repeated.
    if (!engine) {
        engine = objc::objc_allocateClassPair(UIScrollView::class_(), KZTEngineScrollViewClassName);
        objc::objc_registerClassPair(engine);
    }
    Class sub = objc::objc_getClass("KZTEngineScrollViewSubclass");
    if (!sub) {
        // Derives from the engine class itself, so it separates a comparison of the exact name
        // from a test of inheritance.
        sub = objc::objc_allocateClassPair(engine, "KZTEngineScrollViewSubclass");
        objc::objc_registerClassPair(sub);
    }
    EXPECT_TRUE(objc::send(makeView(CGRectZero, engine), UIView_VantoraCommon::sel::vantora_isEngineScrollView));
    // Being a kind of engine scroll view is not enough: the subclass has another name and is
    // refused, like the plain scroll view below.
    EXPECT_FALSE(objc::send(makeView(CGRectZero, sub), UIView_VantoraCommon::sel::vantora_isEngineScrollView));
    EXPECT_FALSE(objc::send(makeView(CGRectZero, UIScrollView::class_()), UIView_VantoraCommon::sel::vantora_isEngineScrollView));

    // An engine scroll view is listed even where it is covered.
    Ref<UIWindow> window = objc::ref_cast<UIWindow>(UIWindow::alloc()->initWithFrame(CGRectMake(0, 0, 100, 100)));
    Ref<UIView> scroll = makeView(CGRectMake(0, 0, 100, 100), engine);
    window->addSubview(scroll);
    Ref view5 = makeView(CGRectMake(0, 0, 100, 100));
    // Added last with the same frame, so it lies in front and covers the scroll view completely.
    // It is no scroll view itself, which leaves the expected count at 1.
    window->addSubview(view5);
    Ref<NSArray> all = objc::send(window.get(), UIView_VantoraCommon::sel::vantora_allScrollViews);
    EXPECT_EQ(all->count(), 1u);
}

TEST(UIApplicationKZT, AllScrollViewsOfForegroundActiveScenes) {
    UIApplication* app = UIApplication::sharedApplication();
    Ref<NSArray> list = objc::send(app, UIApplication_KZT::sel::kzt_allScrollViews);
    // The list must exist, but it may be empty, in which case the loop below has nothing to check.
    ASSERT_TRUE(list);
    // Every listed view belongs to a window of a foreground-active scene.
    for (auto* view : list->of<UIView>()) {
        UIView* window = objc::send(view, UIView::sel::window);
        ASSERT_TRUE(window);
        NSObject* scene = objc::send(window, UIWindow::sel::windowScene);
        ASSERT_TRUE(scene);
        // In UIKit the activation state 0 is foreground active; an unattached scene has -1 and the
        // other states are above 0.
        EXPECT_EQ(objc::send(scene, UIScene::sel::activationState), 0);
    }
}
