// UINavigationItem: values; the bar showing the item refreshes on changes.
#include "UIKit/UINavigationItem.h"

#include "Foundation/NSKeyedArchiver.h"
#include "UIKit/UIBarItem.h"
#include "UIKit/UIBars_internal.h"
#include "UIKit/UINavigationBar.h"
#include "UIKit/UIView.h"

namespace {
using NI = UINavigationItem;

// Empty and nil arrays both become null, so a non-null stored array has at least one item; the
// single-item getters below rely on that. Otherwise a new array is made, so a mutable array the
// caller edits later doesn't alter the item without changed() running.
Ref<NSArray> itemsOrNil(NSArray* a) { return a && a->count() ? NSArray::arrayWithArray(a) : nullptr; }

// Sends copy as a message, so the object's own class decides how it is duplicated, then casts the
// result back. Null stays null, which lets the setters clear an appearance.
Ref<UINavigationBarAppearance> copyOf(UINavigationBarAppearance* a) {
    return a ? ref_cast<UINavigationBarAppearance>(objc::send(a, NSObject::sel::copy)) : nullptr;
}
}  // namespace

Ref<UINavigationItem> UINavigationItem::itemWithTitle(NSString* title) {
    return objc::init(alloc(), sel::initWithTitle, title);
}

// An item that no bar shows has nothing to lock, and the call does nothing. While the bar is told,
// b holds a strong reference to it. Setters store first and call this last, so a bar that reads
// the item during the call finds the new value.
void UINavigationItem::changed() {
    if (Ref<NSObject> b = bar_.lock())
        if (auto* bar = dynamic_cast<UINavigationBar*>(b.get())) bar->itemsChanged();
}

UINavigationItem::~UINavigationItem() = default;

// Static functions that take the item as self; the tables at the end of the file bind them to
// selectors.
struct UINavigationItem::Impl {
    static Ref<NI> initWithTitle(NI* self, NSString* title) {
        Ref<NSObject> me = objc::send(self, NSObject::sel::init);
        if (!me) return nullptr;
        // Takes its own string, so a mutable title edited later by the caller leaves the item as
        // it was.
        self->title_ = title ? NSString::stringWithString(title) : nullptr;
        return Ref<NI>(self);
    }
    static Ref<NI> initWithCoder(NI* self, NSCoder* coder) {
        Ref<NSObject> me = objc::send(self, NSObject::sel::init);
        if (!me) return nullptr;
        // With a null coder or no such key, the title stays as init left it.
        if (coder && objc::send(coder, NSCoder::sel::containsValueForKey, "UITitle"_ns))
            self->title_ = ref_cast<NSString>(objc::send(coder, NSCoder::sel::decodeObjectForKey, "UITitle"_ns));
        return Ref<NI>(self);
    }
    // A stored value's getter, and its setter (the bar showing the item refreshes).
    template <auto Field>
    static auto value(NI* self) {
        // The auto return type yields a value, not a reference into the item, so a Ref field is
        // handed out with its own hold on the object.
        return self->*Field;
    }
    // T is the selector's argument type and is spelled out in the table, as in
    // setValue<&NI::prompt_, NSString*>. The bar is told even when the new value equals the old.
    template <auto Field, class T>
    static void setValue(NI* self, T v) {
        self->*Field = v;
        self->changed();
    }
    static Ref<NSString> title(NI* self) { return self->title_; }
    // Kept apart from setValue because the title is stored as a new string; nil clears it.
    static void setTitle(NI* self, NSString* t) {
        self->title_ = t ? NSString::stringWithString(t) : nullptr;
        self->changed();
    }
    static Ref<UIBarButtonItem> _backBarButtonItem(NI* self) { return self->backBarButtonItem_; }
    // Returns a plain pointer that carries no reference: a caller that keeps the view past a later
    // setTitleView must retain it.
    static UIView* titleView(NI* self) { return self->titleView_.get(); }
    static void setTitleView(NI* self, UIView* v) {
        self->titleView_ = v;
        self->changed();
    }
    static Ref<NSObject> searchController(NI* self) { return self->searchController_; }
    static void setSearchController(NI* self, id c) {
        self->searchController_ = static_cast<NSObject*>(c);
        self->changed();
    }
    // Appearances: stored as copies.
    template <Ref<UINavigationBarAppearance> NI::*Field>
    static Ref<UINavigationBarAppearance> appearance(NI* self) {
        // Hands out the stored object itself, not another copy. Editing it doesn't run changed();
        // passing it to the setter again does.
        return self->*Field;
    }
    template <Ref<UINavigationBarAppearance> NI::*Field>
    static void setAppearance(NI* self, UINavigationBarAppearance* a) {
        self->*Field = copyOf(a);
        self->changed();
    }
    // The compact scroll-edge appearance exists from iOS 15 on.
    static bool respondsToSelector(NI* self, SEL s) {
        // The table below registers both methods whatever the system version, so this answer is
        // what hides them. With version 14, the getter and setter selectors both answer false,
        // while other selectors take the usual path.
        if ((s == UINavigationItem::sel::compactScrollEdgeAppearance.sel() || s == UINavigationItem::sel::setCompactScrollEdgeAppearance.sel()) &&
            !uikit::bars::systemIsAtLeast(15))
            return false;
        // The lookup must start above this class; a plain send would come straight back here and
        // recurse without end.
        return objc::sendSuper(self, NI::class_(), NSObject::sel::respondsToSelector, s);
    }
    static Ref<NSArray> leftBarButtonItems(NI* self) { return self->leftItems_; }
    static void setLeftBarButtonItems(NI* self, NSArray* items) {
        self->leftItems_ = itemsOrNil(items);
        self->changed();
    }
    static Ref<NSArray> rightBarButtonItems(NI* self) { return self->rightItems_; }
    static void setRightBarButtonItems(NI* self, NSArray* items) {
        self->rightItems_ = itemsOrNil(items);
        self->changed();
    }
    static Ref<UIBarButtonItem> leftBarButtonItem(NI* self) {
        // With items [A, B] this answers A; with none stored, null.
        return self->leftItems_ ? Ref<UIBarButtonItem>(static_cast<UIBarButtonItem*>(self->leftItems_->firstObject())) : nullptr;
    }
    static void setLeftBarButtonItem(NI* self, UIBarButtonItem* item) {
        // Goes through the array setter's selector, so a subclass override of it also sees
        // single-item changes, and changed() runs once, there. Setting C over [A, B] leaves [C];
        // nil removes both.
        objc::send(self, UINavigationItem::sel::setLeftBarButtonItems, item ? NSArray::of(item) : Ref<NSArray>());
    }
    static Ref<UIBarButtonItem> rightBarButtonItem(NI* self) {
        // firstObject has an item to return here, since itemsOrNil never stores an empty array.
        return self->rightItems_ ? Ref<UIBarButtonItem>(static_cast<UIBarButtonItem*>(self->rightItems_->firstObject())) : nullptr;
    }
    static void setRightBarButtonItem(NI* self, UIBarButtonItem* item) {
        // Replaces the whole right-hand list, as on the left side, and leaves the refresh to the
        // array setter.
        objc::send(self, UINavigationItem::sel::setRightBarButtonItems, item ? NSArray::of(item) : Ref<NSArray>());
    }
};

