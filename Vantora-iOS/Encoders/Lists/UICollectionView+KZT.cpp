/*
 * Records a collection view's flow-layout data and widens a horizontally scrolled view for the
 * duration of a capture. Property values are looked up by name in class methods, while the
 * delegate's answers per item and section are gathered by an instance method that first checks the
 * view against its data source. The resize leaves its state on the views themselves: saved
 * priorities, a service constraint and a mark, or else a saved frame. The post-capture step relies
 * on that state, so it has to run after the resize. Replaced initialisers set up observation for
 * each view they construct.
 */
#include "Encoders/Lists/UICollectionView+KZT.h"

#include "CoreGraphics/CGGeometry+Functions.h"
#include "Encoders/Lists/UICollectionViewFlowLayout+KZT.h"
#include "Encoders/Lists/UIScrollView+KZT.h"
#include "Encoders/Protocol/NSObject+KZT.h"
#include "Encoders/Views/UIView+KZT.h"
#include "Foundation/NSKeyedArchiver.h"
#include "Foundation/NSValue.h"
#include "Support/KZT_Swizzle.h"
#include "UIKit/NSLayoutAnchor.h"
#include "UIKit/NSLayoutConstraint.h"
#include "UIKit/UICollectionView.h"
#include "UIKit/UILayoutGuide.h"

NSString* const KZTLayoutAttributesPropertyName = "kztLayoutAttributes"_ns;
NSString* const KZTFlowLayoutCollectionViewContentSizePropertyName = "kztFlowLayoutCollectionViewContentSize"_ns;
NSString* const KZTServiceConstraintIdentifier = "kzt_service_constraint"_ns;

namespace {

using CV = UICollectionView::sel;
using NC = NSLayoutConstraint::sel;

// Pairs a property name with the delegate selector whose presence is the property's value.
struct Question {
    NSString* name;
    const objc::SelBase* selector;
};
// The value lookup walks the whole table, but the description list names the entries by index, 0
// to 5. An entry added here has to be added there as well, or it could be read without ever being
// listed.
const Question kQuestions[] = {
    {"kztDelegateFlowLayoutSizeForItemAtIndexPath"_ns, &CV::collectionView_layout_sizeForItemAtIndexPath},
    {"kztDelegateFlowLayoutInsetForSectionAtIndex"_ns, &CV::collectionView_layout_insetForSectionAtIndex},
    {"kztDelegateFlowLayoutMinimumLineSpacingForSectionAtIndex"_ns, &CV::collectionView_layout_minimumLineSpacingForSectionAtIndex},
    {"kztDelegateFlowLayoutMinimumInteritemSpacingForSectionAtIndex"_ns, &CV::collectionView_layout_minimumInteritemSpacingForSectionAtIndex},
    {"kztDelegateFlowLayoutReferenceSizeForHeaderInSection"_ns, &CV::collectionView_layout_referenceSizeForHeaderInSection},
    {"kztDelegateFlowLayoutReferenceSizeForFooterInSection"_ns, &CV::collectionView_layout_referenceSizeForFooterInSection},
};

// Accepts null and answers false for it, so callers can pass a delegate or data source unchecked.
bool answers(NSObject* o, SEL s) { return o && objc::send(o, NSObject::sel::respondsToSelector, s); }
// A negative item means a name for a whole section. Section 2 gives "kztInsetForSectionAtIndex-2",
// while item 5 of that section gives "kztSizeForItemAtIndexPath-2-5"; the numbers keep the results
// of one question apart.
Ref<NSString> named(const char* base, long section, long item = -1) {
    return item < 0 ? NSString::stringWithFormat("%s-%ld", base, section) : NSString::stringWithFormat("%s-%ld-%ld", base, section, item);
}
Ref<NSDictionary> result(const Ref<NSString>& name, NSString* runtime, NSString* logical, NSString* format, const Ref<objc_object>& value) {
    return KZTPropertyDescriptionWithValue(name.get(), runtime, logical, format, value.get());
}
// Subclasses of the flow layout count too; a null layout or one of another family does not.
bool isFlow(UICollectionViewLayout* layout) { return layout && layout->isKindOfClass(UICollectionViewFlowLayout::class_()); }

// The key under which the view keeps whether this capture stretched it by constraints.
const objc::Sel<bool()> kStretchedKey{"kzt_stretchedByConstraints"};

// Keeps the constraint's priority in the map of a view it relates (first recording wins).
void keepPriority(id item, NSLayoutConstraint* c) {
    // A constraint can relate views or layout guides. A guide's entry is stored with the view that
    // owns it, and an item that leads to no view is skipped.
    UIView* view = objc::dyn<UIView>(item);
    if (auto* guide = objc::dyn<UILayoutGuide>(item)) view = guide->owningView();
    if (!view) return;
    // The stored dictionary is copied, extended and set again, so the object returned by the
    // getter is never changed in place.
    Ref<NSDictionary> old = objc::send(view, UIView_KZT::sel::kzt_deprioritizedConstraints);
    Ref<NSMutableDictionary> map = old ? NSMutableDictionary::dictionaryWithDictionary(old) : NSMutableDictionary::dictionary();
    Ref<NSString> cid = kzt_id(c);
    // The first entry has to win. Take a constraint of priority 750: the first stretch records 750
    // and lowers it to 1, and a second stretch would read 1 here. Overwriting would make the later
    // restore bring back 1 instead of 750.
    if (!map->objectForKey(cid)) map->setObject(NSNumber::numberWithFloat(c->priority()), cid);
    objc::send(view, UIView_KZT::sel::setKzt_deprioritizedConstraints, map.get());
}

}  // namespace

