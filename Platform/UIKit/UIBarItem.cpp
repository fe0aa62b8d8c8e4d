// UIBarItem and UIBarButtonItem: values, initialisers, the tap.
#include "UIKit/UIBarItem.h"

#include "Foundation/NSKeyedArchiver.h"
#include "Foundation/NSObject+Foundation.h"
#include "Foundation/NSValue.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIImage.h"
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

OBJC_IMPLEMENTATION(UIBarItem) {
    objc::addMethod(cls, BI::sel::initWithCoder, [](BI* self, NSCoder* coder) -> Ref<BI> {
        Ref<NSObject> me = objc::send(self, NSObject::sel::init);
        if (!me) return nullptr;
        if (coder && objc::send(coder, NSCoder::sel::containsValueForKey, "UITitle"_ns))
            self->title_ = ref_cast<NSString>(objc::send(coder, NSCoder::sel::decodeObjectForKey, "UITitle"_ns));
        return Ref<BI>(self);
    });
    objc::addMethod(cls, BI::sel::title, [](BI* self) { return self->title_; });
    objc::addMethod(cls, BI::sel::setTitle, [](BI* self, NSString* t) { self->title_ = t ? NSString::stringWithString(t) : nullptr; });
    objc::addMethod(cls, BI::sel::image, [](BI* self) { return self->image_; });
    objc::addMethod(cls, BI::sel::setImage, [](BI* self, UIImage* i) { self->image_ = i; });
    objc::addMethod(cls, BI::sel::landscapeImagePhone, [](BI* self) { return self->landscapeImagePhone_; });
    objc::addMethod(cls, BI::sel::setLandscapeImagePhone, [](BI* self, UIImage* i) { self->landscapeImagePhone_ = i; });
    objc::addMethod(cls, BI::sel::isEnabled, [](BI* self) { return self->enabled_; });
    objc::addMethod(cls, BI::sel::setEnabled, [](BI* self, bool e) { self->enabled_ = e; });
    objc::addMethod(cls, BI::sel::tag, [](BI* self) { return self->tag_; });
    objc::addMethod(cls, BI::sel::setTag, [](BI* self, long t) { self->tag_ = t; });
    objc::addMethod(cls, BI::sel::imageInsets, [](BI* self) { return self->imageInsets_; });
    objc::addMethod(cls, BI::sel::setImageInsets, [](BI* self, UIEdgeInsets i) { self->imageInsets_ = i; });
    objc::addMethod(cls, BI::sel::titleTextAttributesForState, [](BI* self, unsigned long state) -> Ref<NSDictionary> {
        if (!self->titleAttributes_) return nullptr;
        return Ref<NSDictionary>(static_cast<NSDictionary*>(self->titleAttributes_->objectForKey(NSNumber::numberWithUnsignedInteger(state))));
    });
    objc::addMethod(cls, BI::sel::setTitleTextAttributes_forState, [](BI* self, NSDictionary* attrs, unsigned long state) {
        if (!self->titleAttributes_) self->titleAttributes_ = NSMutableDictionary::dictionary();
        Ref<NSNumber> key = NSNumber::numberWithUnsignedInteger(state);
        if (attrs) self->titleAttributes_->setObject(attrs, key);
        else self->titleAttributes_->removeObjectForKey(key);
    });
    objc::addMethod(cls, BI::sel::accessibilityIdentifier, [](BI* self) { return self->accessibilityIdentifier_; });
    objc::addMethod(cls, BI::sel::setAccessibilityIdentifier, [](BI* self, NSString* s) { self->accessibilityIdentifier_ = s; });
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

OBJC_IMPLEMENTATION(UIBarButtonItem) {
    // Every convenience initialiser sends init first.
    objc::addMethod(cls, S::initWithTitle_style_target_action, [](BB* self, NSString* title, long style, id target, SEL action) -> Ref<BB> {
        Ref<BB> me = initCommon(self);
        if (!me) return nullptr;
        objc::send(self, BI::sel::setTitle, title);
        self->style_ = style;
        self->target_ = static_cast<NSObject*>(target);
        self->action_ = action;
        return me;
    });
    objc::addMethod(cls, S::initWithImage_style_target_action, [](BB* self, UIImage* image, long style, id target, SEL action) -> Ref<BB> {
        Ref<BB> me = initCommon(self);
        if (!me) return nullptr;
        objc::send(self, BI::sel::setImage, image);
        self->style_ = style;
        self->target_ = static_cast<NSObject*>(target);
        self->action_ = action;
        return me;
    });
    objc::addMethod(cls, S::initWithImage_landscapeImagePhone_style_target_action,
                    [](BB* self, UIImage* image, UIImage* landscape, long style, id target, SEL action) -> Ref<BB> {
                        Ref<BB> me = initCommon(self);
                        if (!me) return nullptr;
                        objc::send(self, BI::sel::setImage, image);
                        objc::send(self, BI::sel::setLandscapeImagePhone, landscape);
                        self->style_ = style;
                        self->target_ = static_cast<NSObject*>(target);
                        self->action_ = action;
                        return me;
                    });
    objc::addMethod(cls, S::initWithBarButtonSystemItem_target_action, [](BB* self, long item, id target, SEL action) -> Ref<BB> {
        Ref<BB> me = initCommon(self);
        if (!me) return nullptr;
        self->systemItem_ = item;
        if (NSString* t = systemTitle(item)) self->title_ = t;
        if (NSString* g = systemGlyph(item)) self->image_ = UIImage::systemImageNamed(g);
        if (item == UIBarButtonSystemItemDone || item == UIBarButtonSystemItemSave) self->style_ = UIBarButtonItemStyleDone;
        self->target_ = static_cast<NSObject*>(target);
        self->action_ = action;
        return me;
    });
    objc::addMethod(cls, S::initWithCustomView, [](BB* self, UIView* view) -> Ref<BB> {
        Ref<BB> me = initCommon(self);
        if (!me) return nullptr;
        self->customView_ = view;
        return me;
    });
    objc::addMethod(cls, S::style, [](BB* self) { return self->style_; });
    objc::addMethod(cls, S::setStyle, [](BB* self, long s) { self->style_ = s; });
    objc::addMethod(cls, S::width, [](BB* self) { return self->width_; });
    objc::addMethod(cls, S::setWidth, [](BB* self, CGFloat w) { self->width_ = w; });
    objc::addMethod(cls, S::target, [](BB* self) { return self->target_.lock(); });
    objc::addMethod(cls, S::setTarget, [](BB* self, id t) { self->target_ = static_cast<NSObject*>(t); });
    objc::addMethod(cls, S::action, [](BB* self) { return self->action_; });
    objc::addMethod(cls, S::setAction, [](BB* self, SEL a) { self->action_ = a; });
    objc::addMethod(cls, S::customView, [](BB* self) { return self->customView_.get(); });
    objc::addMethod(cls, S::setCustomView, [](BB* self, UIView* v) { self->customView_ = v; });
    objc::addMethod(cls, S::tintColor, [](BB* self) { return self->tintColor_; });
    objc::addMethod(cls, S::setTintColor, [](BB* self, UIColor* c) { self->tintColor_ = c; });
    // Answered only by system items: key-value coding of "systemItem" fails for the others.
    objc::addMethod(cls, S::systemItem, [](BB* self) -> long {
        if (self->systemItem_ < 0)
            objc::send(self, NSObject::sel::valueForUndefinedKey, "systemItem"_ns);
        return self->systemItem_;
    });
    // The bar's button for this item forwards its tap here.
    objc::addMethod(cls, objc::Sel<void(id)>{"_sendActionFromView:"}, [](BB* self, id view) { self->performTap(view); });
}
