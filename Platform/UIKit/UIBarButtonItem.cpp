// UIBarButtonItem: the initialisers, the spaces, styling by state, style and bar metrics, the tap.
#include "UIKit/UIBarItem.h"

#include "Foundation/NSObject+Foundation.h"
#include "UIKit/UIAccessibility.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIImage.h"
#include "UIKit/UIKit_internal.h"
#include "UIKit/UIResponder.h"
#include "UIKit/UIView.h"

namespace {

using BI = UIBarItem;
using BB = UIBarButtonItem;

// The titles of system items that show text.
NSString* systemTitle(long item) {
    // Thirteen items have a title here. The rest, including both spaces and any unknown value, get
    // null, which takeSystemItem reads as "leave the title alone".
    switch (item) {
        case UIBarButtonSystemItemDone: return "Done"_ns;
        case UIBarButtonSystemItemCancel: return "Cancel"_ns;
        case UIBarButtonSystemItemEdit: return "Edit"_ns;
        case UIBarButtonSystemItemSave: return "Save"_ns;
        case UIBarButtonSystemItemUndo: return "Undo"_ns;
        case UIBarButtonSystemItemRedo: return "Redo"_ns;
        // Items without artwork of ours show their name.
        case UIBarButtonSystemItemOrganize: return "Organize"_ns;
        case UIBarButtonSystemItemReply: return "Reply"_ns;
        case UIBarButtonSystemItemRefresh: return "Refresh"_ns;
        case UIBarButtonSystemItemPlay: return "Play"_ns;
        case UIBarButtonSystemItemPause: return "Pause"_ns;
        case UIBarButtonSystemItemRewind: return "Rewind"_ns;
        case UIBarButtonSystemItemFastForward: return "Fast Forward"_ns;
        default: return nullptr;
    }
}

// The glyphs of system items that show an image (our own artwork).
NSString* systemGlyph(long item) {
    // No item appears both here and in systemTitle, so a system item starts with a title or an
    // image, not both. The two spaces appear in neither table and start with nothing to show.
    switch (item) {
        case UIBarButtonSystemItemAdd: return "plus"_ns;
        case UIBarButtonSystemItemClose:
        // Close and Stop share one glyph, so the picture can't tell them apart. systemName gives
        // them different words for that reason.
        case UIBarButtonSystemItemStop: return "xmark"_ns;
        case UIBarButtonSystemItemTrash: return "trash"_ns;
        case UIBarButtonSystemItemAction: return "square.and.arrow.up"_ns;
        case UIBarButtonSystemItemSearch: return "magnifyingglass"_ns;
        case UIBarButtonSystemItemBookmarks: return "star"_ns;
        case UIBarButtonSystemItemCamera: return "camera"_ns;
        case UIBarButtonSystemItemCompose: return "square.and.pencil"_ns;
        default: return nullptr;
    }
}

// What assistive technologies call the system items that show an image: the platform's names.
NSString* systemName(long item) {
    // Consulted by accessibilityLabel when the item has no title. The items listed in systemTitle
    // need no entry, since the title they were given is found first.
    switch (item) {
        case UIBarButtonSystemItemAdd: return "Add"_ns;
        case UIBarButtonSystemItemClose: return "Close"_ns;
        case UIBarButtonSystemItemStop: return "Stop"_ns;
        case UIBarButtonSystemItemTrash: return "Delete"_ns;
        case UIBarButtonSystemItemAction: return "Share"_ns;
        case UIBarButtonSystemItemSearch: return "Search"_ns;
        case UIBarButtonSystemItemBookmarks: return "Bookmarks"_ns;
        case UIBarButtonSystemItemCamera: return "Camera"_ns;
        case UIBarButtonSystemItemCompose: return "Compose"_ns;
        default: return nullptr;
    }
}

// Init goes out as a message, so a subclass's own init runs. The result can be null, and each
// initialiser tests it before writing to self.
Ref<BB> sendInit(BB* self) { return ref_cast<BB>(objc::send(self, NSObject::sel::init)); }

// A primary action is held as a plain object, so its title and image are asked for by these
// selectors. takeAction checks that the action responds to each one before sending it.
const objc::Sel<Ref<NSString>()> kActionTitle{"title"};
const objc::Sel<Ref<UIImage>()> kActionImage{"image"};

}  // namespace

