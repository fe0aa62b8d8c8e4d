// UIBarItem and UIBarButtonItem: values, initialisers, the tap.
#include "UIKit/UIBarItem.h"

#include "Foundation/NSKeyedArchiver.h"
#include "Foundation/NSObject+Foundation.h"
#include "Foundation/NSValue.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIImage.h"
#include "UIKit/UIKit_internal.h"
#include "UIKit/UIResponder.h"
#include "UIKit/UIView.h"

namespace {

using S = UIBarButtonItem::sel;
using BI = UIBarItem;
using BB = UIBarButtonItem;

// The titles of system items that show text.
NSString* systemTitle(long item) {
    switch (item) {
        case UIBarButtonSystemItemDone: return "Done"_ns;
        case UIBarButtonSystemItemCancel: return "Cancel"_ns;
        case UIBarButtonSystemItemEdit: return "Edit"_ns;
        case UIBarButtonSystemItemSave: return "Save"_ns;
        case UIBarButtonSystemItemUndo: return "Undo"_ns;
        case UIBarButtonSystemItemRedo: return "Redo"_ns;
        default: return nullptr;
    }
}

NSString* systemGlyph(long item) {
    switch (item) {
        case UIBarButtonSystemItemAdd: return "plus"_ns;
        case UIBarButtonSystemItemClose:
        case UIBarButtonSystemItemStop: return "xmark"_ns;
        case UIBarButtonSystemItemTrash: return "trash"_ns;
        case UIBarButtonSystemItemAction: return "square.and.arrow.up"_ns;
        case UIBarButtonSystemItemSearch: return "magnifyingglass"_ns;
        case UIBarButtonSystemItemBookmarks: return "star"_ns;
        default: return nullptr;
    }
}

Ref<BB> initCommon(BB* self) { return ref_cast<BB>(objc::send(self, NSObject::sel::init)); }

}  // namespace

Ref<UIImage> UIBarItem::image() { return objc::send(this, sel::image); }
void UIBarItem::setImage(UIImage* i) { objc::send(this, sel::setImage, i); }

UIBarItem::~UIBarItem() = default;

struct UIBarItem::Impl {
    static Ref<BI> initWithCoder(BI* self, NSCoder* coder) {
        Ref<NSObject> me = objc::send(self, NSObject::sel::init);
        if (!me) return nullptr;
        if (coder && objc::send(coder, NSCoder::sel::containsValueForKey, "UITitle"_ns))
            self->title_ = ref_cast<NSString>(objc::send(coder, NSCoder::sel::decodeObjectForKey, "UITitle"_ns));
        return Ref<BI>(self);
    }
    static Ref<NSString> title(BI* self) { return self->title_; }
    static void setTitle(BI* self, NSString* t) { self->title_ = t ? NSString::stringWithString(t) : nullptr; }
    static Ref<UIImage> image(BI* self) { return self->image_; }
    static void setImage(BI* self, UIImage* i) { self->image_ = i; }
    static Ref<UIImage> landscapeImagePhone(BI* self) { return self->landscapeImagePhone_; }
    static void setLandscapeImagePhone(BI* self, UIImage* i) { self->landscapeImagePhone_ = i; }
    static bool isEnabled(BI* self) { return self->enabled_; }
    static void setEnabled(BI* self, bool e) { self->enabled_ = e; }
    static long tag(BI* self) { return self->tag_; }
    static void setTag(BI* self, long t) { self->tag_ = t; }
    static UIEdgeInsets imageInsets(BI* self) { return self->imageInsets_; }
    static void setImageInsets(BI* self, UIEdgeInsets i) { self->imageInsets_ = i; }
    static Ref<NSDictionary> titleTextAttributesForState(BI* self, unsigned long state) {
        if (!self->titleAttributes_) return nullptr;
        return Ref<NSDictionary>(static_cast<NSDictionary*>(self->titleAttributes_->objectForKey(NSNumber::numberWithUnsignedInteger(state))));
    }
    static void setTitleTextAttributes_forState(BI* self, NSDictionary* attrs, unsigned long state) {
        if (!self->titleAttributes_) self->titleAttributes_ = NSMutableDictionary::dictionary();
        Ref<NSNumber> key = NSNumber::numberWithUnsignedInteger(state);
        if (attrs) self->titleAttributes_->setObject(attrs, key);
        else self->titleAttributes_->removeObjectForKey(key);
    }
    static Ref<NSString> accessibilityIdentifier(BI* self) { return self->accessibilityIdentifier_; }
    static void setAccessibilityIdentifier(BI* self, NSString* s) { self->accessibilityIdentifier_ = s; }
};

