/*
 * Makes a table view readable to the capture: it lists the table's properties, reads their values,
 * and reports what its delegate and data source answer for sections and rows. Hooks installed at
 * load keep what the table would not give back later, such as the header and footer view of a
 * section and the section content inset, in objects associated with the table, and the property
 * lookup reads them from there. Setting a delegate also wraps its row-height method, so that a row
 * as tall as the table keeps its viewport height while the table is resized. Delegate and data
 * source are questioned for results only when the table is in a window and its counts agree with
 * the data source.
 */
#include "Encoders/Lists/UITableView+KZT.h"

#include <set>

#include "Encoders/Lists/UIScrollView+KZT.h"
#include "Encoders/Lists/UITableViewCell+KZT.h"
#include "Encoders/Protocol/NSObject+KZT.h"
#include "Foundation/NSJSONSerialization.h"
#include "Foundation/NSProcessInfo.h"
#include "Support/KZTGuardedKeyValue.h"
#include "Support/KZT_Swizzle.h"
#include "UIKit/UITableView.h"
#include "UIKit/UITableViewController.h"

// The 25 property names, in list order.
NSString* const KZTTableHeaderViewPropertyName = "kztTableHeaderView"_ns;
namespace {
NSString* const kFooterView = "kztTableFooterView"_ns;
NSString* const kSectionHeaderViews = "kztTableSectionHeaderViews"_ns;
NSString* const kSectionFooterViews = "kztTableSectionFooterViews"_ns;
// The names from here to kEditingStyle stand for yes/no values: whether the data source or
// delegate implements the method, not what the method returns. The returned values are reported
// apart, by kzt_instanceMethodsResultsDescriptions.
NSString* const kTitleForHeader = "kztDataSourceTitleForHeaderInSection"_ns;
NSString* const kTitleForFooter = "kztDataSourceTitleForFooterInSection"_ns;
NSString* const kIndexTitles = "kztDataSourceSectionIndexTitles"_ns;
NSString* const kCanEdit = "kztDataSourceCanEditRowAtIndexPath"_ns;
NSString* const kViewForHeader = "kztDelegateViewForHeaderInSection"_ns;
NSString* const kViewForFooter = "kztDelegateViewForFooterInSection"_ns;
NSString* const kHeightForRow = "kztDelegateHeightForRowAtIndexPath"_ns;
NSString* const kEstimatedHeightForRow = "kztDelegateEstimatedHeightForRowAtIndexPath"_ns;
NSString* const kHeightForHeader = "kztDelegateHeightForHeaderInSection"_ns;
NSString* const kHeightForFooter = "kztDelegateHeightForFooterInSection"_ns;
NSString* const kWillDisplayHeader = "kztDelegateWillDisplayHeaderViewForSection"_ns;
NSString* const kWillDisplayFooter = "kztDelegateWillDisplayFooterViewForSection"_ns;
NSString* const kEditingStyle = "kztDelegateEditingStyleForRowAtIndexPath"_ns;
NSString* const kEstimatedRowHeight = "kztEstimatedRowHeight"_ns;
NSString* const kEstimatedHeaderHeight = "kztEstimatedSectionHeaderHeight"_ns;
NSString* const kEstimatedFooterHeight = "kztEstimatedSectionFooterHeight"_ns;
NSString* const kIsEditing = "kztIsEditing"_ns;
NSString* const kSectionContentInset = "kztSectionContentInset"_ns;
NSString* const kReadableWidth = "kztCellLayoutMarginsFollowReadableWidth"_ns;
NSString* const kStaticDataSource = "kztHasStaticDataSource"_ns;

using Height = objc::Imp<CGFloat(UITableView*, NSIndexPath*)>;

// The protocol methods asked for here are optional, so this test has to come before each send. A
// null object answers nothing, which spares the callers a null check of their own.
bool answers(NSObject* o, SEL s) { return o && objc::send(o, NSObject::sel::respondsToSelector, s); }

// Whether the table's data source or delegate answers the selector (false without one).
bool dataSourceAnswers(UITableView* t, SEL s) {
    // The Ref holds the data source for the length of the query, since the table itself does not
    // own it.
    Ref<NSObject> ds = t->dataSource();
    return answers(ds.get(), s);
}
bool delegateAnswers(UITableView* t, SEL s) {
    Ref<NSObject> d = t->delegate();
    return answers(d.get(), s);
}

// Pairs one description with its value. The value may be null, for instance the title of a section
// for which the data source gives none.
Ref<NSDictionary> result(const Ref<NSString>& name, NSString* runtime, NSString* logical, NSString* format, const Ref<objc_object>& value) {
    return KZTPropertyDescriptionWithValue(name.get(), runtime, logical, format, value.get());
}
// Builds the name of a single result from its position: section 2 gives "base-2", and section 2
// with row 5 gives "base-2-5". A negative row means that the result belongs to the whole section.
Ref<NSString> named(const char* base, long section, long row = -1) {
    return row < 0 ? NSString::stringWithFormat("%s-%ld", base, section) : NSString::stringWithFormat("%s-%ld-%ld", base, section, row);
}

// The classes whose row heights carry the substitution, and the implementations installed.
std::set<Class>& graftedClasses() {
    // A local static is built on first use, so the set is ready even if a delegate is set while
    // other static objects are still being initialised.
    static std::set<Class> classes;
    return classes;
}
std::set<objc::IMP>& graftedImps() {
    // Holds the wrapped implementations as well as the classes, because a subclass that inherits a
    // wrapped method is a different class with the same implementation.
    static std::set<objc::IMP> imps;
    return imps;
}

}  // namespace

