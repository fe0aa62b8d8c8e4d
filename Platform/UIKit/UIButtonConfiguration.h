// UIButtonConfiguration: a value that describes a button's content and look (the button's
// configuration replaces its per-state titles and images while set).
//
// The styles answer their colours from the button's tint: plain and borderless draw no background
// and tinted content; tinted draws the tint at 15% under tinted content; gray draws the system fill
// under tinted content; filled draws the tint under white content; bordered is gray, borderedTinted
// tinted and borderedProminent filled. baseForegroundColor and baseBackgroundColor, when set,
// replace those colours. A disabled button draws its content in the tertiary label colour and its
// background in the tertiary system fill; a highlighted one at 60% alpha.
//
// Content: the image and the title (with the subtitle below it) side by side, the image on the
// imagePlacement side (leading by default; top and bottom stack them), imagePadding apart, inside
// contentInsets (7 points top and bottom, 12 leading and trailing, for the medium size). The
// background's corner radius follows cornerStyle (dynamic and medium: 8, small: 6, large: 12,
// capsule: half the height, fixed: background.cornerRadius).
#pragma once

#include "UIKit/UIColor.h"
#include "UIKit/UIFont.h"
#include "UIKit/UIGeometry.h"
#include "UIKit/UIImage.h"

enum UIButtonConfigurationCornerStyle : long {
    UIButtonConfigurationCornerStyleFixed = -1,
    UIButtonConfigurationCornerStyleDynamic = 0,
    UIButtonConfigurationCornerStyleSmall = 1,
    UIButtonConfigurationCornerStyleMedium = 2,
    UIButtonConfigurationCornerStyleLarge = 3,
    UIButtonConfigurationCornerStyleCapsule = 4,
};

enum UIButtonConfigurationSize : long {
    UIButtonConfigurationSizeMedium = 0,
    UIButtonConfigurationSizeSmall = 1,
    UIButtonConfigurationSizeMini = 2,
    UIButtonConfigurationSizeLarge = 3,
};

// NSDirectionalRectEdge values used by imagePlacement.
enum NSDirectionalRectEdge : unsigned long {
    NSDirectionalRectEdgeNone = 0,
    NSDirectionalRectEdgeTop = 1 << 0,
    NSDirectionalRectEdgeLeading = 1 << 1,
    NSDirectionalRectEdgeBottom = 1 << 2,
    NSDirectionalRectEdgeTrailing = 1 << 3,
};

// The styles, in the order of their class factories.
enum UIButtonConfigurationStyle : long {
    UIButtonConfigurationStylePlain = 0,
    UIButtonConfigurationStyleTinted = 1,
    UIButtonConfigurationStyleGray = 2,
    UIButtonConfigurationStyleFilled = 3,
    UIButtonConfigurationStyleBorderless = 4,
    UIButtonConfigurationStyleBordered = 5,
    UIButtonConfigurationStyleBorderedTinted = 6,
    UIButtonConfigurationStyleBorderedProminent = 7,
};

