/*
 * Wraps the attribute queries of the flow layout and its subclasses in recorders, and turns the
 * recorded answers into texts that set the two sides against each other. Control starts in the
 * load step, which installs the recorders and a prepareLayout that clears old records. During
 * layout each recorder hands its answer to record, which finds the right dictionary by name
 * through the category's own getters. Those dictionaries, held as associated objects on the
 * layout, are the state that kzt_layoutAttributesWithCategory reads later. The class methods for
 * the layout's settings stand apart from this path.
 */
#include "Encoders/Lists/UICollectionViewFlowLayout+KZT.h"

#include <string>
#include <vector>

#include "CoreGraphics/CGGeometry+Functions.h"
#include "Foundation/NSValue.h"
#include "Support/KZT_Swizzle.h"
#include "UIKit/UICollectionView.h"

namespace {

using FL = UICollectionViewFlowLayout::sel;
using Attrs = UICollectionViewLayoutAttributes;

// These names tie two places together: kzt_propertyDescriptions announces them and
// kzt_valueForPropertyWithName_onObject looks them up. A setting added to the first alone would be
// described here while its value request went on to the base lookup.
NSString* const kMinimumLineSpacing = "kztMinimumLineSpacing"_ns;
NSString* const kMinimumInteritemSpacing = "kztMinimumInteritemSpacing"_ns;
NSString* const kItemSize = "kztItemSize"_ns;
NSString* const kEstimatedItemSize = "kztEstimatedItemSize"_ns;
NSString* const kScrollDirection = "kztScrollDirection"_ns;
NSString* const kHeaderReferenceSize = "kztHeaderReferenceSize"_ns;
NSString* const kFooterReferenceSize = "kztFooterReferenceSize"_ns;
NSString* const kSectionInset = "kztSectionInset"_ns;
NSString* const kSectionInsetReference = "kztSectionInsetReference"_ns;
NSString* const kPinHeaders = "kztSectionHeadersPinToVisibleBounds"_ns;
NSString* const kPinFooters = "kztSectionFootersPinToVisibleBounds"_ns;

// The strict subclasses of a class, in the runtime's class-list order, in one walk.
std::vector<Class> strictSubclasses(Class base) {
    // The base itself is left out because it gets the "original" recorders. With it in the list
    // its answers would be recorded a second time, on the subclass side.
    std::vector<Class> out;
    for (Class c : objc::objc_getClassList())
        if (c != base && objc::class_isSubclassOf(c, base)) out.push_back(c);
    return out;
}

// The dictionary of a side ("original" or "subclass") and a category, through key-value coding.
Ref<NSMutableDictionary> recorded(id layout, NSString* side, unsigned long category) {
    // The side fills the %@: "original" with the cell category gives "kzt_originalCellAttributes".
    // The result must spell one of the getters registered at the end, and the compiler can't check
    // that, so renaming a getter means changing these formats too. The last branch takes every
    // category that is neither cell nor supplementary view.
    const char* format = category == UICollectionElementCategoryCell ? "kzt_%@CellAttributes"
                         : category == UICollectionElementCategorySupplementaryView ? "kzt_%@SupplementaryViewsAttributes"
                                                                                    : "kzt_%@DecorationViewsAttributes";
    // The key leads to the getter of that name, which makes an empty dictionary if there is none.
    // That is why recording works straight after prepareLayout has cleared everything.
    Ref<NSObject> dict = objc::send(layout, NSObject::sel::valueForKey, NSString::stringWithFormat(format, side));
    return objc::ref_cast<NSMutableDictionary>(dict);
}
// Null attributes and attributes without an index path are passed over: a query may answer
// nothing, and the path is needed as the key.
void record(id layout, NSString* side, unsigned long category, Attrs* attrs) {
    if (!attrs) return;
    Ref<NSIndexPath> path = attrs->indexPath();
    if (!path) return;
    // The copy freezes the answer as it is now. A subclass often takes the attributes from super
    // and changes them in place; without the copy the original side would change with them and the
    // comparison would show no difference. A later answer for the same path replaces the earlier
    // one.
    recorded(layout, side, category)->setObject(attrs->copy(), path);
}

}  // namespace