struct UICollectionView_KZT::Impl {
    // Both hold the implementations that were in place before the replacement. The load category
    // at the end fills them, and the two wrappers below call them for the actual construction.
    static inline objc::Imp<Ref<UICollectionView>(CGRect, UICollectionViewLayout*)> previousInit;
    static inline objc::Imp<Ref<UIView>(NSCoder*)> previousInitWithCoder;
    static Ref<UICollectionView> initWithFrame_collectionViewLayout(UICollectionView* self, CGRect frame, UICollectionViewLayout* layout) {
        ::kzt_setUpObservation(self);
        return previousInit(self, CV::initWithFrame_collectionViewLayout, frame, layout);
    }
    static Ref<UIView> initWithCoder(UICollectionView* self, NSCoder* coder) {
        ::kzt_setUpObservation(self);
        return previousInitWithCoder(self, UIView::sel::initWithCoder, coder);
    }

    // The message sent here comes from the flow layout's category, so the layout's class is
    // checked first; other layouts answer null.
    static Ref<NSDictionary> flowLayoutAttributes(UICollectionView* self) {
        Ref<UICollectionViewLayout> layout = self->collectionViewLayout();
        if (!isFlow(layout.get())) return nullptr;
        return objc::send(layout.get(), UICollectionViewFlowLayout_KZT::sel::kzt_allLayoutAttributes);
    }
    static CGSize flowLayoutCollectionViewContentSize(UICollectionView* self) {
        Ref<UICollectionViewLayout> layout = self->collectionViewLayout();
        return isFlow(layout.get()) ? layout->collectionViewContentSize() : CGSizeZero;
    }
    // Compares the counts the collection view works with to those its data source reports now.
    // They differ when the source's data has changed without the view having been told, for
    // example 12 items in the source against 10 in the view, and the answer is then false.
    static bool kzt_isDataSourceLoaded(UICollectionView* self) {
        Ref<NSObject> ds = objc::send(self, CV::dataSource);
        // A source that doesn't implement the section count isn't compared on it, since the method
        // is optional in UIKit; the item counts below still are.
        if (answers(ds.get(), CV::numberOfSectionsInCollectionView.sel()) &&
            objc::send(ds.get(), CV::numberOfSectionsInCollectionView, self) != self->numberOfSections())
            return false;
        // A source without the item-count method, or no source at all, counts as 0 items, so the
        // result is true only if each section of the view is empty as well.
        for (long s = 0; s < self->numberOfSections(); ++s) {
            long items = answers(ds.get(), CV::collectionView_numberOfItemsInSection.sel())
                             ? objc::send(ds.get(), CV::collectionView_numberOfItemsInSection, self, s) : 0;
            if (items != self->numberOfItemsInSection(s)) return false;
        }
        return true;
    }
    // Puts the flow layout's questions to the delegate directly and stores each answer under a
    // numbered name. The list is empty without a delegate, with a layout that is no flow layout,
    // or when a data source is present and its counts differ from the view's. A question the
    // delegate doesn't implement adds nothing.
    static Ref<NSArray> kzt_instanceMethodsResultsDescriptions(UICollectionView* self) {
        auto out = NSMutableArray::array();
        Ref<NSObject> d = self->delegate();
        if (!d) return out;
        Ref<NSObject> ds = objc::send(self, CV::dataSource);
        // The loops below take their indexes from the view, while a delegate usually looks them up
        // in its own data. If the two disagreed, it could be asked about an item it no longer has.
        // Without a data source there is nothing to compare, and the check is skipped.
        if (ds && !objc::send(self, UICollectionView_KZT::sel::kzt_isDataSourceLoaded)) return out;
        Ref<UICollectionViewLayout> layout = self->collectionViewLayout();
        if (!isFlow(layout.get())) return out;
        long sections = self->numberOfSections();
        UICollectionViewLayout* l = layout.get();
        // This is the one question asked per item, so its cost grows with the content: 3 sections
        // of 20 items mean 60 delegate calls and 60 results.
        if (answers(d.get(), CV::collectionView_layout_sizeForItemAtIndexPath.sel()))
            for (long s = 0; s < sections; ++s)
                for (long i = 0, n = self->numberOfItemsInSection(s); i < n; ++i) {
                    CGSize size = objc::send(d.get(), CV::collectionView_layout_sizeForItemAtIndexPath, self, l, NSIndexPath::indexPathForItem(i, s));
                    out->addObject(result(named("kztSizeForItemAtIndexPath", s, i), "CGSize"_ns, KZTLogicalPropertyTypeSize, KZTPropertyFormatCGf2,
                                          NSValue::valueWith(size)));
                }
        if (answers(d.get(), CV::collectionView_layout_insetForSectionAtIndex.sel()))
            for (long s = 0; s < sections; ++s)
                out->addObject(result(named("kztInsetForSectionAtIndex", s), "UIEdgeInsets"_ns, KZTLogicalPropertyTypeInsets, KZTPropertyFormatCGf4,
                                      NSValue::valueWith(UIEdgeInsets(objc::send(d.get(), CV::collectionView_layout_insetForSectionAtIndex, self, l, s)))));
        // Both spacing questions share one signature, so a pointer to the typed selector lets a
        // single loop ask them. The names differ, which keeps the results apart.
        struct Spacing {
            const objc::Sel<CGFloat(UICollectionView*, UICollectionViewLayout*, long)>* q;
            const char* name;
        };
        for (Spacing sp : {Spacing{&CV::collectionView_layout_minimumLineSpacingForSectionAtIndex, "kztMinimumLineSpacingForSectionAtIndex"},
                           Spacing{&CV::collectionView_layout_minimumInteritemSpacingForSectionAtIndex, "kztMinimumInteritemSpacingForSectionAtIndex"}})
            if (answers(d.get(), sp.q->sel()))
                for (long s = 0; s < sections; ++s)
                    out->addObject(result(named(sp.name, s), "CGFloat"_ns, KZTLogicalPropertyTypeNumber, KZTPropertyFormatCGFloat,
                                          NSDouble(objc::send(d.get(), *sp.q, self, l, s))));
        // The same scheme for header and footer sizes. It needs a struct of its own because the
        // return type is part of the selector's type, here CGSize instead of CGFloat.
        struct Reference {
            const objc::Sel<CGSize(UICollectionView*, UICollectionViewLayout*, long)>* q;
            const char* name;
        };
        for (Reference r : {Reference{&CV::collectionView_layout_referenceSizeForHeaderInSection, "kztReferenceSizeForHeaderInSection"},
                            Reference{&CV::collectionView_layout_referenceSizeForFooterInSection, "kztReferenceSizeForFooterInSection"}})
            if (answers(d.get(), r.q->sel()))
                for (long s = 0; s < sections; ++s)
                    out->addObject(result(named(r.name, s), "CGSize"_ns, KZTLogicalPropertyTypeSize, KZTPropertyFormatCGf2,
                                          NSValue::valueWith(CGSize(objc::send(d.get(), *r.q, self, l, s)))));
        return out;
    }

