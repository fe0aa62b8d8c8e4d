// Bar appearances: how a navigation bar, toolbar or tab bar looks in one state.
//
// UIBarAppearance holds the background (colour, image and its content mode, the default translucent
// chrome) and the shadow (the hairline under or over the bar: a colour or an image). init sends
// initWithIdiom: with the device's idiom; initWithIdiom: starts with the default background: the
// chrome, no colour, the shadow colour black at 30%. That set-up is the initialiser's own: it does not
// send the configure messages. configureWithDefaultBackground, configureWithOpaqueBackground (the
// system background colour and the 30% shadow) and configureWithTransparentBackground (no background,
// no shadow) reset only the background and shadow values. initWithBarAppearance: starts from the
// values of another appearance (the subclasses' own values too, when it is of the same kind); copy
// makes a new appearance of the receiver's class through it. isEqual: is value equality: the same
// class and equal values, nested appearances by their own equality, colours and images by isEqual:.
//
// UINavigationBarAppearance adds the title's and the large title's text attributes (empty by
// default), the title position, the back indicator images (the system chevron, one image shared by
// every appearance, until set) and three bar button item appearances: buttonAppearance (plain),
// doneButtonAppearance (done) and backButtonAppearance (plain). UIToolbarAppearance has the button and
// done button appearances. UITabBarAppearance has a tab bar item appearance per layout (stacked,
// inline, compact inline), the selection indicator's tint colour and image, and the stacked items'
// positioning, width and spacing. Setting a nested appearance stores a copy; the getters answer the
// stored object, so that changing what they answer changes the appearance.
#pragma once

#include "UIKit/UIBarItemAppearance.h"

enum UITabBarItemPositioning : long {
    UITabBarItemPositioningAutomatic = 0,
    UITabBarItemPositioningFill = 1,
    UITabBarItemPositioningCentered = 2,
};

class OBJC_EXPORT UIBarAppearance : public NSObject {
    OBJC_CLASS(UIBarAppearance, NSObject)
public:
    struct sel : NSObject::sel {
        static inline const objc::Sel<Ref<UIBarAppearance>(long)> initWithIdiom{"initWithIdiom:"};
        static inline const objc::Sel<Ref<UIBarAppearance>(UIBarAppearance*)> initWithBarAppearance{"initWithBarAppearance:"};
        static inline const objc::Sel<Ref<UIBarAppearance>(NSCoder*)> initWithCoder{"initWithCoder:"};
        static inline const objc::Sel<void()> configureWithDefaultBackground{"configureWithDefaultBackground"};
        static inline const objc::Sel<void()> configureWithOpaqueBackground{"configureWithOpaqueBackground"};
        static inline const objc::Sel<void()> configureWithTransparentBackground{"configureWithTransparentBackground"};
        static inline const objc::Sel<long()> idiom{"idiom"};
        static inline const objc::Sel<Ref<UIColor>()> backgroundColor{"backgroundColor"};
        static inline const objc::Sel<void(UIColor*)> setBackgroundColor{"setBackgroundColor:"};
        static inline const objc::Sel<Ref<UIImage>()> backgroundImage{"backgroundImage"};
        static inline const objc::Sel<void(UIImage*)> setBackgroundImage{"setBackgroundImage:"};
        static inline const objc::Sel<long()> backgroundImageContentMode{"backgroundImageContentMode"};
        static inline const objc::Sel<void(long)> setBackgroundImageContentMode{"setBackgroundImageContentMode:"};
        static inline const objc::Sel<Ref<UIColor>()> shadowColor{"shadowColor"};
        static inline const objc::Sel<void(UIColor*)> setShadowColor{"setShadowColor:"};
        static inline const objc::Sel<Ref<UIImage>()> shadowImage{"shadowImage"};
        static inline const objc::Sel<void(UIImage*)> setShadowImage{"setShadowImage:"};
    };

    Ref<UIColor> backgroundColor() { return objc::send(this, sel::backgroundColor); }
    void setBackgroundColor(const Ref<UIColor>& c) { objc::send(this, sel::setBackgroundColor, c); }
    Ref<UIImage> backgroundImage() { return objc::send(this, sel::backgroundImage); }
    void setBackgroundImage(const Ref<UIImage>& i) { objc::send(this, sel::setBackgroundImage, i); }
    Ref<UIColor> shadowColor() { return objc::send(this, sel::shadowColor); }
    void setShadowColor(const Ref<UIColor>& c) { objc::send(this, sel::setShadowColor, c); }
    void configureWithDefaultBackground() { objc::send(this, sel::configureWithDefaultBackground); }
    void configureWithOpaqueBackground() { objc::send(this, sel::configureWithOpaqueBackground); }
    void configureWithTransparentBackground() { objc::send(this, sel::configureWithTransparentBackground); }