// The four factories hold no logic: each allocates and names an initialiser by selector, and the
// method registered under that name in Impl does the work. Defaults or checks belong there, so
// that callers who send the initialiser themselves get them too.
Ref<UIBarButtonItem> UIBarButtonItem::itemWithTitle(NSString* title, long style, id target, SEL action) {
    return objc::init(alloc(), sel::initWithTitle_style_target_action, title, style, target, action);
}
Ref<UIBarButtonItem> UIBarButtonItem::itemWithSystemItem(long systemItem, id target, SEL action) {
    return objc::init(alloc(), sel::initWithBarButtonSystemItem_target_action, systemItem, target, action);
}
Ref<UIBarButtonItem> UIBarButtonItem::itemWithCustomView(UIView* view) {
    return objc::init(alloc(), sel::initWithCustomView, view);
}
Ref<UIBarButtonItem> UIBarButtonItem::itemWithImage(UIImage* image, long style, id target, SEL action) {
    return objc::init(alloc(), sel::initWithImage_style_target_action, image, style, target, action);
}

// Tries one route after another and returns true once something has been called: a disabled item
// does nothing, then the primary action gets its chance, then the target and action. The getters
// are sent as messages, so a subclass that overrides isEnabled, action or target changes what a
// tap does.
bool UIBarButtonItem::performTap(id responderChainStart) {
    if (!objc::send(this, sel::isEnabled)) return false;
    Ref<NSObject> primary = objc::send(this, sel::primaryAction);
    // A primary action that answers performWithSender:target: wins outright, and the item's own
    // action isn't sent as well. One that doesn't answer it is passed over, and the tap goes on to
    // the target and action.
    if (primary && primary->respondsToSelector(sel::performWithSender_target.sel())) {
        objc::send(primary.get(), sel::performWithSender_target, static_cast<id>(this), static_cast<id>(nullptr));
        return true;
    }
    // Without an action there is nothing to send, even if a target is set. A menu plays no part
    // here, so an item with just a menu returns false.
    SEL action = objc::send(this, sel::action);
    if (!action) return false;
    // The Ref keeps the target alive for the whole call, even if the action drops the last other
    // reference to it. The item itself holds it weakly.
    Ref<NSObject> target = objc::send(this, sel::target);
    if (!target) {
        // With no target, the action goes to the first responder up the chain that accepts it. For
        // example, if the starting view refuses and its next responder accepts, that next
        // responder becomes the target. A start that isn't a UIResponder makes r null, so the loop
        // is skipped and the tap returns false.
        for (Ref<UIResponder> r(static_cast<UIResponder*>(objc::isKindOf<UIResponder>(responderChainStart) ? responderChainStart : nullptr));
             r; r = objc::send(r.get(), UIResponder::sel::nextResponder))
            if (objc::send(r.get(), UIResponder::sel::canPerformAction_withSender, action, static_cast<id>(this))) {
                // The nearest responder wins, so the search stops here. Responders further up
                // aren't asked.
                target = Ref<NSObject>(r.get());
                break;
            }
    }
    if (!target) return false;
    // The call has to match the method's signature: one without arguments is called bare,
    // otherwise this item is passed as the sender. A negative count means there is no usable
    // method, and the tap is reported as not handled. An explicit target is checked just by this
    // count, as canPerformAction:withSender: is asked only during the chain search.
    int n = objc::argumentCount(target, action);
    if (n < 0) return false;
    if (n == 0) objc::performSelector(target, action, {});
    else objc::performSelector(target, action, {static_cast<id>(this)});
    return true;
}

UIBarButtonItem::~UIBarButtonItem() = default;