OBJC_IMPLEMENTATION(UIBarItem) {
    objc::methods(cls, {
        objc::method<&Impl::initWithCoder>(BI::sel::initWithCoder),
        objc::method<&Impl::title>(BI::sel::title),
        objc::method<&Impl::setTitle>(BI::sel::setTitle),
        objc::method<&Impl::image>(BI::sel::image),
        objc::method<&Impl::setImage>(BI::sel::setImage),
        objc::method<&Impl::landscapeImagePhone>(BI::sel::landscapeImagePhone),
        objc::method<&Impl::setLandscapeImagePhone>(BI::sel::setLandscapeImagePhone),
        objc::method<&Impl::isEnabled>(BI::sel::isEnabled),
        objc::method<&Impl::setEnabled>(BI::sel::setEnabled),
        objc::method<&Impl::tag>(BI::sel::tag),
        objc::method<&Impl::setTag>(BI::sel::setTag),
        objc::method<&Impl::imageInsets>(BI::sel::imageInsets),
        objc::method<&Impl::setImageInsets>(BI::sel::setImageInsets),
        objc::method<&Impl::titleTextAttributesForState>(BI::sel::titleTextAttributesForState),
        objc::method<&Impl::setTitleTextAttributes_forState>(BI::sel::setTitleTextAttributes_forState),
        objc::method<&Impl::accessibilityIdentifier>(BI::sel::accessibilityIdentifier),
        objc::method<&Impl::setAccessibilityIdentifier>(BI::sel::setAccessibilityIdentifier),
    });
}

Ref<UIBarButtonItem> UIBarButtonItem::itemWithTitle(NSString* title, long style, id target, SEL action) {
    return objc::init(alloc(), sel::initWithTitle_style_target_action, title, style, target, action);
}
Ref<UIBarButtonItem> UIBarButtonItem::itemWithSystemItem(long systemItem, id target, SEL action) {
    return objc::init(alloc(), sel::initWithBarButtonSystemItem_target_action, systemItem, target, action);
}
Ref<UIBarButtonItem> UIBarButtonItem::itemWithCustomView(UIView* view) {
    return objc::init(alloc(), sel::initWithCustomView, view);
}

bool UIBarButtonItem::performTap(id responderChainStart) {
    if (!objc::send(this, sel::isEnabled)) return false;
    SEL action = objc::send(this, sel::action);
    if (!action) return false;
    Ref<NSObject> target = objc::send(this, sel::target);
    if (!target) {
        for (Ref<UIResponder> r(static_cast<UIResponder*>(objc::isKindOf<UIResponder>(responderChainStart) ? responderChainStart : nullptr));
             r; r = objc::send(r.get(), UIResponder::sel::nextResponder))
            if (objc::send(r.get(), UIResponder::sel::canPerformAction_withSender, action, static_cast<id>(this))) {
                target = Ref<NSObject>(r.get());
                break;
            }
    }
    if (!target) return false;
    int n = objc::argumentCount(target, action);
    if (n < 0) return false;
    if (n == 0) objc::performSelector(target, action, {});
    else objc::performSelector(target, action, {static_cast<id>(this)});
    return true;
}

UIBarButtonItem::~UIBarButtonItem() = default;

