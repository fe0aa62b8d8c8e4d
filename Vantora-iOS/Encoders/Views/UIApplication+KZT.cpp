/*
 * Builds one list of scroll views for the whole application: it walks the connected scenes, keeps
 * the window scenes in the foreground, and appends what each of their windows answers to the same
 * message.
 */
#include "Encoders/Views/UIApplication+KZT.h"

#include "Encoders/Views/UIView+KZT.h"
#include "UIKit/UIScene.h"
#include "UIKit/UIWindow.h"

struct UIApplication_KZT::Impl {
    static Ref<NSArray> kzt_allScrollViews(UIApplication* self) {
        auto list = NSMutableArray::array();
        Ref<NSSet> scenes = self->connectedScenes();
        // NSSet promises no order, so the order of scenes in the result may differ between runs.
        Ref<NSArray> ordered = scenes ? scenes->allObjects() : nil;
        if (ordered) {
            for (id scene : *ordered) {
                // Other kinds of scene have no windows to ask for, so they are dropped before that
                // message is sent.
                if (!objc::isKindOf<UIWindowScene>(scene)) continue;
                if (objc::send(scene, UIScene::sel::activationState) != 0) continue;  // foreground active
                Ref<NSArray> windows = objc::send(scene, UIWindowScene::sel::windows);
                if (!windows) continue;
                for (auto* window : windows->of<UIView>())
                    if (Ref<NSArray> views = objc::send(window, UIView_KZT::sel::kzt_allScrollViews))
                        list->addObjectsFromArray(views);
            }
        }
        // An empty array, not nil, when no scene qualifies.
        return NSArray::arrayWithArray(list);
    }
};

OBJC_CATEGORY(UIApplication, KZT) {
    using Impl = UIApplication_KZT::Impl;
    using sel = UIApplication_KZT::sel;
    objc::methods(cls, {
        OBJC_METHOD(kzt_allScrollViews),
    });
}