struct UITableView_KZT::Impl {
    // The implementations that the hooks replaced, filled in at load. A hook on a private method
    // is installed only together with its field here, so a field left empty belongs to a hook that
    // never runs.
    static inline objc::Imp<Ref<UITableView>(CGRect, long)> previousInit;
    static inline objc::Imp<Ref<UIView>(long)> previousHeaderView, previousFooterView;
    static inline objc::Imp<void(UIEdgeInsets)> previousSetSectionContentInset;
    static inline objc::Imp<void(bool)> previousSetTopSeparator;
    static inline objc::Imp<Ref<UITableViewCell>(NSIndexPath*, bool)> previousPreparedCell;
    static inline objc::Imp<void(id)> previousSetDelegate;

    // Hooks ------------------------------------------------------------------------------------------
    static Ref<UITableView> initWithFrame_style(UITableView* self, CGRect frame, long style) {
        ::kzt_setUpObservation(self);
        // The hook must return what the previous initialiser returns, since an initialiser may
        // hand back another object than the one it was sent to.
        return previousInit(self, UITableView::sel::initWithFrame_style, frame, style);
    }
    // Stores the view under its boxed section number in the map that the given getter returns. A
    // section asked for again replaces its earlier entry, so the map holds the latest view.
    static void record(UITableView* self, const objc::Sel<Ref<NSMapTable>()>& map, long section, UIView* view) {
        Ref<NSMapTable> table = objc::send(self, map);
        Ref<NSNumber> key = NSInt(section);
        table->setObject(view, key.get());
    }
    static Ref<UIView> _delegateViewForHeaderInSection(UITableView* self, long section) {
        // The view is taken from the previous implementation and returned unchanged; recording it
        // is the only addition. Asking the delegate again at capture time could create a new view
        // instead of finding the one on screen.
        Ref<UIView> view = previousHeaderView(self, UITableView::sel::_delegateViewForHeaderInSection, section);
        record(self, UITableView_KZT::sel::kzt_viewForHeaderInSectionMapTable, section, view.get());
        return view;
    }
    static Ref<UIView> _delegateViewForFooterInSection(UITableView* self, long section) {
        Ref<UIView> view = previousFooterView(self, UITableView::sel::_delegateViewForFooterInSection, section);
        record(self, UITableView_KZT::sel::kzt_viewForFooterInSectionMapTable, section, view.get());
        return view;
    }
    static void _setSectionContentInset(UITableView* self, UIEdgeInsets inset) {
        // The table takes the inset first, then the same value is kept boxed for the property
        // kztSectionContentInset.
        previousSetSectionContentInset(self, UITableView::sel::_setSectionContentInset, inset);
        objc::send(self, UITableView_KZT::sel::setKzt_sectionContentInset, NSValue::valueWith(inset));
    }
    // True only when the table is in a window whose class has the kzt_capturing method and that
    // method says yes. The class is tested first because sending an unknown selector would raise
    // an exception.
    static bool windowIsCapturing(UITableView* self) {
        static SEL capturing = objc::sel_registerName("kzt_capturing");
        UIView* window = objc::send(self, UIView::sel::window);
        return window && objc::class_respondsToSelector(objc::object_getClass(window), capturing) && objc::sendNamed<bool>(window, capturing);
    }
    static void _setShouldAdjustLayoutToDrawTopSeparator(UITableView* self, bool flag) {
        // During a capture, a table that is not plain and sits below two navigation levels ignores
        // a request to turn the flag off, so the flag keeps its earlier value. Turning it on
        // always goes through. The cheap tests stand first, and the walk through the controllers
        // runs only when they hold.
        if (!flag && self->style() != UITableViewStylePlain && windowIsCapturing(self) && objc::send(self, UITableView_KZT::sel::kzt_outerNavigationController))
            return;
        previousSetTopSeparator(self, UITableView::sel::_setShouldAdjustLayoutToDrawTopSeparator, flag);
    }
    static Ref<UITableViewCell> _createPreparedCellForRowAtIndexPath_willDisplay(UITableView* self, NSIndexPath* path, bool willDisplay) {
        Ref<UITableViewCell> cell = previousPreparedCell(self, UITableView::sel::_createPreparedCellForRowAtIndexPath_willDisplay, path, willDisplay);
        // The cell is told its index path at creation, whether or not it is about to be displayed.
        // The previous implementation may return no cell, and then there is nothing to mark.
        if (cell) objc::send(cell.get(), UITableViewCell_KZT::sel::setKzt_forcePreparedIndexPath, path);
        return cell;
    }
    static void setDelegate(UITableView* self, id delegate) {
        // The wrapping comes before the assignment, so the table cannot ask the new delegate for a
        // row height before the substitution is in place. A null delegate passes through:
        // kztWillSetDelegate returns early and the table is still given the null.
        objc::send(self, UITableView_KZT::sel::kztWillSetDelegate, delegate);
        previousSetDelegate(self, UIScrollView::sel::setDelegate, delegate);
    }

