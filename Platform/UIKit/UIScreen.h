// UIScreen and the device profile the headless host configures.
//
// The device profile describes the phone or tablet being modelled: its size in points (portrait),
// scale, safe-area insets and status-bar height for each orientation, OS version, model and idiom.
// The default is an iPhone 14-like phone: 390 x 844 points at @3x, safe-area insets top 47 and
// bottom 34 in portrait (47 left and right, 21 bottom in landscape), a status bar 47 points high in
// portrait and hidden in landscape, iOS 17.0. UIScreen::configureMainScreen() replaces it (the host
// calls it before the application launches; tests may call it at any time).
//
// The screen's bounds follow the interface's orientation (844 x 390 points on that phone on its side),
// as the platform's do; its native bounds stay upright in pixels.
#pragma once

#include <string>

#include "Foundation/NSString.h"
#include "UIKit/UIGeometry.h"

class UITraitCollection;
namespace uikit {
struct Key;  // the toolkit's key (UIKit_internal.h)
}

struct DeviceProfile {
    std::string name = "iPhone";            // UIDevice.name
    std::string model = "iPhone";           // UIDevice.model
    std::string modelIdentifier = "iPhone14,7";
    long idiom = UIUserInterfaceIdiomPhone;
    CGSize size{390, 844};                  // points, portrait
    CGFloat scale = 3;
    UIEdgeInsets safeAreaPortrait{47, 0, 34, 0};
    UIEdgeInsets safeAreaPortraitUpsideDown{47, 0, 34, 0};
    UIEdgeInsets safeAreaLandscapeLeft{0, 47, 21, 47};
    UIEdgeInsets safeAreaLandscapeRight{0, 47, 21, 47};
    CGFloat statusBarHeightPortrait = 47;
    CGFloat statusBarHeightLandscape = 0;
    std::string systemVersion = "17.0";     // also becomes NSProcessInfo's operating-system version

    // The insets and status-bar height for an interface orientation (portrait for unknown values).
    UIEdgeInsets safeAreaInsets(long orientation) const;
    CGFloat statusBarHeight(long orientation) const;
};

class OBJC_EXPORT UIScreen : public NSObject {
    OBJC_CLASS(UIScreen, NSObject)
public:
    struct sel : NSObject::sel {
        static inline const objc::Sel<UIScreen*()> mainScreen{"mainScreen"};  // class method
        static inline const objc::Sel<CGRect()> bounds{"bounds"};
        static inline const objc::Sel<CGRect()> nativeBounds{"nativeBounds"};
        static inline const objc::Sel<CGFloat()> scale{"scale"};
        static inline const objc::Sel<CGFloat()> nativeScale{"nativeScale"};
        static inline const objc::Sel<Ref<UITraitCollection>()> traitCollection{"traitCollection"};
        static inline const objc::Sel<UIScreen*()> coordinateSpace{"coordinateSpace"};
        static inline const objc::Sel<CGFloat()> brightness{"brightness"};
    };

    static UIScreen* mainScreen();
    CGRect bounds() { return objc::send(this, sel::bounds); }
    CGRect nativeBounds() { return objc::send(this, sel::nativeBounds); }
    CGFloat scale() { return objc::send(this, sel::scale); }
    CGFloat nativeScale() { return objc::send(this, sel::nativeScale); }
    Ref<UITraitCollection> traitCollection();

    // The device being modelled. Configuring also sets the graphics scale (UIGraphics), the
    // process's OS version and UIDevice's values, and puts the interface upright.
    static void configureMainScreen(const DeviceProfile& profile);
    static const DeviceProfile& deviceProfile();

    // The interface's orientation, which bounds follow (wider than high in landscape; nativeBounds
    // stay upright). A window scene that turns sets it.
    static long interfaceOrientationValue();
    static void setInterfaceOrientationValue(long orientation, const uikit::Key&);
};