    // Direct reads for the toolkit's drawing (no dispatch; nobody replaces these).
    const Ref<UIColor>& backgroundColorValue() const { return backgroundColor_; }
    const Ref<UIImage>& backgroundImageValue() const { return backgroundImage_; }
    long backgroundImageContentModeValue() const { return backgroundImageContentMode_; }
    const Ref<UIColor>& shadowColorValue() const { return shadowColor_; }
    const Ref<UIImage>& shadowImageValue() const { return shadowImage_; }
    bool usesChromeValue() const { return chrome_; }

private:
    Ref<UIColor> backgroundColor_, shadowColor_;
    Ref<UIImage> backgroundImage_, shadowImage_;
    long backgroundImageContentMode_ = 0, idiom_ = 0;
    bool chrome_ = true;  // the default background's translucent material
};

class OBJC_EXPORT UINavigationBarAppearance : public UIBarAppearance {
    OBJC_CLASS(UINavigationBarAppearance, UIBarAppearance)
public:
    struct sel : UIBarAppearance::sel {
        static inline const objc::Sel<Ref<NSDictionary>()> titleTextAttributes{"titleTextAttributes"};
        static inline const objc::Sel<void(NSDictionary*)> setTitleTextAttributes{"setTitleTextAttributes:"};
        static inline const objc::Sel<Ref<NSDictionary>()> largeTitleTextAttributes{"largeTitleTextAttributes"};
        static inline const objc::Sel<void(NSDictionary*)> setLargeTitleTextAttributes{"setLargeTitleTextAttributes:"};
        static inline const objc::Sel<UIOffset()> titlePositionAdjustment{"titlePositionAdjustment"};
        static inline const objc::Sel<void(UIOffset)> setTitlePositionAdjustment{"setTitlePositionAdjustment:"};
        static inline const objc::Sel<Ref<UIImage>()> backIndicatorImage{"backIndicatorImage"};
        static inline const objc::Sel<Ref<UIImage>()> backIndicatorTransitionMaskImage{"backIndicatorTransitionMaskImage"};
        static inline const objc::Sel<void(UIImage*, UIImage*)> setBackIndicatorImage_transitionMaskImage{
            "setBackIndicatorImage:transitionMaskImage:"};
        static inline const objc::Sel<UIBarButtonItemAppearance*()> buttonAppearance{"buttonAppearance"};
        static inline const objc::Sel<void(UIBarButtonItemAppearance*)> setButtonAppearance{"setButtonAppearance:"};
        static inline const objc::Sel<UIBarButtonItemAppearance*()> doneButtonAppearance{"doneButtonAppearance"};
        static inline const objc::Sel<void(UIBarButtonItemAppearance*)> setDoneButtonAppearance{"setDoneButtonAppearance:"};
        static inline const objc::Sel<UIBarButtonItemAppearance*()> backButtonAppearance{"backButtonAppearance"};
        static inline const objc::Sel<void(UIBarButtonItemAppearance*)> setBackButtonAppearance{"setBackButtonAppearance:"};
    };

    static Ref<UINavigationBarAppearance> appearance() { return new_(); }
    Ref<NSDictionary> titleTextAttributes() { return objc::send(this, sel::titleTextAttributes); }
    void setTitleTextAttributes(const Ref<NSDictionary>& a) { objc::send(this, sel::setTitleTextAttributes, a); }
    Ref<NSDictionary> largeTitleTextAttributes() { return objc::send(this, sel::largeTitleTextAttributes); }
    void setLargeTitleTextAttributes(const Ref<NSDictionary>& a) { objc::send(this, sel::setLargeTitleTextAttributes, a); }
    UIBarButtonItemAppearance* buttonAppearance() { return objc::send(this, sel::buttonAppearance); }
    UIBarButtonItemAppearance* doneButtonAppearance() { return objc::send(this, sel::doneButtonAppearance); }
    UIBarButtonItemAppearance* backButtonAppearance() { return objc::send(this, sel::backButtonAppearance); }

    const Ref<NSDictionary>& titleTextAttributesValue() const { return titleTextAttributes_; }
    const Ref<NSDictionary>& largeTitleTextAttributesValue() const { return largeTitleTextAttributes_; }
    UIOffset titlePositionAdjustmentValue() const { return titlePosition_; }
    const Ref<UIImage>& backIndicatorImageValue() const { return backIndicatorImage_; }
    UIBarButtonItemAppearance* buttonAppearanceValue() const { return buttonAppearance_.get(); }
    UIBarButtonItemAppearance* doneButtonAppearanceValue() const { return doneButtonAppearance_.get(); }
    UIBarButtonItemAppearance* backButtonAppearanceValue() const { return backButtonAppearance_.get(); }

private:
    Ref<NSDictionary> titleTextAttributes_, largeTitleTextAttributes_;
    UIOffset titlePosition_{};
    Ref<UIImage> backIndicatorImage_, backIndicatorTransitionMaskImage_;
    Ref<UIBarButtonItemAppearance> buttonAppearance_, doneButtonAppearance_, backButtonAppearance_;
};

