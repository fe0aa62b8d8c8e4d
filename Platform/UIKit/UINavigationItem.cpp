// UINavigationItem: values; the bar showing the item refreshes on changes.
#include "UIKit/UINavigationItem.h"

#include "Foundation/NSKeyedArchiver.h"
#include "UIKit/UIBarItem.h"
#include "UIKit/UINavigationBar.h"
#include "UIKit/UIView.h"

namespace {
using S = UINavigationItem::sel;
using NI = UINavigationItem;

Ref<NSArray> itemsOrNil(NSArray* a) { return a && a->count() ? NSArray::arrayWithArray(a) : nullptr; }
}  // namespace

Ref<UINavigationItem> UINavigationItem::itemWithTitle(NSString* title) {
    return objc::init(alloc(), sel::initWithTitle, title);
}

void UINavigationItem::changed() {
    if (Ref<NSObject> b = bar_.lock())
        if (auto* bar = dynamic_cast<UINavigationBar*>(b.get())) bar->itemsChanged();
}

UINavigationItem::~UINavigationItem() = default;

OBJC_IMPLEMENTATION(UINavigationItem) {
    objc::addMethod(cls, S::initWithTitle, [](NI* self, NSString* title) -> Ref<NI> {
        Ref<NSObject> me = objc::send(self, NSObject::sel::init);
        if (!me) return nullptr;
        self->title_ = title ? NSString::stringWithString(title) : nullptr;
        return Ref<NI>(self);
    });
    objc::addMethod(cls, S::initWithCoder, [](NI* self, NSCoder* coder) -> Ref<NI> {
        Ref<NSObject> me = objc::send(self, NSObject::sel::init);
        if (!me) return nullptr;
        if (coder && objc::send(coder, NSCoder::sel::containsValueForKey, "UITitle"_ns))
            self->title_ = ref_cast<NSString>(objc::send(coder, NSCoder::sel::decodeObjectForKey, "UITitle"_ns));
        return Ref<NI>(self);
    });
#define NI_OBJ(getter, setter, field, T)                                     \
    objc::addMethod(cls, S::getter, [](NI* self) { return self->field; });  \
    objc::addMethod(cls, S::setter, [](NI* self, T v) {                      \
        self->field = v;                                                     \
        self->changed();                                                     \
    });
    objc::addMethod(cls, S::title, [](NI* self) { return self->title_; });
    objc::addMethod(cls, S::setTitle, [](NI* self, NSString* t) {
        self->title_ = t ? NSString::stringWithString(t) : nullptr;
        self->changed();
    });
    NI_OBJ(prompt, setPrompt, prompt_, NSString*)
    NI_OBJ(backButtonTitle, setBackButtonTitle, backButtonTitle_, NSString*)
    NI_OBJ(backBarButtonItem, setBackBarButtonItem, backBarButtonItem_, UIBarButtonItem*)
    NI_OBJ(hidesBackButton, setHidesBackButton, hidesBackButton_, bool)
    NI_OBJ(backButtonDisplayMode, setBackButtonDisplayMode, backButtonDisplayMode_, long)
    NI_OBJ(leftItemsSupplementBackButton, setLeftItemsSupplementBackButton, leftItemsSupplementBackButton_, bool)
    NI_OBJ(largeTitleDisplayMode, setLargeTitleDisplayMode, largeTitleDisplayMode_, long)
    NI_OBJ(hidesSearchBarWhenScrolling, setHidesSearchBarWhenScrolling, hidesSearchBarWhenScrolling_, bool)
#undef NI_OBJ
    objc::addMethod(cls, S::_backBarButtonItem, [](NI* self) { return self->backBarButtonItem_; });
    objc::addMethod(cls, S::titleView, [](NI* self) { return self->titleView_.get(); });
    objc::addMethod(cls, S::setTitleView, [](NI* self, UIView* v) {
        self->titleView_ = v;
        self->changed();
    });
    objc::addMethod(cls, S::searchController, [](NI* self) { return self->searchController_; });
    objc::addMethod(cls, S::setSearchController, [](NI* self, id c) {
        self->searchController_ = static_cast<NSObject*>(c);
        self->changed();
    });
    objc::addMethod(cls, S::leftBarButtonItems, [](NI* self) { return self->leftItems_; });
    objc::addMethod(cls, S::setLeftBarButtonItems, [](NI* self, NSArray* items) {
        self->leftItems_ = itemsOrNil(items);
        self->changed();
    });
    objc::addMethod(cls, S::rightBarButtonItems, [](NI* self) { return self->rightItems_; });
    objc::addMethod(cls, S::setRightBarButtonItems, [](NI* self, NSArray* items) {
        self->rightItems_ = itemsOrNil(items);
        self->changed();
    });
    objc::addMethod(cls, S::leftBarButtonItem, [](NI* self) -> Ref<UIBarButtonItem> {
        return self->leftItems_ ? Ref<UIBarButtonItem>(static_cast<UIBarButtonItem*>(self->leftItems_->firstObject())) : nullptr;
    });
    objc::addMethod(cls, S::setLeftBarButtonItem, [](NI* self, UIBarButtonItem* item) {
        objc::send(self, S::setLeftBarButtonItems, item ? NSArray::of(item) : Ref<NSArray>());
    });
    objc::addMethod(cls, S::rightBarButtonItem, [](NI* self) -> Ref<UIBarButtonItem> {
        return self->rightItems_ ? Ref<UIBarButtonItem>(static_cast<UIBarButtonItem*>(self->rightItems_->firstObject())) : nullptr;
    });
    objc::addMethod(cls, S::setRightBarButtonItem, [](NI* self, UIBarButtonItem* item) {
        objc::send(self, S::setRightBarButtonItems, item ? NSArray::of(item) : Ref<NSArray>());
    });
}