// The bodies behind the Objective-C selectors, as static functions that take the receiver first. A
// function's name is also its selector, with underscores where the colons go, so renaming one
// changes the message it answers. Being nested, Impl can reach the item's private members.
struct UIBarButtonItem::Impl {
    // Writes the members directly rather than sending setTarget and setAction, so overrides of
    // those setters don't run during initialisation.
    static void setTargetAction(BB* self, id target, SEL action) {
        self->target_ = static_cast<NSObject*>(target);
        self->action_ = action;
    }
    // Turns a system item number into ordinary title and image values, so later code needn't treat
    // it specially. The number is kept as well, because systemItem and accessibilityLabel still
    // need it.
    static void takeSystemItem(BB* self, long item) {
        self->systemItem_ = item;
        if (NSString* t = systemTitle(item)) self->setTitleValue(t, uikit::key);
        if (NSString* g = systemGlyph(item)) {
            Ref<UIImage> image = UIImage::systemImageNamed(g);
            self->setImageValue(image, uikit::key);
        }
        // These two start in the Done style. Other items keep the style they had after init.
        if (item == UIBarButtonSystemItemDone || item == UIBarButtonSystemItemSave) self->style_ = UIBarButtonItemStyleDone;
    }
    // The action's title and image for an item that has none of its own.
    static void takeAction(BB* self, id action) {
        // Stored before the null test, so passing null clears the action. The title and image then
        // stay as they are.
        self->primaryAction_ = static_cast<NSObject*>(action);
        if (!action) return;
        // Fills in only what is missing, so callers must set the item's own title and image first.
        // Take an action titled "New": a Done item keeps "Done", while an Add item, which has a
        // glyph but no title, becomes "New" and keeps its plus. An empty title from the action is
        // ignored, so it can't hide a system item's spoken name.
        if (!self->titleValue() && objc::send(action, NSObject::sel::respondsToSelector, kActionTitle.sel()))
            if (Ref<NSString> t = objc::send(action, kActionTitle); t && t->length()) self->setTitleValue(t, uikit::key);
        // The same rule for the image: an Add item keeps its plus whatever image the action has,
        // while a Done item takes the action's image if there is one.
        if (!self->imageValue() && objc::send(action, NSObject::sel::respondsToSelector, kActionImage.sel()))
            if (Ref<UIImage> i = objc::send(action, kActionImage)) self->setImageValue(i, uikit::key);
    }