struct UIBarButtonItem::Impl {
    static Ref<BB> initWithTitle_style_target_action(BB* self, NSString* title, long style, id target, SEL action) {
        Ref<BB> me = initCommon(self);
        if (!me) return nullptr;
        objc::send(self, BI::sel::setTitle, title);
        self->style_ = style;
        self->target_ = static_cast<NSObject*>(target);
        self->action_ = action;
        return me;
    }
    static Ref<BB> initWithImage_style_target_action(BB* self, UIImage* image, long style, id target, SEL action) {
        Ref<BB> me = initCommon(self);
        if (!me) return nullptr;
        objc::send(self, BI::sel::setImage, image);
        self->style_ = style;
        self->target_ = static_cast<NSObject*>(target);
        self->action_ = action;
        return me;
    }
    static Ref<BB> initWithImage_landscapeImagePhone_style_target_action(BB* self, UIImage* image, UIImage* landscape,
                                                                         long style, id target, SEL action) {
        Ref<BB> me = initCommon(self);
        if (!me) return nullptr;
        objc::send(self, BI::sel::setImage, image);
        objc::send(self, BI::sel::setLandscapeImagePhone, landscape);
        self->style_ = style;
        self->target_ = static_cast<NSObject*>(target);
        self->action_ = action;
        return me;
    }
    static Ref<BB> initWithBarButtonSystemItem_target_action(BB* self, long item, id target, SEL action) {
        Ref<BB> me = initCommon(self);
        if (!me) return nullptr;
        self->systemItem_ = item;
        if (NSString* t = systemTitle(item)) self->setTitleValue(t, uikit::key);
        if (NSString* g = systemGlyph(item)) {
            Ref<UIImage> image = UIImage::systemImageNamed(g);
            self->setImageValue(image, uikit::key);
        }
        if (item == UIBarButtonSystemItemDone || item == UIBarButtonSystemItemSave) self->style_ = UIBarButtonItemStyleDone;
        self->target_ = static_cast<NSObject*>(target);
        self->action_ = action;
        return me;
    }
    static Ref<BB> initWithCustomView(BB* self, UIView* view) {
        Ref<BB> me = initCommon(self);
        if (!me) return nullptr;
        self->customView_ = view;
        return me;
    }
    static long style(BB* self) { return self->style_; }
    static void setStyle(BB* self, long s) { self->style_ = s; }
    static CGFloat width(BB* self) { return self->width_; }
    static void setWidth(BB* self, CGFloat w) { self->width_ = w; }
    static Ref<NSObject> target(BB* self) { return self->target_.lock(); }
    static void setTarget(BB* self, id t) { self->target_ = static_cast<NSObject*>(t); }
    static SEL action(BB* self) { return self->action_; }
    static void setAction(BB* self, SEL a) { self->action_ = a; }
    static UIView* customView(BB* self) { return self->customView_.get(); }
    static void setCustomView(BB* self, UIView* v) { self->customView_ = v; }
    static Ref<UIColor> tintColor(BB* self) { return self->tintColor_; }
    static void setTintColor(BB* self, UIColor* c) { self->tintColor_ = c; }
    static long systemItem(BB* self) {
        if (self->systemItem_ < 0)
            objc::send(self, NSObject::sel::valueForUndefinedKey, "systemItem"_ns);
        return self->systemItem_;
    }
    static void _sendActionFromView(BB* self, id view) { self->performTap(view); }
};

OBJC_IMPLEMENTATION(UIBarButtonItem) {
    // Every convenience initialiser sends init first.
    objc::methods(cls, {
        OBJC_METHOD(initWithTitle_style_target_action),
        OBJC_METHOD(initWithImage_style_target_action),
        OBJC_METHOD(initWithImage_landscapeImagePhone_style_target_action),
        OBJC_METHOD(initWithBarButtonSystemItem_target_action),
        OBJC_METHOD(initWithCustomView),
        OBJC_METHOD(style),
        OBJC_METHOD(setStyle),
        OBJC_METHOD(width),
        OBJC_METHOD(setWidth),
        OBJC_METHOD(target),
        OBJC_METHOD(setTarget),
        OBJC_METHOD(action),
        OBJC_METHOD(setAction),
        OBJC_METHOD(customView),
        OBJC_METHOD(setCustomView),
        OBJC_METHOD(tintColor),
        OBJC_METHOD(setTintColor),
        // Answered only by system items: key-value coding of "systemItem" fails for the others.
        OBJC_METHOD(systemItem),
        // The bar's button for this item forwards its tap here.
        OBJC_METHOD(_sendActionFromView),
    });
}
