// UIBarItem and UIBarButtonItem: the items that bars show. Values (title, images and their insets,
// title text attributes per control state, enabled, tag) held for the bars, which draw them.
//
// UIBarButtonItem: each initialiser is an entry point of its own, and every convenience initialiser
// sends init first (and no other initialiser), so that a replaced init sees every item and a replaced
// convenience initialiser sees exactly the items it made. System items (initWithBarButtonSystemItem:
// ...) take the platform's title or glyph; flexible spaces share a toolbar's free width equally, fixed
// spaces take their width (fixedSpaceItemOfWidth:, flexibleSpaceItem). Styling by state, style and bar
// metrics (background images, background vertical positions, title positions, and the back button's
// variants) is held per key; an item without a value of its own is drawn with its class's appearance
// proxy's (UIAppearance.h). An item made with a primary action (a UIAction) shows the action's title
// or image when it has none, and a tap performs the action (performWithSender:target:, sent when the
// action answers it).
//
// A tap on an item's view in a bar sends the item's action to its target with the item as the sender
// (through the runtime; with no target, up the responder chain from the bar). While the bar's tint is
// dimmed (an alert over its window) an enabled item's view draws its title and template image in the
// dimmed tint, a foreground colour of its title text attributes included; a navigation bar's back
// button too.
#pragma once

#include <map>
#include <tuple>

#include "Foundation/NSDictionary.h"
#include "Foundation/NSString.h"
#include "UIKit/UIGeometry.h"
#include "UIKit/UIImage.h"
#include "UIKit/UIView.h"
#include "objc/NSObject.h"

class NSCoder;
class UIImage;
class UIView;
class UIColor;

enum UIBarButtonItemStyle : long { UIBarButtonItemStylePlain = 0, UIBarButtonItemStyleBordered = 1, UIBarButtonItemStyleDone = 2 };

enum UIBarButtonSystemItem : long {
    UIBarButtonSystemItemDone = 0,
    UIBarButtonSystemItemCancel = 1,
    UIBarButtonSystemItemEdit = 2,
    UIBarButtonSystemItemSave = 3,
    UIBarButtonSystemItemAdd = 4,
    UIBarButtonSystemItemFlexibleSpace = 5,
    UIBarButtonSystemItemFixedSpace = 6,
    UIBarButtonSystemItemCompose = 7,
    UIBarButtonSystemItemReply = 8,
    UIBarButtonSystemItemAction = 9,
    UIBarButtonSystemItemOrganize = 10,
    UIBarButtonSystemItemBookmarks = 11,
    UIBarButtonSystemItemSearch = 12,
    UIBarButtonSystemItemRefresh = 13,
    UIBarButtonSystemItemStop = 14,
    UIBarButtonSystemItemCamera = 15,
    UIBarButtonSystemItemTrash = 16,
    UIBarButtonSystemItemPlay = 17,
    UIBarButtonSystemItemPause = 18,
    UIBarButtonSystemItemRewind = 19,
    UIBarButtonSystemItemFastForward = 20,
    UIBarButtonSystemItemUndo = 21,
    UIBarButtonSystemItemRedo = 22,
    UIBarButtonSystemItemClose = 24,
};

// Bar metrics: default, compact (landscape phones), and the two with a prompt.
enum UIBarMetrics : long {
    UIBarMetricsDefault = 0,
    UIBarMetricsCompact = 1,
    UIBarMetricsDefaultPrompt = 101,
    UIBarMetricsCompactPrompt = 102,
};

// Where a bar stands: any, at the bottom of its container, at the top, attached to the top (under the
// status bar).
enum UIBarPosition : long {
    UIBarPositionAny = 0,
    UIBarPositionBottom = 1,
    UIBarPositionTop = 2,
    UIBarPositionTopAttached = 3,
};

// What a bar asks its delegate about its position (sent when the delegate answers it).
struct UIBarPositioning {
    struct sel {
        static inline const objc::Sel<long(id)> positionForBar{"positionForBar:"};
    };
};