// %f prints six decimals, so the identity begins "1.000000, 0.000000". Much smaller differences
// between two transforms don't show in the text.
Ref<NSString> NSStringFromCATransform3D(CATransform3D t) {
    return NSString::stringWithFormat("%f, %f, %f, %f, %f, %f, %f, %f, %f, %f, %f, %f, %f, %f, %f, %f", t.m11, t.m12, t.m13, t.m14, t.m21,
                                      t.m22, t.m23, t.m24, t.m31, t.m32, t.m33, t.m34, t.m41, t.m42, t.m43, t.m44);
}

struct UICollectionViewFlowLayout_KZT::Impl {
    static inline objc::Imp<void()> previousPrepareLayout;

    // The four recorders of one class and side.
    static void swizzleLayoutAttributes(Class cls, NSString* tag) {
        // The blocks below outlive this call, so each captures its own counted reference to the
        // side's name and not the bare pointer.
        Ref<NSString> side(tag);
        // The block needs the previous implementation, but that is known only once the replacement
        // has returned. The shared pointer solves this: the block captures the still empty slot,
        // and the assignment fills it afterwards. Each call of this function makes new slots, so
        // every class keeps its own previous implementations. The three recorders below work the
        // same way.
        auto elements = std::make_shared<objc::Imp<Ref<NSArray>(CGRect)>>();
        *elements = KZTReplaceMethodWithBlock(cls, UICollectionViewLayout::sel::layoutAttributesForElementsInRect, [elements, side](id self, CGRect rect) {
            // The previous implementation runs first, so whatever it records by calling super is
            // stored before this class's own answer.
            Ref<NSArray> answer = (*elements)(self, UICollectionViewLayout::sel::layoutAttributesForElementsInRect, rect);
            if (answer)
                for (Attrs* a : answer->of<Attrs>()) record(self, side.get(), a->representedElementCategory(), a);
            return answer;
        });
        // Here the category follows from the query, so it is given as a constant and not read from
        // the answer.
        auto item = std::make_shared<objc::Imp<Ref<Attrs>(NSIndexPath*)>>();
        *item = KZTReplaceMethodWithBlock(cls, UICollectionViewLayout::sel::layoutAttributesForItemAtIndexPath, [item, side](id self, NSIndexPath* p) {
            // When one subclass derives from another, both record on the subclass side. The outer
            // recorder stores its answer after the inner one has returned, so for the same path
            // the most derived answer is the one that stays.
            Ref<Attrs> answer = (*item)(self, UICollectionViewLayout::sel::layoutAttributesForItemAtIndexPath, p);
            record(self, side.get(), UICollectionElementCategoryCell, answer.get());
            return answer;
        });
        auto supplementary = std::make_shared<objc::Imp<Ref<Attrs>(NSString*, NSIndexPath*)>>();
        *supplementary = KZTReplaceMethodWithBlock(cls, UICollectionViewLayout::sel::layoutAttributesForSupplementaryViewOfKind_atIndexPath,
                                                   [supplementary, side](id self, NSString* kind, NSIndexPath* p) {
                                                       Ref<Attrs> answer =
                                                           (*supplementary)(self, UICollectionViewLayout::sel::layoutAttributesForSupplementaryViewOfKind_atIndexPath, kind, p);
                                                       // A null answer needs no check here, since record
                                                       // ignores it. The same holds for the item and
                                                       // decoration recorders.
                                                       record(self, side.get(), UICollectionElementCategorySupplementaryView, answer.get());
                                                       return answer;
                                                   });
        auto decoration = std::make_shared<objc::Imp<Ref<Attrs>(NSString*, NSIndexPath*)>>();
        *decoration = KZTReplaceMethodWithBlock(cls, UICollectionViewLayout::sel::layoutAttributesForDecorationViewOfKind_atIndexPath,
                                                [decoration, side](id self, NSString* kind, NSIndexPath* p) {
                                                    Ref<Attrs> answer = (*decoration)(self, UICollectionViewLayout::sel::layoutAttributesForDecorationViewOfKind_atIndexPath, kind, p);
                                                    record(self, side.get(), UICollectionElementCategoryDecorationView, answer.get());
                                                    return answer;
                                                });
    }
    // A new layout pass: what earlier passes recorded goes.
    static void prepareLayout(UICollectionViewFlowLayout* self) {
        // Setting null drops the dictionary, and the getter makes a new one at the next read. All
        // six must be in this list: one left out would carry paths of an earlier pass into the
        // next comparison.
        for (const auto* setter : {&UICollectionViewFlowLayout_KZT::sel::setKzt_originalCellAttributes, &UICollectionViewFlowLayout_KZT::sel::setKzt_subclassCellAttributes, &UICollectionViewFlowLayout_KZT::sel::setKzt_originalSupplementaryViewsAttributes,
                                   &UICollectionViewFlowLayout_KZT::sel::setKzt_subclassSupplementaryViewsAttributes, &UICollectionViewFlowLayout_KZT::sel::setKzt_originalDecorationViewsAttributes,
                                   &UICollectionViewFlowLayout_KZT::sel::setKzt_subclassDecorationViewsAttributes})
            objc::send(self, *setter, static_cast<NSMutableDictionary*>(nullptr));
        // The clearing comes before the platform's pass, so that answers recorded while that pass
        // runs are kept as part of the new one.
        previousPrepareLayout(self, UICollectionViewLayout::sel::prepareLayout);
    }