    // The row-height substitution, grafted once per delegate class.
    static void kztWillSetDelegate(UITableView*, id delegate) {
        const SEL heightSel = UITableView::sel::tableView_heightForRowAtIndexPath.sel();
        // A delegate without the height method is left alone; adding one would change how the
        // table sizes its rows.
        if (!answers(static_cast<NSObject*>(delegate), heightSel)) return;
        Class cls = objc::send(delegate, NSObject::sel::class_);
        // Wraps a class once. The first test stops a second delegate of the same class, the second
        // a subclass that inherits the wrapped method. Without them each assignment would add
        // another layer around the same method.
        if (graftedClasses().count(cls) || graftedImps().count(objc::lookUpImp(cls, heightSel))) return;
        // The block needs the implementation it replaces, but that is known only once the
        // replacement returns. The shared holder is captured empty and filled by the assignment;
        // capturing the Imp by value would keep the empty one.
        auto previous = std::make_shared<Height>();
        *previous = KZTReplaceMethodWithBlock<CGFloat(UITableView*, NSIndexPath*)>(
            cls, heightSel, [previous](id receiver, UITableView* table, NSIndexPath* path) -> CGFloat {
                CGFloat h = (*previous)(receiver, UITableView::sel::tableView_heightForRowAtIndexPath.sel(), table, path);
                if (!table) return h;
                Ref<NSValue> viewport = objc::send(table, UIScrollView_KZT::sel::kztViewportFrame);
                // A row exactly as tall as the table is taken to be a full-height row. With a
                // viewport 800 high and the table resized to 2400, a delegate that returns the
                // table's height gives 2400, and 800 is returned instead; a row of 44 stays 44.
                // Outside a capture there is no viewport frame and the height is unchanged.
                if (viewport && table->frame().size.height == h) return viewport->value<CGRect>().size.height;
                return h;
            });
        graftedClasses().insert(cls);
        // Looked up after the replacement, so it is the wrapper that is stored and not the
        // delegate's own method.
        graftedImps().insert(objc::lookUpImp(cls, heightSel));
    }
    // Finds the navigation controller around the table's own one: from the table's controller to
    // its navigation controller, to that one's parent, to the parent's navigation controller. If
    // stack B sits in a container pushed on stack A, the result is A. With a single stack, or when
    // any link is missing, it is null.
    static UINavigationController* kzt_outerNavigationController(UITableView* self) {
        Ref<NSObject> owner = KZTGuardedValueForKey(self, "_viewControllerForAncestor"_ns);
        auto* vc = objc::dyn<UIViewController>(owner.get());
        if (!vc) return nullptr;
        UINavigationController* nav = objc::send(vc, UIViewController::sel::navigationController);
        if (!nav) return nullptr;
        UIViewController* parent = objc::send(nav, UIViewController::sel::parentViewController);
        return parent ? objc::send(parent, UIViewController::sel::navigationController) : nullptr;
    }

