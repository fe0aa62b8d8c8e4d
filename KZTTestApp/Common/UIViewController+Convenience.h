// One-call builders of coloured, bordered view controllers for the tab bar screens (and others):
// initialisers added to UIViewController, so that each makes an instance of the class it is sent to
// (alloc a class, then send one of these). Each sends init first, then loads the view:
//
//   initWithColor:title:  background colour, title, a black layer border 4 points wide;
//   initWithColor:title:imageName:badgeValue:  and a tab bar item with the title and the SF Symbol
//       image of that name (no selected image), carrying the badge (nil: none);
//   initWithColor:title:systemItem:enabled:  and a system tab bar item of that kind, tag 0, enabled
//       or not (its title and image are the platform's, whatever the controller's title);
//   initWithColor:title:imageName:selectedImageName:badgeValue:  and a tab bar item with the title
//       and the two bundle images (drawn in their own colours; a missing one gives no image).
#pragma once

#include "UIKit/UIColor.h"
#include "UIKit/UIViewController.h"

struct UIViewController_KZTConvenience {
    struct sel {
        static inline const objc::Sel<Ref<UIViewController>(UIColor*, NSString*)> initWithColor_title{"initWithColor:title:"};
        static inline const objc::Sel<Ref<UIViewController>(UIColor*, NSString*, NSString*, NSString*)>
            initWithColor_title_imageName_badgeValue{"initWithColor:title:imageName:badgeValue:"};
        static inline const objc::Sel<Ref<UIViewController>(UIColor*, NSString*, long, bool)>
            initWithColor_title_systemItem_enabled{"initWithColor:title:systemItem:enabled:"};
        static inline const objc::Sel<Ref<UIViewController>(UIColor*, NSString*, NSString*, NSString*, NSString*)>
            initWithColor_title_imageName_selectedImageName_badgeValue{
                "initWithColor:title:imageName:selectedImageName:badgeValue:"};
    };
    struct Impl;
};

// The C++ faces: a new instance of `cls` (a UIViewController class) made by each initialiser.
namespace kzt {
Ref<UIViewController> coloredController(Class cls, const Ref<UIColor>& color, const Ref<NSString>& title);
Ref<UIViewController> symbolTabController(Class cls, const Ref<UIColor>& color, const Ref<NSString>& title,
                                          const Ref<NSString>& imageName, const Ref<NSString>& badge);
Ref<UIViewController> systemTabController(Class cls, const Ref<UIColor>& color, const Ref<NSString>& title, long systemItem,
                                          bool enabled = true);
Ref<UIViewController> assetTabController(Class cls, const Ref<UIColor>& color, const Ref<NSString>& title,
                                         const Ref<NSString>& imageName, const Ref<NSString>& selectedImageName,
                                         const Ref<NSString>& badge);
}  // namespace kzt
