/*
 * Sets every cell up for observation as it is initialised and answers four extra properties about
 * a cell on request. The load block swaps in two initialisers and keeps the displaced ones, which
 * the replacements call with unchanged arguments. The prepared index path is state kept on the
 * cell itself as an associated object, and the index path lookup turns to it only when the cell's
 * table gives no answer. Property names outside the four, and objects that are not cells, go on to
 * the base lookup.
 */
#include "Encoders/Lists/UITableViewCell+KZT.h"

#include "Encoders/Protocol/NSObject+KZT.h"
#include "Foundation/NSKeyedArchiver.h"
#include "Support/KZTGuardedKeyValue.h"
#include "Support/KZT_Swizzle.h"
#include "UIKit/UITableView.h"

NSString* const KZTTableViewCellIndexPathPropertyName = "kztTableViewCellIndexPath"_ns;
NSString* const KZTSeparatorInsetPropertyName = "kztSeparatorInset"_ns;
NSString* const KZTTableViewCellStylePropertyName = "kztTableViewCellStyle"_ns;
NSString* const KZTTableViewCellAccessoryViewPropertyName = "kztTableViewCellAccessoryView"_ns;

namespace {
}  // namespace

struct UITableViewCell_KZT::Impl {
    // Filled by the load block with the displaced initialisers. The replacements call them without
    // a check, so they must be set before a hooked initialiser runs.
    static inline objc::Imp<Ref<UITableViewCell>(long, NSString*)> previousInitWithStyle;
    static inline objc::Imp<Ref<UIView>(NSCoder*)> previousInitWithCoder;
    static Ref<UITableViewCell> initWithStyle_reuseIdentifier(UITableViewCell* self, long style, NSString* identifier) {
        ::kzt_setUpObservation(self);
        // The previous initialiser's own result is returned, so the caller gets exactly the object
        // it would get without the hook.
        return previousInitWithStyle(self, UITableViewCell::sel::initWithStyle_reuseIdentifier, style, identifier);
    }
    // Typed as returning a view, not a cell, because the selector is declared on UIView and the
    // saved implementation has to have the same signature.
    static Ref<UIView> initWithCoder(UITableViewCell* self, NSCoder* coder) {
        ::kzt_setUpObservation(self);
        return previousInitWithCoder(self, UIView::sel::initWithCoder, coder);
    }
    static Ref<NSIndexPath> kzt_forcePreparedIndexPath(UITableViewCell* self) {
        // The getter's selector doubles as the association key, so the setter must use this one
        // and not its own. A cell that was never prepared gives null.
        Ref<objc_object> o = objc::objc_getAssociatedObject(self, UITableViewCell_KZT::sel::kzt_forcePreparedIndexPath.sel());
        return objc::dyn<NSIndexPath>(o.get());
    }
    static void setKzt_forcePreparedIndexPath(UITableViewCell* self, NSIndexPath* path) {
        // The cell retains the path and lets go of the one before; storing null clears the entry.
        objc::objc_setAssociatedObject(self, UITableViewCell_KZT::sel::kzt_forcePreparedIndexPath.sel(), path, objc::OBJC_ASSOCIATION_RETAIN_NONATOMIC);
    }
    // The index path the cell's table lists it at, else the one it was last prepared for.
    static Ref<NSString> indexPathText(UITableViewCell* cell) {
        Ref<NSObject> table = KZTGuardedValueForKey(cell, "tableView"_ns);
        Ref<NSIndexPath> path;
        // UIKit returns no index path for a cell that is not visible in the table, which is why
        // the prepared path is needed as a second source.
        if (auto* t = objc::dyn<UITableView>(table.get())) path = t->indexPathForCell(cell);
        if (!path) path = objc::send(cell, UITableViewCell_KZT::sel::kzt_forcePreparedIndexPath);
        if (!path) return nullptr;
        // Section 2, row 5 gives "2-5". The casts match the %lu format.
        return NSString::stringWithFormat("%lu-%lu", static_cast<unsigned long>(path->sectionValue()),
                                          static_cast<unsigned long>(path->rowValue()));
    }
    static Ref<NSArray> kzt_propertyDescriptions(Class self) {
        Ref<NSArray> base = KZTBasePropertyDescriptions(self, UITableViewCell::class_());
        return KZTAppendPropertyDescriptions(
            base, {KZTPropertyDescription(KZTTableViewCellIndexPathPropertyName, "NSString"_ns, KZTLogicalPropertyTypeString, KZTPropertyFormatString),
                   KZTPropertyDescription(KZTSeparatorInsetPropertyName, "UIEdgeInsets"_ns, KZTLogicalPropertyTypeInsets, KZTPropertyFormatCGf4),
                   KZTPropertyDescription(KZTTableViewCellStylePropertyName, "UITableViewCellStyle"_ns, KZTLogicalPropertyTypeEnum,
                                          KZTPropertyFormatInteger),
                   KZTPropertyDescription(KZTTableViewCellAccessoryViewPropertyName, nil, KZTLogicalPropertyTypeObjectInfo,
                                          KZTPropertyFormatObjectInfo)});
    }
    static Ref<NSObject> kzt_valueForPropertyWithName_onObject(Class self, NSString* name, id object) {
        if (auto* cell = objc::dyn<UITableViewCell>(object)) {
            // These are pointer comparisons: a string with the same text but another address
            // matches none of the four and falls through to the base lookup.
            if (name == KZTTableViewCellIndexPathPropertyName) return indexPathText(cell);
            if (name == KZTSeparatorInsetPropertyName) return KZTGuardedValueForKey(cell, "_separatorInset"_ns);
            if (name == KZTTableViewCellStylePropertyName) return KZTGuardedValueForKey(cell, "cellStyle"_ns);
            if (name == KZTTableViewCellAccessoryViewPropertyName) return Ref<NSObject>(cell->accessoryView());
        }
        return KZTBaseValueForProperty(self, UITableViewCell::class_(), name, object);
    }
};

OBJC_CATEGORY_LOAD(UITableViewCell, KZT) {
    using Impl = UITableViewCell_KZT::Impl;
    Impl::previousInitWithStyle = KZTReplaceMethod<&Impl::initWithStyle_reuseIdentifier>(cls, UITableViewCell::sel::initWithStyle_reuseIdentifier);
    Impl::previousInitWithCoder = KZTReplaceMethod<&Impl::initWithCoder>(cls, UIView::sel::initWithCoder);
}

OBJC_CATEGORY(UITableViewCell, KZT) {
    using Impl = UITableViewCell_KZT::Impl;
    using sel = UITableViewCell_KZT::sel;
    objc::methods(cls, {
        OBJC_METHOD(kzt_forcePreparedIndexPath),
        OBJC_METHOD(setKzt_forcePreparedIndexPath),
        objc::classMethod<&Impl::kzt_propertyDescriptions>(KZTObjectProtocol::sel::kzt_propertyDescriptions),
        objc::classMethod<&Impl::kzt_valueForPropertyWithName_onObject>(KZTObjectProtocol::sel::kzt_valueForPropertyWithName_onObject),
    });
}
