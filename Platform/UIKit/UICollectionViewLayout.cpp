// UICollectionViewLayoutAttributes and the UICollectionViewLayout base.
#include "UIKit/UICollectionViewLayout.h"

#include "CoreGraphics/CGGeometry+Functions.h"
#include "Foundation/NSKeyedArchiver.h"
#include "UIKit/UICollectionView.h"

// Holds the geometry and identity that a layout hands out for one element, and a base layout that
// supplies neutral answers for subclasses to override. Attributes are made through the class
// factories, then filled in by setters; frame and bounds are derived from a stored centre and
// size, so there is no separate rectangle to keep in step. The layout keeps a weak link to its
// collection view and a flag saying that it must be prepared. Attaching a view or invalidating
// raises the flag, and _didPrepare lowers it once preparation is done.
NSString* const UICollectionElementKindSectionHeader = "UICollectionElementKindSectionHeader"_ns;
NSString* const UICollectionElementKindSectionFooter = "UICollectionElementKindSectionFooter"_ns;

namespace {
using Attrs = UICollectionViewLayoutAttributes;
}  // namespace

struct UICollectionViewLayoutAttributes::Impl {
    // The three factories end here, differing only in category and kind. The instance is made from
    // the class that received the message, so a subclass of the attributes gets instances of
    // itself.
    static Ref<Attrs> make(Class cls, NSIndexPath* path, unsigned long category, NSString* kind) {
        Ref attrs = objc::ref_cast<Attrs>(objc::newInstance(cls));
        attrs->indexPath_ = path;
        attrs->category_ = category;
        // Copied so that a mutable string changed later by the caller can't alter the kind. Cells
        // pass null, which stays null.
        attrs->kind_ = kind ? Ref<NSString>(objc::ref_cast<NSString>(kind->copy())) : nullptr;
        return attrs;
    }
    static Ref<Attrs> layoutAttributesForCellWithIndexPath(Class self, NSIndexPath* path) {
        return make(self, path, UICollectionElementCategoryCell, nullptr);
    }
    static Ref<Attrs> layoutAttributesForSupplementaryViewOfKind_withIndexPath(Class self, NSString* kind, NSIndexPath* path) {
        return make(self, path, UICollectionElementCategorySupplementaryView, kind);
    }
    static Ref<Attrs> layoutAttributesForDecorationViewOfKind_withIndexPath(Class self, NSString* kind, NSIndexPath* path) {
        return make(self, path, UICollectionElementCategoryDecorationView, kind);
    }
    static CGRect frame(Attrs* self) {
        // The position is kept as a centre, so the origin is worked back from it: centre (60, 45)
        // and size 100 x 50 give origin (60 - 50, 45 - 25) = (10, 20). The transforms take no
        // part.
        return CGRectMake(self->center_.x - self->size_.width / 2, self->center_.y - self->size_.height / 2, self->size_.width,
                          self->size_.height);
    }
    // Inverse of frame: (10, 20, 100, 50) is stored as size 100 x 50 and centre (60, 45). Both
    // fields are overwritten, so an earlier setCenter or setSize is lost.
    static void setFrame(Attrs* self, CGRect r) {
        self->size_ = r.size;
        self->center_ = CGPointMake(CGRectGetMidX(r), CGRectGetMidY(r));
    }
    static CGRect bounds(Attrs* self) { return CGRectMake(0, 0, self->size_.width, self->size_.height); }
    // Only the size is taken; the origin of r is dropped and bounds reports zero for it. The
    // centre stays put, so the frame grows on both sides: going from 100 to 120 wide moves its
    // left edge 10 to the left.
    static void setBounds(Attrs* self, CGRect r) { self->size_ = r.size; }
    static CGPoint center(Attrs* self) { return self->center_; }
    static void setCenter(Attrs* self, CGPoint p) { self->center_ = p; }
    static CGSize size(Attrs* self) { return self->size_; }
    static void setSize(Attrs* self, CGSize s) { self->size_ = s; }
    static CATransform3D transform3D(Attrs* self) { return self->transform3D_; }
    static void setTransform3D(Attrs* self, CATransform3D t) { self->transform3D_ = t; }
    static CGAffineTransform transform(Attrs* self) { return self->transform_; }
    static void setTransform(Attrs* self, CGAffineTransform t) { self->transform_ = t; }
    static CGFloat alpha(Attrs* self) { return self->alpha_; }
    static void setAlpha(Attrs* self, CGFloat a) { self->alpha_ = a; }
    static long zIndex(Attrs* self) { return self->zIndex_; }
    static void setZIndex(Attrs* self, long z) { self->zIndex_ = z; }
    static bool isHidden(Attrs* self) { return self->hidden_; }
    static void setHidden(Attrs* self, bool h) { self->hidden_ = h; }
    static Ref<NSIndexPath> indexPath(Attrs* self) { return self->indexPath_; }
    static void setIndexPath(Attrs* self, NSIndexPath* p) { self->indexPath_ = p; }
    static unsigned long representedElementCategory(Attrs* self) { return self->category_; }
    static Ref<NSString> representedElementKind(Attrs* self) { return self->kind_; }
    // The new object has the receiver's own class, but only the fields below are carried over, so
    // a subclass that adds fields must override this to copy them too. A field added here belongs
    // in isEqual as well.
    static Ref<NSObject> copy(Attrs* self) {
        Ref c = objc::ref_cast<Attrs>(objc::newInstance(objc::object_getClass(self)));
        c->center_ = self->center_;
        c->size_ = self->size_;
        c->transform3D_ = self->transform3D_;
        c->transform_ = self->transform_;
        c->alpha_ = self->alpha_;
        c->zIndex_ = self->zIndex_;
        c->hidden_ = self->hidden_;
        // The index path and the kind are shared with the original, not duplicated; setIndexPath
        // on the copy replaces its reference and leaves the original's alone.
        c->indexPath_ = self->indexPath_;
        c->category_ = self->category_;
        c->kind_ = self->kind_;
        return c;
    }
    // Compares by value over the same fields that copy carries, so an untouched copy equals its
    // source. A null or an object of another type is unequal.
    static bool isEqual(Attrs* self, id other) {
        auto* o = objc::dyn<Attrs>(other);
        if (!o) return false;
        // The pointer test comes first so that two nulls match, as the kinds of two cells do; a
        // null against a non-null doesn't. Otherwise isEqual decides, so separately created index
        // paths for one item still match.
        auto same = [](NSObject* a, NSObject* b) { return a == b || (a && b && a->isEqual(Ref<objc_object>(b))); };
        return CGPointEqualToPoint(o->center_, self->center_) && CGSizeEqualToSize(o->size_, self->size_) &&
               o->transform3D_ == self->transform3D_ && CGAffineTransformEqualToTransform(o->transform_, self->transform_) &&
               o->alpha_ == self->alpha_ && o->zIndex_ == self->zIndex_ && o->hidden_ == self->hidden_ &&
               o->category_ == self->category_ && same(o->indexPath_.get(), self->indexPath_.get()) && same(o->kind_.get(), self->kind_.get());
    }
    // Uses only the index path and category, both of which isEqual compares, so equal attributes
    // hash alike. Moving or resizing an element leaves its hash unchanged, but setIndexPath can
    // change it, which matters while the object sits in a hashed collection.
    static unsigned long hash(Attrs* self) { return self->indexPath_ ? self->indexPath_->hash() ^ self->category_ : self->category_; }
    static Ref<NSString> description(Attrs* self) {
        Ref<NSString> kind = self->kind_ ? self->kind_ : NSStr("cell");
        return NSString::stringWithFormat("<%s: %s; index path: %@; element kind: %@; frame = %@>", objc::class_getName(objc::object_getClass(self)),
                                          objc::pointerText(self).c_str(), NSStringFromIndexPath(self->indexPath_.get()), kind,
                                          NSStringFromCGRect(frame(self)));
    }
};