namespace uikit {
struct Key;  // the toolkit's key (UIKit_internal.h)
}

class OBJC_EXPORT UIBarItem : public NSObject {
    OBJC_CLASS(UIBarItem, NSObject)
public:
    ~UIBarItem() override;

    struct sel : NSObject::sel {
        static inline const objc::Sel<Ref<UIBarItem>(NSCoder*)> initWithCoder{"initWithCoder:"};
        static inline const objc::Sel<Ref<NSString>()> title{"title"};
        static inline const objc::Sel<void(NSString*)> setTitle{"setTitle:"};
        static inline const objc::Sel<Ref<UIImage>()> image{"image"};
        static inline const objc::Sel<void(UIImage*)> setImage{"setImage:"};
        static inline const objc::Sel<Ref<UIImage>()> landscapeImagePhone{"landscapeImagePhone"};
        static inline const objc::Sel<void(UIImage*)> setLandscapeImagePhone{"setLandscapeImagePhone:"};
        static inline const objc::Sel<bool()> isEnabled{"isEnabled"};
        static inline const objc::Sel<void(bool)> setEnabled{"setEnabled:"};
        static inline const objc::Sel<long()> tag{"tag"};
        static inline const objc::Sel<void(long)> setTag{"setTag:"};
        static inline const objc::Sel<UIEdgeInsets()> imageInsets{"imageInsets"};
        static inline const objc::Sel<void(UIEdgeInsets)> setImageInsets{"setImageInsets:"};
        static inline const objc::Sel<UIEdgeInsets()> landscapeImagePhoneInsets{"landscapeImagePhoneInsets"};
        static inline const objc::Sel<void(UIEdgeInsets)> setLandscapeImagePhoneInsets{"setLandscapeImagePhoneInsets:"};
        static inline const objc::Sel<Ref<UIImage>()> largeContentSizeImage{"largeContentSizeImage"};
        static inline const objc::Sel<void(UIImage*)> setLargeContentSizeImage{"setLargeContentSizeImage:"};
        static inline const objc::Sel<UIEdgeInsets()> largeContentSizeImageInsets{"largeContentSizeImageInsets"};
        static inline const objc::Sel<void(UIEdgeInsets)> setLargeContentSizeImageInsets{"setLargeContentSizeImageInsets:"};
        static inline const objc::Sel<Ref<NSDictionary>(unsigned long)> titleTextAttributesForState{"titleTextAttributesForState:"};
        static inline const objc::Sel<void(NSDictionary*, unsigned long)> setTitleTextAttributes_forState{
            "setTitleTextAttributes:forState:"};
        static inline const objc::Sel<Ref<NSString>()> accessibilityIdentifier{"accessibilityIdentifier"};
        static inline const objc::Sel<void(NSString*)> setAccessibilityIdentifier{"setAccessibilityIdentifier:"};
    };

    Ref<NSString> title() { return objc::send(this, sel::title); }
    void setTitle(NSString* t) { objc::send(this, sel::setTitle, t); }
    Ref<UIImage> image();
    void setImage(UIImage* i);
    bool isEnabled() { return objc::send(this, sel::isEnabled); }
    void setEnabled(bool e) { objc::send(this, sel::setEnabled, e); }

    Ref<NSDictionary> titleTextAttributesForState(unsigned long state) {
        return objc::send(this, sel::titleTextAttributesForState, state);
    }
    void setTitleTextAttributes(const Ref<NSDictionary>& attributes, unsigned long state) {
        objc::send(this, sel::setTitleTextAttributes_forState, attributes, state);
    }

    // Direct reads for the toolkit's own code (no dispatch; nobody replaces these).
    const Ref<NSString>& titleValue() const { return title_; }
    const Ref<UIImage>& imageValue() const { return image_; }
    const Ref<UIImage>& landscapeImagePhoneValue() const { return landscapeImagePhone_; }
    UIEdgeInsets imageInsetsValue() const { return imageInsets_; }
    bool isEnabledValue() const { return enabled_; }
    const Ref<NSString>& accessibilityIdentifierValue() const { return accessibilityIdentifier_; }