    // State ----------------------------------------------------------------------------------------------
    static Ref<NSMapTable> map(UITableView* self, SEL key) {
        // The getter's selector serves as the association key, which is unique in the process and
        // keeps the header and footer maps apart.
        Ref<objc_object> o = objc::objc_getAssociatedObject(self, key);
        if (auto* existing = objc::dyn<NSMapTable>(o.get())) return Ref(existing);
        // Made on the first request, so a getter never returns null. The views are held weakly:
        // the map does not prolong their life, and a view that has gone reads as absent.
        Ref<NSMapTable> made = NSMapTable::strongToWeakObjectsMapTable();
        objc::objc_setAssociatedObject(self, key, made.get(), objc::OBJC_ASSOCIATION_RETAIN_NONATOMIC);
        return made;
    }
    static Ref<NSMapTable> kzt_viewForHeaderInSectionMapTable(UITableView* self) { return map(self, UITableView_KZT::sel::kzt_viewForHeaderInSectionMapTable.sel()); }
    static Ref<NSMapTable> kzt_viewForFooterInSectionMapTable(UITableView* self) { return map(self, UITableView_KZT::sel::kzt_viewForFooterInSectionMapTable.sel()); }
    static Ref<NSValue> kzt_sectionContentInset(UITableView* self) {
        // Null until the section inset hook has run once for this table.
        Ref<objc_object> o = objc::objc_getAssociatedObject(self, UITableView_KZT::sel::kzt_sectionContentInset.sel());
        return objc::dyn<NSValue>(o.get());
    }
    static void setKzt_sectionContentInset(UITableView* self, NSValue* v) {
        objc::objc_setAssociatedObject(self, UITableView_KZT::sel::kzt_sectionContentInset.sel(), v, objc::OBJC_ASSOCIATION_COPY_NONATOMIC);
    }
    // {"section": "%p" of the view}; sections whose view is gone are left out.
    static Ref<NSString> kzt_encodedStringFromMapTable(Class, NSMapTable* table) {
        auto dict = NSMutableDictionary::dictionary();
        if (table)
            for (NSNumber* key : table->keyEnumeratorAllObjects()->of<NSNumber>())
                if (Ref<objc_object> view = table->objectForKey(key)) dict->setObject(kzt_id(view.get()), NSStr(std::to_string(key->integerValue())));
        Ref<NSData> data = NSJSONSerialization::dataWithJSONObject(dict, 0);
        return data ? NSString::stringWithData(data.get(), NSUTF8StringEncoding) : nullptr;
    }

    // Data-source checks ---------------------------------------------------------------------------------
    static bool kzt_isDataSourceLoaded(UITableView* self) {
        Ref<NSObject> ds = self->dataSource();
        // The section counts are compared first, so that the loop below does not ask the data
        // source about a section it no longer has. A data source without this optional method
        // skips the comparison.
        if (answers(ds.get(), UITableView::sel::numberOfSectionsInTableView.sel()) &&
            objc::send(ds.get(), UITableView::sel::numberOfSectionsInTableView, self) != self->numberOfSections())
            return false;
        for (long s = 0; s < self->numberOfSections(); ++s) {
            long rows = answers(ds.get(), UITableView::sel::tableView_numberOfRowsInSection.sel())
                            ? objc::send(ds.get(), UITableView::sel::tableView_numberOfRowsInSection, self, s) : 0;
            if (rows != self->numberOfRowsInSection(s)) return false;
        }
        return true;
    }
    // Only a UITableViewController acting as the data source can qualify; it does when its private
    // static data source is set. The guarded read is used because the key is not public.
    static bool kzt_hasStaticDataSource(UITableView* self) {
        Ref<NSObject> ds = self->dataSource();
        if (!ds || !ds->isKindOfClass(UITableViewController::class_())) return false;
        return KZTGuardedValueForKey(ds.get(), "_staticDataSource"_ns) != nullptr;
    }