    // The capture resize and its undoing.
    static void kzt_resizeIfNeeded(UICollectionView* self) {
        // A view at offset 0 already shows its content from the start and is left as it is, as is
        // a view that doesn't scroll horizontally.
        if (!objc::send(self, UIScrollView_KZT::sel::kzt_isHorizontalScrollDirection)) return;
        if (self->contentOffset().x != 0) stretch(self);
    }
    static void stretch(UICollectionView* self) {
        Class viewClass = UIView::class_();
        auto& between = UIView_KZT::sel::kzt_constraintsBetweenFirstView_andSecondView_withAttribute;
        Ref<NSSet> own = objc::send(viewClass, between, static_cast<UIView*>(self), static_cast<UIView*>(nullptr), long(NSLayoutAttributeWidth));
        // Collecting into a set means a constraint found by both searches is handled once.
        Ref<NSMutableSet> set = NSMutableSet::set();
        for (auto& c : own->items()) set->addObject(c);
        if (UIView* superview = self->superview()) {
            Ref<NSSet> trailing = objc::send(viewClass, between, superview, static_cast<UIView*>(self), long(NSLayoutAttributeTrailing));
            for (auto& c : trailing->items()) set->addObject(c);
        }
        // Read before any constraint or frame is touched, so both branches widen the view to the
        // content as it was laid out up to now.
        CGSize content = self->contentSize();
        if (set->count()) {
            for (NSLayoutConstraint* c : set->allObjects()->of<NSLayoutConstraint>()) {
                Ref<NSObject> first = c->firstItem(), second = c->secondItem();
                // The priority has to be saved before it is lowered two lines on, because
                // keepPriority reads it from the constraint. It is filed with both related views,
                // and a constant width has no second item.
                keepPriority(first.get(), c);
                if (second) keepPriority(second.get(), c);
                // At 1 the constraint stays installed but yields to the required width added
                // below. Restoring it then takes nothing more than its old priority.
                c->setPriority(1);
            }
            // A width constraint added by an earlier stretch of this capture goes first: the map below
            // replaces its entry, so nothing would take it away, and two required widths would clash.
            if (Ref<NSDictionary> earlier = objc::send(self, UIView_KZT::sel::kzt_serviceConstraints))
                for (NSLayoutConstraint* c : self->constraints()->of<NSLayoutConstraint>())
                    if (earlier->objectForKey(kzt_id(c))) objc::send(c, NC::setActive, false);
            // A new constraint is required by default, priority 1000, so it prevails over those
            // just lowered to 1. With content 1200 wide in a view of 375, the view becomes 1200
            // wide.
            Ref<NSLayoutConstraint> width = objc::send(self->widthAnchor(), NSLayoutAnchor::sel::constraintEqualToConstant, content.width);
            objc::send(width.get(), NC::setActive, true);
            objc::send(width.get(), NC::setIdentifier, KZTServiceConstraintIdentifier);
            // The map is keyed by the constraint's id, which is how a later stretch recognises its
            // predecessor among the view's constraints. Setting it replaces the previous map as a
            // whole.
            Ref<NSDictionary> service = NSDictionary::dictionaryWithPairs({{kzt_id(width.get()), NSNumber::numberWithFloat(width->priority())}});
            objc::send(self, UIView_KZT::sel::setKzt_serviceConstraints, service.get());
            // Set in this branch alone. The post-capture step reads it to decide whether
            // constraints need restoring; the frame branch leaves the saved frame as its trace
            // instead.
            objc::objc_setAssociatedObject(self, kStretchedKey.sel(), NSBool(true), objc::OBJC_ASSOCIATION_RETAIN_NONATOMIC);
        } else {
            CGRect f = self->frame();
            // A second stretch of this capture keeps the frame saved by the first.
            if (CGRectEqualToRect(objc::send(self, UIScrollView_KZT::sel::kzt_originalFrame), CGRectZero))
                objc::send(self, UIScrollView_KZT::sel::setKzt_originalFrame, f);
            // Origin and height stay the same: a frame of (0, 100, 375, 80) with content 1200 wide
            // becomes (0, 100, 1200, 80).
            self->setFrame(CGRectMake(f.origin.x, f.origin.y, content.width, f.size.height));
        }
        // Reloading forgets the selection; the application's selection is put back, silently and
        // without scrolling, for the items that are still there.
        Ref<NSArray> selected = objc::send(self, CV::indexPathsForSelectedItems);
        self->collectionViewLayout()->invalidateLayout();
        self->reloadData();
        // Runs the layout pass now instead of at the next update, so the cells exist at the new
        // width before the selection is put back and the capture goes on.
        self->layoutIfNeeded();
        // The section is tested before the item, so that the view is never asked for the item
        // count of a section that has gone.
        for (NSIndexPath* p : selected->of<NSIndexPath>())
            if (p->sectionValue() < self->numberOfSections() && p->rowValue() < self->numberOfItemsInSection(p->sectionValue()))
                objc::send(self, CV::selectItemAtIndexPath_animated_scrollPosition, p, false,
                           static_cast<unsigned long>(UICollectionViewScrollPositionNone));
    }
    // Post-capture: the scroll view's step (viewport, frame), then the constraint stretch undone.
    static void kzt_postCapture(UICollectionView* self) {
        // Sent whether or not this view was stretched by constraints, because the frame variant is
        // undone in the superclass and leaves no mark here.
        objc::sendSuper(self, UICollectionView::class_(), UIView_KZT::sel::kzt_postCapture);
        if (!objc::objc_getAssociatedObject(self, kStretchedKey.sel())) return;
        // Clearing the mark first makes a repeated post-capture stop at the test above, so the
        // restore runs once for each marked stretch.
        objc::objc_setAssociatedObject(self, kStretchedKey.sel(), nullptr, objc::OBJC_ASSOCIATION_RETAIN_NONATOMIC);
        // The stretch may have saved priorities with the superview too, as one end of the trailing
        // constraints. The restore therefore starts there, and at the view itself only when it has
        // no superview.
        UIView* root = self->superview() ? self->superview() : self;
        objc::send(root, UIView_KZT::sel::kzt_restoreSubviewsConstraintsIfNeeded);
        // Stretched to its content, the row showed it from its start: back at its width, it goes
        // back to where the capture found it.
        UIScrollView_KZT::putBackRememberedOffset(self);
    }