    // The toolkit's door: a system item's title and image, set without the setters' messages.
    void setTitleValue(NSString* title, const uikit::Key&) { title_ = title; }
    void setImageValue(UIImage* image, const uikit::Key&) { image_ = image; }
    // The bar that shows the item (a navigation bar or a toolbar notes itself as it makes the item's
    // view). A change of a value that bar draws (title, image, style, enabled state, ...) makes it
    // rebuild its items, so that the shown button follows the item.
    void setShownIn(UIView* bar, const uikit::Key&);
    void shownValuesChanged(const uikit::Key&);

private:
    Weak<UIView> shownIn_;
    Ref<NSString> title_, accessibilityIdentifier_;
    Ref<UIImage> image_, landscapeImagePhone_, largeContentSizeImage_;
    Ref<NSMutableDictionary> titleAttributes_;  // state number -> attributes
    UIEdgeInsets imageInsets_{}, landscapeImagePhoneInsets_{}, largeContentSizeImageInsets_{};
    long tag_ = 0;
    bool enabled_ = true;
};

class OBJC_EXPORT UIBarButtonItem : public UIBarItem {
    OBJC_CLASS(UIBarButtonItem, UIBarItem)
public:
    ~UIBarButtonItem() override;

    struct sel : UIBarItem::sel {
        // The convenience initialisers (each sends init, then sets its values).
        static inline const objc::Sel<Ref<UIBarButtonItem>(NSString*, long, id, SEL)> initWithTitle_style_target_action{
            "initWithTitle:style:target:action:"};
        static inline const objc::Sel<Ref<UIBarButtonItem>(UIImage*, long, id, SEL)> initWithImage_style_target_action{
            "initWithImage:style:target:action:"};
        static inline const objc::Sel<Ref<UIBarButtonItem>(UIImage*, UIImage*, long, id, SEL)>
            initWithImage_landscapeImagePhone_style_target_action{"initWithImage:landscapeImagePhone:style:target:action:"};
        static inline const objc::Sel<Ref<UIBarButtonItem>(long, id, SEL)> initWithBarButtonSystemItem_target_action{
            "initWithBarButtonSystemItem:target:action:"};
        static inline const objc::Sel<Ref<UIBarButtonItem>(UIView*)> initWithCustomView{"initWithCustomView:"};
        // The action (a UIAction) and the menu (a UIMenu) are taken as objects.
        static inline const objc::Sel<Ref<UIBarButtonItem>(long, id)> initWithBarButtonSystemItem_primaryAction{
            "initWithBarButtonSystemItem:primaryAction:"};
        static inline const objc::Sel<Ref<UIBarButtonItem>(id)> initWithPrimaryAction{"initWithPrimaryAction:"};
        static inline const objc::Sel<Ref<UIBarButtonItem>(long, id)> initWithBarButtonSystemItem_menu{
            "initWithBarButtonSystemItem:menu:"};
        static inline const objc::Sel<Ref<UIBarButtonItem>(NSString*, id)> initWithTitle_menu{"initWithTitle:menu:"};
        static inline const objc::Sel<Ref<UIBarButtonItem>(UIImage*, id)> initWithImage_menu{"initWithImage:menu:"};
        static inline const objc::Sel<Ref<UIBarButtonItem>(NSString*, UIImage*, id, id)> initWithTitle_image_primaryAction_menu{
            "initWithTitle:image:primaryAction:menu:"};
        static inline const objc::Sel<Ref<UIBarButtonItem>(long, id, id)> initWithBarButtonSystemItem_primaryAction_menu{
            "initWithBarButtonSystemItem:primaryAction:menu:"};
        // Class methods: spaces.
        static inline const objc::Sel<Ref<UIBarButtonItem>(CGFloat)> fixedSpaceItemOfWidth{"fixedSpaceItemOfWidth:"};
        static inline const objc::Sel<Ref<UIBarButtonItem>()> flexibleSpaceItem{"flexibleSpaceItem"};