    // Results --------------------------------------------------------------------------------------------
    static Ref<NSArray> kzt_instanceMethodsResultsDescriptions(UITableView* self) {
        auto out = NSMutableArray::array();
        // A table outside a window reports nothing, not even its selection.
        if (!objc::send(self, UIView::sel::window)) return out;
        Ref<NSObject> ds = self->dataSource(), d = self->delegate();
        // Both groups of results depend on this one check, the delegate's too, because its methods
        // are called with index paths built from the data source's counts. Without a data source
        // neither group is gathered.
        bool loaded = ds && objc::send(self, UITableView_KZT::sel::kzt_isDataSourceLoaded);
        if (d && loaded) out->addObjectsFromArray(objc::send(self, UITableView_KZT::sel::kzt_delegateMethodsResultsDescriptions));
        if (loaded) out->addObjectsFromArray(objc::send(self, UITableView_KZT::sel::kzt_dataSourceMethodsResultsDescriptions));
        // The selection comes from the table itself and so does not depend on the check above.
        // Only selected rows get an entry, always true; a row without one is not selected.
        if (Ref<NSArray> selected = self->indexPathsForSelectedRows())
            for (NSIndexPath* p : selected->of<NSIndexPath>())
                out->addObject(result(named("kztIndexPathForSelectedRows", p->sectionValue(), p->rowValue()), "bool"_ns, KZTLogicalPropertyTypeBool,
                                      KZTPropertyFormatBool, NSBool(true)));
        return out;
    }
    // Gives 0 for a null data source or one that lacks the method, so the row loops of the callers
    // do not run at all.
    static long dataSourceRows(UITableView* self, NSObject* ds, long s) {
        return answers(ds, UITableView::sel::tableView_numberOfRowsInSection.sel()) ? objc::send(ds, UITableView::sel::tableView_numberOfRowsInSection, self, s) : 0;
    }
    static Ref<NSArray> kzt_delegateMethodsResultsDescriptions(UITableView* self) {
        auto out = NSMutableArray::array();
        Ref<NSObject> d = self->delegate(), ds = self->dataSource();
        if (!d) return out;
        // The table's own section count also limits the questions put to the data source, which is
        // sound because the caller has just found the two equal.
        long sections = self->numberOfSections();
        auto number = [&](const Ref<NSString>& name, CGFloat v) {
            out->addObject(result(name, "CGFloat"_ns, KZTLogicalPropertyTypeNumber, KZTPropertyFormatCGFloat, NSDouble(v)));
        };
        // The call goes through the wrapped method when the delegate's class has one, so during a
        // capture a full-height row is reported with its viewport height, as the table itself sees
        // it.
        if (answers(d.get(), UITableView::sel::tableView_heightForRowAtIndexPath.sel()))
            for (long s = 0; s < sections; ++s)
                for (long r = 0, n = dataSourceRows(self, ds.get(), s); r < n; ++r)
                    number(named("kztHeightForRowAtIndexPath", s, r),
                           objc::send(d.get(), UITableView::sel::tableView_heightForRowAtIndexPath, self, NSIndexPath::indexPathForRow(r, s)));
        if (answers(d.get(), UITableView::sel::tableView_estimatedHeightForRowAtIndexPath.sel()))
            for (long s = 0; s < sections; ++s)
                for (long r = 0, n = self->numberOfRowsInSection(s); r < n; ++r)
                    number(named("kztEstimatedHeightForRowAtIndexPath", s, r),
                           objc::send(d.get(), UITableView::sel::tableView_estimatedHeightForRowAtIndexPath, self, NSIndexPath::indexPathForRow(r, s)));
        // Headers and footers are asked for by section alone, so a section without rows gets its
        // entries too.
        if (answers(d.get(), UITableView::sel::tableView_heightForHeaderInSection.sel()))
            for (long s = 0; s < sections; ++s)
                number(named("kztHeightForHeaderInSection", s), objc::send(d.get(), UITableView::sel::tableView_heightForHeaderInSection, self, s));
        if (answers(d.get(), UITableView::sel::tableView_heightForFooterInSection.sel()))
            for (long s = 0; s < sections; ++s)
                number(named("kztHeightForFooterInSection", s), objc::send(d.get(), UITableView::sel::tableView_heightForFooterInSection, self, s));
        if (answers(d.get(), UITableView::sel::tableView_editingStyleForRowAtIndexPath.sel()))
            for (long s = 0; s < sections; ++s)
                for (long r = 0, n = dataSourceRows(self, ds.get(), s); r < n; ++r)
                    out->addObject(result(named("kztEditingStyleForRowAtIndexPath", s, r), "UITableViewCellEditingStyle"_ns,
                                          KZTLogicalPropertyTypeEnum, KZTPropertyFormatInteger,
                                          NSInt(objc::send(d.get(), UITableView::sel::tableView_editingStyleForRowAtIndexPath, self, NSIndexPath::indexPathForRow(r, s)))));
        return out;
    }
    static Ref<NSArray> kzt_dataSourceMethodsResultsDescriptions(UITableView* self) {
        auto out = NSMutableArray::array();
        Ref<NSObject> ds = self->dataSource();
        if (!ds) return out;
        long sections = self->numberOfSections();
        if (answers(ds.get(), UITableView::sel::sectionIndexTitlesForTableView.sel()))
            if (Ref<NSArray> titles = objc::send(ds.get(), UITableView::sel::sectionIndexTitlesForTableView, self))
                out->addObject(result("kztSectionIndexTitles"_ns, "NSArray"_ns, KZTLogicalPropertyTypeCustom, KZTPropertyFormatCustom, titles));
        // One loop serves headers and then footers, choosing selector and result name by the flag.
        // A data source that lacks one of the two methods is still asked for the other.
        for (bool header : {true, false}) {
            const auto& q = header ? UITableView::sel::tableView_titleForHeaderInSection : UITableView::sel::tableView_titleForFooterInSection;
            if (!answers(ds.get(), q.sel())) continue;
            for (long s = 0; s < sections; ++s) {
                Ref<NSString> title = objc::send(ds.get(), q, self, s);
                out->addObject(result(named(header ? "kztTitleForHeaderInSection" : "kztTitleForFooterInSection", s), "NSString"_ns,
                                      KZTLogicalPropertyTypeString, KZTPropertyFormatString, title));
            }
        }
        if (answers(ds.get(), UITableView::sel::tableView_canEditRowAtIndexPath.sel()))
            for (long s = 0; s < sections; ++s)
                for (long r = 0, n = dataSourceRows(self, ds.get(), s); r < n; ++r)
                    out->addObject(result(named("kztCanEditRowAtIndexPath", s, r), "bool"_ns, KZTLogicalPropertyTypeBool, KZTPropertyFormatBool,
                                          NSBool(objc::send(ds.get(), UITableView::sel::tableView_canEditRowAtIndexPath, self, NSIndexPath::indexPathForRow(r, s)))));
        return out;
    }

