// UIButton: a control with a title label, an image view and a background image per state.
//
// buttonWithType: makes a custom (0) or system (1) button, or one of the system glyph types
// (detailDisclosure 2, infoLight 3, infoDark 4, contactAdd 5, close 7) with its image. The per-state
// values fall back to the normal state's. The title colour of a system button is its tintColor;
// of a custom button white. titleLabel exists from the initialiser on; the image view is made when it
// is first asked for or given an image, the background image view when given a background image
// (each hidden while it has no image), so a button that never shows an image has neither.
// layoutSubviews places image then title side by side, centred
// (or aligned as contentHorizontal/VerticalAlignment say) in the bounds inset by contentEdgeInsets,
// each moved by its own edge insets; subviews that the app added, and any whose
// translatesAutoresizingMaskIntoConstraints is NO, are left alone. intrinsicContentSize is the
// image's and the title's sizes side by side plus the content insets (system buttons at least 30
// points tall). A title whose label may take several lines wraps in the room the image leaves: the
// button is then as tall as its lines at the width Auto Layout gives it (a second pass, as a label's)
// or sizeThatFits: offers, or at the label's preferredMaxLayoutWidth. A tap ends in touchUpInside and
// primaryActionTriggered.
//
// Tint by type: a system button's title is its tintColor (20% alpha highlighted, system grey
// disabled); a custom button's title is white unless set. Template images (and symbols) of either
// type are drawn in the tint.
//
// Configuration (UIButtonConfiguration.h): while one is set, the button shows its title, subtitle and
// image instead of the per-state values, in the configuration's colours for the current state, over a
// background view (_UIButtonConfigurationBackgroundView) of the configuration's colour and corner
// radius, laid out inside the configuration's content insets; intrinsicContentSize follows, and
// currentTitle and currentImage answer the configuration's. Its title and subtitle take as many
// lines as they need: their line breaks, and wrapping in the room the image leaves at the width the
// button is given (sizeThatFits:, Auto Layout's second pass), the button as tall as the lines.
// buttonWithConfiguration:primaryAction: makes a system button with one.
//
// Menus: menu is a UIMenu. With showsMenuAsPrimaryAction (UIControl) a tap opens it.
// buttonWithType:primaryAction: takes the action's title and image as the normal state's.
#pragma once

#include "Foundation/NSAttributedString.h"
#include "UIKit/UIControl.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"

class UILabel;
class UIImageView;
class UIImage;

enum UIButtonType : long {
    UIButtonTypeCustom = 0,
    UIButtonTypeSystem = 1,
    UIButtonTypeDetailDisclosure = 2,
    UIButtonTypeInfoLight = 3,
    UIButtonTypeInfoDark = 4,
    UIButtonTypeContactAdd = 5,
    UIButtonTypePlain = 6,
    UIButtonTypeClose = 7,
    UIButtonTypeRoundedRect = 1,
};

class OBJC_EXPORT UIButton : public UIControl {
    OBJC_CLASS(UIButton, UIControl)
public:
    ~UIButton() override;