    // Descriptions.
    static Ref<NSArray> kzt_propertyDescriptions(Class self) {
        Ref<NSArray> base = KZTBasePropertyDescriptions(self, UICollectionView::class_());
        auto b = [](NSString* name) { return KZTPropertyDescription(name, "bool"_ns, KZTLogicalPropertyTypeBool, KZTPropertyFormatBool); };
        return KZTAppendPropertyDescriptions(base, {b(kQuestions[0].name), b(kQuestions[1].name), b(kQuestions[2].name), b(kQuestions[3].name),
                                                    b(kQuestions[4].name), b(kQuestions[5].name)});
    }
    // The value says whether the delegate implements the method; the method itself is not called.
    // Without a delegate all six answer NO.
    static Ref<NSObject> kzt_valueForPropertyWithName_onObject(Class self, NSString* name, id object) {
        if (auto* cv = objc::dyn<UICollectionView>(object))
            for (const Question& q : kQuestions)
                if (name == q.name) {
                    Ref<NSObject> d = cv->delegate();
                    return NSBool(answers(d.get(), q.selector->sel()));
                }
        return KZTBaseValueForProperty(self, UICollectionView::class_(), name, object);
    }
    static Ref<NSArray> kzt_lightweightPropertyDescriptions(Class self) {
        // Class methods are found on the metaclass, hence object_getClass around the class. Given
        // the class itself, the super call would search the instance methods.
        Ref<NSArray> base = objc::sendSuper(self, objc::object_getClass(UICollectionView::class_()), KZTObjectProtocol::sel::kzt_lightweightPropertyDescriptions);
        return KZTAppendPropertyDescriptions(
            base, {KZTPropertyDescription(KZTLayoutAttributesPropertyName, "NSDictionary"_ns, KZTLogicalPropertyTypeCustom, KZTPropertyFormatCustom),
                   KZTPropertyDescription(KZTFlowLayoutCollectionViewContentSizePropertyName, "CGSize"_ns, KZTLogicalPropertyTypeSize,
                                          KZTPropertyFormatCGf2)});
    }
    static Ref<NSObject> kzt_valueForLightweightPropertyWithName_onObject(Class self, NSString* name, id object) {
        if (auto* cv = objc::dyn<UICollectionView>(object)) {
            // Both values are fetched by message rather than by calling the functions above, so an
            // override in a subclass takes effect.
            if (name == KZTLayoutAttributesPropertyName) return objc::send(cv, UICollectionView_KZT::sel::flowLayoutAttributes);
            if (name == KZTFlowLayoutCollectionViewContentSizePropertyName) return NSValue::valueWith(CGSize(objc::send(cv, UICollectionView_KZT::sel::flowLayoutCollectionViewContentSize)));
        }
        return objc::sendSuper(self, objc::object_getClass(UICollectionView::class_()), KZTObjectProtocol::sel::kzt_valueForLightweightPropertyWithName_onObject, name, object);
    }
};