    // Descriptions -------------------------------------------------------------------------------------------
    static Ref<NSArray> kzt_propertyDescriptions(Class self) {
        auto d = [](NSString* name, NSString* runtime, NSString* logical, NSString* format) {
            return KZTPropertyDescription(name, runtime, logical, format);
        };
        auto b = [&](NSString* name) { return d(name, "bool"_ns, KZTLogicalPropertyTypeBool, KZTPropertyFormatBool); };
        auto f = [&](NSString* name) { return d(name, "CGFloat"_ns, KZTLogicalPropertyTypeNumber, KZTPropertyFormatCGFloat); };
        Ref<NSArray> base = KZTBasePropertyDescriptions(self, UITableView::class_());
        return KZTAppendPropertyDescriptions(
            base, {d(KZTTableHeaderViewPropertyName, nil, KZTLogicalPropertyTypeObjectInfo, KZTPropertyFormatObjectInfo),
                   d(kFooterView, nil, KZTLogicalPropertyTypeObjectInfo, KZTPropertyFormatObjectInfo),
                   d(kSectionHeaderViews, "NSString"_ns, KZTLogicalPropertyTypeString, KZTPropertyFormatString),
                   d(kSectionFooterViews, "NSString"_ns, KZTLogicalPropertyTypeString, KZTPropertyFormatString),
                   b(kTitleForHeader), b(kTitleForFooter), b(kIndexTitles), b(kCanEdit), b(kViewForHeader), b(kViewForFooter),
                   b(kHeightForRow), b(kEstimatedHeightForRow), b(kHeightForHeader), b(kHeightForFooter), b(kWillDisplayHeader),
                   b(kWillDisplayFooter), b(kEditingStyle), f(kEstimatedRowHeight), f(kEstimatedHeaderHeight), f(kEstimatedFooterHeight),
                   b(kIsEditing), d(KZTSeparatorInsetPropertyName, "UIEdgeInsets"_ns, KZTLogicalPropertyTypeInsets, KZTPropertyFormatCGf4),
                   d(kSectionContentInset, "UIEdgeInsets"_ns, KZTLogicalPropertyTypeInsets, KZTPropertyFormatCGf4), b(kReadableWidth),
                   b(kStaticDataSource)});
    }
    // Reads one property of a table. Names are compared as pointers, so the caller has to pass the
    // same string objects that the descriptions carry.
    static Ref<NSObject> value(Class self, NSString* name, UITableView* t) {
        struct Answer {
            NSString* name;
            const objc::SelBase* selector;
            bool delegate;
        };
        // Ties each yes/no property to the method it asks about and to the object asked: the
        // delegate when the flag is true, otherwise the data source. A further property of this
        // kind needs only a row here and an entry in kzt_propertyDescriptions.
        static const Answer kAnswers[] = {
            {kTitleForHeader, &UITableView::sel::tableView_titleForHeaderInSection, false},
            {kTitleForFooter, &UITableView::sel::tableView_titleForFooterInSection, false},
            {kIndexTitles, &UITableView::sel::sectionIndexTitlesForTableView, false},
            {kCanEdit, &UITableView::sel::tableView_canEditRowAtIndexPath, false},
            {kViewForHeader, &UITableView::sel::tableView_viewForHeaderInSection, true},
            {kViewForFooter, &UITableView::sel::tableView_viewForFooterInSection, true},
            {kHeightForRow, &UITableView::sel::tableView_heightForRowAtIndexPath, true},
            {kEstimatedHeightForRow, &UITableView::sel::tableView_estimatedHeightForRowAtIndexPath, true},
            {kHeightForHeader, &UITableView::sel::tableView_heightForHeaderInSection, true},
            {kHeightForFooter, &UITableView::sel::tableView_heightForFooterInSection, true},
            {kWillDisplayHeader, &UITableView::sel::tableView_willDisplayHeaderView_forSection, true},
            {kWillDisplayFooter, &UITableView::sel::tableView_willDisplayFooterView_forSection, true},
            {kEditingStyle, &UITableView::sel::tableView_editingStyleForRowAtIndexPath, true},
        };
        for (const Answer& a : kAnswers)
            if (name == a.name) return NSBool(a.delegate ? delegateAnswers(t, a.selector->sel()) : dataSourceAnswers(t, a.selector->sel()));
        if (name == KZTTableHeaderViewPropertyName) return Ref<NSObject>(objc::send(t, UITableView::sel::tableHeaderView));
        if (name == kFooterView) return Ref<NSObject>(objc::send(t, UITableView::sel::tableFooterView));
        // The encoder is a class method, so it is sent to the table's class. If no header was ever
        // recorded, the getter makes an empty map and the text is an empty object rather than
        // null.
        if (name == kSectionHeaderViews) return objc::send(objc::object_getClass(t), UITableView_KZT::sel::kzt_encodedStringFromMapTable, objc::send(t, UITableView_KZT::sel::kzt_viewForHeaderInSectionMapTable));
        if (name == kSectionFooterViews) return objc::send(objc::object_getClass(t), UITableView_KZT::sel::kzt_encodedStringFromMapTable, objc::send(t, UITableView_KZT::sel::kzt_viewForFooterInSectionMapTable));
        if (name == kEstimatedRowHeight) return NSDouble(objc::send(t, UITableView::sel::estimatedRowHeight));
        if (name == kEstimatedHeaderHeight) return NSDouble(objc::send(t, UITableView::sel::estimatedSectionHeaderHeight));
        if (name == kEstimatedFooterHeight) return NSDouble(objc::send(t, UITableView::sel::estimatedSectionFooterHeight));
        if (name == kIsEditing) return NSBool(objc::send(t, UITableView::sel::isEditing));
        if (name == KZTSeparatorInsetPropertyName) return KZTGuardedValueForKey(t, "_separatorInset"_ns);
        if (name == kSectionContentInset) return objc::send(t, UITableView_KZT::sel::kzt_sectionContentInset);
        if (name == kReadableWidth) return NSBool(objc::send(t, UITableView::sel::cellLayoutMarginsFollowReadableWidth));
        if (name == kStaticDataSource) return NSBool(objc::send(t, UITableView_KZT::sel::kzt_hasStaticDataSource));
        // Names not handled above belong to the base. UITableView is named explicitly because self
        // may be a subclass.
        return KZTBaseValueForProperty(self, UITableView::class_(), name, t);
    }
    static Ref<NSObject> kzt_valueForPropertyWithName_onObject(Class self, NSString* name, id object) {
        // An object that is not a table, null included, goes straight to the base lookup, so
        // value() can rely on a real table.
        if (auto* t = objc::dyn<UITableView>(object)) return value(self, name, t);
        return KZTBaseValueForProperty(self, UITableView::class_(), name, object);
    }
};