OBJC_IMPLEMENTATION(UICollectionViewLayoutAttributes) {
    // Makes the functions of Impl reachable as messages; a new one has to be listed here too. The
    // factories use the class form because their first argument is a Class, not an instance.
    objc::methods(cls, {
        OBJC_CLASS_METHOD(layoutAttributesForCellWithIndexPath),
        OBJC_CLASS_METHOD(layoutAttributesForSupplementaryViewOfKind_withIndexPath),
        OBJC_CLASS_METHOD(layoutAttributesForDecorationViewOfKind_withIndexPath),
        OBJC_METHOD(frame),
        OBJC_METHOD(setFrame),
        OBJC_METHOD(bounds),
        OBJC_METHOD(setBounds),
        OBJC_METHOD(center),
        OBJC_METHOD(setCenter),
        OBJC_METHOD(size),
        OBJC_METHOD(setSize),
        OBJC_METHOD(transform3D),
        OBJC_METHOD(setTransform3D),
        OBJC_METHOD(transform),
        OBJC_METHOD(setTransform),
        OBJC_METHOD(alpha),
        OBJC_METHOD(setAlpha),
        OBJC_METHOD(zIndex),
        OBJC_METHOD(setZIndex),
        OBJC_METHOD(isHidden),
        OBJC_METHOD(setHidden),
        OBJC_METHOD(indexPath),
        OBJC_METHOD(setIndexPath),
        OBJC_METHOD(representedElementCategory),
        OBJC_METHOD(representedElementKind),
        OBJC_METHOD(copy),
        OBJC_METHOD(isEqual),
        OBJC_METHOD(hash),
        OBJC_METHOD(description),
    });
}

// UICollectionViewLayout ---------------------------------------------------------------------------

UICollectionView* UICollectionViewLayout::collectionView() {
    // Goes through a message, so a subclass's override is honoured. The method is implemented as
    // returning a UIView, and the cast down isn't checked at run time.
    return static_cast<UICollectionView*>(objc::send(this, sel::collectionView));
}