OBJC_CATEGORY_LOAD(UICollectionView, KZT) {
    using Impl = UICollectionView_KZT::Impl;
    // Each replacement returns the implementation it displaced, and the wrapper depends on it
    // being stored. Without it the wrapper would have no initialiser to pass the call on to.
    Impl::previousInit = KZTReplaceMethod<&Impl::initWithFrame_collectionViewLayout>(cls, CV::initWithFrame_collectionViewLayout);
    Impl::previousInitWithCoder = KZTReplaceMethod<&Impl::initWithCoder>(cls, UIView::sel::initWithCoder);
}

OBJC_CATEGORY(UICollectionView, KZT) {
    using Impl = UICollectionView_KZT::Impl;
    using sel = UICollectionView_KZT::sel;
    // The resize and post-capture methods are registered under selectors declared for the scroll
    // view and the plain view. They thus override the inherited steps for collection views, and
    // the post-capture step can still reach the inherited one through its super call.
    objc::methods(cls, {
        OBJC_METHOD(flowLayoutAttributes),
        OBJC_METHOD(flowLayoutCollectionViewContentSize),
        OBJC_METHOD(kzt_isDataSourceLoaded),
        objc::method<&Impl::kzt_instanceMethodsResultsDescriptions>(KZTObjectProtocol::sel::kzt_instanceMethodsResultsDescriptions),
        objc::method<&Impl::kzt_resizeIfNeeded>(UIScrollView_KZT::sel::kzt_resizeIfNeeded),
        objc::method<&Impl::kzt_postCapture>(UIView_KZT::sel::kzt_postCapture),
        objc::classMethod<&Impl::kzt_propertyDescriptions>(KZTObjectProtocol::sel::kzt_propertyDescriptions),
        objc::classMethod<&Impl::kzt_valueForPropertyWithName_onObject>(KZTObjectProtocol::sel::kzt_valueForPropertyWithName_onObject),
        objc::classMethod<&Impl::kzt_lightweightPropertyDescriptions>(KZTObjectProtocol::sel::kzt_lightweightPropertyDescriptions),
        objc::classMethod<&Impl::kzt_valueForLightweightPropertyWithName_onObject>(KZTObjectProtocol::sel::kzt_valueForLightweightPropertyWithName_onObject),
    });
}