        static inline const objc::Sel<long()> style{"style"};
        static inline const objc::Sel<void(long)> setStyle{"setStyle:"};
        static inline const objc::Sel<CGFloat()> width{"width"};
        static inline const objc::Sel<void(CGFloat)> setWidth{"setWidth:"};
        static inline const objc::Sel<Ref<NSObject>()> target{"target"};
        static inline const objc::Sel<void(id)> setTarget{"setTarget:"};
        static inline const objc::Sel<SEL()> action{"action"};
        static inline const objc::Sel<void(SEL)> setAction{"setAction:"};
        static inline const objc::Sel<UIView*()> customView{"customView"};
        static inline const objc::Sel<void(UIView*)> setCustomView{"setCustomView:"};
        static inline const objc::Sel<Ref<UIColor>()> tintColor{"tintColor"};
        static inline const objc::Sel<void(UIColor*)> setTintColor{"setTintColor:"};
        static inline const objc::Sel<Ref<NSObject>()> primaryAction{"primaryAction"};
        static inline const objc::Sel<void(id)> setPrimaryAction{"setPrimaryAction:"};
        static inline const objc::Sel<Ref<NSObject>()> menu{"menu"};
        static inline const objc::Sel<void(id)> setMenu{"setMenu:"};

        // Styling by state, style and bar metrics.
        static inline const objc::Sel<Ref<UIImage>(unsigned long, long, long)> backgroundImageForState_style_barMetrics{
            "backgroundImageForState:style:barMetrics:"};
        static inline const objc::Sel<void(UIImage*, unsigned long, long, long)> setBackgroundImage_forState_style_barMetrics{
            "setBackgroundImage:forState:style:barMetrics:"};
        // For every style (an image for the item's own style wins).
        static inline const objc::Sel<Ref<UIImage>(unsigned long, long)> backgroundImageForState_barMetrics{
            "backgroundImageForState:barMetrics:"};
        static inline const objc::Sel<void(UIImage*, unsigned long, long)> setBackgroundImage_forState_barMetrics{
            "setBackgroundImage:forState:barMetrics:"};
        static inline const objc::Sel<Ref<UIImage>(unsigned long, long)> backButtonBackgroundImageForState_barMetrics{
            "backButtonBackgroundImageForState:barMetrics:"};
        static inline const objc::Sel<void(UIImage*, unsigned long, long)> setBackButtonBackgroundImage_forState_barMetrics{
            "setBackButtonBackgroundImage:forState:barMetrics:"};
        static inline const objc::Sel<CGFloat(long)> backgroundVerticalPositionAdjustmentForBarMetrics{
            "backgroundVerticalPositionAdjustmentForBarMetrics:"};
        static inline const objc::Sel<void(CGFloat, long)> setBackgroundVerticalPositionAdjustment_forBarMetrics{
            "setBackgroundVerticalPositionAdjustment:forBarMetrics:"};
        static inline const objc::Sel<CGFloat(long)> backButtonBackgroundVerticalPositionAdjustmentForBarMetrics{
            "backButtonBackgroundVerticalPositionAdjustmentForBarMetrics:"};
        static inline const objc::Sel<void(CGFloat, long)> setBackButtonBackgroundVerticalPositionAdjustment_forBarMetrics{
            "setBackButtonBackgroundVerticalPositionAdjustment:forBarMetrics:"};
        static inline const objc::Sel<UIOffset(long)> titlePositionAdjustmentForBarMetrics{
            "titlePositionAdjustmentForBarMetrics:"};
        static inline const objc::Sel<void(UIOffset, long)> setTitlePositionAdjustment_forBarMetrics{
            "setTitlePositionAdjustment:forBarMetrics:"};
        static inline const objc::Sel<UIOffset(long)> backButtonTitlePositionAdjustmentForBarMetrics{
            "backButtonTitlePositionAdjustmentForBarMetrics:"};
        static inline const objc::Sel<void(UIOffset, long)> setBackButtonTitlePositionAdjustment_forBarMetrics{
            "setBackButtonTitlePositionAdjustment:forBarMetrics:"};

