/*
 * Chooses the app window to work in and answers layout values for an emulated device. The choice
 * gathers the scenes active in the foreground and filters their windows through the user-window
 * and visibility tests, first for key windows and then for windows at the normal level. Those
 * tests are sent as messages, so the category must be registered before the choice is asked for.
 * The device queries read one process-wide reference that the setter replaces.
 */
#include "Screenshots/UIWindow+Vantora.h"

#include <string>

#include "CoreGraphics/CGGeometry+Functions.h"
#include "Foundation/NSProcessInfo.h"
#include "Requests/VantoraDeviceInfo+Emulation.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIScene.h"

namespace {


constexpr double kVisibleAlpha = 0.01;
constexpr double kNormalWindowLevel = 0;

// The holder is created on first use and never deleted, so the device is not released while the
// process shuts down. Returning a reference lets the setter assign through it.
Ref<VantoraDeviceInfo>& emulatedDevice() {
    static Ref<VantoraDeviceInfo>* const device = new Ref<VantoraDeviceInfo>;  // lives as long as the process
    return *device;
}

std::string classNameOf(id object) { return objc::class_getName(objc::object_getClass(object)); }

// The window scenes active in the foreground, in the order the scene set gives them.
std::vector<Ref<UIWindowScene>> activeWindowScenes() {
    std::vector<Ref<UIWindowScene>> scenes;
    Ref<NSSet> connected = UIApplication::sharedApplication()->connectedScenes();
    Ref<NSArray> all = connected ? connected->allObjects() : nil;
    if (!all) return scenes;
    for (id scene : *all) {
        // The set may hold scenes of other kinds, so the kind is checked before the cast below.
        if (!objc::isKindOf<UIWindowScene>(scene)) continue;
        if (objc::send(scene, UIScene::sel::activationState) != UISceneActivationStateForegroundActive) continue;
        scenes.emplace_back(static_cast<UIWindowScene*>(scene));
    }
    return scenes;
}

bool isCandidate(UIWindow* window) {
    return window && objc::send(window, UIWindow_Vantora::sel::isUserWindow) && objc::send(window, UIWindow_Vantora::sel::isVisible);
}

}  // namespace

struct UIWindow_Vantora::Impl {
    // Compares the name of the object's runtime class, so a subclass with a name of its own is not
    // taken for the system class it derives from.
    static bool isSystem(UIWindow* self) {
        std::string name = classNameOf(self);
        return name.starts_with("_UI") || name == "UITextEffectsWindow" || name == "UIRemoteKeyboardWindow";
    }
    static bool isUserWindow(UIWindow* self) {
        if (objc::send(self, UIWindow_Vantora::sel::isSystem)) return false;
        return classNameOf(self) != "LumenWindow";
    }
    static bool isVisible(UIWindow* self) {
        if (self->isHidden()) return false;
        // In single precision: the toolkit keeps alpha as the layer's opacity, so 0.01 reads back a
        // hair below 0.01 in double precision and must still count.
        if (static_cast<float>(self->alpha()) < static_cast<float>(kVisibleAlpha)) return false;
        if (CGRectIsEmpty(self->frame())) return false;
        return self->isUserInteractionEnabled();
    }

    // Later matches overwrite earlier ones: with qualifying key windows A and B in two active
    // scenes, in that order, B is returned. No active scene gives nil.
    static Ref<UIWindow> mostLikelyVisibleKeyWindow(Class) {
        std::vector<Ref<UIWindowScene>> scenes = activeWindowScenes();
        Ref<UIWindow> found;
        // Scenes report their own key window from iOS 15 on; before that each window has to be
        // asked.
        bool recent = NSProcessInfo::processInfo()->isOperatingSystemAtLeastVersion({15, 0, 0});
        if (recent) {
            for (auto& scene : scenes) {
                UIWindow* key = objc::send(scene.get(), UIWindowScene::sel::keyWindow);
                if (isCandidate(key)) found = key;
            }
        } else {
            for (auto& scene : scenes) {
                Ref<NSArray> windows = scene->windows();
                if (windows)
                    for (auto* window : windows->of<UIWindow>())
                        if (isCandidate(window) && window->isKeyWindow()) found = window;
            }
        }
        if (found) return found;
        // Reached only when no key window qualified. A window at another level, such as an alert's
        // 2000, is passed over.
        for (auto& scene : scenes) {
            Ref<NSArray> windows = scene->windows();
            if (windows)
                for (auto* window : windows->of<UIWindow>())
                    if (isCandidate(window) && window->windowLevel() == kNormalWindowLevel) found = window;
        }
        return found;
    }

    static Ref<NSValue> vantora_safeAreaInsetsFor(Class, long orientation) {
        auto insets = VantoraDeviceInfo_Emulation::safeAreaInsetsFor(emulatedDevice().get(), orientation);
        return insets ? NSValue::valueWith(*insets) : nil;
    }
    // A height that is present but 0 is still boxed, so callers can tell it from nil.
    static Ref<NSNumber> vantora_statusBarHeightFor(Class, long orientation) {
        auto height = VantoraDeviceInfo_Emulation::statusBarHeightFor(emulatedDevice().get(), orientation);
        return height ? NSNumber::numberWithDouble(*height) : nil;
    }
    static Ref<NSValue> vantora_resolution(Class) {
        auto size = VantoraDeviceInfo_Emulation::resolution(emulatedDevice().get());
        return size ? NSValue::valueWith(*size) : nil;
    }
};

Ref<VantoraDeviceInfo> UIWindow_Vantora::currentDeviceInfo() { return emulatedDevice(); }
void UIWindow_Vantora::setCurrentDeviceInfo(const Ref<VantoraDeviceInfo>& device) { emulatedDevice() = device; }

OBJC_CATEGORY(UIWindow, Vantora) {
    using Impl = UIWindow_Vantora::Impl;
    using sel = UIWindow_Vantora::sel;
    objc::methods(cls, {
        OBJC_METHOD(isSystem),
        OBJC_METHOD(isUserWindow),
        OBJC_METHOD(isVisible),
        OBJC_CLASS_METHOD(mostLikelyVisibleKeyWindow),
        OBJC_CLASS_METHOD(vantora_safeAreaInsetsFor),
        OBJC_CLASS_METHOD(vantora_statusBarHeightFor),
        OBJC_CLASS_METHOD(vantora_resolution),
    });
}