    // Convenience initialisers: each sends init, then sets its values directly.
    static Ref<BB> initWithTitle_style_target_action(BB* self, NSString* title, long style, id target, SEL action) {
        // The pattern for all the initialisers below: send init, stop on null before touching
        // self, fill in the values, and return the Ref that init gave.
        Ref<BB> me = sendInit(self);
        if (!me) return nullptr;
        // The title is sent as a message, so a subclass's setTitle sees it. Style, target and
        // action are written straight to the members, which skips the change notice that setStyle
        // gives.
        objc::send(self, BI::sel::setTitle, title);
        self->style_ = style;
        setTargetAction(self, target, action);
        return me;
    }
    static Ref<BB> initWithImage_style_target_action(BB* self, UIImage* image, long style, id target, SEL action) {
        Ref<BB> me = sendInit(self);
        if (!me) return nullptr;
        objc::send(self, BI::sel::setImage, image);
        self->style_ = style;
        setTargetAction(self, target, action);
        return me;
    }
    static Ref<BB> initWithImage_landscapeImagePhone_style_target_action(BB* self, UIImage* image, UIImage* landscape,
                                                                         long style, id target, SEL action) {
        Ref<BB> me = sendInit(self);
        if (!me) return nullptr;
        objc::send(self, BI::sel::setImage, image);
        // The landscape image is stored beside the main one through its own setter. Neither
        // replaces the other.
        objc::send(self, BI::sel::setLandscapeImagePhone, landscape);
        self->style_ = style;
        setTargetAction(self, target, action);
        return me;
    }
    static Ref<BB> initWithBarButtonSystemItem_target_action(BB* self, long item, id target, SEL action) {
        Ref<BB> me = sendInit(self);
        if (!me) return nullptr;
        takeSystemItem(self, item);
        setTargetAction(self, target, action);
        return me;
    }
    static Ref<BB> initWithCustomView(BB* self, UIView* view) {
        Ref<BB> me = sendInit(self);
        if (!me) return nullptr;
        // Written directly, so setCustomView and its change notice don't run here.
        self->customView_ = view;
        return me;
    }
    static Ref<BB> initWithBarButtonSystemItem_primaryAction(BB* self, long item, id action) {
        Ref<BB> me = sendInit(self);
        if (!me) return nullptr;
        // The system item must come before the action. In the other order takeAction would find no
        // title yet and store the action's, and the system title would then overwrite it.
        takeSystemItem(self, item);
        takeAction(self, action);
        return me;
    }
    static Ref<BB> initWithPrimaryAction(BB* self, id action) {
        Ref<BB> me = sendInit(self);
        if (!me) return nullptr;
        // With no system item or title given beforehand, a plain item takes both its title and its
        // image from the action where the action has them.
        takeAction(self, action);
        return me;
    }
    static Ref<BB> initWithBarButtonSystemItem_menu(BB* self, long item, id menu) {
        Ref<BB> me = sendInit(self);
        if (!me) return nullptr;
        takeSystemItem(self, item);
        self->menu_ = static_cast<NSObject*>(menu);
        return me;
    }
    static Ref<BB> initWithTitle_menu(BB* self, NSString* title, id menu) {
        Ref<BB> me = sendInit(self);
        if (!me) return nullptr;
        objc::send(self, BI::sel::setTitle, title);
        self->menu_ = static_cast<NSObject*>(menu);
        return me;
    }
    static Ref<BB> initWithImage_menu(BB* self, UIImage* image, id menu) {
        Ref<BB> me = sendInit(self);
        if (!me) return nullptr;
        objc::send(self, BI::sel::setImage, image);
        self->menu_ = static_cast<NSObject*>(menu);
        return me;
    }
    static Ref<BB> initWithTitle_image_primaryAction_menu(BB* self, NSString* title, UIImage* image, id action, id menu) {
        Ref<BB> me = sendInit(self);
        if (!me) return nullptr;
        objc::send(self, BI::sel::setTitle, title);
        objc::send(self, BI::sel::setImage, image);
        // Must follow the two setters above, so that a given title or image wins over the
        // action's. With the title "Sort" and a null image, the item keeps "Sort" and takes the
        // action's image.
        takeAction(self, action);
        self->menu_ = static_cast<NSObject*>(menu);
        return me;
    }
    static Ref<BB> initWithBarButtonSystemItem_primaryAction_menu(BB* self, long item, id action, id menu) {
        Ref<BB> me = sendInit(self);
        if (!me) return nullptr;
        // Same order as without a menu: system item first, then the action for whatever is still
        // missing. The menu affects neither, so its place doesn't matter.
        takeSystemItem(self, item);
        takeAction(self, action);
        self->menu_ = static_cast<NSObject*>(menu);
        return me;
    }
    static Ref<BB> fixedSpaceItemOfWidth(Class self, CGFloat width) {
        // Here self is the class that received the message, so a subclass gets a space of its own
        // kind. Spaces have no target or action, so a tap on one finds nothing to send.
        Ref<BB> item = objc::init(ref_cast<BB>(objc::allocInstance(self)), UIBarButtonItem::sel::initWithBarButtonSystemItem_target_action,
                                  long(UIBarButtonSystemItemFixedSpace), static_cast<id>(nullptr), static_cast<SEL>(nullptr));
        // No initialiser takes a width, so it is set afterwards. If init failed, null is returned
        // and no width is sent.
        if (item) objc::send(item.get(), UIBarButtonItem::sel::setWidth, width);
        return item;
    }
    static Ref<BB> flexibleSpaceItem(Class self) {
        // Built like the fixed space but with no width set, which leaves the item number as the
        // mark of a flexible one.
        return objc::init(ref_cast<BB>(objc::allocInstance(self)), UIBarButtonItem::sel::initWithBarButtonSystemItem_target_action,
                          long(UIBarButtonSystemItemFlexibleSpace), static_cast<id>(nullptr), static_cast<SEL>(nullptr));
    }