// Installs the hooks and keeps the implementations they replace. The initialiser and the delegate
// setter are public and replaced without a test; the private methods are replaced only where the
// toolkit has them, so a system that lacks one loses just that piece of information.
OBJC_CATEGORY_LOAD(UITableView, KZT) {
    using Impl = UITableView_KZT::Impl;
    const char* what = "UITableView(KZT)";
    Impl::previousInit = KZTReplaceMethod<&Impl::initWithFrame_style>(cls, UITableView::sel::initWithFrame_style);
    if (KZTToolkitAnswers(cls, "_delegateViewForHeaderInSection:", what))
        Impl::previousHeaderView = KZTReplaceMethod<&Impl::_delegateViewForHeaderInSection>(cls, UITableView::sel::_delegateViewForHeaderInSection);
    if (KZTToolkitAnswers(cls, "_delegateViewForFooterInSection:", what))
        Impl::previousFooterView = KZTReplaceMethod<&Impl::_delegateViewForFooterInSection>(cls, UITableView::sel::_delegateViewForFooterInSection);
    if (KZTToolkitAnswers(cls, "_setSectionContentInset:", what))
        Impl::previousSetSectionContentInset = KZTReplaceMethod<&Impl::_setSectionContentInset>(cls, UITableView::sel::_setSectionContentInset);
    // Needs both the system version and the method: before iOS 15 the separator flag is left to
    // the table even if the method exists.
    if (NSProcessInfo::processInfo()->isOperatingSystemAtLeastVersion({15, 0, 0}) &&
        KZTToolkitAnswers(cls, "_setShouldAdjustLayoutToDrawTopSeparator:", what))
        Impl::previousSetTopSeparator =
            KZTReplaceMethod<&Impl::_setShouldAdjustLayoutToDrawTopSeparator>(cls, UITableView::sel::_setShouldAdjustLayoutToDrawTopSeparator);
    if (KZTToolkitAnswers(cls, "_createPreparedCellForRowAtIndexPath:willDisplay:", what))
        Impl::previousPreparedCell =
            KZTReplaceMethod<&Impl::_createPreparedCellForRowAtIndexPath_willDisplay>(cls, UITableView::sel::_createPreparedCellForRowAtIndexPath_willDisplay);
    // The setter is declared by UIScrollView but replaced on the table class, so delegates of
    // other scroll views are not examined.
    Impl::previousSetDelegate = KZTReplaceMethod<&Impl::setDelegate>(cls, UIScrollView::sel::setDelegate);
}