    struct sel : UIControl::sel {
        static inline const objc::Sel<Ref<UIButton>(long)> buttonWithType{"buttonWithType:"};  // class method
        static inline const objc::Sel<Ref<UIButton>(long, id)> buttonWithType_primaryAction{"buttonWithType:primaryAction:"};
        static inline const objc::Sel<Ref<UIButton>(id, id)> buttonWithConfiguration_primaryAction{
            "buttonWithConfiguration:primaryAction:"};
        static inline const objc::Sel<Ref<UIButton>(UIImage*, id, SEL)> systemButtonWithImage_target_action{
            "systemButtonWithImage:target:action:"};
        static inline const objc::Sel<UILabel*()> subtitleLabel{"subtitleLabel"};
        static inline const objc::Sel<long()> buttonType{"buttonType"};
        static inline const objc::Sel<void(NSString*, unsigned long)> setTitle_forState{"setTitle:forState:"};
        static inline const objc::Sel<Ref<NSString>(unsigned long)> titleForState{"titleForState:"};
        static inline const objc::Sel<void(UIColor*, unsigned long)> setTitleColor_forState{"setTitleColor:forState:"};
        static inline const objc::Sel<Ref<UIColor>(unsigned long)> titleColorForState{"titleColorForState:"};
        static inline const objc::Sel<void(UIImage*, unsigned long)> setImage_forState{"setImage:forState:"};
        static inline const objc::Sel<Ref<UIImage>(unsigned long)> imageForState{"imageForState:"};
        static inline const objc::Sel<void(UIImage*, unsigned long)> setBackgroundImage_forState{"setBackgroundImage:forState:"};
        static inline const objc::Sel<Ref<UIImage>(unsigned long)> backgroundImageForState{"backgroundImageForState:"};
        static inline const objc::Sel<void(NSAttributedString*, unsigned long)> setAttributedTitle_forState{
            "setAttributedTitle:forState:"};
        static inline const objc::Sel<Ref<NSAttributedString>(unsigned long)> attributedTitleForState{
            "attributedTitleForState:"};
        static inline const objc::Sel<Ref<NSString>()> currentTitle{"currentTitle"};
        static inline const objc::Sel<Ref<UIColor>()> currentTitleColor{"currentTitleColor"};
        static inline const objc::Sel<Ref<UIImage>()> currentImage{"currentImage"};
        static inline const objc::Sel<Ref<UIImage>()> currentBackgroundImage{"currentBackgroundImage"};
        static inline const objc::Sel<Ref<NSAttributedString>()> currentAttributedTitle{"currentAttributedTitle"};
        static inline const objc::Sel<UILabel*()> titleLabel{"titleLabel"};
        static inline const objc::Sel<UIImageView*()> imageView{"imageView"};
        static inline const objc::Sel<UIEdgeInsets()> contentEdgeInsets{"contentEdgeInsets"};
        static inline const objc::Sel<void(UIEdgeInsets)> setContentEdgeInsets{"setContentEdgeInsets:"};
        static inline const objc::Sel<UIEdgeInsets()> titleEdgeInsets{"titleEdgeInsets"};
        static inline const objc::Sel<void(UIEdgeInsets)> setTitleEdgeInsets{"setTitleEdgeInsets:"};
        static inline const objc::Sel<UIEdgeInsets()> imageEdgeInsets{"imageEdgeInsets"};
        static inline const objc::Sel<void(UIEdgeInsets)> setImageEdgeInsets{"setImageEdgeInsets:"};
        static inline const objc::Sel<CGRect(CGRect)> contentRectForBounds{"contentRectForBounds:"};
        static inline const objc::Sel<CGRect(CGRect)> titleRectForContentRect{"titleRectForContentRect:"};
        static inline const objc::Sel<CGRect(CGRect)> imageRectForContentRect{"imageRectForContentRect:"};
        static inline const objc::Sel<CGRect(CGRect)> backgroundRectForBounds{"backgroundRectForBounds:"};
        static inline const objc::Sel<Ref<NSObject>()> configuration{"configuration"};
        static inline const objc::Sel<void(id)> setConfiguration{"setConfiguration:"};
        static inline const objc::Sel<Ref<NSObject>()> menu{"menu"};
        static inline const objc::Sel<void(id)> setMenu{"setMenu:"};
        static inline const objc::Sel<bool()> adjustsImageWhenHighlighted{"adjustsImageWhenHighlighted"};
        static inline const objc::Sel<void(bool)> setAdjustsImageWhenHighlighted{"setAdjustsImageWhenHighlighted:"};
    };

    static Ref<UIButton> buttonWithType(long type);

    void setTitle(const Ref<NSString>& t, unsigned long state) { objc::send(this, sel::setTitle_forState, t, state); }
    Ref<NSString> titleForState(unsigned long state) { return objc::send(this, sel::titleForState, state); }
    void setTitleColor(const Ref<UIColor>& c, unsigned long state) { objc::send(this, sel::setTitleColor_forState, c,
                       state); }
    Ref<UIColor> titleColorForState(unsigned long state) { return objc::send(this, sel::titleColorForState, state); }
    void setImage(const Ref<UIImage>& i, unsigned long state) { objc::send(this, sel::setImage_forState, i, state); }
    Ref<UIImage> imageForState(unsigned long state);
    void setBackgroundImage(const Ref<UIImage>& i, unsigned long state) { objc::send(this, sel::setBackgroundImage_forState, i, state); }
    Ref<NSString> currentTitle() { return objc::send(this, sel::currentTitle); }
    UILabel* titleLabel() { return objc::send(this, sel::titleLabel); }
    UIImageView* imageView() { return objc::send(this, sel::imageView); }

    unsigned long tapEvents() const override { return UIControlEventTouchUpInside | UIControlEventPrimaryActionTriggered; }

    // Refreshes the label, image view and background from the current state.
    void updateForState();
    // A bar item's button: its image insets are the item's inset or outset of each edge of the image
    // (they size the image's rectangle) rather than moving the space the image is placed in.
    void setImageInsetsSizeImage(bool on, const uikit::Key&) { imageInsetsSizeImage_ = on; }
    // A bar item's button (and a navigation bar's back button): while its tint is dimmed (an alert
    // over the window) its title is drawn in the dimmed tint, whatever colour the title's own
    // attributes or the state's title colour give; disabled, it keeps its disabled look.
    void setTitleDimsWithTint(bool on, const uikit::Key&);

    struct StateValues {
        Ref<NSString> title;
        Ref<NSAttributedString> attributedTitle;
        Ref<UIColor> titleColor;
        Ref<UIImage> image, backgroundImage;
    };

private:
    std::vector<std::pair<unsigned long, StateValues>> states_;
    StateValues* valuesFor(unsigned long state, bool create);
    void makeImageView();
    void makeBackgroundView();

    long buttonType_ = UIButtonTypeCustom;
    Ref<UILabel> titleLabel_;
    Ref<UIImageView> imageView_, backgroundView_;
    UIEdgeInsets contentEdgeInsets_{}, titleEdgeInsets_{}, imageEdgeInsets_{};
    Ref<NSObject> configuration_, menu_;
    Ref<UILabel> subtitleLabel_;
    Ref<UIView> configurationBackground_;
    bool adjustsImageWhenHighlighted_ = true;
    bool imageInsetsSizeImage_ = false;
    bool titleDimsWithTint_ = false;
};
