#include "UIKit/UIStatusBarManager.h"

#include "UIKit/UIScene.h"
#include "UIKit/UIScreen.h"

OBJC_IMPLEMENTATION(UIStatusBarManager) {
    objc::addMethod(cls, sel::isStatusBarHidden, [](UIStatusBarManager* self) { return self->hidden_; });
    objc::addMethod(cls, sel::statusBarStyle, [](UIStatusBarManager* self) { return self->style_; });
    objc::addMethod(cls, sel::defaultStatusBarHeightInOrientation,
                    [](UIStatusBarManager*, long o) { return UIScreen::deviceProfile().statusBarHeight(o); });
    objc::addMethod(cls, sel::statusBarFrame, [](UIStatusBarManager* self) -> CGRect {
        if (objc::send(self, sel::isStatusBarHidden)) return CGRectZero;
        long o = UIInterfaceOrientationPortrait;
        CGRect screen = UIScreen::mainScreen()->bounds();
        if (auto scene = objc::dyn<UIWindowScene>(self->scene_.lock())) o = scene->interfaceOrientation();
        bool landscape = o == UIInterfaceOrientationLandscapeLeft || o == UIInterfaceOrientationLandscapeRight;
        double width = landscape ? std::max(screen.size.width, screen.size.height) : std::min(screen.size.width, screen.size.height);
        double h = objc::send(self, sel::defaultStatusBarHeightInOrientation, o);
        return h > 0 ? CGRectMake(0, 0, width, h) : CGRectZero;
    });
}
