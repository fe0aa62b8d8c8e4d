/*
 * Answers whether the status bar is hidden, its style and the frame it takes on the screen. The
 * frame is worked out anew at each call from the hidden flag, the window scene's orientation and
 * the device profile's bar height.
 */
#include "UIKit/UIStatusBarManager.h"

#include "UIKit/UIScene.h"
#include "UIKit/UIScreen.h"

struct UIStatusBarManager::Impl {
    static bool isStatusBarHidden(UIStatusBarManager* self) { return self->hidden_; }
    static long statusBarStyle(UIStatusBarManager* self) { return self->style_; }
    static CGFloat defaultStatusBarHeightInOrientation(UIStatusBarManager*, long o) {
        return UIScreen::deviceProfile().statusBarHeight(o);
    }
    static CGRect statusBarFrame(UIStatusBarManager* self) {
        if (objc::send(self, sel::isStatusBarHidden)) return CGRectZero;
        long o = UIInterfaceOrientationPortrait;
        CGRect screen = UIScreen::mainScreen()->bounds();
        // Portrait stands when the scene is gone or is not a window scene.
        if (auto scene = objc::dyn<UIWindowScene>(self->scene_.lock())) o = scene->interfaceOrientation();
        bool landscape = o == UIInterfaceOrientationLandscapeLeft || o == UIInterfaceOrientationLandscapeRight;
        // The result does not depend on which way round the bounds are: 390 by 844 gives 844 in
        // landscape, 390 in portrait.
        double width = landscape ? std::max(screen.size.width, screen.size.height) : std::min(screen.size.width, screen.size.height);
        double h = objc::send(self, sel::defaultStatusBarHeightInOrientation, o);
        return h > 0 ? CGRectMake(0, 0, width, h) : CGRectZero;
    }
};

OBJC_IMPLEMENTATION(UIStatusBarManager) {
    objc::methods(cls, {
        OBJC_METHOD(isStatusBarHidden),
        OBJC_METHOD(statusBarStyle),
        OBJC_METHOD(defaultStatusBarHeightInOrientation),
        OBJC_METHOD(statusBarFrame),
    });
}