    // Values.
    static long style(BB* self) { return self->style_; }
    // The new value is stored before shownValuesChanged is called, so anything that reads the item
    // in response sees the new style. The other setters that give this notice keep the same order.
    static void setStyle(BB* self, long s) {
        self->style_ = s;
        self->shownValuesChanged(uikit::key);
    }
    static CGFloat width(BB* self) { return self->width_; }
    static void setWidth(BB* self, CGFloat w) {
        self->width_ = w;
        self->shownValuesChanged(uikit::key);
    }
    // Turns the weak reference into a strong one for the caller. It gives null both when no target
    // was set and when the target has since been destroyed, and performTap then searches the
    // responder chain in either case.
    static Ref<NSObject> target(BB* self) { return self->target_.lock(); }
    static void setTarget(BB* self, id t) { self->target_ = static_cast<NSObject*>(t); }
    static SEL action(BB* self) { return self->action_; }
    static void setAction(BB* self, SEL a) { self->action_ = a; }
    // Returns a plain pointer, unlike the getters that return a Ref. A caller that needs the view
    // after the item may have changed or gone should take its own Ref.
    static UIView* customView(BB* self) { return self->customView_.get(); }
    static void setCustomView(BB* self, UIView* v) {
        self->customView_ = v;
        self->shownValuesChanged(uikit::key);
    }
    static Ref<UIColor> tintColor(BB* self) { return self->tintColor_; }
    static void setTintColor(BB* self, UIColor* c) {
        self->tintColor_ = c;
        self->shownValuesChanged(uikit::key);
    }
    static Ref<NSObject> primaryAction(BB* self) { return self->primaryAction_; }
    static void setPrimaryAction(BB* self, id a) {
        // An action set later follows the same rule as in the initialisers: it fills an empty
        // title or image but doesn't replace one that is there. The notice below covers whatever
        // was filled in.
        takeAction(self, a);
        self->shownValuesChanged(uikit::key);
    }
    static Ref<NSObject> menu(BB* self) { return self->menu_; }
    static void setMenu(BB* self, id m) { self->menu_ = static_cast<NSObject*>(m); }
    static long systemItem(BB* self) {
        // A negative number marks an item that isn't a system item. Reading the property then goes
        // the way of an unknown key, which by default raises an exception. The return below is
        // reached for such an item only if an override of valueForUndefinedKey: comes back.
        if (self->systemItem_ < 0) objc::send(self, NSObject::sel::valueForUndefinedKey, "systemItem"_ns);
        return self->systemItem_;
    }
    // The tapped view is the start of the responder chain search, so where the item is shown can
    // decide who receives an action without a target. Whether the tap was handled isn't passed on.
    static void _sendActionFromView(BB* self, id view) { self->performTap(view); }
    // The accessibility label: the one set, else the title, else a system item's name.
    static Ref<NSString> accessibilityLabel(BB* self) {
        // The title is read by message, so an overridden getter counts. An Add item with no title
        // is read as "Add", but once it has taken the title "New" from an action it is read as
        // "New".
        Ref<NSString> shown = objc::send(self, BI::sel::title);
        // An empty title counts as none. The test for zero or more keeps ordinary items out of the
        // system names.
        if ((!shown || !shown->length()) && self->systemItem_ >= 0) shown = systemName(self->systemItem_);
        return UIAccessibilityLabelOrShown(self, shown);
    }