    // The six dictionaries, made empty on first read.
    template <const objc::Sel<Ref<NSMutableDictionary>()>* Getter>
    static Ref<NSMutableDictionary> get(UICollectionViewFlowLayout* self) {
        // The address of the getter's selector is the association key. Since set is instantiated
        // with the same getter, both reach the same slot.
        Ref<objc_object> o = objc::objc_getAssociatedObject(self, Getter->sel());
        if (auto* d = objc::dyn<NSMutableDictionary>(o.get())) return Ref(d);
        Ref<NSMutableDictionary> made = NSMutableDictionary::dictionary();
        // The new dictionary has to be stored before it is returned. Otherwise record would write
        // into an object that nobody finds again.
        objc::objc_setAssociatedObject(self, Getter->sel(), made.get(), objc::OBJC_ASSOCIATION_RETAIN_NONATOMIC);
        return made;
    }
    template <const objc::Sel<Ref<NSMutableDictionary>()>* Getter>
    static void set(UICollectionViewFlowLayout* self, NSMutableDictionary* d) {
        // The association retains the dictionary; null removes the association and releases what
        // was held.
        objc::objc_setAssociatedObject(self, Getter->sel(), d, objc::OBJC_ASSOCIATION_RETAIN_NONATOMIC);
    }

    // "base-subclass" texts of one index path.
    static Ref<NSDictionary> entry(Attrs* base, Attrs* sub) {
        // The platform's text always comes first. The dash only joins the two and may also be a
        // minus sign: z indexes 0 and -1 give "0--1", so the text is meant for reading and not for
        // splitting at the first dash.
        auto pair = [](const Ref<NSString>& a, const Ref<NSString>& b) { return NSString::stringWithFormat("%@-%@", a, b); };
        auto num = [](const Ref<NSNumber>& n) { return n->description(); };
        auto out = NSMutableDictionary::dictionary();
        // A kind exists for supplementary and decoration views but not for cells, and a dictionary
        // can't hold null, so the key is simply absent for cells.
        if (Ref<NSString> kind = base->representedElementKind()) out->setObject(kind, "kind"_ns);
        // For example, an item that the subclass moves right by 10 points reads "{{0, 0}, {100,
        // 50}}-{{10, 0}, {100, 50}}".
        out->setObject(pair(NSStringFromCGRect(base->frame()), NSStringFromCGRect(sub->frame())), "frame"_ns);
        out->setObject(pair(NSStringFromCGSize(base->size()), NSStringFromCGSize(sub->size())), "size"_ns);
        out->setObject(pair(NSStringFromCGPoint(objc::send(base, Attrs::sel::center)), NSStringFromCGPoint(objc::send(sub, Attrs::sel::center))),
                       "center"_ns);
        out->setObject(pair(NSStringFromCGAffineTransform(objc::send(base, Attrs::sel::transform)),
                            NSStringFromCGAffineTransform(objc::send(sub, Attrs::sel::transform))),
                       "transform"_ns);
        out->setObject(pair(NSStringFromCATransform3D(objc::send(base, Attrs::sel::transform3D)),
                            NSStringFromCATransform3D(objc::send(sub, Attrs::sel::transform3D))),
                       "transform3D"_ns);
        out->setObject(pair(num(NSDouble(objc::send(base, Attrs::sel::alpha))), num(NSDouble(objc::send(sub, Attrs::sel::alpha)))), "alpha"_ns);
        out->setObject(pair(num(NSInt(base->zIndex())), num(NSInt(sub->zIndex()))), "zIndex"_ns);
        out->setObject(pair(num(NSBool(objc::send(base, Attrs::sel::isHidden))), num(NSBool(objc::send(sub, Attrs::sel::isHidden)))),
                       "isHidden"_ns);
        return out;
    }
    // Each way out returns an immutable dictionary, empty when there is nothing to compare, never
    // null.
    static Ref<NSDictionary> kzt_layoutAttributesWithCategory(UICollectionViewFlowLayout* self, unsigned long category) {
        auto out = NSMutableDictionary::dictionary();
        // Without this limit a category such as 3 would fall into the last branch of recorded and
        // be answered with the decoration views. The type is unsigned, so no lower limit is
        // needed.
        if (category > UICollectionElementCategoryDecorationView) return NSDictionary::dictionaryWithDictionary(out);
        Ref<NSMutableDictionary> base = recorded(self, "original"_ns, category);
        Ref<NSMutableDictionary> sub = recorded(self, "subclass"_ns, category);
        // An empty subclass side means that no recorded subclass has answered in this category
        // since the last clearing, for instance with a plain flow layout. There is nothing to set
        // against the platform's answers then.
        if (!sub || !sub->count()) return NSDictionary::dictionaryWithDictionary(out);
        // The walk goes over the original side, so a path that only the subclass answered, such as
        // an item it adds without asking super, is not in the result either.
        base->forEach([&](id key, id value) {
            auto* path = objc::dyn<NSIndexPath>(key);
            auto* b = objc::dyn<Attrs>(value);
            auto* s = objc::dyn<Attrs>(sub->objectForKey(key));
            // A path the subclass never answered is not reported: zero values would read as hidden.
            if (!path || !b || !s) return;
            // Section 1 and row 3 give the key "1-3".
            out->setObject(entry(b, s), NSString::stringWithFormat("%ld-%ld", path->sectionValue(), path->rowValue()));
        });
        return NSDictionary::dictionaryWithDictionary(out);
    }
    static Ref<NSDictionary> kzt_allLayoutAttributes(UICollectionViewFlowLayout* self) {
        auto out = NSMutableDictionary::dictionary();
        // The keys hold section and row but no category, and addEntriesFromDictionary replaces
        // equal keys. The order therefore decides which entry stays: with "0-0" in all three, the
        // supplementary view's entry is the one returned.
        for (unsigned long c : {0ul, 2ul, 1ul}) out->addEntriesFromDictionary(objc::send(self, UICollectionViewFlowLayout_KZT::sel::kzt_layoutAttributesWithCategory, c));
        return out;
    }