struct UICollectionViewLayout::Impl {
    using Layout = UICollectionViewLayout;
    // Nothing is read from the coder; the object starts as plain init leaves it. Sending init as a
    // message lets a subclass's own init run.
    static Ref<NSObject> initWithCoder(Layout* self, NSCoder*) { return objc::send(self, NSObject::sel::init); }
    static UIView* collectionView(Layout* self) {  // borrowed, as the platform's weak collection view is
        // The strong reference lasts only until this method returns, so the caller gets a pointer
        // it doesn't own, or null once the view is gone.
        Ref<UIView> v = self->collectionView_.lock();
        return v.get();
    }
    static void _setCollectionView(Layout* self, UIView* v) {
        self->collectionView_ = v;
        // Anything prepared for a previous view no longer applies. Unlike invalidateLayout, this
        // doesn't ask the view for a layout pass.
        self->needsPrepare_ = true;
    }
    static void prepareLayout(Layout*) {}
    static CGSize collectionViewContentSize(Layout*) { return CGSizeZero; }
    // The base answers null, not an empty array, and so do the single-element lookups below; code
    // calling a layout that doesn't override them has to cope with null.
    static Ref<NSArray> layoutAttributesForElementsInRect(Layout*, CGRect) { return nullptr; }
    static Ref<Attrs> layoutAttributesForItemAtIndexPath(Layout*, NSIndexPath*) { return nullptr; }
    static Ref<Attrs> layoutAttributesForSupplementaryViewOfKind_atIndexPath(Layout*, NSString*, NSIndexPath*) { return nullptr; }
    static Ref<Attrs> layoutAttributesForDecorationViewOfKind_atIndexPath(Layout*, NSString*, NSIndexPath*) { return nullptr; }
    // Only marks the layout as stale; prepareLayout isn't called here, so several invalidations in
    // a row cost one flag. Without a view the flag is still kept.
    static void invalidateLayout(Layout* self) {
        self->needsPrepare_ = true;
        if (Ref<UIView> v = self->collectionView_.lock()) v->setNeedsLayout();
    }
    static bool shouldInvalidateLayoutForBoundsChange(Layout* self, CGRect r) {
        Ref<UIView> v = self->collectionView_.lock();
        // Compares the view's present size with the proposed one, so it has to be asked before the
        // new bounds are applied. Scrolling changes only the origin and gives false: 320 x 480
        // moved to y = 100 keeps the layout, while a change to 480 x 320 invalidates it. Without a
        // view the answer is false.
        return v && !CGSizeEqualToSize(v->bounds().size, r.size);
    }
    static bool shouldInvalidateLayoutForPreferredLayoutAttributes_withOriginalAttributes(Layout*, Attrs*, Attrs*) { return false; }
    static void registerClass_forDecorationViewOfKind(Layout* self, Class cls, NSString* kind) {
        // Keyed by the text of the kind, so equal strings from different objects meet in one
        // entry. Registering again replaces the class, and a null class makes the lookup answer
        // null, just as for an unregistered kind.
        if (kind) self->decorationClasses_[kind->utf8()] = cls;
    }
    static Class _decorationViewClassForKind(Layout* self, NSString* kind) {
        if (!kind) return nullptr;
        auto it = self->decorationClasses_.find(kind->utf8());
        return it == self->decorationClasses_.end() ? nullptr : it->second;
    }
    static bool _needsPrepare(Layout* self) { return self->needsPrepare_; }
    // To be called after prepareLayout; called earlier, it would let a stale layout pass as
    // prepared. An invalidation that comes later raises the flag again.
    static void _didPrepare(Layout* self) { self->needsPrepare_ = false; }
    // A class method, so a layout subclass can name its own attributes class by overriding it.
    static Class layoutAttributesClass(Class) { return UICollectionViewLayoutAttributes::class_(); }
};

OBJC_IMPLEMENTATION(UICollectionViewLayout) {
    objc::methods(cls, {
        OBJC_METHOD(initWithCoder),
        OBJC_METHOD(collectionView),
        OBJC_METHOD(_setCollectionView),
        OBJC_METHOD(prepareLayout),
        OBJC_METHOD(collectionViewContentSize),
        OBJC_METHOD(layoutAttributesForElementsInRect),
        OBJC_METHOD(layoutAttributesForItemAtIndexPath),
        OBJC_METHOD(layoutAttributesForSupplementaryViewOfKind_atIndexPath),
        OBJC_METHOD(layoutAttributesForDecorationViewOfKind_atIndexPath),
        OBJC_METHOD(invalidateLayout),
        OBJC_METHOD(shouldInvalidateLayoutForBoundsChange),
        OBJC_METHOD(shouldInvalidateLayoutForPreferredLayoutAttributes_withOriginalAttributes),
        OBJC_METHOD(registerClass_forDecorationViewOfKind),
        OBJC_METHOD(_decorationViewClassForKind),
        OBJC_METHOD(_needsPrepare),
        OBJC_METHOD(_didPrepare),
        OBJC_CLASS_METHOD(layoutAttributesClass),
    });
}