    // Styling by state, style and bar metrics.
    template <class Map, class Key>
    static auto valueIn(const Map& map, const Key& key) {
        // Looks up with find rather than the index operator, so reading a value doesn't add an
        // entry. A missing key gives the type's zero value: a null image, 0, or a zero offset.
        auto it = map.find(key);
        return it == map.end() ? typename Map::mapped_type{} : it->second;
    }
    // The image for that style, else the one set for every style (setBackgroundImage:forState:barMetrics:).
    static Ref<UIImage> backgroundImageForState_style_barMetrics(BB* self, unsigned long state, long style, long metrics) {
        // Just the style is relaxed. If one image is set for the Done style and another for every
        // style, Done gets the first and Plain the second. State and metrics must match exactly:
        // an image stored for one state isn't found when asking for another.
        if (Ref<UIImage> own = valueIn(self->backgroundImages_, StateStyleMetrics{state, style, metrics})) return own;
        return valueIn(self->anyStyleBackgroundImages_, StateMetrics{state, metrics});
    }
    static void setBackgroundImage_forState_style_barMetrics(BB* self, UIImage* i, unsigned long state, long style, long metrics) {
        // Null removes the entry instead of storing it, so the map holds real images alone.
        // Removing a style's own image brings back the one set for every style.
        if (i) self->backgroundImages_[{state, style, metrics}] = i;
        else self->backgroundImages_.erase({state, style, metrics});
        self->shownValuesChanged(uikit::key);
    }
    static Ref<UIImage> backgroundImageForState_barMetrics(BB* self, unsigned long state, long metrics) {
        // Reads the map for every style and nothing else, so an image set for one particular style
        // isn't reported here.
        return valueIn(self->anyStyleBackgroundImages_, StateMetrics{state, metrics});
    }
    static void setBackgroundImage_forState_barMetrics(BB* self, UIImage* i, unsigned long state, long metrics) {
        // Leaves the images set for particular styles in place, and they still take precedence in
        // the getter that is given a style.
        if (i) self->anyStyleBackgroundImages_[{state, metrics}] = i;
        else self->anyStyleBackgroundImages_.erase({state, metrics});
        self->shownValuesChanged(uikit::key);
    }
    static Ref<UIImage> backButtonBackgroundImageForState_barMetrics(BB* self, unsigned long state, long metrics) {
        // The back button has its own map, separate from the item's ordinary backgrounds. An image
        // missing here isn't looked for there.
        return valueIn(self->backButtonBackgroundImages_, StateMetrics{state, metrics});
    }
    static void setBackButtonBackgroundImage_forState_barMetrics(BB* self, UIImage* i, unsigned long state, long metrics) {
        if (i) self->backButtonBackgroundImages_[{state, metrics}] = i;
        else self->backButtonBackgroundImages_.erase({state, metrics});
    }
    static CGFloat backgroundVerticalPositionAdjustmentForBarMetrics(BB* self, long m) {
        return valueIn(self->backgroundVerticalPositions_, m);
    }
    static void setBackgroundVerticalPositionAdjustment_forBarMetrics(BB* self, CGFloat v, long m) {
        // Setting 0 stores an entry, but it reads the same as a metric that was never set. The
        // getter can't tell the two apart.
        self->backgroundVerticalPositions_[m] = v;
    }
    static CGFloat backButtonBackgroundVerticalPositionAdjustmentForBarMetrics(BB* self, long m) {
        return valueIn(self->backButtonBackgroundVerticalPositions_, m);
    }
    static void setBackButtonBackgroundVerticalPositionAdjustment_forBarMetrics(BB* self, CGFloat v, long m) {
        self->backButtonBackgroundVerticalPositions_[m] = v;
    }
    static UIOffset titlePositionAdjustmentForBarMetrics(BB* self, long m) { return valueIn(self->titlePositions_, m); }
    static void setTitlePositionAdjustment_forBarMetrics(BB* self, UIOffset o, long m) {
        // Kept per bar metrics, with no fallback between them: an offset set for one metric leaves
        // the others at zero.
        self->titlePositions_[m] = o;
        self->shownValuesChanged(uikit::key);
    }
    static UIOffset backButtonTitlePositionAdjustmentForBarMetrics(BB* self, long m) {
        return valueIn(self->backButtonTitlePositions_, m);
    }
    static void setBackButtonTitlePositionAdjustment_forBarMetrics(BB* self, UIOffset o, long m) {
        self->backButtonTitlePositions_[m] = o;
    }