class OBJC_EXPORT UIToolbarAppearance : public UIBarAppearance {
    OBJC_CLASS(UIToolbarAppearance, UIBarAppearance)
public:
    struct sel : UIBarAppearance::sel {
        static inline const objc::Sel<UIBarButtonItemAppearance*()> buttonAppearance{"buttonAppearance"};
        static inline const objc::Sel<void(UIBarButtonItemAppearance*)> setButtonAppearance{"setButtonAppearance:"};
        static inline const objc::Sel<UIBarButtonItemAppearance*()> doneButtonAppearance{"doneButtonAppearance"};
        static inline const objc::Sel<void(UIBarButtonItemAppearance*)> setDoneButtonAppearance{"setDoneButtonAppearance:"};
    };

    UIBarButtonItemAppearance* buttonAppearance() { return objc::send(this, sel::buttonAppearance); }
    UIBarButtonItemAppearance* doneButtonAppearance() { return objc::send(this, sel::doneButtonAppearance); }
    UIBarButtonItemAppearance* buttonAppearanceValue() const { return buttonAppearance_.get(); }
    UIBarButtonItemAppearance* doneButtonAppearanceValue() const { return doneButtonAppearance_.get(); }

private:
    Ref<UIBarButtonItemAppearance> buttonAppearance_, doneButtonAppearance_;
};

class OBJC_EXPORT UITabBarAppearance : public UIBarAppearance {
    OBJC_CLASS(UITabBarAppearance, UIBarAppearance)
public:
    struct sel : UIBarAppearance::sel {
        static inline const objc::Sel<UITabBarItemAppearance*()> stackedLayoutAppearance{"stackedLayoutAppearance"};
        static inline const objc::Sel<void(UITabBarItemAppearance*)> setStackedLayoutAppearance{"setStackedLayoutAppearance:"};
        static inline const objc::Sel<UITabBarItemAppearance*()> inlineLayoutAppearance{"inlineLayoutAppearance"};
        static inline const objc::Sel<void(UITabBarItemAppearance*)> setInlineLayoutAppearance{"setInlineLayoutAppearance:"};
        static inline const objc::Sel<UITabBarItemAppearance*()> compactInlineLayoutAppearance{"compactInlineLayoutAppearance"};
        static inline const objc::Sel<void(UITabBarItemAppearance*)> setCompactInlineLayoutAppearance{
            "setCompactInlineLayoutAppearance:"};
        static inline const objc::Sel<Ref<UIColor>()> selectionIndicatorTintColor{"selectionIndicatorTintColor"};
        static inline const objc::Sel<void(UIColor*)> setSelectionIndicatorTintColor{"setSelectionIndicatorTintColor:"};
        static inline const objc::Sel<Ref<UIImage>()> selectionIndicatorImage{"selectionIndicatorImage"};
        static inline const objc::Sel<void(UIImage*)> setSelectionIndicatorImage{"setSelectionIndicatorImage:"};
        static inline const objc::Sel<long()> stackedItemPositioning{"stackedItemPositioning"};
        static inline const objc::Sel<void(long)> setStackedItemPositioning{"setStackedItemPositioning:"};
        static inline const objc::Sel<CGFloat()> stackedItemWidth{"stackedItemWidth"};
        static inline const objc::Sel<void(CGFloat)> setStackedItemWidth{"setStackedItemWidth:"};
        static inline const objc::Sel<CGFloat()> stackedItemSpacing{"stackedItemSpacing"};
        static inline const objc::Sel<void(CGFloat)> setStackedItemSpacing{"setStackedItemSpacing:"};
    };

    UITabBarItemAppearance* stackedLayoutAppearance() { return objc::send(this, sel::stackedLayoutAppearance); }
    UITabBarItemAppearance* inlineLayoutAppearance() { return objc::send(this, sel::inlineLayoutAppearance); }
    UITabBarItemAppearance* compactInlineLayoutAppearance() { return objc::send(this, sel::compactInlineLayoutAppearance); }

    UITabBarItemAppearance* stackedLayoutAppearanceValue() const { return stacked_.get(); }
    UITabBarItemAppearance* inlineLayoutAppearanceValue() const { return inline_.get(); }
    UITabBarItemAppearance* compactInlineLayoutAppearanceValue() const { return compactInline_.get(); }
    const Ref<UIColor>& selectionIndicatorTintColorValue() const { return selectionIndicatorTintColor_; }
    const Ref<UIImage>& selectionIndicatorImageValue() const { return selectionIndicatorImage_; }
    long stackedItemPositioningValue() const { return stackedItemPositioning_; }
    CGFloat stackedItemWidthValue() const { return stackedItemWidth_; }
    CGFloat stackedItemSpacingValue() const { return stackedItemSpacing_; }

private:
    Ref<UITabBarItemAppearance> stacked_, inline_, compactInline_;
    Ref<UIColor> selectionIndicatorTintColor_;
    Ref<UIImage> selectionIndicatorImage_;
    long stackedItemPositioning_ = UITabBarItemPositioningAutomatic;
    CGFloat stackedItemWidth_ = 0, stackedItemSpacing_ = 0;
};
