/*
 * Composes one image from the application's windows in two passes. The first collects the windows
 * to draw and grows the area to hold them; the second draws them into an image context of that
 * area's size. The area has to be final before the context is opened, because the context's size
 * is fixed at that point.
 */
#include "Support/UIApplication+VantoraCommon.h"

#include <string_view>
#include <vector>

#include "CoreGraphics/CGGeometry+Functions.h"
#include "UIKit/UIGraphics.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UIWindow.h"

struct UIApplication_VantoraCommon::Impl {
    static Ref<UIImage> vantora_screenshot(Class) {
        UIScreen* screen = UIScreen::mainScreen();
        CGRect area = screen ? screen->bounds() : CGRectZero;
        std::vector<UIWindow*> shown;
        Ref<NSArray> windows = UIApplication::sharedApplication()->windows();
        if (windows) {
            for (auto* window : windows->of<UIWindow>()) {
                if (!window || window->isHidden()) continue;
                if (std::string_view(objc::class_getName(objc::object_getClass(window))) == "UIRemoteKeyboardWindow") continue;
                area = CGRectUnion(area, window->frame());
                shown.push_back(window);
            }
        }
        UIGraphicsBeginImageContextWithOptions(area.size, false, 1.0);
        for (UIWindow* window : shown) {
            // The context starts at the area's corner, so each frame is shifted by it: with an
            // area beginning at x = -20, a window at x = 0 is drawn at x = 20.
            CGRect frame = window->frame();
            window->drawViewHierarchyInRect(CGRectOffset(frame, -area.origin.x, -area.origin.y), true);
        }
        // Taken while the context is still the current one; the end call then balances the begin
        // call.
        Ref<UIImage> image = UIGraphicsGetImageFromCurrentImageContext();
        UIGraphicsEndImageContext();
        return image;
    }
};

OBJC_CATEGORY(UIApplication, VantoraCommon) {
    using Impl = UIApplication_VantoraCommon::Impl;
    using sel = UIApplication_VantoraCommon::sel;
    objc::methods(cls, {
        OBJC_CLASS_METHOD(vantora_screenshot),
    });
}