    // A function in Impl answers no message until one of these three lists names it. They are
    // defined after the struct, where all the functions they refer to have been declared.
    static void registerInitialisers(Class cls);
    static void registerValues(Class cls);
    static void registerStyling(Class cls);
};

void UIBarButtonItem::Impl::registerInitialisers(Class cls) {
    // Every convenience initialiser sends init first, and no other initialiser.
    objc::methods(cls, {
        OBJC_METHOD(initWithTitle_style_target_action),
        OBJC_METHOD(initWithImage_style_target_action),
        OBJC_METHOD(initWithImage_landscapeImagePhone_style_target_action),
        OBJC_METHOD(initWithBarButtonSystemItem_target_action),
        OBJC_METHOD(initWithCustomView),
        OBJC_METHOD(initWithBarButtonSystemItem_primaryAction),
        OBJC_METHOD(initWithPrimaryAction),
        OBJC_METHOD(initWithBarButtonSystemItem_menu),
        OBJC_METHOD(initWithTitle_menu),
        OBJC_METHOD(initWithImage_menu),
        OBJC_METHOD(initWithTitle_image_primaryAction_menu),
        OBJC_METHOD(initWithBarButtonSystemItem_primaryAction_menu),
        // Spaces: system items made through initWithBarButtonSystemItem:target:action:.
        OBJC_CLASS_METHOD(fixedSpaceItemOfWidth),
        OBJC_CLASS_METHOD(flexibleSpaceItem),
    });
}

// Getters and setters are registered one by one, so a new property needs both names here. The
// accessibility label is written out in full because its selector comes from UIAccessibilitySels
// and not from this class.
void UIBarButtonItem::Impl::registerValues(Class cls) {
    objc::methods(cls, {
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
        OBJC_METHOD(primaryAction),
        OBJC_METHOD(setPrimaryAction),
        OBJC_METHOD(menu),
        OBJC_METHOD(setMenu),
        // Answered only by system items: key-value coding of "systemItem" fails for the others.
        OBJC_METHOD(systemItem),
        // The bar's button for this item forwards its tap here.
        OBJC_METHOD(_sendActionFromView),
        objc::method<&Impl::accessibilityLabel>(UIAccessibilitySels::accessibilityLabel),
    });
}

// The overloads that differ by style are separate selectors with separate entries, and leaving one
// out would not be made up for by the other.
void UIBarButtonItem::Impl::registerStyling(Class cls) {
    objc::methods(cls, {
        OBJC_METHOD(backgroundImageForState_style_barMetrics),
        OBJC_METHOD(setBackgroundImage_forState_style_barMetrics),
        OBJC_METHOD(backgroundImageForState_barMetrics),
        OBJC_METHOD(setBackgroundImage_forState_barMetrics),
        OBJC_METHOD(backButtonBackgroundImageForState_barMetrics),
        OBJC_METHOD(setBackButtonBackgroundImage_forState_barMetrics),
        OBJC_METHOD(backgroundVerticalPositionAdjustmentForBarMetrics),
        OBJC_METHOD(setBackgroundVerticalPositionAdjustment_forBarMetrics),
        OBJC_METHOD(backButtonBackgroundVerticalPositionAdjustmentForBarMetrics),
        OBJC_METHOD(setBackButtonBackgroundVerticalPositionAdjustment_forBarMetrics),
        OBJC_METHOD(titlePositionAdjustmentForBarMetrics),
        OBJC_METHOD(setTitlePositionAdjustment_forBarMetrics),
        OBJC_METHOD(backButtonTitlePositionAdjustmentForBarMetrics),
        OBJC_METHOD(setBackButtonTitlePositionAdjustment_forBarMetrics),
    });
}

// Fills the class's method table in three steps. No method is listed twice, so their order doesn't
// matter.
OBJC_IMPLEMENTATION(UIBarButtonItem) {
    Impl::registerInitialisers(cls);
    Impl::registerValues(cls);
    Impl::registerStyling(cls);
}