OBJC_IMPLEMENTATION(UINavigationItem) {
    objc::methods(cls, {
        OBJC_METHOD(initWithTitle),
        OBJC_METHOD(initWithCoder),
    });
    // Template accessors are bound by hand because the field has to be named; the getter and
    // setter of a property must name the same one.
    objc::methods(cls, {
        OBJC_METHOD(title),
        OBJC_METHOD(setTitle),
        objc::method<&Impl::value<&NI::prompt_>>(sel::prompt),
        objc::method<&Impl::setValue<&NI::prompt_, NSString*>>(sel::setPrompt),
        objc::method<&Impl::value<&NI::backButtonTitle_>>(sel::backButtonTitle),
        objc::method<&Impl::setValue<&NI::backButtonTitle_, NSString*>>(sel::setBackButtonTitle),
        objc::method<&Impl::value<&NI::backBarButtonItem_>>(sel::backBarButtonItem),
        objc::method<&Impl::setValue<&NI::backBarButtonItem_, UIBarButtonItem*>>(sel::setBackBarButtonItem),
        objc::method<&Impl::value<&NI::hidesBackButton_>>(sel::hidesBackButton),
        objc::method<&Impl::setValue<&NI::hidesBackButton_, bool>>(sel::setHidesBackButton),
        objc::method<&Impl::value<&NI::backButtonDisplayMode_>>(sel::backButtonDisplayMode),
        objc::method<&Impl::setValue<&NI::backButtonDisplayMode_, long>>(sel::setBackButtonDisplayMode),
        objc::method<&Impl::value<&NI::leftItemsSupplementBackButton_>>(sel::leftItemsSupplementBackButton),
        objc::method<&Impl::setValue<&NI::leftItemsSupplementBackButton_, bool>>(sel::setLeftItemsSupplementBackButton),
        objc::method<&Impl::value<&NI::largeTitleDisplayMode_>>(sel::largeTitleDisplayMode),
        objc::method<&Impl::setValue<&NI::largeTitleDisplayMode_, long>>(sel::setLargeTitleDisplayMode),
        objc::method<&Impl::value<&NI::hidesSearchBarWhenScrolling_>>(sel::hidesSearchBarWhenScrolling),
        objc::method<&Impl::setValue<&NI::hidesSearchBarWhenScrolling_, bool>>(sel::setHidesSearchBarWhenScrolling),
    });
    objc::methods(cls, {
        objc::method<&Impl::appearance<&NI::standard_>>(sel::standardAppearance),
        objc::method<&Impl::setAppearance<&NI::standard_>>(sel::setStandardAppearance),
        objc::method<&Impl::appearance<&NI::compact_>>(sel::compactAppearance),
        objc::method<&Impl::setAppearance<&NI::compact_>>(sel::setCompactAppearance),
        objc::method<&Impl::appearance<&NI::scrollEdge_>>(sel::scrollEdgeAppearance),
        objc::method<&Impl::setAppearance<&NI::scrollEdge_>>(sel::setScrollEdgeAppearance),
        objc::method<&Impl::appearance<&NI::compactScrollEdge_>>(sel::compactScrollEdgeAppearance),
        objc::method<&Impl::setAppearance<&NI::compactScrollEdge_>>(sel::setCompactScrollEdgeAppearance),
        objc::method<&Impl::respondsToSelector>(NSObject::sel::respondsToSelector),
    });
    objc::methods(cls, {
        OBJC_METHOD(_backBarButtonItem),
        OBJC_METHOD(titleView),
        OBJC_METHOD(setTitleView),
        OBJC_METHOD(searchController),
        OBJC_METHOD(setSearchController),
        OBJC_METHOD(leftBarButtonItems),
        OBJC_METHOD(setLeftBarButtonItems),
        OBJC_METHOD(rightBarButtonItems),
        OBJC_METHOD(setRightBarButtonItems),
        OBJC_METHOD(leftBarButtonItem),
        OBJC_METHOD(setLeftBarButtonItem),
        OBJC_METHOD(rightBarButtonItem),
        OBJC_METHOD(setRightBarButtonItem),
    });
}
