// UITabBarItem: the convenience initialisers, system items, the badge and the title offset.
#include "UIKit/UITabBarItem.h"

#include <functional>

#include "Foundation/NSObject+Foundation.h"
#include "Foundation/NSValue.h"
#include "UIKit/UIGraphics.h"
#include "UIKit/UIKit_internal.h"

namespace {


// The value of the system item is the index, so the order of the table must follow the
// enumeration: 8 gives "Search". Values outside it, such as -1 or 12, give null.
const char* systemTitle(long item) {
    static const char* const titles[] = {"More",      "Favorites", "Featured", "Top Rated", "Recents",     "Contacts",
                                         "History",   "Bookmarks", "Search",   "Downloads", "Most Recent", "Most Viewed"};
    return item >= 0 && item < long(std::size(titles)) ? titles[item] : nullptr;
}

// Our own drawing of a system tab glyph (20 x 20 points, black, a template image).
Ref<UIImage> drawnGlyph(const std::function<void(CGContextRef)>& draw) {
    // The same scale goes to the bitmap and to the image made from it, so the glyph stays 20
    // points wide on every screen: at scale 2 it has 40 pixels a side.
    CGFloat scale = UIGraphicsGetMainScreenScale();
    Ref<CGContext> c = UIGraphicsCreateImageContext(CGSizeMake(20, 20), false, scale);
    if (!c) return nullptr;
    Ref<CGColor> black = CGColorCreateGenericGray(0, 1);
    // Both colours are set because the glyphs differ in what they use: the clock strokes, the dots
    // fill.
    CGContextSetFillColorWithColor(c, black);
    CGContextSetStrokeColorWithColor(c, black);
    CGContextSetLineWidth(c, 2);
    CGContextSetLineCap(c, kCGLineCapRound);
    draw(c);
    Ref image = CGBitmapContextCreateImage(c);
    Ref<UIImage> made = UIImage::imageWithCGImage(image, scale, UIImageOrientationUp);
    // As a template only the alpha of the drawing counts, so the black is replaced by the tint.
    return made ? ref_cast<UIImage>(objc::send(made.get(), UIImage::sel::imageWithRenderingMode,
                                               long(UIImageRenderingModeAlwaysTemplate)))
                : nullptr;
}

Ref<UIImage> clockGlyph() {
    return drawnGlyph([](CGContextRef c) {
        // A circle of radius 8 around (10, 10). The line is 2 wide, so the ink runs from 1 to 19
        // and is not cut off at the edge of the 20-point image.
        CGContextStrokeEllipseInRect(c, CGRectMake(2, 2, 16, 16));
        // Both hands are one path that bends at the centre, (10, 10).
        CGContextMoveToPoint(c, 10, 5);
        CGContextAddLineToPoint(c, 10, 10);
        CGContextAddLineToPoint(c, 14, 12);
        CGContextStrokePath(c);
    });
}

Ref<UIImage> ellipsisGlyph() {
    return drawnGlyph([](CGContextRef c) {
        // Dots 4 wide whose left edges are 6 apart, which leaves gaps of 2: 3 to 7, 9 to 13 and 15
        // to 19, at mid height from 8 to 12.
        for (CGFloat x : {3.0, 9.0, 15.0}) CGContextFillEllipseInRect(c, CGRectMake(x, 8, 4, 4));
    });
}

// Several items share a picture, so the title is what tells them apart: Recents, History and Most
// Recent all get the clock. An unknown value gives null, in step with systemTitle.
Ref<UIImage> systemGlyph(long item) {
    switch (item) {
        case UITabBarSystemItemMore: return ellipsisGlyph();
        case UITabBarSystemItemFavorites: return UIImage::systemImageNamed("star.fill"_ns);
        case UITabBarSystemItemFeatured:
        case UITabBarSystemItemTopRated: return UIImage::systemImageNamed("star"_ns);
        case UITabBarSystemItemRecents:
        case UITabBarSystemItemHistory:
        case UITabBarSystemItemMostRecent: return clockGlyph();
        case UITabBarSystemItemContacts: return UIImage::systemImageNamed("person"_ns);
        case UITabBarSystemItemBookmarks: return UIImage::systemImageNamed("star"_ns);
        case UITabBarSystemItemSearch: return UIImage::systemImageNamed("magnifyingglass"_ns);
        case UITabBarSystemItemDownloads: return UIImage::systemImageNamed("square.and.arrow.up"_ns);
        case UITabBarSystemItemMostViewed: return UIImage::systemImageNamed("heart"_ns);
        default: return nullptr;
    }
}

// Sends init as a message, so that a subclass's own init runs whichever convenience initialiser
// was called.
Ref<UITabBarItem> sendInit(UITabBarItem* self) { return ref_cast<UITabBarItem>(objc::send(self, NSObject::sel::init)); }

}  // namespace

