// UITabBarItem: what a tab bar shows for one tab: a title, an image and a selected image, a badge
// (value, colour, text attributes per control state) and a title offset.
//
// Initialisers. init and initWithCoder: are UIBarItem's; the convenience initialisers
// (initWithTitle:image:tag:, initWithTitle:image:selectedImage:, initWithTabBarSystemItem:tag:) each
// send init first and no other initialiser. A system item takes the platform's title and glyph
// (favourites, history, ...), which its tab keeps whatever its controller's title; the system item is
// private: key-value coding reads it with the key "systemItem", answered by system items only.
//
// An item without a value of its own (title text attributes, badge colour and attributes, title
// offset) is drawn with the values of its class's appearance proxy (UIAppearance.h), then UIBarItem's.
#pragma once

#include "UIKit/UIBarItem.h"

enum UITabBarSystemItem : long {
    UITabBarSystemItemMore = 0,
    UITabBarSystemItemFavorites = 1,
    UITabBarSystemItemFeatured = 2,
    UITabBarSystemItemTopRated = 3,
    UITabBarSystemItemRecents = 4,
    UITabBarSystemItemContacts = 5,
    UITabBarSystemItemHistory = 6,
    UITabBarSystemItemBookmarks = 7,
    UITabBarSystemItemSearch = 8,
    UITabBarSystemItemDownloads = 9,
    UITabBarSystemItemMostRecent = 10,
    UITabBarSystemItemMostViewed = 11,
};

class OBJC_EXPORT UITabBarItem : public UIBarItem {
    OBJC_CLASS(UITabBarItem, UIBarItem)
public:
    ~UITabBarItem() override;

    struct sel : UIBarItem::sel {
        static inline const objc::Sel<Ref<UITabBarItem>(NSString*, UIImage*, long)> initWithTitle_image_tag{
            "initWithTitle:image:tag:"};
        static inline const objc::Sel<Ref<UITabBarItem>(NSString*, UIImage*, UIImage*)> initWithTitle_image_selectedImage{
            "initWithTitle:image:selectedImage:"};
        static inline const objc::Sel<Ref<UITabBarItem>(long, long)> initWithTabBarSystemItem_tag{
            "initWithTabBarSystemItem:tag:"};
        static inline const objc::Sel<Ref<UIImage>()> selectedImage{"selectedImage"};
        static inline const objc::Sel<void(UIImage*)> setSelectedImage{"setSelectedImage:"};
        static inline const objc::Sel<Ref<NSString>()> badgeValue{"badgeValue"};
        static inline const objc::Sel<void(NSString*)> setBadgeValue{"setBadgeValue:"};
        static inline const objc::Sel<Ref<UIColor>()> badgeColor{"badgeColor"};
        static inline const objc::Sel<void(UIColor*)> setBadgeColor{"setBadgeColor:"};
        static inline const objc::Sel<Ref<NSDictionary>(unsigned long)> badgeTextAttributesForState{
            "badgeTextAttributesForState:"};
        static inline const objc::Sel<void(NSDictionary*, unsigned long)> setBadgeTextAttributes_forState{
            "setBadgeTextAttributes:forState:"};
        static inline const objc::Sel<UIOffset()> titlePositionAdjustment{"titlePositionAdjustment"};
        static inline const objc::Sel<void(UIOffset)> setTitlePositionAdjustment{"setTitlePositionAdjustment:"};
        // Private: the system item (key-value coding of "systemItem"; system items only).
        static inline const objc::Sel<long()> systemItem{"systemItem"};
    };

    static Ref<UITabBarItem> itemWithTitle(NSString* title, UIImage* image, long tag) {
        return allocInit(sel::initWithTitle_image_tag, title, image, tag);
    }
    static Ref<UITabBarItem> itemWithTitle(NSString* title, UIImage* image, UIImage* selected) {
        return allocInit(sel::initWithTitle_image_selectedImage, title, image, selected);
    }
    static Ref<UITabBarItem> itemWithSystemItem(long item, long tag) { return allocInit(sel::initWithTabBarSystemItem_tag, item, tag); }

    Ref<UIImage> selectedImage() { return objc::send(this, sel::selectedImage); }
    Ref<NSString> badgeValue() { return objc::send(this, sel::badgeValue); }
    void setBadgeValue(const Ref<NSString>& v) { objc::send(this, sel::setBadgeValue, v); }
    void setBadgeColor(const Ref<UIColor>& c) { objc::send(this, sel::setBadgeColor, c); }
    UIOffset titlePositionAdjustment() { return objc::send(this, sel::titlePositionAdjustment); }
    void setTitlePositionAdjustment(UIOffset o) { objc::send(this, sel::setTitlePositionAdjustment, o); }

    // Direct reads for the toolkit's own code (no dispatch; nobody replaces these).
    const Ref<UIImage>& selectedImageValue() const { return selectedImage_; }
    const Ref<NSString>& badgeValueValue() const { return badgeValue_; }
    const Ref<UIColor>& badgeColorValue() const { return badgeColor_; }
    UIOffset titlePositionAdjustmentValue() const { return titlePosition_; }
    long systemItemValue() const { return systemItem_; }
    NSDictionary* badgeTextAttributesValue(unsigned long state) const;

    // The tab bar's door: the item shows in this bar (it refreshes when a shown value changes).
    void setBar(NSObject* bar, const uikit::Key&) { bar_ = bar; }

private:
    void changed();
    Ref<UIImage> selectedImage_;
    Ref<NSString> badgeValue_;
    Ref<UIColor> badgeColor_;
    Ref<NSMutableDictionary> badgeAttributes_;  // state number -> attributes
    UIOffset titlePosition_{};
    long systemItem_ = -1;
    Weak<NSObject> bar_;
};
