// UIBarItem: values.
#include "UIKit/UIBarItem.h"

#include "Foundation/NSKeyedArchiver.h"
#include "Foundation/NSObject+Foundation.h"
#include "Foundation/NSValue.h"
#include "UIKit/UIAccessibility.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIImage.h"
#include "UIKit/UIKit_internal.h"
#include "UIKit/UINavigationBar.h"
#include "UIKit/UIResponder.h"
#include "UIKit/UIToolbar.h"
#include "UIKit/UIView.h"

namespace {

using BI = UIBarItem;

}  // namespace

// Both accessors go through the runtime, so a replaced image or setImage: is honoured. Toolkit
// code that wants the stored field without a message reads imageValue() instead.
Ref<UIImage> UIBarItem::image() { return objc::send(this, sel::image); }
void UIBarItem::setImage(UIImage* i) { objc::send(this, sel::setImage, i); }

UIBarItem::~UIBarItem() = default;

// The reference is weak, so an item never keeps its bar alive. Only the bar noted last is told of
// changes, and after a null bar the setters just store their values.
void UIBarItem::setShownIn(UIView* bar, const uikit::Key&) { shownIn_ = bar; }

void UIBarItem::shownValuesChanged(const uikit::Key&) {
    // A bar rebuilding its items only reads them; should a value change while it does, that rebuild
    // already shows it.
    static bool rebuilding = false;
    // Locking gives a strong reference that keeps the bar alive until the rebuild returns. It is
    // empty when no bar was noted or the bar is gone.
    Ref<UIView> bar = shownIn_.lock();
    // The flag is static and so shared by all items: a setter run on any item during
    // itemsChanged() stores its value and returns here, instead of starting a nested rebuild.
    if (!bar || rebuilding) return;
    rebuilding = true;
    struct Done {
        // The destructor clears the flag on every way out, an exception included. Were it left
        // set, no later change would reach a bar.
        ~Done() { rebuilding = false; }
    } done;
    // Only these two kinds of bar are told; for any other view the change is stored and nothing is
    // rebuilt.
    if (auto* navigationBar = objc::dyn<UINavigationBar>(bar.get())) navigationBar->itemsChanged();
    else if (auto* toolbar = objc::dyn<UIToolbar>(bar.get())) toolbar->itemsChanged();
}

