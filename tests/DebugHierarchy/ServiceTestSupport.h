// Helpers of the view-debugging service's tests: the support library opened as clients open it, a
// fixture hierarchy, and requests sent to the hub as clients send them (JSON as base64 text).
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "CoreGraphics/CGGeometry+Functions.h"
#include "DebugHierarchy/DebugHierarchyRequest.h"
#include "DebugHierarchy/DebugHierarchyTargetHub.h"
#include "Foundation/NSJSONSerialization.h"
#include "Foundation/NSValue.h"
#include "QuartzCore/CALayer.h"
#include "UIKit/NSLayoutConstraint.h"
#include "UIKit/UILayoutGuide.h"
#include "UIKit/UIScene.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UIViewController.h"
#include "UIKit/UIWindow.h"

namespace service_test {

// Opens the support library from the runtime root (once): the service then knows the toolkit.
inline void openSupportLibrary() {
    static void* handle = dlopen(RUNTIME_ROOT_DIR "/usr/lib/libViewDebuggerSupport.dylib", RTLD_NOW);
    ASSERT_NE(handle, nullptr) << dlerror();
}

inline Ref<NSString> base64Of(const Ref<NSDictionary>& document) {
    Ref<NSData> json = NSJSONSerialization::dataWithJSONObject(document, 0);
    return json->base64EncodedString();
}

inline Ref<DebugHierarchyRequest> request(const Ref<NSDictionary>& document, Ref<NSError>* error = nullptr) {
    Ref<NSString> text = base64Of(document);
    return DebugHierarchyRequest::requestWithBase64Data(text, error);
}

// A request document with the given discovery and actions.
inline Ref<NSDictionary> requestDocument(long discovery, const Ref<NSArray>& actions, const char* name = "Test request") {
    return NSDictionary::dictionaryWithPairs({{"DBGHierarchyRequestName"_ns, NSStr(name)},
                                              {"DBGHierarchyRequestIdentifier"_ns, "id-1"_ns},
                                              {"DBGHierarchyObjectDiscovery"_ns, NSNumber::numberWithInteger(discovery)},
                                              {"DBGHierarchyRequestActions"_ns, actions}});
}

inline Ref<NSDictionary> resetAction() {
    return NSDictionary::dictionaryWithPairs({{"actionClass"_ns, "DebugHierarchyResetAction"_ns}});
}

// A property action: the pairs given on top of the defaults (null lists, visibility 15).
inline Ref<NSDictionary> propertyAction(std::initializer_list<NSDictionary::Entry> pairs = {}) {
    Ref<NSMutableDictionary> d = NSMutableDictionary::dictionary();
    d->setObject("DebugHierarchyPropertyAction"_ns, "actionClass"_ns);
    for (const auto& [key, value] : pairs) d->setObject(value, key);
    return d;
}

inline Ref<NSArray> strings(std::initializer_list<const char*> names) {
    NSArray::Items items;
    for (const char* n : names) items.push_back(NSStr(n));
    return NSArray::arrayWithVector(std::move(items));
}

// Performs a request on the shared hub and parses the answer.
inline Ref<NSDictionary> perform(const Ref<NSDictionary>& document) {
    Ref<NSError> error;
    Ref<DebugHierarchyRequest> r = request(document, &error);
    EXPECT_TRUE(r) << (error ? error->localizedDescription()->utf8() : "");
    if (!r) return nil;
    Ref<NSData> answer = DebugHierarchyTargetHub::sharedHub()->performRequest(r, &error);
    EXPECT_TRUE(answer);
    if (!answer) return nil;
    Ref<objc_object> parsed = NSJSONSerialization::JSONObjectWithData(answer, 0);
    return Ref<NSDictionary>(objc::dyn<NSDictionary>(parsed.get()));
}

inline std::string idOf(id object) { return objc::pointerText(object); }

inline NSDictionary* valueRecord(NSDictionary* answer, id object, const char* property) {
    auto* values = answer->get<NSDictionary>("topLevelPropertyDescriptions"_ns);
    Ref<NSString> key = NSStr(idOf(object) + "." + property);
    return values ? values->get<NSDictionary>(key) : nullptr;
}

// The entry of an object in a group of the answer, or nil.
inline NSDictionary* groupEntry(NSDictionary* answer, NSString* group, id object) {
    auto* groups = answer->get<NSDictionary>("topLevelGroups"_ns);
    auto* g = groups ? groups->get<NSDictionary>(group) : nullptr;
    auto* objects = g ? g->get<NSArray>("debugHierarchyObjects"_ns) : nullptr;
    if (!objects) return nullptr;
    for (auto* entry : objects->of<NSDictionary>())
        if (entry && entry->get<NSString>("objectID"_ns)->isEqualToString(idOf(object))) return entry;
    return nullptr;
}

// A scene with a key window (100 x 200) whose root controller's view holds: a red 10 x 20 view at
// (5, 5) with a sublayer, a hidden view, a view outside the window, one constraint and one guide.
struct FixtureHierarchy {
    Ref<UIWindowScene> scene = UIWindowScene::makeConnectedScene();
    Ref<UIWindow> window;
    Ref<UIViewController> controller = UIViewController::new_();
    Ref<UIView> red, hidden, outside;
    Ref<CALayer> sublayer = CALayer::new_();
    Ref<NSLayoutConstraint> constraint;
    Ref<UILayoutGuide> guide = UILayoutGuide::new_();

    FixtureHierarchy() {
        window = objc::ref_cast<UIWindow>(
            objc::init(UIWindow::alloc(), UIWindow::sel::initWithWindowScene, static_cast<NSObject*>(scene.get())));
        window->setFrame(CGRectMake(0, 0, 100, 200));
        window->setRootViewController(controller);
        window->makeKeyAndVisible();
        UIView* root = controller->view();
        root->setFrame(CGRectMake(0, 0, 100, 200));
        red = UIView::alloc()->initWithFrame(CGRectMake(5, 5, 10, 20));
        red->setBackgroundColor(UIColor::redColor());
        red->layer()->addSublayer(sublayer);
        hidden = UIView::alloc()->initWithFrame(CGRectMake(0, 0, 10, 10));
        hidden->setHidden(true);
        outside = UIView::alloc()->initWithFrame(CGRectMake(500, 500, 10, 10));
        root->addSubview(red);
        root->addSubview(hidden);
        root->addSubview(outside);
        constraint = NSLayoutConstraint::constraintWithItem(red, NSLayoutAttributeWidth, NSLayoutRelationEqual, nil,
                                                            NSLayoutAttributeNotAnAttribute, 1, 10);
        red->addConstraint(constraint);
        root->addLayoutGuide(guide);
    }
    ~FixtureHierarchy() {
        window->setHidden(true);
        window->setRootViewController(nil);
    }
};

}  // namespace service_test