UITabBarItem::~UITabBarItem() = default;

// Asks the bar that shows the item for a new layout. bar_ is weak; an item in no bar does nothing
// here. Several changes in a row cost one layout pass, since setNeedsLayout only marks the view.
void UITabBarItem::changed() {
    if (Ref<NSObject> bar = bar_.lock()) objc::send(static_cast<id>(bar.get()), UIView::sel::setNeedsLayout);
}

// Null until attributes were set for exactly this state; there is no fallback to another state.
// The pointer belongs to the stored dictionary, so take a reference to keep it beyond the next
// change.
NSDictionary* UITabBarItem::badgeTextAttributesValue(unsigned long state) const {
    return badgeAttributes_ ? badgeAttributes_->get<NSDictionary>(NSNumber::numberWithUnsignedInteger(state)) : nullptr;
}

struct UITabBarItem::Impl {
    static Ref<UITabBarItem> initWithTitle_image_tag(UITabBarItem* self, NSString* title, UIImage* image, long tag) {
        Ref<UITabBarItem> me = sendInit(self);
        if (!me) return nullptr;
        // Goes through the setters' messages, so a subclass that overrides them sees the initial
        // values too.
        objc::send(self, UITabBarItem::sel::setTitle, title);
        objc::send(self, UITabBarItem::sel::setImage, image);
        objc::send(self, UITabBarItem::sel::setTag, tag);
        return me;
    }
    static Ref<UITabBarItem> initWithTitle_image_selectedImage(UITabBarItem* self, NSString* title, UIImage* image, UIImage* selected) {
        Ref<UITabBarItem> me = sendInit(self);
        if (!me) return nullptr;
        objc::send(self, UITabBarItem::sel::setTitle, title);
        objc::send(self, UITabBarItem::sel::setImage, image);
        // Written straight to the field, unlike the title and image, so setSelectedImage is not
        // sent during initialisation.
        self->selectedImage_ = selected;
        return me;
    }
    static Ref<UITabBarItem> initWithTabBarSystemItem_tag(UITabBarItem* self, long item, long tag) {
        Ref<UITabBarItem> me = sendInit(self);
        if (!me) return nullptr;
        // From here on setTitle and setImage refuse to act, which is why the title and the glyph
        // below go in through the value setters. Item 8, for instance, gets "Search" and the
        // magnifying glass; an unknown item gets no title and a null image.
        self->systemItem_ = item;
        if (const char* t = systemTitle(item)) {
            Ref<NSString> title = NSStr(t);
            self->setTitleValue(title, uikit::key);
        }
        Ref<UIImage> glyph = systemGlyph(item);
        self->setImageValue(glyph, uikit::key);
        objc::send(self, UITabBarItem::sel::setTag, tag);
        return me;
    }
    // The shown values refresh the bar that shows the item.
    // A system item keeps the platform's title and image.
    static void setTitle(UITabBarItem* self, NSString* t) {
        // The test includes 0 because 0 is a system item too, the one titled "More". A refused
        // call leaves the bar alone as well.
        if (self->systemItem_ >= 0) return;
        objc::sendSuper(self, UITabBarItem::class_(), UITabBarItem::sel::setTitle, t);
        self->changed();
    }
    static void setImage(UITabBarItem* self, UIImage* i) {
        if (self->systemItem_ >= 0) return;
        objc::sendSuper(self, UITabBarItem::class_(), UITabBarItem::sel::setImage, i);
        self->changed();
    }
    // Unlike the title and image, this can be changed on system items.
    static void setEnabled(UITabBarItem* self, bool e) {
        objc::sendSuper(self, UITabBarItem::class_(), UITabBarItem::sel::setEnabled, e);
        self->changed();
    }
    static Ref<UIImage> selectedImage(UITabBarItem* self) { return self->selectedImage_; }
    static void setSelectedImage(UITabBarItem* self, UIImage* i) {
        self->selectedImage_ = i;
        self->changed();
    }
    static Ref<NSString> badgeValue(UITabBarItem* self) { return self->badgeValue_; }
    static void setBadgeValue(UITabBarItem* self, NSString* v) {
        // Copies the text, so a mutable string changed later by the caller does not alter the
        // badge behind the bar's back. Null removes the badge.
        self->badgeValue_ = v ? NSString::stringWithString(v) : nullptr;
        self->changed();
    }
    static Ref<UIColor> badgeColor(UITabBarItem* self) { return self->badgeColor_; }
    static void setBadgeColor(UITabBarItem* self, UIColor* c) {
        self->badgeColor_ = c;
        self->changed();
    }
    static Ref<NSDictionary> badgeTextAttributesForState(UITabBarItem* self, unsigned long state) {
        return Ref<NSDictionary>(self->badgeTextAttributesValue(state));
    }
    // Keeps one dictionary per state under the state's number; numbers compare by value, so a new
    // NSNumber finds the old entry. Null or empty attributes remove the entry, which makes the
    // getter answer null again. What is stored is a copy, so later changes by the caller have no
    // effect.
    static void setBadgeTextAttributes_forState(UITabBarItem* self, NSDictionary* attrs, unsigned long state) {
        if (!self->badgeAttributes_) self->badgeAttributes_ = NSMutableDictionary::dictionary();
        Ref<NSNumber> key = NSNumber::numberWithUnsignedInteger(state);
        if (attrs && attrs->count()) self->badgeAttributes_->setObject(NSDictionary::dictionaryWithDictionary(Ref<NSDictionary>(attrs)), key);
        else self->badgeAttributes_->removeObjectForKey(key);
        self->changed();
    }
    static UIOffset titlePositionAdjustment(UITabBarItem* self) { return self->titlePosition_; }
    static void setTitlePositionAdjustment(UITabBarItem* self, UIOffset o) {
        self->titlePosition_ = o;
        self->changed();
    }
    static long systemItem(UITabBarItem* self) {
        // By default valueForUndefinedKey raises, so the return below is reached for an ordinary
        // item only when a subclass overrides it to answer.
        if (self->systemItem_ < 0) objc::send(self, NSObject::sel::valueForUndefinedKey, "systemItem"_ns);
        return self->systemItem_;
    }
};