        // The bar's button for the item forwards its tap with this message.
        static inline const objc::Sel<void(id)> _sendActionFromView{"_sendActionFromView:"};
        // Private: the system item, answered only by items made with one (KVC "systemItem").
        static inline const objc::Sel<long()> systemItem{"systemItem"};
        // What an action answers (sent when it does): perform it for a sender.
        static inline const objc::Sel<void(id, id)> performWithSender_target{"performWithSender:target:"};
    };

    static Ref<UIBarButtonItem> itemWithTitle(NSString* title, long style, id target, SEL action);
    static Ref<UIBarButtonItem> itemWithSystemItem(long systemItem, id target, SEL action);
    static Ref<UIBarButtonItem> itemWithCustomView(UIView* view);
    static Ref<UIBarButtonItem> itemWithImage(UIImage* image, long style, id target, SEL action);
    static Ref<UIBarButtonItem> fixedSpaceItemOfWidth(CGFloat width) { return objc::send(class_(), sel::fixedSpaceItemOfWidth, width); }
    static Ref<UIBarButtonItem> flexibleSpaceItem() { return objc::send(class_(), sel::flexibleSpaceItem); }

    long style() { return objc::send(this, sel::style); }
    void setStyle(long s) { objc::send(this, sel::setStyle, s); }
    CGFloat width() { return objc::send(this, sel::width); }
    void setWidth(CGFloat w) { objc::send(this, sel::setWidth, w); }
    Ref<NSObject> target() { return objc::send(this, sel::target); }
    SEL action() { return objc::send(this, sel::action); }
    UIView* customView() { return objc::send(this, sel::customView); }
    void setTintColor(const Ref<UIColor>& c) { objc::send(this, sel::setTintColor, c); }
    void setBackgroundImage(const Ref<UIImage>& image, unsigned long state, long style, long metrics) {
        objc::send(this, sel::setBackgroundImage_forState_style_barMetrics, image, state, style, metrics);
    }
    void setTitlePositionAdjustment(UIOffset offset, long metrics) {
        objc::send(this, sel::setTitlePositionAdjustment_forBarMetrics, offset, metrics);
    }
    // Sends the action as a tap on the item does. Answers whether a receiver took it.
    bool performTap(id responderChainStart = nullptr);

    // Direct reads for the toolkit's own code (no dispatch; nobody replaces these).
    long styleValue() const { return style_; }
    const Ref<UIColor>& tintColorValue() const { return tintColor_; }
    long systemItemValue() const { return systemItem_; }  // -1 for an item that is not a system item
    CGFloat widthValue() const { return width_; }
    bool isSpaceValue() const {
        return systemItem_ == UIBarButtonSystemItemFlexibleSpace || systemItem_ == UIBarButtonSystemItemFixedSpace;
    }
    const Ref<NSObject>& primaryActionValue() const { return primaryAction_; }
    void setStyleValue(long style, const uikit::Key&) { style_ = style; }

private:
    using StateStyleMetrics = std::tuple<unsigned long, long, long>;
    using StateMetrics = std::pair<unsigned long, long>;
    Weak<NSObject> target_;
    SEL action_ = nullptr;
    Ref<UIView> customView_;
    Ref<UIColor> tintColor_;
    Ref<NSObject> primaryAction_, menu_;
    long style_ = UIBarButtonItemStylePlain;
    long systemItem_ = -1;
    CGFloat width_ = 0;
    std::map<StateStyleMetrics, Ref<UIImage>> backgroundImages_;
    std::map<StateMetrics, Ref<UIImage>> anyStyleBackgroundImages_;
    std::map<StateMetrics, Ref<UIImage>> backButtonBackgroundImages_;
    std::map<long, CGFloat> backgroundVerticalPositions_, backButtonBackgroundVerticalPositions_;
    std::map<long, UIOffset> titlePositions_, backButtonTitlePositions_;
};
