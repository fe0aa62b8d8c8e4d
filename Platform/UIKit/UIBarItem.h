// UIBarItem and UIBarButtonItem: the items that bars show. Basic values (title, image, style,
// target and action, custom view, enabled, tag) held for the bars; UIBarButtonItem's convenience
// initialisers each send init first, so that a replaced init sees every item.
//
// A tap on an item's view in a bar sends the item's action to its target with the item as the sender
// (through the runtime; with no target, up the responder chain from the bar).
#pragma once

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

    // Direct reads for the toolkit's own code (no dispatch; nobody replaces these).
    const Ref<NSString>& titleValue() const { return title_; }
    const Ref<UIImage>& imageValue() const { return image_; }
    const Ref<NSString>& accessibilityIdentifierValue() const { return accessibilityIdentifier_; }

    // The toolkit's door: a system item's title and image, set without the setters' messages.
    void setTitleValue(NSString* title, const uikit::Key&) { title_ = title; }
    void setImageValue(UIImage* image, const uikit::Key&) { image_ = image; }

private:
    Ref<NSString> title_, accessibilityIdentifier_;
    Ref<UIImage> image_, landscapeImagePhone_;
    Ref<NSMutableDictionary> titleAttributes_;  // state number -> attributes
    UIEdgeInsets imageInsets_{};
    long tag_ = 0;
    bool enabled_ = true;
};

class OBJC_EXPORT UIBarButtonItem : public UIBarItem {
    OBJC_CLASS(UIBarButtonItem, UIBarItem)
public:
    ~UIBarButtonItem() override;

    struct sel : UIBarItem::sel {
        static inline const objc::Sel<Ref<UIBarButtonItem>(NSString*, long, id, SEL)> initWithTitle_style_target_action{
            "initWithTitle:style:target:action:"};
        static inline const objc::Sel<Ref<UIBarButtonItem>(UIImage*, long, id, SEL)> initWithImage_style_target_action{
            "initWithImage:style:target:action:"};
        static inline const objc::Sel<Ref<UIBarButtonItem>(UIImage*, UIImage*, long, id, SEL)>
            initWithImage_landscapeImagePhone_style_target_action{"initWithImage:landscapeImagePhone:style:target:action:"};
        static inline const objc::Sel<Ref<UIBarButtonItem>(long, id, SEL)> initWithBarButtonSystemItem_target_action{
            "initWithBarButtonSystemItem:target:action:"};
        static inline const objc::Sel<Ref<UIBarButtonItem>(UIView*)> initWithCustomView{"initWithCustomView:"};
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
        // The bar's button for the item forwards its tap with this message.
        static inline const objc::Sel<void(id)> _sendActionFromView{"_sendActionFromView:"};
        // Private: the system item, answered only by items made with one (KVC "systemItem").
        static inline const objc::Sel<long()> systemItem{"systemItem"};
    };

    static Ref<UIBarButtonItem> itemWithTitle(NSString* title, long style, id target, SEL action);
    static Ref<UIBarButtonItem> itemWithSystemItem(long systemItem, id target, SEL action);
    static Ref<UIBarButtonItem> itemWithCustomView(UIView* view);

    long style() { return objc::send(this, sel::style); }
    Ref<NSObject> target() { return objc::send(this, sel::target); }
    SEL action() { return objc::send(this, sel::action); }
    UIView* customView() { return objc::send(this, sel::customView); }
    // Sends the action as a tap on the item does. Answers whether a receiver took it.
    bool performTap(id responderChainStart = nullptr);

    // Direct reads for the toolkit's own code (no dispatch; nobody replaces these).
    long styleValue() const { return style_; }
    const Ref<UIColor>& tintColorValue() const { return tintColor_; }
    void setStyleValue(long style, const uikit::Key&) { style_ = style; }

private:
    Weak<NSObject> target_;
    SEL action_ = nullptr;
    Ref<UIView> customView_;
    Ref<UIColor> tintColor_;
    long style_ = UIBarButtonItemStylePlain;
    long systemItem_ = -1;
    CGFloat width_ = 0;
};