OBJC_CATEGORY(UITableView, KZT) {
    using Impl = UITableView_KZT::Impl;
    using sel = UITableView_KZT::sel;
    // Registers the methods that are reached by sending a message. The code above sends these
    // selectors to the table or its class, and one left out would fail as unrecognised when sent.
    // Plain helpers such as record, map and value are called directly and need no entry, and the
    // hooks are installed at load instead.
    objc::methods(cls, {
        OBJC_METHOD(kztWillSetDelegate),
        OBJC_METHOD(kzt_outerNavigationController),
        OBJC_METHOD(kzt_viewForHeaderInSectionMapTable),
        OBJC_METHOD(kzt_viewForFooterInSectionMapTable),
        OBJC_METHOD(kzt_sectionContentInset),
        OBJC_METHOD(setKzt_sectionContentInset),
        objc::method<&Impl::kzt_instanceMethodsResultsDescriptions>(KZTObjectProtocol::sel::kzt_instanceMethodsResultsDescriptions),
        OBJC_METHOD(kzt_delegateMethodsResultsDescriptions),
        OBJC_METHOD(kzt_dataSourceMethodsResultsDescriptions),
        OBJC_METHOD(kzt_isDataSourceLoaded),
        OBJC_METHOD(kzt_hasStaticDataSource),
        OBJC_CLASS_METHOD(kzt_encodedStringFromMapTable),
        objc::classMethod<&Impl::kzt_propertyDescriptions>(KZTObjectProtocol::sel::kzt_propertyDescriptions),
        objc::classMethod<&Impl::kzt_valueForPropertyWithName_onObject>(KZTObjectProtocol::sel::kzt_valueForPropertyWithName_onObject),
    });
}