// setTitle, setImage and setEnabled override inherited setters and reach the inherited bodies
// through sendSuper; the tag setter used by the initialisers is inherited unchanged.
OBJC_IMPLEMENTATION(UITabBarItem) {
    objc::methods(cls, {
        // Each convenience initialiser sends init first, and no other initialiser.
        OBJC_METHOD(initWithTitle_image_tag),
        OBJC_METHOD(initWithTitle_image_selectedImage),
        OBJC_METHOD(initWithTabBarSystemItem_tag),
        OBJC_METHOD(setTitle),
        OBJC_METHOD(setImage),
        OBJC_METHOD(setEnabled),
        OBJC_METHOD(selectedImage),
        OBJC_METHOD(setSelectedImage),
        OBJC_METHOD(badgeValue),
        OBJC_METHOD(setBadgeValue),
        OBJC_METHOD(badgeColor),
        OBJC_METHOD(setBadgeColor),
        OBJC_METHOD(badgeTextAttributesForState),
        OBJC_METHOD(setBadgeTextAttributes_forState),
        OBJC_METHOD(titlePositionAdjustment),
        OBJC_METHOD(setTitlePositionAdjustment),
        // Answered only by system items: key-value coding of "systemItem" fails for the others.
        OBJC_METHOD(systemItem),
    });
}