struct UIBarItem::Impl {
    static Ref<BI> initWithCoder(BI* self, NSCoder* coder) {
        Ref<NSObject> me = objc::send(self, NSObject::sel::init);
        if (!me) return nullptr;
        // Of the archive only the title is read here. A null coder or a missing key leaves the
        // title null. The field is written directly, so no setTitle: is sent while the item is
        // being made.
        if (coder && objc::send(coder, NSCoder::sel::containsValueForKey, "UITitle"_ns))
            self->title_ = ref_cast<NSString>(objc::send(coder, NSCoder::sel::decodeObjectForKey, "UITitle"_ns));
        return Ref<BI>(self);
    }
    static Ref<NSString> title(BI* self) { return self->title_; }
    static void setTitle(BI* self, NSString* t) {
        // The copy keeps a mutable string that the caller edits later from changing the title
        // without the bar being told.
        self->title_ = t ? NSString::stringWithString(t) : nullptr;
        // The value must be stored before this call, because the bar reads the item during the
        // rebuild.
        self->shownValuesChanged(uikit::key);
    }
    static Ref<UIImage> image(BI* self) { return self->image_; }
    static void setImage(BI* self, UIImage* i) {
        self->image_ = i;
        // There is no comparison with the old image, so setting the same one again still rebuilds
        // the bar.
        self->shownValuesChanged(uikit::key);
    }
    static Ref<UIImage> landscapeImagePhone(BI* self) { return self->landscapeImagePhone_; }
    static void setLandscapeImagePhone(BI* self, UIImage* i) {
        self->landscapeImagePhone_ = i;
        self->shownValuesChanged(uikit::key);
    }
    static bool isEnabled(BI* self) { return self->enabled_; }
    static void setEnabled(BI* self, bool e) {
        // Setting the state it already has returns early and so costs no rebuild.
        if (self->enabled_ == e) return;
        self->enabled_ = e;
        self->shownValuesChanged(uikit::key);
    }
    static long tag(BI* self) { return self->tag_; }
    // The tag is stored without telling the bar, so changing it causes no rebuild.
    static void setTag(BI* self, long t) { self->tag_ = t; }
    static UIEdgeInsets imageInsets(BI* self) { return self->imageInsets_; }
    static void setImageInsets(BI* self, UIEdgeInsets i) {
        self->imageInsets_ = i;
        self->shownValuesChanged(uikit::key);
    }
    static UIEdgeInsets landscapeImagePhoneInsets(BI* self) { return self->landscapeImagePhoneInsets_; }
    static void setLandscapeImagePhoneInsets(BI* self, UIEdgeInsets i) {
        self->landscapeImagePhoneInsets_ = i;
        self->shownValuesChanged(uikit::key);
    }
    static Ref<UIImage> largeContentSizeImage(BI* self) { return self->largeContentSizeImage_; }
    // Like the tag, the large content image and its insets are stored without a rebuild.
    static void setLargeContentSizeImage(BI* self, UIImage* i) { self->largeContentSizeImage_ = i; }
    static UIEdgeInsets largeContentSizeImageInsets(BI* self) { return self->largeContentSizeImageInsets_; }
    static void setLargeContentSizeImageInsets(BI* self, UIEdgeInsets i) { self->largeContentSizeImageInsets_ = i; }
    static Ref<NSDictionary> titleTextAttributesForState(BI* self, unsigned long state) {
        if (!self->titleAttributes_) return nullptr;
        // The lookup is for the exact state number, with no fallback to the normal state: with
        // attributes set only for state 0, asking for state 1 answers null.
        return Ref<NSDictionary>(static_cast<NSDictionary*>(self->titleAttributes_->objectForKey(NSNumber::numberWithUnsignedInteger(state))));
    }
    static void setTitleTextAttributes_forState(BI* self, NSDictionary* attrs, unsigned long state) {
        // The dictionary is made on the first set, so the getter has to allow for its being null.
        if (!self->titleAttributes_) self->titleAttributes_ = NSMutableDictionary::dictionary();
        Ref<NSNumber> key = NSNumber::numberWithUnsignedInteger(state);
        // A null or empty dictionary removes the state's entry, so the getter then answers null
        // and not an empty dictionary. Otherwise a copy is stored, out of reach of later edits by
        // the caller.
        if (attrs && attrs->count()) self->titleAttributes_->setObject(NSDictionary::dictionaryWithDictionary(Ref<NSDictionary>(attrs)), key);
        else self->titleAttributes_->removeObjectForKey(key);
        self->shownValuesChanged(uikit::key);
    }
    static Ref<NSString> accessibilityIdentifier(BI* self) { return self->accessibilityIdentifier_; }
    // The accessibility label: the one set, else the title.
    static Ref<NSString> accessibilityLabel(BI* self) { return UIAccessibilityLabelOrShown(self, objc::send(self, BI::sel::title)); }
    static void setAccessibilityIdentifier(BI* self, NSString* s) { self->accessibilityIdentifier_ = s; }
};

OBJC_IMPLEMENTATION(UIBarItem) {
    // Each selector is bound to the static body that takes the item as its first argument. A body
    // added to Impl is reached by messages only once it has an entry here.
    objc::methods(cls, {
        objc::method<&Impl::initWithCoder>(BI::sel::initWithCoder),
        objc::method<&Impl::title>(BI::sel::title),
        objc::method<&Impl::accessibilityLabel>(UIAccessibilitySels::accessibilityLabel),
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
        objc::method<&Impl::landscapeImagePhoneInsets>(BI::sel::landscapeImagePhoneInsets),
        objc::method<&Impl::setLandscapeImagePhoneInsets>(BI::sel::setLandscapeImagePhoneInsets),
        objc::method<&Impl::largeContentSizeImage>(BI::sel::largeContentSizeImage),
        objc::method<&Impl::setLargeContentSizeImage>(BI::sel::setLargeContentSizeImage),
        objc::method<&Impl::largeContentSizeImageInsets>(BI::sel::largeContentSizeImageInsets),
        objc::method<&Impl::setLargeContentSizeImageInsets>(BI::sel::setLargeContentSizeImageInsets),
        objc::method<&Impl::titleTextAttributesForState>(BI::sel::titleTextAttributesForState),
        objc::method<&Impl::setTitleTextAttributes_forState>(BI::sel::setTitleTextAttributes_forState),
        objc::method<&Impl::accessibilityIdentifier>(BI::sel::accessibilityIdentifier),
        objc::method<&Impl::setAccessibilityIdentifier>(BI::sel::setAccessibilityIdentifier),
    });
}