    static Ref<NSArray> kzt_propertyDescriptions(Class self) {
        auto d = [](NSString* name, NSString* runtime, NSString* logical, NSString* format) {
            return KZTPropertyDescription(name, runtime, logical, format);
        };
        // self may be a subclass that inherited this method, so the class that owns the category
        // is passed beside it. The inherited descriptions come first and the flow layout's own are
        // added to them.
        Ref<NSArray> base = KZTBasePropertyDescriptions(self, UICollectionViewFlowLayout::class_());
        return KZTAppendPropertyDescriptions(
            base, {d(kMinimumLineSpacing, "CGFloat"_ns, KZTLogicalPropertyTypeNumber, KZTPropertyFormatCGFloat),
                   d(kMinimumInteritemSpacing, "CGFloat"_ns, KZTLogicalPropertyTypeNumber, KZTPropertyFormatCGFloat),
                   d(kItemSize, "CGSize"_ns, KZTLogicalPropertyTypeSize, KZTPropertyFormatCGf2),
                   d(kEstimatedItemSize, "CGSize"_ns, KZTLogicalPropertyTypeSize, KZTPropertyFormatCGf2),
                   d(kScrollDirection, "UICollectionViewScrollDirection"_ns, KZTLogicalPropertyTypeNumber, KZTPropertyFormatInteger),
                   d(kHeaderReferenceSize, "CGSize"_ns, KZTLogicalPropertyTypeSize, KZTPropertyFormatCGf2),
                   d(kFooterReferenceSize, "CGSize"_ns, KZTLogicalPropertyTypeSize, KZTPropertyFormatCGf2),
                   d(kSectionInset, "UIEdgeInsets"_ns, KZTLogicalPropertyTypeInsets, KZTPropertyFormatCGf4),
                   d(kSectionInsetReference, "UICollectionViewFlowLayoutSectionInsetReference"_ns, KZTLogicalPropertyTypeEnum,
                     KZTPropertyFormatInteger),
                   d(kPinHeaders, "bool"_ns, KZTLogicalPropertyTypeBool, KZTPropertyFormatBool),
                   d(kPinFooters, "bool"_ns, KZTLogicalPropertyTypeBool, KZTPropertyFormatBool)});
    }
    // Names are compared by content, so any string with the same text will do. Scalars are boxed
    // as numbers and structures as NSValue, because the result must be an object.
    static Ref<NSObject> kzt_valueForPropertyWithName_onObject(Class self, NSString* name, id object) {
        if (auto* l = objc::dyn<UICollectionViewFlowLayout>(object)) {
            if (name->isEqualToString(kMinimumLineSpacing)) return NSDouble(objc::send(l, FL::minimumLineSpacing));
            if (name->isEqualToString(kMinimumInteritemSpacing)) return NSDouble(objc::send(l, FL::minimumInteritemSpacing));
            if (name->isEqualToString(kItemSize)) return NSValue::valueWith(CGSize(objc::send(l, FL::itemSize)));
            if (name->isEqualToString(kEstimatedItemSize)) return NSValue::valueWith(CGSize(objc::send(l, FL::estimatedItemSize)));
            if (name->isEqualToString(kScrollDirection)) return NSInt(objc::send(l, FL::scrollDirection));
            if (name->isEqualToString(kHeaderReferenceSize)) return NSValue::valueWith(CGSize(objc::send(l, FL::headerReferenceSize)));
            if (name->isEqualToString(kFooterReferenceSize)) return NSValue::valueWith(CGSize(objc::send(l, FL::footerReferenceSize)));
            if (name->isEqualToString(kSectionInset)) return NSValue::valueWith(UIEdgeInsets(objc::send(l, FL::sectionInset)));
            if (name->isEqualToString(kSectionInsetReference)) return NSInt(objc::send(l, FL::sectionInsetReference));
            if (name->isEqualToString(kPinHeaders)) return NSBool(objc::send(l, FL::sectionHeadersPinToVisibleBounds));
            if (name->isEqualToString(kPinFooters)) return NSBool(objc::send(l, FL::sectionFootersPinToVisibleBounds));
        }
        // Reached for a name that is not one of the flow layout's, and also when the object is not
        // a flow layout at all.
        return KZTBaseValueForProperty(self, UICollectionViewFlowLayout::class_(), name, object);
    }
};