class OBJC_EXPORT UIButtonConfiguration : public NSObject {
    OBJC_CLASS(UIButtonConfiguration, NSObject)
public:
    struct sel : NSObject::sel {
        // Class methods, one per style.
        static inline const objc::Sel<Ref<UIButtonConfiguration>()> plainButtonConfiguration{"plainButtonConfiguration"};
        static inline const objc::Sel<Ref<UIButtonConfiguration>()> tintedButtonConfiguration{"tintedButtonConfiguration"};
        static inline const objc::Sel<Ref<UIButtonConfiguration>()> grayButtonConfiguration{"grayButtonConfiguration"};
        static inline const objc::Sel<Ref<UIButtonConfiguration>()> filledButtonConfiguration{"filledButtonConfiguration"};
        static inline const objc::Sel<Ref<UIButtonConfiguration>()> borderlessButtonConfiguration{
            "borderlessButtonConfiguration"};
        static inline const objc::Sel<Ref<UIButtonConfiguration>()> borderedButtonConfiguration{"borderedButtonConfiguration"};
        static inline const objc::Sel<Ref<UIButtonConfiguration>()> borderedTintedButtonConfiguration{
            "borderedTintedButtonConfiguration"};
        static inline const objc::Sel<Ref<UIButtonConfiguration>()> borderedProminentButtonConfiguration{
            "borderedProminentButtonConfiguration"};
        // Values.
        static inline const objc::Sel<long()> _style{"_style"};
        static inline const objc::Sel<Ref<NSString>()> title{"title"};
        static inline const objc::Sel<void(NSString*)> setTitle{"setTitle:"};
        static inline const objc::Sel<Ref<NSString>()> subtitle{"subtitle"};
        static inline const objc::Sel<void(NSString*)> setSubtitle{"setSubtitle:"};
        static inline const objc::Sel<Ref<UIImage>()> image{"image"};
        static inline const objc::Sel<void(UIImage*)> setImage{"setImage:"};
        static inline const objc::Sel<unsigned long()> imagePlacement{"imagePlacement"};
        static inline const objc::Sel<void(unsigned long)> setImagePlacement{"setImagePlacement:"};
        static inline const objc::Sel<CGFloat()> imagePadding{"imagePadding"};
        static inline const objc::Sel<void(CGFloat)> setImagePadding{"setImagePadding:"};
        static inline const objc::Sel<CGFloat()> titlePadding{"titlePadding"};
        static inline const objc::Sel<void(CGFloat)> setTitlePadding{"setTitlePadding:"};
        static inline const objc::Sel<Ref<UIColor>()> baseForegroundColor{"baseForegroundColor"};
        static inline const objc::Sel<void(UIColor*)> setBaseForegroundColor{"setBaseForegroundColor:"};
        static inline const objc::Sel<Ref<UIColor>()> baseBackgroundColor{"baseBackgroundColor"};
        static inline const objc::Sel<void(UIColor*)> setBaseBackgroundColor{"setBaseBackgroundColor:"};
        static inline const objc::Sel<long()> cornerStyle{"cornerStyle"};
        static inline const objc::Sel<void(long)> setCornerStyle{"setCornerStyle:"};
        static inline const objc::Sel<CGFloat()> _fixedCornerRadius{"_fixedCornerRadius"};
        static inline const objc::Sel<void(CGFloat)> _setFixedCornerRadius{"_setFixedCornerRadius:"};
        static inline const objc::Sel<long()> buttonSize{"buttonSize"};
        static inline const objc::Sel<void(long)> setButtonSize{"setButtonSize:"};
        static inline const objc::Sel<NSDirectionalEdgeInsets()> contentInsets{"contentInsets"};
        static inline const objc::Sel<void(NSDirectionalEdgeInsets)> setContentInsets{"setContentInsets:"};
        // Colours for a button state and tint (the resolved colours described above).
        static inline const objc::Sel<Ref<UIColor>(unsigned long, UIColor*)> _foregroundColorForState_tintColor{
            "_foregroundColorForState:tintColor:"};
        static inline const objc::Sel<Ref<UIColor>(unsigned long, UIColor*)> _backgroundColorForState_tintColor{
            "_backgroundColorForState:tintColor:"};
        static inline const objc::Sel<CGFloat(CGFloat)> _cornerRadiusForHeight{"_cornerRadiusForHeight:"};
    };

    static Ref<UIButtonConfiguration> plain() { return objc::send(class_(), sel::plainButtonConfiguration); }
    static Ref<UIButtonConfiguration> filled() { return objc::send(class_(), sel::filledButtonConfiguration); }
    static Ref<UIButtonConfiguration> tinted() { return objc::send(class_(), sel::tintedButtonConfiguration); }
    static Ref<UIButtonConfiguration> gray() { return objc::send(class_(), sel::grayButtonConfiguration); }
    Ref<NSString> title() { return objc::send(this, sel::title); }
    void setTitle(const Ref<NSString>& t) { objc::send(this, sel::setTitle, t); }
    Ref<NSString> subtitle() { return objc::send(this, sel::subtitle); }
    void setSubtitle(const Ref<NSString>& t) { objc::send(this, sel::setSubtitle, t); }
    Ref<UIImage> image() { return objc::send(this, sel::image); }
    void setImage(const Ref<UIImage>& i) { objc::send(this, sel::setImage, i); }
    void setBaseForegroundColor(const Ref<UIColor>& c) { objc::send(this, sel::setBaseForegroundColor, c); }
    void setBaseBackgroundColor(const Ref<UIColor>& c) { objc::send(this, sel::setBaseBackgroundColor, c); }
    void setCornerStyle(long s) { objc::send(this, sel::setCornerStyle, s); }
    void setImagePlacement(unsigned long e) { objc::send(this, sel::setImagePlacement, e); }
    void setImagePadding(CGFloat p) { objc::send(this, sel::setImagePadding, p); }
    NSDirectionalEdgeInsets contentInsets() { return objc::send(this, sel::contentInsets); }
    void setContentInsets(NSDirectionalEdgeInsets i) { objc::send(this, sel::setContentInsets, i); }

private:
    long style_ = UIButtonConfigurationStylePlain;
    Ref<NSString> title_, subtitle_;
    Ref<UIImage> image_;
    unsigned long imagePlacement_ = NSDirectionalRectEdgeLeading;
    CGFloat imagePadding_ = 0, titlePadding_ = 0, fixedCornerRadius_ = 0;
    Ref<UIColor> baseForegroundColor_, baseBackgroundColor_;
    long cornerStyle_ = UIButtonConfigurationCornerStyleDynamic, buttonSize_ = UIButtonConfigurationSizeMedium;
    NSDirectionalEdgeInsets contentInsets_{7, 12, 7, 12};
};