// The base must come first. A subclass without its own override takes over the inherited method as
// its previous implementation, and by then that has to be the base's recorder, or the original
// side would stay empty for it.
OBJC_CATEGORY_LOAD(UICollectionViewFlowLayout, KZT) {
    using Impl = UICollectionViewFlowLayout_KZT::Impl;
    Impl::swizzleLayoutAttributes(cls, "original"_ns);
    for (Class sub : strictSubclasses(cls)) Impl::swizzleLayoutAttributes(sub, "subclass"_ns);
    // One replacement on the base is enough for clearing: subclasses reach it by inheriting
    // prepareLayout or by calling super from their own.
    Impl::previousPrepareLayout = KZTReplaceMethod<&Impl::prepareLayout>(cls, UICollectionViewLayout::sel::prepareLayout);
}

OBJC_CATEGORY(UICollectionViewFlowLayout, KZT) {
    using Impl = UICollectionViewFlowLayout_KZT::Impl;
    using sel = UICollectionViewFlowLayout_KZT::sel;
    // Each set is instantiated with the getter's selector but registered under the setter's. A
    // mismatched pair would compile and then write to, or clear, another property's dictionary.
    objc::methods(cls, {
        objc::method<&Impl::get<&sel::kzt_originalCellAttributes>>(sel::kzt_originalCellAttributes),
        objc::method<&Impl::set<&sel::kzt_originalCellAttributes>>(sel::setKzt_originalCellAttributes),
        objc::method<&Impl::get<&sel::kzt_subclassCellAttributes>>(sel::kzt_subclassCellAttributes),
        objc::method<&Impl::set<&sel::kzt_subclassCellAttributes>>(sel::setKzt_subclassCellAttributes),
        objc::method<&Impl::get<&sel::kzt_originalSupplementaryViewsAttributes>>(sel::kzt_originalSupplementaryViewsAttributes),
        objc::method<&Impl::set<&sel::kzt_originalSupplementaryViewsAttributes>>(sel::setKzt_originalSupplementaryViewsAttributes),
        objc::method<&Impl::get<&sel::kzt_subclassSupplementaryViewsAttributes>>(sel::kzt_subclassSupplementaryViewsAttributes),
        objc::method<&Impl::set<&sel::kzt_subclassSupplementaryViewsAttributes>>(sel::setKzt_subclassSupplementaryViewsAttributes),
        objc::method<&Impl::get<&sel::kzt_originalDecorationViewsAttributes>>(sel::kzt_originalDecorationViewsAttributes),
        objc::method<&Impl::set<&sel::kzt_originalDecorationViewsAttributes>>(sel::setKzt_originalDecorationViewsAttributes),
        objc::method<&Impl::get<&sel::kzt_subclassDecorationViewsAttributes>>(sel::kzt_subclassDecorationViewsAttributes),
        objc::method<&Impl::set<&sel::kzt_subclassDecorationViewsAttributes>>(sel::setKzt_subclassDecorationViewsAttributes),
        OBJC_METHOD(kzt_layoutAttributesWithCategory),
        OBJC_METHOD(kzt_allLayoutAttributes),
        objc::classMethod<&Impl::kzt_propertyDescriptions>(KZTObjectProtocol::sel::kzt_propertyDescriptions),
        objc::classMethod<&Impl::kzt_valueForPropertyWithName_onObject>(KZTObjectProtocol::sel::kzt_valueForPropertyWithName_onObject),
    });
}
