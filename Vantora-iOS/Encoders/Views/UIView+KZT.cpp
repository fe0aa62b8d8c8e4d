/*
 * Gives views what a dump and a capture ask of them: property records, layer trees, temporary
 * identifiers, and the undoing of changed constraints. The load hook replaces initialisers and
 * drawing methods, so views register as they are made; notifications then come back as messages to
 * the view. A dump walks the tree downwards, asks each class for descriptions and turns each into
 * a record. State per view lives in associated objects, while the custom-drawing classes and the
 * layer generation are shared. The saved implementations let shortcuts run only where the methods
 * are still the ones installed here.
 */
#include "Encoders/Views/UIView+KZT.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "CoreGraphics/CGGeometry+Functions.h"
#include "CoreGraphics/CGPath.h"
#include "Documents/KZTSupplementaryDumper.h"
#include "Encoders/Protocol/NSObject+KZT.h"
#include "Encoders/Values/UIBezierPath+KZT.h"
#include "Encoders/Values/UIImage+KZT.h"
#include "Encoders/Views/CALayer+KZT.h"
#include "Encoders/Views/UIViewController+KZT.h"
#include "Foundation/JSONWriter.h"
#include "Foundation/NSBundle.h"
#include "Foundation/NSData.h"
#include "Foundation/NSError.h"
#include "Foundation/NSKeyedArchiver.h"
#include "Foundation/NSLog.h"
#include "Foundation/NSNotification.h"
#include "Foundation/NSUUID.h"
#include "Foundation/NSValue.h"
#include "ImageIO/ImageIO.h"
#include "Support/KZTNotifications.h"
#include "Support/KZT_Swizzle.h"
#include "Support/UIView+VantoraCommon.h"
#include "UIKit/UIGraphics.h"
#include "UIKit/UIImage.h"

NSString* const KZTInitialTintColorPropertyName = "kztInitialTintColor"_ns;
NSString* const KZTLayoutMarginsPropertyName = "kztLayoutMargins"_ns;
NSString* const KZTLayoutMarginsFollowReadableWidthPropertyName = "kztLayoutMarginsFollowReadableWidth"_ns;
NSString* const KZTPreservesSuperviewLayoutMarginsPropertyName = "kztPreservesSuperviewLayoutMargins"_ns;
NSString* const KZTInsetsLayoutMarginsFromSafeAreaPropertyName = "kztInsetsLayoutMarginsFromSafeArea"_ns;
NSString* const KZTLayerShadowPathEncodedStringPropertyName = "kztLayerShadowPathEncodedString"_ns;
NSString* const KZTTranslatesAutoresizingMaskPropertyName = "kztTranslatesAutoresizingMaskIntoConstraints"_ns;
NSString* const KZTSemanticContentAttributePropertyName = "kztSemanticContentAttribute"_ns;
NSString* const KZTLayersTreePropertyName = "kztLayersTree"_ns;
NSString* const KZTDeprioritizedConstraintsPropertyName = "kztDeprioritizedConstraints"_ns;
NSString* const KZTMaskViewImagePropertyName = "kztMaskViewImage"_ns;
NSString* const KZTDrawRectImagePropertyName = "kztDrawRectImage"_ns;
NSString* const KZTFramePropertyName = "frame"_ns;
NSString* const KZTBoundsPropertyName = "bounds"_ns;


namespace {

// Messages of neighbouring parts, known by name: they are answered only where those parts exist.
struct Neighbour {
    // The window's capture flags and the frame it had before a capture resize (window hooks).
    static inline const objc::Sel<bool()> kzt_isSnapshot{"kzt_isSnapshot"};
    // Sent only after responds() has confirmed it, since a window may lack the hook; without it
    // the caller works with CGRectZero.
    static inline const objc::Sel<CGRect()> kzt_originalFrame{"kzt_originalFrame"};
    // The content offset a scroll view records for the capture (scroll-view extension).
    static inline const objc::Sel<void(NSValue*)> setKztContentOffset{"setKztContentOffset:"};
    // UIScrollView and UIImageView, by name.
    static inline const objc::Sel<bool()> isScrollEnabled{"isScrollEnabled"};
    // Sent to a mask view only once its class is known to be UIImageView or a subclass, as other
    // views need not answer it.
    static inline const objc::Sel<Ref<UIImage>()> image{"image"};
    // The text of a KZTCommonSelector.
    static inline const objc::Sel<Ref<NSString>()> selector{"selector"};
};

// A null object gives false before any message is sent, so callers can pass a window that may be
// missing.
bool responds(id object, SEL selector) {
    return object && objc::send(object, NSObject::sel::respondsToSelector, selector);
}

// The key is the selector value itself. Reading works only with the selector that the setter
// stored under, which by convention here is the getter's.
Ref<NSObject> associated(id object, SEL key) {
    return objc::ref_cast<NSObject>(objc::objc_getAssociatedObject(object, key));
}

// Per-view state, in associated objects keyed by the getter's selector.
void setRetained(id self, SEL key, id value) {
    // A null value removes the association, which is how the constraint tables are dropped after
    // use.
    objc::objc_setAssociatedObject(self, key, value, objc::OBJC_ASSOCIATION_RETAIN_NONATOMIC);
}
// Stores a copy, so that a list the caller changes later does not change what the view keeps.
void setCopied(id self, SEL key, id value) {
    objc::objc_setAssociatedObject(self, key, value, objc::OBJC_ASSOCIATION_COPY_NONATOMIC);
}

// The generation of the views' layer identities: a new one at every dump and every resize for
// another resolution, when the trees below the views may have changed.
std::atomic<uint64_t> gLayersIDsGeneration{1};
const char kLayersIDsGeneration = 0;  // its address keys the generation a view's identities were made in

// Key-value coding of a key that the platform keeps private.
Ref<NSObject> valueForKey(id object, NSString* key) { return objc::send(object, NSObject::sel::valueForKey, key); }

// Reads the runtime class directly, so a subclass made at run time, as key-value observing does,
// gives its own name and not that of the class it stands for. The text belongs to the class and is
// not copied.
std::string_view ownClassName(id object) { return objc::object_getClass(object)->name; }

// Custom-drawing classes ------------------------------------------------------------------------

std::vector<Class> gCustomDrawingClasses;

// Decides by where the class's bundle lies. The folder may stand anywhere in the path, so a
// runtime root in front of /System/Library/Frameworks still matches. A class without a bundle or
// resource path counts as not being a system class.
bool isSystemClass(Class cls) {
    try {
        NSBundle* bundle = NSBundle::bundleForClass(cls);
        Ref<NSString> path = bundle ? bundle->resourcePath() : nil;
        return path && (path->containsString("System/Library/Frameworks") ||
                        path->containsString("System/Library/PrivateFrameworks"));
    } catch (const objc::Exception& e) {
        // An exception may carry an object or only a reason text; whichever exists is logged, and
        // the class is then treated as the application's own.
        Ref<objc_object> reason = e.object ? e.object : Ref<objc_object>(NSStr(e.reason));
        NSLog("error in calling [NSBundle bundleForClass:] %@", reason.get());
        return false;
    }
}

// Finds the application's view classes whose drawRect: is not the one of their nearest system
// ancestor. For A, a subclass of UIView with its own drawRect:, and B, a subclass of A without
// one, both are found: B resolves to A's body, which differs from UIView's.
std::vector<Class> findCustomDrawingClasses() {
    std::vector<Class> found;
    Class view = UIView::class_();
    IMP (*drawImp)(Class) = [](Class c) { return objc::class_getMethodImplementation(c, UIView::sel::drawRect.sel()); };
    for (Class cls : objc::objc_getClassList()) {
        // UIView itself must be left out, and so must metaclasses, which appear as classes in the
        // runtime but have no instances that draw.
        if (cls == view || !objc::class_isSubclassOf(cls, view) || objc::class_isMetaClass(cls)) continue;
        if (isSystemClass(cls)) continue;
        // Climbs past the application's own classes until a system class or UIView is met.
        // Comparing with the direct superclass would miss a class that inherits its drawing from
        // another application class.
        Class systemBase = cls->superclass;
        while (systemBase && systemBase != view && !isSystemClass(systemBase)) systemBase = systemBase->superclass;
        // A subclass of UIView meets UIView at the latest, so null here is only a guard.
        if (!systemBase) continue;
        // Both sides are resolved implementations, so an inherited override counts just like an
        // own one.
        if (drawImp(cls) != drawImp(systemBase)) found.push_back(cls);
    }
    return found;
}

// Matches the exact class only; a subclass made at run time is not found. Until the load hook has
// filled the list the answer is false for every class.
bool isCustomDrawingClass(Class cls) {
    for (Class c : gCustomDrawingClasses)
        if (c == cls) return true;
    return false;
}

// Observers ---------------------------------------------------------------------------------------

void setUp(id self, const objc::Sel<Ref<NSObject>()>& getter) {
    // Sending the getter is what creates the observer, so its result is dropped. The check first
    // keeps a repeated set-up from asking again.
    if (!KZTHasObserver(self, getter.sel())) objc::send(self, getter);
}

// What an observer that sends its object an action does; its context is the action (a selector
// constant, which lives as long as the process).
void sendAction(id object, NSNotification*, const void* action) { objc::send(object, *static_cast<const objc::Sel<void()>*>(action)); }

// An observer that sends its object `action`.
Ref<NSObject> observer(id self, const objc::Sel<Ref<NSObject>()>& getter, NSString* name,
                       const objc::Sel<void()>& action) {
    // The address of the caller's selector constant is stored, not a copy. A temporary passed as
    // the action would leave the observer with a dangling context.
    return KZTObserverFor(self, getter.sel(), name, sendAction, &action);
}

// The set-up of such an observer; `Getter` is the library's own body of `getter`, the observer above.
template <auto Getter>
void setUpSending(id self, const objc::Sel<Ref<NSObject>()>& getter, NSString* name, const objc::Sel<void()>& action) {
    // The name and action must be the same as those in the getter's own body, because either path
    // may make the observer; change the two together.
    KZTSetUpObserver<Getter>(self, getter, name, sendAction, &action);
}

// Accessibility identifiers -------------------------------------------------------------------

// The identifier a view had before the library first tagged it in the current capture; kept until
// the revert notification gives it back (an absent identifier is kept as NSNull).
const objc::Sel<Ref<NSObject>()> kOriginalIdentifierKey{"kzt_originalAccessibilityIdentifier"};

// The prefix of the temporary identifiers ("Zrb_<UUID>").
constexpr const char* kTemporaryIdentifierPrefix = "Zrb_";

// Gives the view's rectangle in window coordinates. The frame is in the superview's coordinates,
// so the superview converts it: a frame of (10, 20, 50, 50) in a superview placed at (0, 100)
// becomes (10, 120, 50, 50).
CGRect windowRect(UIView* view) {
    UIView* window = objc::send(view, UIView::sel::window);
    // A window has no superview to convert through, so its bounds are its rectangle. A view with
    // neither gets CGRectZero just below.
    if (window == view) return objc::send(view, UIView::sel::bounds);
    UIView* superview = objc::send(view, UIView::sel::superview);
    if (!superview) return CGRectZero;
    return objc::send(superview, UIView::sel::convertRect_toView, objc::send(view, UIView::sel::frame), window);
}

// Gives the view a temporary identifier and makes sure it can be taken back. The revert observer
// is set up first, so no tag is placed without something to remove it.
void tag(UIView* view) {
    objc::send(view, UIView_KZT::sel::kzt_setUpRevertAccessibilityIdentifierObservation);
    // Only the first tag of a capture saves the identifier. Without this check a second tag would
    // save the temporary text as the original, and the revert would restore that.
    if (!associated(view, kOriginalIdentifierKey.sel())) {
        Ref<NSString> current = view->accessibilityIdentifier();
        objc::objc_setAssociatedObject(view, kOriginalIdentifierKey.sel(),
                                       current ? static_cast<id>(current.get()) : static_cast<id>(NSNull::null()),
                                       objc::OBJC_ASSOCIATION_RETAIN_NONATOMIC);
    }
    // A fresh UUID per call makes each tag unique; the prefix is what lets the off-screen pass
    // recognise a view that is already tagged.
    Ref string = NSString::stringWithFormat("%s%@", kTemporaryIdentifierPrefix, NSUUID::UUID()->UUIDString());
    view->setAccessibilityIdentifier(string);
}

// Values ------------------------------------------------------------------------------------------

Ref<NSObject> boxedRect(CGRect r) { return NSValue::valueWith(r); }

// The view's list of its layer's sublayers (the "before" list of the next resize) is made again
// only when the layers changed since it was made; while the list's accessors are the library's own,
// a list of the same layers in the same order stays as it is.
bool keepsSublayersList(UIView* view, CALayer* layer);

// Refreshes the list of layers first and then describes the tree, so the list shows the layers as
// they stood at this dump, which a later resize compares against. Utility views and views with
// final layers get neither, and so have no list to filter by.
Ref<NSObject> layersTreeIfAny(UIView* view) {
    if (objc::send(view, UIView_KZT::sel::kzt_isUtilityView) || objc::send(view, UIView_KZT::sel::kzt_hasFinalLayers)) return nil;
    CALayer* layer = view->layer();
    if (!keepsSublayersList(view, layer)) {
        Ref<NSArray> all = layer ? objc::send(layer, CALayer_KZT::sel::kzt_allSublayers) : nil;
        objc::send(view, UIView_KZT::sel::setKzt_sublayersBeforeWindowResize, all.get());
    }
    return objc::send(view, UIView_KZT::sel::kzt_layersTree);
}

// Nil when there is no layer, when the path is empty, or for a utility view; the caller then lets
// the name run on through the remaining lookups.
Ref<NSObject> shadowPathTextIfAny(UIView* view) {
    CALayer* layer = view->layer();
    if (!layer || CGPathIsEmpty(layer->shadowPath()) || objc::send(view, UIView_KZT::sel::kzt_isUtilityView)) return nil;
    return kzt_encodedStringFromCGPath(layer->shadowPath());
}

// The alpha (a float on the platform) at or above which a view counts as visible, and as covering
// what lies beneath it while a snapshot is taken.
constexpr double kVisibleAlpha = static_cast<double>(0.01f);
// Both limits are floats widened to double, to match alphas stored as floats. 0.01f widens to
// about 0.00999999978, so an alpha set to 0.01 passes the >= test, while a plain double 0.01 would
// refuse it. 0.8f widens to about 0.800000012 and matches a stored 0.8 in the same way.
constexpr double kOpaqueAlpha = static_cast<double>(0.8f);

// The view's own part of the visibility test (its superviews must pass it too).
bool ownValuesVisible(UIView* view, double minimumAlpha) {
    // Looks at this view's alpha alone; alphas are not multiplied down the tree. Two nested views
    // at 0.5 both pass the visible limit and both fail the opaque one. A frame with no width or no
    // height counts as invisible.
    return !view->isHidden() && view->alpha() >= minimumAlpha && !CGRectIsEmpty(view->frame());
}

// One walk of a view tree: the records go into one dictionary for the whole tree (a dictionary per
// view merged into its parent's would copy each record once per level), and each class's property
// descriptions are asked for once.
struct Collection {
    // Selects between two walks: true leaves out invisible views and adds records computed per
    // view, false takes frame and bounds of all views, visible or not.
    bool lightweight = true;
    // Whether the visibility test is the library's own: a subview of a visible view is then visible
    // by its own values alone (its superviews' are known to pass).
    bool ownVisibilityTest = false;
    // Held by the walk and shared by the whole recursion, so records survive the return from each
    // level.
    Ref<NSMutableDictionary> result = NSMutableDictionary::dictionary();
    std::unordered_map<Class, Ref<NSArray>> descriptions;
    // What the records of the classes' descriptions share (the descriptions are kept for the walk).
    std::shared_ptr<KZTRecordForms> forms = KZTMakeRecordForms();

    // The returned pointer is owned by the map and stays valid for as long as the walk does. A
    // class that answers null is stored too, so it is not asked again.
    NSArray* descriptionsOf(Class cls) {
        auto found = descriptions.find(cls);
        if (found != descriptions.end()) return found->second.get();
        Ref<NSArray> list = lightweight ? objc::send(cls, KZTObjectProtocol::sel::kzt_lightweightPropertyDescriptions)
                                        : objc::send(cls, UIView_KZT::sel::kzt_frameAndBoundsPropertyDescriptions);
        return descriptions.emplace(cls, std::move(list)).first->second.get();
    }
};

// Adds the records of `view` and of its subviews, depth first.
void collectInto(Collection& walk, UIView* view) {
    bool lightweight = walk.lightweight;
    NSMutableDictionary* result = walk.result.get();
    // Returning here drops the subviews as well, which is consistent, as the test requires all
    // superviews to be visible.
    if (lightweight && !KZTIsVisibleView(view)) return;
    Ref<NSArray> list(walk.descriptionsOf(objc::object_getClass(view)));
    // These descriptions depend on the instance, so they are joined to the class's list in a new
    // array; the cached list for the class must stay as it is.
    if (lightweight && responds(view, KZTObjectProtocol::sel::kzt_instanceMethodsResultsDescriptions.sel())) {
        Ref<NSArray> computed = objc::send(view, KZTObjectProtocol::sel::kzt_instanceMethodsResultsDescriptions);
        if (computed) list = list ? list->arrayByAddingObjectsFromArray(computed) : computed;
    }
    if (list) {
        for (auto* entry : list->of<NSDictionary>()) {
            if (!entry) continue;
            Ref<NSDictionary> record = KZTSerializedPropertyRecord(entry, view);
            if (!record) continue;
            auto* name = entry->get<NSString>(KZTPropertyNameKey);
            // The key joins the view's address and the property name, as in 0x7f8a1c00.frame, so
            // views do not collide. A second record of the same name on one view replaces the
            // first.
            result->setObject(record, NSString::stringWithFormat("%p.%@", static_cast<const void*>(view), name));
        }
    }
    // The view's own records go in before those of its subviews.
    for (UIView* sub : view->subviews()->of<UIView>()) collectInto(walk, sub);
}

Ref<NSDictionary> collect(UIView* view, bool lightweight) {
    Collection walk;
    walk.lightweight = lightweight;
    collectInto(walk, view);
    return walk.result;
}

// A view's records as they are written, each with its name (a later record of the same name takes
// the earlier one's place, as the dictionary's entry does). The texts' buffers serve every view of
// the walk.
struct PendingRecords {
    // The name is not retained here; it comes from a description entry, and the list that holds
    // the entries lives until the records have been written.
    struct Record {
        NSString* name = nullptr;
        std::string text;
        bool written = true;
    };
    std::vector<Record> records;
    // The number of slots in use for the current view. Slots beyond it are left over from earlier
    // views, with text buffers kept for reuse, so loops must stop at count and not at
    // records.size().
    size_t count = 0;
    std::string scratch;  // the record being made
    std::string key;
};

// The lightweight records of `view` and its subviews written as they are made: the same walk and
// the same records as collectInto, in the same order (a later record of the same name replaces an
// earlier one of the view in its place, as the dictionary does). False when a record cannot be
// written as JSON.
bool writeLightweightRecords(JSONWriter& json, Collection& walk, UIView* view, PendingRecords& pending,
                             UIView* visibleSuperview = nullptr) {
    // The shortcut needs all three conditions. The real superview is compared because a list of
    // subviews need not match the superview chain; if it differs, the full test runs.
    bool superviewKnown = walk.ownVisibilityTest && visibleSuperview && objc::send(view, UIView::sel::superview) == visibleSuperview;
    bool visible = superviewKnown ? ownValuesVisible(view, kVisibleAlpha) : KZTIsVisibleView(view);
    // True means that nothing failed: an invisible view writes no records, and neither does
    // anything beneath it.
    if (!visible) return true;
    Ref<NSArray> list(walk.descriptionsOf(objc::object_getClass(view)));
    // Marks where the class's descriptions end and the computed ones begin. With 8 of the class
    // and 2 computed, positions 0 to 7 share the walk's forms and positions 8 and 9 get none.
    size_t kept = list ? list->count() : 0;  // the class's, kept for the walk
    if (responds(view, KZTObjectProtocol::sel::kzt_instanceMethodsResultsDescriptions.sel())) {
        Ref<NSArray> computed = objc::send(view, KZTObjectProtocol::sel::kzt_instanceMethodsResultsDescriptions);
        if (computed) list = list ? list->arrayByAddingObjectsFromArray(computed) : computed;
    }
    auto& records = pending.records;
    // Only the count is reset, which keeps the slots and their buffers from the previous view.
    pending.count = 0;
    if (list) {
        size_t at = 0;
        for (auto* entry : list->of<NSDictionary>()) {
            // The position advances before the null check, so a null entry still takes its place
            // and later entries stay on the right side of the limit.
            KZTRecordForms* forms = at++ < kept ? walk.forms.get() : nullptr;
            if (!entry) continue;
            pending.scratch.clear();
            JSONWriter recordJSON(pending.scratch);
            KZTRecordWriting made = KZTWriteSerializedPropertyRecord(recordJSON, entry, view, forms);
            // No record was made, so the name takes no slot and nothing is written for it.
            if (made == KZTRecordWriting::None) continue;
            auto* name = entry->get<NSString>(KZTPropertyNameKey);
            auto end = records.begin() + static_cast<std::ptrdiff_t>(pending.count);
            // Only the slots in use are searched. Names match by pointer first, then by text; two
            // null names count as the same.
            auto same = std::find_if(records.begin(), end, [name](const PendingRecords::Record& r) {
                return r.name == name || (r.name && name && r.name->isEqualToString(name));
            });
            // A new name takes the next slot, and a slot is added only when all are in use.
            if (same == end) {
                if (pending.count == records.size()) records.emplace_back();
                // Worked out again from the index, because emplace_back may have moved the slots
                // and made the earlier iterators invalid.
                same = records.begin() + static_cast<std::ptrdiff_t>(pending.count++);
                same->name = name;
            }
            // Swapping gives the slot its new text and hands the old buffer back for the next
            // record, without copying.
            same->text.swap(pending.scratch);
            same->written = made == KZTRecordWriting::Written;
        }
    }
    bool ok = true;
    std::string& key = pending.key;
    // Made once for the view, and only when there is something to write; the name is appended for
    // each record.
    const std::string address = pending.count ? objc::pointerText(view) + "." : std::string();
    for (size_t i = 0; i < pending.count; ++i) {
        const PendingRecords::Record& r = records[i];
        // A missing name is written as (null), the text that the %@ format gives in the dictionary
        // version of this walk.
        key.assign(address).append(r.name ? r.name->utf8() : std::string("(null)"));
        json.key(key);
        json.raw(r.text);
        // A record that could not be written spoils the result but does not stop the loop; the
        // caller discards the text at the end.
        ok = r.written && ok;
    }
    // The recursive call stands before && so that it runs even after a failure. Sharing the
    // pending records is fine here because this view's own have already been written out.
    for (UIView* sub : view->subviews()->of<UIView>()) ok = writeLightweightRecords(json, walk, sub, pending, view) && ok;
    return ok;
}

// While a view's layer tree is described, the question "does a subview hold this layer?" is asked
// for each of its layer's sublayers. The identifiers of the subviews' layers (each view's list is
// kept for good once made) are gathered once for the description, in subview order and only as far
// as the questions need, so the same subviews' lists get made as when each question walks the
// subviews itself.
struct SubviewLayers {
    // One scope per thread, so descriptions running on different threads do not see each other's
    // sets.
    static inline thread_local SubviewLayers* current = nullptr;

    UIView* view;
    Ref<NSArray> subviews;
    // The first subview whose identifiers have not been gathered; it only moves forwards.
    size_t next = 0;
    std::unordered_set<std::string> ids;
    std::unordered_set<const CALayer*> subviewLayers;
    bool subviewLayersKnown = false;
    // The scope that was active outside this one. It is put back when this one ends, so
    // descriptions can nest; that works only if scopes end in reverse order, as local variables
    // do.
    SubviewLayers* previous;

    explicit SubviewLayers(UIView* v) : view(v), subviews(v->subviews()), previous(current) { current = this; }
    ~SubviewLayers() { current = previous; }
    SubviewLayers(const SubviewLayers&) = delete;
    SubviewLayers& operator=(const SubviewLayers&) = delete;

    // A subview's own layer is always the first of its identifiers: asked for directly, it needs none
    // of the lists.
    bool isSubviewLayer(CALayer* layer) {
        // The set is filled on the first question and not refreshed, so it shows the subviews and
        // their layers as they were then. The pointers are compared, not followed.
        if (!subviewLayersKnown) {
            subviewLayersKnown = true;
            for (size_t i = 0, n = subviews->count(); i < n; ++i)
                if (auto* sub = objc::dyn<UIView>(subviews->objectAtIndex(i))) subviewLayers.insert(sub->layer());
        }
        return subviewLayers.contains(layer);
    }

    bool contains(const std::string& wanted) {
        if (ids.contains(wanted)) return true;
        // Goes on from where the last question stopped and asks only as many subviews as it needs.
        // With subviews S1, S2, S3 and a match in S2, S3 is not asked until a later question
        // misses the gathered identifiers.
        while (next < subviews->count()) {
            auto* sub = objc::dyn<UIView>(subviews->objectAtIndex(next++));
            Ref<NSArray> list = sub ? objc::send(sub, UIView_KZT::sel::kzt_layersIDs) : nil;
            if (!list) continue;
            // A match does not end the inner loop. The index has already moved past this subview,
            // so identifiers left out now would be missing from later answers.
            bool found = false;
            for (id item : list->items()) {
                auto* text = objc::dyn<NSString>(item);
                if (!text) continue;  // only a string equals a string
                found = found || text->utf8() == wanted;
                ids.insert(text->utf8());
            }
            if (found) return true;
        }
        return false;
    }
};

// Scroll views ------------------------------------------------------------------------------------

bool isInstanceOfNamedClass(id object, const char* name) {
    // A class that is not loaded gives null and so a plain no, which lets system classes be tested
    // by name without linking to them.
    Class cls = objc::objc_getClass(name);
    return cls && objc::isKindOf(object, cls);
}

// How far along the diagonal from a scroll view's centre two of the probed points lie.
constexpr CGFloat kProbeOffset = 100;

// Whether a tap at any of the probed points of the scroll view (its centre, two points around it,
// its corners) would reach it or pass through what covers it.
bool scrollViewIsOnScreen(UIView* scrollView) {
    // Probes seven points by hit testing. Without a window the rectangle is empty, each hit is
    // null and the answer is false.
    UIView* window = objc::send(scrollView, UIView::sel::window);
    CGRect r = window ? objc::send(scrollView, UIView::sel::convertRect_toView, objc::send(scrollView, UIView::sel::bounds), window)
                      : CGRectZero;
    CGPoint c{CGRectGetMidX(r), CGRectGetMidY(r)};
    // For a rectangle of (0, 0, 400, 800) the centre is (200, 400), and the two points around it
    // are (300, 500) and (100, 300); the four corners follow.
    const CGPoint points[] = {c,
                              {c.x + kProbeOffset, c.y + kProbeOffset},
                              {c.x - kProbeOffset, c.y - kProbeOffset},
                              {CGRectGetMinX(r), CGRectGetMinY(r)},
                              {CGRectGetMinX(r), CGRectGetMaxY(r)},
                              {CGRectGetMaxX(r), CGRectGetMinY(r)},
                              {CGRectGetMaxX(r), CGRectGetMaxY(r)}};
    // Selects the stricter test while a snapshot is taken: a cover must then reach the opaque
    // limit, so a half-transparent view on top no longer hides the scroll view.
    bool duringSnapshot = responds(window, Neighbour::kzt_isSnapshot.sel()) && objc::send(window, Neighbour::kzt_isSnapshot);
    std::vector<UIView*> seen;
    for (CGPoint p : points) {
        UIView* hit = window ? window->hitTest(p, nullptr) : nullptr;
        // A null hit says nothing about this point. A view already in the list has been judged to
        // cover, and testing it again would give the same answer.
        if (!hit || std::find(seen.begin(), seen.end(), hit) != seen.end()) continue;
        if (hit == scrollView || hit->isDescendantOfView(scrollView)) return true;
        bool covers = duringSnapshot ? KZTIsOpaqueView(hit) : KZTIsVisibleView(hit);
        // What was hit is too faint to count as a cover, so the scroll view is taken to show
        // through.
        if (!covers) return true;
        seen.push_back(hit);
    }
    return false;
}

// Constraints -------------------------------------------------------------------------------------

void restoreConstraints(UIView* view) {
    // Works through the whole tree below the view: added constraints are removed, lowered ones get
    // their old priority back, and each level is laid out after its subviews.
    Ref<NSDictionary> service = objc::send(view, UIView_KZT::sel::kzt_serviceConstraints);
    Ref<NSDictionary> lowered = objc::send(view, UIView_KZT::sel::kzt_deprioritizedConstraints);
    if (service || lowered) {
        for (auto* c : view->constraints()->of<NSLayoutConstraint>()) {
            // Both tables are keyed by this identity text, so a constraint is recognised only
            // while it is the same object as when the table was made.
            Ref<NSString> cid = kzt_id(c);
            if (service && service->objectForKey(cid)) view->removeConstraint(c);
            if (lowered) {
                if (auto* priority = lowered->get<NSNumber>(cid))
                    objc::send(c, NSLayoutConstraint::sel::setPriority, priority->floatValue());
            }
        }
        // Both tables are done with once applied: a later restore must not apply stale priorities,
        // nor a constraint made later at a reused address take another one's priority.
        objc::send(view, UIView_KZT::sel::setKzt_serviceConstraints, static_cast<NSDictionary*>(nullptr));
        objc::send(view, UIView_KZT::sel::setKzt_deprioritizedConstraints, static_cast<NSDictionary*>(nullptr));
    }
    // Goes on below even when this view has no tables, since a subview may have its own.
    for (UIView* sub : view->subviews()->of<UIView>()) restoreConstraints(sub);
    view->layoutIfNeeded();
}

// Stale layers ------------------------------------------------------------------------------------

// Every layer in the layer trees of the view's direct subviews, as they are now.
std::unordered_set<CALayer*> subviewLayers(UIView* view) {
    // Asking only the direct subviews is enough, because the layers of deeper views lie within the
    // layer trees of those subviews. The pointers serve for comparison and do not keep the layers
    // alive.
    std::unordered_set<CALayer*> layers;
    for (UIView* sub : view->subviews()->of<UIView>()) {
        if (Ref<NSArray> all = KZTAllSublayersOfLayer(sub->layer()))
            for (auto* l : all->of<CALayer>()) layers.insert(l);
    }
    return layers;
}

bool isVisibleWithAlpha(UIView* view, double minimumAlpha) {
    // Starts at the view itself and climbs to the root; one hidden, faint or empty ancestor is
    // enough to fail.
    for (UIView* v = view; v; v = objc::send(v, UIView::sel::superview)) {
        if (!ownValuesVisible(v, minimumAlpha)) return false;
    }
    return true;
}

}  // namespace

const std::vector<Class>& KZTCustomDrawingClasses() { return gCustomDrawingClasses; }

// Nil covers several cases: no dumper class, no description, a class that does not answer, or a
// property without a record. The error is dropped, so callers cannot tell these apart.
Ref<NSDictionary> KZTSerializedPropertyRecord(NSDictionary* description, id object) {
    // Found by name at run time, so this code does not need the class to be present.
    Class dumper = objc::objc_getClass("KZTSupplementaryDumper");
    if (!dumper || !description) return nil;
    SEL sel = KZTSupplementaryDumperSerializing::serializeProperty_object_error.sel();
    if (!objc::send(static_cast<id>(dumper), NSObject::sel::respondsToSelector, sel)) return nil;
    Ref<NSError> error;
    return objc::send(static_cast<id>(dumper), KZTSupplementaryDumperSerializing::serializeProperty_object_error,
                      description, object, &error);
}

// Encodes the current drawing context as a PNG. Outside a drawing pass there is no current context
// and the result is nil.
Ref<NSData> KZTCurrentContextPNGData() {
    CGContextRef context = UIGraphicsGetCurrentContext();
    if (!context) return nil;
    Ref<CGImage> image = CGBitmapContextCreateImage(context);
    if (!image) return nil;
    auto data = NSMutableData::data();
    Ref<CGImageDestination> destination = CGImageDestinationCreateWithData(data, kUTTypePNG, 1, nullptr);
    if (!destination) return nil;
    CGImageDestinationAddImage(destination, image, nullptr);
    // Finalizing is what completes the PNG in the data, so the data must not be used before it has
    // succeeded.
    if (!CGImageDestinationFinalize(destination)) {
        // A failed encoding leaves a truncated file: no image rather than a broken one.
        NSLog("Failed to write Image");
        return nil;
    }
    return data;
}

// Methods -----------------------------------------------------------------------------------------

struct UIView_KZT::Impl {
    // Replacements (installed at load) ------------------------------------------------------------

    static inline objc::Imp<void()> previousTintColorDidChange;
    static inline objc::Imp<Ref<objc_object>(CGRect)> previousInitWithFrame;
    static inline objc::Imp<Ref<objc_object>(NSCoder*)> previousInitWithCoder;

    // While a view is dimmed its tint reads as the dimmed colour, so that change is not recorded.
    // What is kept is the last undimmed tint, not the first. The previous body is called in both
    // cases.
    static void tintColorDidChange(UIView* self) {
        if (self->tintAdjustmentMode() != UIViewTintAdjustmentModeDimmed)
            objc::send(self, UIView_KZT::sel::setKzt_initialTintColor, self->tintColor());
        previousTintColorDidChange(self, UIView::sel::tintColorDidChange.sel());
    }
    // Registration comes before the previous initialiser, so it may rely on the object's class but
    // not on its frame, layer or subviews. The coder version below keeps the same order.
    static Ref<objc_object> initWithFrame(UIView* self, CGRect frame) {
        ::kzt_setUpObservation(self);
        return previousInitWithFrame(self, UIView::sel::initWithFrame.sel(), frame);
    }
    static Ref<objc_object> initWithCoder(UIView* self, NSCoder* coder) {
        ::kzt_setUpObservation(self);
        return previousInitWithCoder(self, UIView::sel::initWithCoder.sel(), coder);
    }
    // drawRect: of a custom-drawing class: the image its drawing produced is kept.
    static void drawRect(UIView* self, CGRect rect, const objc::Imp<void(CGRect)>& previous) {
        // The context is encoded before and after the class's own drawing, and an image is kept
        // only if the two differ. If drawing changes nothing, the image kept earlier stays. A
        // missing first image counts as a difference. Each call costs up to two PNG encodings.
        Ref<NSData> before = KZTCurrentContextPNGData();
        previous(self, UIView::sel::drawRect.sel(), rect);
        Ref<NSData> after = KZTCurrentContextPNGData();
        if (after && !(before && before->isEqualToData(after)))
            objc::send(self, UIView_KZT::sel::kzt_setDrawRectImage, after->base64EncodedString());
    }

    // Per-view state ------------------------------------------------------------------------------

    static Ref<UIColor> kzt_initialTintColor(UIView* self) {
        return objc::ref_cast<UIColor>(objc::objc_getAssociatedObject(self, UIView_KZT::sel::kzt_initialTintColor.sel()));
    }
    static void setKzt_initialTintColor(UIView* self, UIColor* c) { setRetained(self, UIView_KZT::sel::kzt_initialTintColor.sel(), c); }
    static Ref<NSString> kzt_drawRectImage(UIView* self) {
        return objc::ref_cast<NSString>(objc::objc_getAssociatedObject(self, UIView_KZT::sel::kzt_drawRectImage.sel()));
    }
    // Stored under the getter's selector, like the other values, although this setter's name
    // follows a different pattern.
    static void kzt_setDrawRectImage(UIView* self, NSString* s) { setRetained(self, UIView_KZT::sel::kzt_drawRectImage.sel(), s); }
    static Ref<NSDictionary> kzt_deprioritizedConstraints(UIView* self) {
        return objc::ref_cast<NSDictionary>(objc::objc_getAssociatedObject(self, UIView_KZT::sel::kzt_deprioritizedConstraints.sel()));
    }
    static void setKzt_deprioritizedConstraints(UIView* self, NSDictionary* d) {
        setRetained(self, UIView_KZT::sel::kzt_deprioritizedConstraints.sel(), d);
    }
    static Ref<NSDictionary> kzt_serviceConstraints(UIView* self) {
        return objc::ref_cast<NSDictionary>(objc::objc_getAssociatedObject(self, UIView_KZT::sel::kzt_serviceConstraints.sel()));
    }
    static void setKzt_serviceConstraints(UIView* self, NSDictionary* d) {
        setRetained(self, UIView_KZT::sel::kzt_serviceConstraints.sel(), d);
    }
    // The list holds its layers weakly: the window's list names every layer of the screen last
    // captured, and a strong copy kept them (and their bitmaps) alive until the next capture. A
    // layer freed since reads as NSNull in its place, so the list keeps its length and order and the
    // stale-layer filter, which counts the list and removes only layers still present, does what it
    // did with the layer kept.
    static Ref<NSArray> kzt_sublayersBeforeWindowResize(UIView* self) {
        // Nil means that no list was made, while an empty array means that there were no layers;
        // the resize filter stops only on nil.
        Ref<objc_object> kept = objc::objc_getAssociatedObject(self, UIView_KZT::sel::kzt_sublayersBeforeWindowResize.sel());
        auto* list = objc::dyn<NSPointerArray>(kept.get());
        if (!list) return nil;
        NSArray::Items items;
        items.reserve(list->count());
        for (unsigned long i = 0, n = list->count(); i < n; ++i) {
            // The strong reference is taken before the test, so a layer cannot disappear between
            // the check and the push.
            Ref<objc_object> layer = list->pointerAtIndex(i);
            if (layer) items.push_back(std::move(layer));
            else items.emplace_back(NSNull::null());
        }
        return NSArray::arrayWithVector(std::move(items));
    }
    static void setKzt_sublayersBeforeWindowResize(UIView* self, NSArray* a) {
        Ref<NSPointerArray> list;
        // A null list clears the stored one, so the getter answers nil again.
        if (a) {
            list = NSPointerArray::weakObjectsPointerArray();
            for (const Ref<objc_object>& layer : a->items()) list->addPointer(layer.get());
        }
        setRetained(self, UIView_KZT::sel::kzt_sublayersBeforeWindowResize.sel(), list.get());
    }
    // Kept for one dump at most: a layer moved out of a subview since would otherwise still count as
    // the subview's and be left out of every tree.
    static Ref<NSArray> kzt_layersIDs(UIView* self) {
        Ref<objc_object> stamp = objc::objc_getAssociatedObject(self, &kLayersIDsGeneration);
        auto* made = objc::dyn<NSNumber>(stamp.get());
        // Read once and used for both the comparison and the stamp. If the generation moves on
        // during the work, the stamp is already old and the next call makes the list again.
        uint64_t now = gLayersIDsGeneration.load(std::memory_order_relaxed);
        // With stamp 5 and generation 5 the kept list is returned; after a dump raises the
        // generation to 6, the same view makes a new one.
        if (made && made->unsignedLongLongValue() == now)
            if (auto ids = objc::ref_cast<NSArray>(objc::objc_getAssociatedObject(self, UIView_KZT::sel::kzt_layersIDs.sel()))) return ids;
        Ref<NSArray> ids = objc::send(self->layer(), CALayer_KZT::sel::kzt_allLayersIDs);
        // An empty list is stored in place of null, so that a view without identifiers is also
        // answered from the kept value.
        if (!ids) ids = NSArray::array();
        setCopied(self, UIView_KZT::sel::kzt_layersIDs.sel(), ids);
        Ref<NSNumber> madeNow = NSNumber::numberWithUnsignedLongLong(now);
        objc::objc_setAssociatedObject(self, &kLayersIDsGeneration, madeNow, objc::OBJC_ASSOCIATION_RETAIN_NONATOMIC);
        return ids;
    }

    // Matches exact class names, so a subclass with a name of its own is not a utility view, but a
    // class whose name begins with an underscore is, whoever defines it.
    static bool kzt_isUtilityView(UIView* self) {
        static const char* const names[] = {"UIVisualEffectView",  "UINavigationTransitionView",
                                            "UILayoutContainerView", "UIDimmingView",
                                            "UITransitionView",    "UIDropShadowView",
                                            "UIViewControllerWrapperView", "UITableViewCellContentView"};
        std::string_view name = ownClassName(self);
        if (name.starts_with("_")) return true;
        for (const char* n : names)
            if (name == n) return true;
        return false;
    }
    // Such a view gets no layer tree, no list of earlier layers and no resize observers.
    static bool kzt_hasFinalLayers(UIView* self) {
        std::string_view name = ownClassName(self);
        return name == "UIDatePicker" || name == "UISearchBar";
    }

    // Registration and capture phases.
    static void kzt_setUpObservation(UIView* self) {
        KZTSetUpDumpObservation(self);  // the base registration (NSObject(KZT)'s)
        // The resize observers are for custom-drawing classes alone: their short list is read
        // first, so that most views ask nothing else.
        if (!isCustomDrawingClass(objc::object_getClass(self))) return;
        // System classes are not in the custom-drawing list, but an application class with a
        // leading underscore can be, and it is turned away here.
        if (objc::send(self, UIView_KZT::sel::kzt_isUtilityView) || objc::send(self, UIView_KZT::sel::kzt_hasFinalLayers)) return;
        objc::send(self, UIView_KZT::sel::kzt_setUpWindowDidResizeObservation);
        objc::send(self, UIView_KZT::sel::kzt_setUpWindowDidResizeToOriginalFrameObservation);
    }
    // Attached by those that ask for it, as UIImageView(KZT) does; kzt_setUpObservation does not
    // add the capture observers for plain views.
    static void kzt_setUpPreCaptureObservation(UIView* self) {
        setUpSending<&Impl::kzt_preCaptureObserver>(self, UIView_KZT::sel::kzt_preCaptureObserver, KZTPreCaptureNotification,
                                                    UIView_KZT::sel::kzt_preCapture);
    }
    static void kzt_setUpPostCaptureObservation(UIView* self) {
        setUpSending<&Impl::kzt_postCaptureObserver>(self, UIView_KZT::sel::kzt_postCaptureObserver, KZTPostCaptureNotification,
                                                     UIView_KZT::sel::kzt_postCapture);
    }
    static void kzt_setUpWindowDidResizeObservation(UIView* self) {
        setUpSending<&Impl::kzt_windowDidResizeObserver>(self, UIView_KZT::sel::kzt_windowDidResizeObserver,
                                                         KZTWindowDidResizeNotification, UIView_KZT::sel::kzt_windowDidResize);
    }
    static void kzt_setUpWindowDidResizeToOriginalFrameObservation(UIView* self) {
        setUpSending<&Impl::kzt_windowDidResizeToOriginalFrameObserver>(
            self, UIView_KZT::sel::kzt_windowDidResizeToOriginalFrameObserver, KZTWindowDidResizeToOriginalFrameNotification,
            UIView_KZT::sel::kzt_windowDidResizeToOriginalFrame);
    }
    static void kzt_setUpRevertAccessibilityIdentifierObservation(UIView* self) {
        // Takes the plain set-up, because this observer runs its own function instead of sending
        // an action.
        setUp(self, UIView_KZT::sel::kzt_revertAccessibilityIdentifierObserver);
    }
    static Ref<NSObject> kzt_preCaptureObserver(UIView* self) {
        return observer(self, UIView_KZT::sel::kzt_preCaptureObserver, KZTPreCaptureNotification, UIView_KZT::sel::kzt_preCapture);
    }
    static Ref<NSObject> kzt_postCaptureObserver(UIView* self) {
        return observer(self, UIView_KZT::sel::kzt_postCaptureObserver, KZTPostCaptureNotification, UIView_KZT::sel::kzt_postCapture);
    }
    static Ref<NSObject> kzt_windowDidResizeObserver(UIView* self) {
        return observer(self, UIView_KZT::sel::kzt_windowDidResizeObserver, KZTWindowDidResizeNotification, UIView_KZT::sel::kzt_windowDidResize);
    }
    static Ref<NSObject> kzt_windowDidResizeToOriginalFrameObserver(UIView* self) {
        return observer(self, UIView_KZT::sel::kzt_windowDidResizeToOriginalFrameObserver,
                        KZTWindowDidResizeToOriginalFrameNotification, UIView_KZT::sel::kzt_windowDidResizeToOriginalFrame);
    }
    // One revert observer per view. It gives back the identifier the view had before it was first
    // tagged since the last revert, once, and forgets it: identifiers that the application sets
    // later are left alone.
    static Ref<NSObject> kzt_revertAccessibilityIdentifierObserver(UIView* self) {
        return KZTObserverFor(self, UIView_KZT::sel::kzt_revertAccessibilityIdentifierObserver.sel(),
                              KZTRevertAccessibilityIdentifierNotification, [](id object, NSNotification*, const void*) {
                                  Ref<NSObject> original = associated(object, kOriginalIdentifierKey.sel());
                                  if (!original) return;
                                  auto* view = static_cast<UIView*>(object);
                                  // A stored NSNull is not a string, so the cast gives null and
                                  // the identifier is cleared, which is how the view was before.
                                  view->setAccessibilityIdentifier(objc::dyn<NSString>(original.get()));
                                  // Forgetting the saved value also lets the next capture save the
                                  // identifier that the view has by then.
                                  objc::objc_setAssociatedObject(object, kOriginalIdentifierKey.sel(), nullptr,
                                                                 objc::OBJC_ASSOCIATION_RETAIN_NONATOMIC);
                              }, nullptr);
    }
    // Empty on purpose for plain views; a class that must hold still for a capture overrides both,
    // as UIImageView(KZT) does.
    static void kzt_preCapture(UIView*) {  }
    static void kzt_postCapture(UIView*) {  }
    static void kzt_windowDidResize(UIView* self) { objc::send(self, UIView_KZT::sel::kzt_filterSublayersIfNeeded); }
    // The view is marked and then drawn with pending updates included, so its drawing code has run
    // before the filter compares layers. Filtering first would miss the layers that this redraw
    // adds.
    static void kzt_windowDidResizeToOriginalFrame(UIView* self) {
        self->setNeedsDisplay();
        self->drawViewHierarchyInRect(self->frame(), YES);
        objc::send(self, UIView_KZT::sel::kzt_windowDidResize);
    }
    // A view outside a hierarchy is left out; a window has no superview either and is left out
    // too.
    static bool kzt_shouldSkipSerialization(UIView* self) { return objc::send(self, UIView::sel::superview) == nullptr; }

    // Temporary accessibility identifiers.
    static bool kzt_needsUpdateAccessibilityIdentifierInRect(UIView* self, CGRect rect) {
        // A view qualifies when its window rectangle equals or meets the given one, it has no
        // identifier, and it is not a utility view. An empty text counts as no identifier.
        CGRect own = windowRect(self);
        if (!CGRectEqualToRect(rect, own) && !CGRectIntersectsRect(rect, own)) return NO;
        Ref<NSString> identifier = self->accessibilityIdentifier();
        if (identifier && identifier->length() > 0) return NO;
        return !objc::send(self, UIView_KZT::sel::kzt_isUtilityView);
    }
    static void kzt_updateAccessibilityIdentifierIfNeededInRects(UIView* self, NSArray* rects) {
        if (rects) {
            // The loop does not stop at the first match, but tagging gives the view an identifier,
            // so the remaining rectangles no longer qualify and it is tagged once.
            for (auto* text : rects->of<NSString>()) {
                if (objc::send(self, UIView_KZT::sel::kzt_needsUpdateAccessibilityIdentifierInRect, CGRectFromString(text))) tag(self);
            }
        }
        for (UIView* sub : self->subviews()->of<UIView>())
            objc::send(sub, UIView_KZT::sel::kzt_updateAccessibilityIdentifierIfNeededInRects, rects);
    }
    // Tags the views that lay outside the window before it was enlarged. If the window was 844
    // points high, a view starting at y 1200 is tagged, while one from 800 to 900 still meets the
    // old frame and is not.
    static void kzt_updateAccessibilityIdentifierToOffscreenViews(UIView* self) {
        UIView* window = objc::send(self, UIView::sel::window);
        CGRect saved = responds(window, Neighbour::kzt_originalFrame.sel())
                           ? objc::send(window, Neighbour::kzt_originalFrame)
                           : CGRectZero;
        Ref<NSString> identifier = self->accessibilityIdentifier();
        // Unlike the test by rectangles, this replaces an identifier set by the application; tag()
        // saves it first. Only a temporary identifier protects a view from being tagged again.
        if (!CGRectIntersectsRect(windowRect(self), saved) && !(identifier && identifier->hasPrefix(kTemporaryIdentifierPrefix)))
            tag(self);
        for (UIView* sub : self->subviews()->of<UIView>())
            objc::send(sub, UIView_KZT::sel::kzt_updateAccessibilityIdentifierToOffscreenViews);
    }

    // Searches depth first and gives the first match, the view itself before its subviews. An
    // object without selector text gives null.
    static UIView* kzt_findViewWithSelector(UIView* self, id selector) {
        if (!responds(selector, Neighbour::selector.sel())) return nullptr;
        Ref<NSString> text = objc::send(selector, Neighbour::selector);
        Ref<NSString> identifier = self->accessibilityIdentifier();
        if (identifier && text && identifier->isEqualToString(text)) return self;
        for (UIView* sub : self->subviews()->of<UIView>())
            if (UIView* found = objc::send(sub, UIView_KZT::sel::kzt_findViewWithSelector, selector)) return found;
        return nullptr;
    }

    // Constraints.
    static Ref<NSSet> kzt_constraintsBetweenFirstView_andSecondView_withAttribute(Class, UIView* first, UIView* second,
                                                                                  long attribute) {
        // Looks only at the constraints held by the first view; one held by a common superview is
        // not found. The result is an empty set, not null, when nothing matches or there is no
        // first view.
        auto result = NSMutableSet::set();
        bool dimension = attribute == NSLayoutAttributeWidth || attribute == NSLayoutAttributeHeight;
        // A width constraint such as "width equals 100" has no second attribute, so that is what
        // must match, and the second view plays no part. Other attributes must be the same on both
        // sides, for example leading to leading.
        long wanted = dimension ? NSLayoutAttributeNotAnAttribute : attribute;
        Ref<NSArray> constraints = first ? first->constraints() : nil;
        if (!constraints) return result;
        for (auto* c : constraints->of<NSLayoutConstraint>()) {
            if (objc::send(c, NSLayoutConstraint::sel::firstAttribute) != attribute) continue;
            if (objc::send(c, NSLayoutConstraint::sel::secondAttribute) != wanted) continue;
            if (!dimension) {
                Ref<NSObject> a = objc::send(c, NSLayoutConstraint::sel::firstItem);
                Ref<NSObject> b = objc::send(c, NSLayoutConstraint::sel::secondItem);
                // The second view may stand on either side of the constraint.
                if (a.get() != second && b.get() != second) continue;
            }
            result->addObject(c);
        }
        return result;
    }
    static void kzt_restoreSubviewsConstraintsIfNeeded(UIView* self) { restoreConstraints(self); }

    // Redraw and synopsis.
    static void kzt_recursiveSetNeedsDisplay(UIView* self) {
        self->setNeedsDisplay();
        for (UIView* sub : self->subviews()->of<UIView>()) objc::send(sub, UIView_KZT::sel::kzt_recursiveSetNeedsDisplay);
    }
    // True if this view or one beneath it draws for itself; the search ends at the first one
    // found.
    static bool kzt_usesCustomDrawing(UIView* self) {
        if (isCustomDrawingClass(objc::object_getClass(self))) return true;
        for (UIView* sub : self->subviews()->of<UIView>())
            if (objc::send(sub, UIView_KZT::sel::kzt_usesCustomDrawing)) return true;
        return false;
    }
    // Exchanges UIView's description for the annotated one, lets the platform build its tree text,
    // and puts the old one back. The change affects views throughout the process while it lasts,
    // and the single saved slot means this must not be entered again before it returns.
    static Ref<NSString> kzt_recursiveDescription(UIView* self) {
        // Takes only a method that UIView defines itself. A lookup through the superclasses could
        // give NSObject's description, and exchanging that would reach objects of other classes.
        objc::Method description = objc::class_getOwnMethod(UIView::class_(), NSObject::sel::description.sel());
        if (!description) return nil;
        static const objc::IMP annotated = objc::makeImp<&Impl::annotatedDescription, Ref<NSString>>();
        plainDescription = objc::Imp<Ref<NSString>()>(objc::method_setImplementation(description, annotated));
        Ref<NSString> result;
        // Exceptions are caught here so that control still reaches the line that restores the
        // description; the text of the exception then becomes the result.
        try {
            result = objc::dyn<NSString>(valueForKey(self, "recursiveDescription"_ns));
        } catch (const objc::Exception& e) {
            result = e.object ? objc::send(e.object.get(), NSObject::sel::debugDescription) : NSStr(e.reason);
        }
        // Must run on each path that made the exchange, or later descriptions would stay
        // annotated.
        objc::method_setImplementation(description, plainDescription.raw());
        return result;
    }
    // UIView's description while kzt_recursiveDescription runs: the platform's text, annotated.
    static inline objc::Imp<Ref<NSString>()> plainDescription;
    static Ref<NSString> annotatedDescription(UIView* view) {
        // Calls the saved body directly; sending description again would come back to this method
        // without end.
        Ref<NSString> plain = plainDescription(view, NSObject::sel::description.sel());
        return objc::send(view, UIView_KZT::sel::kzt_descriptionFromDescription, plain.get());
    }
    // Builds the text from the inside out: the controller's class and address go in front, then a
    // layout mark, and last the wrapping for an invisible view.
    static Ref<NSString> kzt_descriptionFromDescription(UIView* self, NSString* text) {
        Ref<NSString> out = text;
        // The private key gives the controller that owns the view; most of the marks depend on
        // there being one.
        Ref<NSObject> controller = valueForKey(self, "_viewDelegate"_ns);
        if (controller) {
            out = NSString::stringWithFormat("[%@:%p] %@", NSStr(ownClassName(controller)),
                                             static_cast<const void*>(controller.get()), out.get());
            using VC = UIViewController::sel;
            UIViewController* parent = objc::send(controller.get(), VC::parentViewController);
            // Asking a controller for its view loads it if needed, so both must already be loaded;
            // a description should not create views.
            if (parent && objc::send(controller.get(), VC::isViewLoaded) && objc::send(parent, VC::isViewLoaded)) {
                Ref<UIView> view = objc::send(controller.get(), VC::view);
                Ref<UIView> parentView = objc::send(parent, VC::view);
                CGRect f = view->frame(), b = parentView->bounds();
                // Compares the right and lower edges only. A frame of (0, 0, 400, 800) within
                // bounds 375 wide reaches 400 and gets the overlap mark. The empty-rectangle mark
                // is tried only when this test fails.
                if (f.origin.x + f.size.width > b.size.width || f.origin.y + f.size.height > b.size.height)
                    out = NSString::stringWithFormat("* OVERLAP! %@", out.get());
                else if (CGRectIsEmpty(f))
                    out = NSString::stringWithFormat("* ZERORECT! %@", out.get());
            }
        }
        if (!KZTIsVisibleView(self)) out = NSString::stringWithFormat("XX (%@)", out.get());
        return out;
    }

    // Descriptions.
    static Ref<NSArray> kzt_propertyDescriptions(Class) {
        using T = NSString* const;
        auto d = [](NSString* name, NSString* runtime, NSString* logical, NSString* format) {
            return KZTPropertyDescription(name, runtime, logical, format);
        };
        T b = KZTLogicalPropertyTypeBool;
        // Frame, bounds and the drawn image are not in this list; they belong to the lightweight
        // one. The layer tree and the shadow path are in both.
        return NSArray::of(
            d(KZTInitialTintColorPropertyName, "UIColor"_ns, KZTLogicalPropertyTypeColor, KZTPropertyFormatColor),
            d(KZTLayoutMarginsPropertyName, "UIEdgeInsets"_ns, KZTLogicalPropertyTypeInsets, KZTPropertyFormatCGf4),
            d(KZTLayoutMarginsFollowReadableWidthPropertyName, "bool"_ns, b, KZTPropertyFormatBool),
            d(KZTPreservesSuperviewLayoutMarginsPropertyName, "bool"_ns, b, KZTPropertyFormatBool),
            d(KZTInsetsLayoutMarginsFromSafeAreaPropertyName, "bool"_ns, b, KZTPropertyFormatBool),
            d(KZTLayerShadowPathEncodedStringPropertyName, "NSString"_ns, KZTLogicalPropertyTypeString, kUTTypePlainText),
            d(KZTTranslatesAutoresizingMaskPropertyName, "bool"_ns, b, KZTPropertyFormatBool),
            d(KZTSemanticContentAttributePropertyName, "UISemanticContentAttribute"_ns, KZTLogicalPropertyTypeEnum,
              KZTPropertyFormatInteger),
            d(KZTLayersTreePropertyName, "NSDictionary"_ns, KZTLogicalPropertyTypeCustom, KZTPropertyFormatCustom),
            d(KZTDeprioritizedConstraintsPropertyName, "NSDictionary"_ns, KZTLogicalPropertyTypeCustom,
              KZTPropertyFormatCustom),
            d(KZTMaskViewImagePropertyName, "NSDictionary"_ns, KZTLogicalPropertyTypeCustom, KZTPropertyFormatCustom));
    }
    static Ref<NSArray> kzt_lightweightPropertyDescriptions(Class self) {
        // Starts the lookup above UIView's metaclass, so UIResponder's list answers. An ordinary
        // message to self would bring in the full list of views.
        Ref<NSArray> responder = objc::sendSuper(self, objc::object_getClass(UIView::class_()), KZTObjectProtocol::sel::kzt_propertyDescriptions);
        return KZTAppendPropertyDescriptions(
            responder,
            {KZTPropertyDescription(KZTFramePropertyName, "CGRect"_ns, KZTLogicalPropertyTypeRect, KZTPropertyFormatCGf4),
             KZTPropertyDescription(KZTBoundsPropertyName, "CGRect"_ns, KZTLogicalPropertyTypeRect, KZTPropertyFormatCGf4),
             KZTPropertyDescription(KZTLayersTreePropertyName, "NSDictionary"_ns, KZTLogicalPropertyTypeCustom,
                                    KZTPropertyFormatCustom),
             KZTPropertyDescription(KZTLayerShadowPathEncodedStringPropertyName, "NSString"_ns,
                                    KZTLogicalPropertyTypeString, kUTTypePlainText),
             KZTPropertyDescription(KZTDrawRectImagePropertyName, "NSString"_ns, KZTLogicalPropertyTypeString,
                                    kUTTypePlainText)});
    }
    static Ref<NSArray> kzt_frameAndBoundsPropertyDescriptions(Class) {
        return NSArray::of(
            KZTPropertyDescription(KZTFramePropertyName, "CGRect"_ns, KZTLogicalPropertyTypeRect, KZTPropertyFormatCGf4),
            KZTPropertyDescription(KZTBoundsPropertyName, "CGRect"_ns, KZTLogicalPropertyTypeRect, KZTPropertyFormatCGf4));
    }
    // Names are compared by pointer, so the exported constants must be passed. Three values, the
    // shadow path, the layer tree and the drawn image, go on to the later lookups when absent; the
    // other branches return their result even when it is null.
    static Ref<NSObject> kzt_valueForPropertyWithName_onObject(Class self, NSString* name, id object) {
        auto* view = static_cast<UIView*>(object);
        if (view) {
            if (name == KZTInitialTintColorPropertyName)
                return objc::send(view, UIView_KZT::sel::kzt_initialTintColor);
            // Reads the margins through a private key instead of the public property.
            if (name == KZTLayoutMarginsPropertyName) return valueForKey(view, "_rawLayoutMargins"_ns);
            if (name == KZTLayoutMarginsFollowReadableWidthPropertyName)
                return valueForKey(view, "layoutMarginsFollowReadableWidth"_ns);
            if (name == KZTPreservesSuperviewLayoutMarginsPropertyName)
                return NSBool(view->preservesSuperviewLayoutMargins());
            if (name == KZTInsetsLayoutMarginsFromSafeAreaPropertyName)
                return NSBool(view->insetsLayoutMarginsFromSafeArea());
            if (name == KZTLayerShadowPathEncodedStringPropertyName) {
                if (Ref<NSObject> text = shadowPathTextIfAny(view)) return text;
            } else if (name == KZTTranslatesAutoresizingMaskPropertyName) {
                return NSBool(view->translatesAutoresizingMaskIntoConstraints());
            } else if (name == KZTSemanticContentAttributePropertyName) {
                return NSInt(objc::send(view, UIView::sel::semanticContentAttribute));
            } else if (name == KZTLayersTreePropertyName) {
                if (Ref<NSObject> tree = layersTreeIfAny(view)) return tree;
            } else if (name == KZTDrawRectImagePropertyName) {
                if (Ref<NSObject> image = objc::send(view, UIView_KZT::sel::kzt_drawRectImage)) return image;
            } else if (name == KZTDeprioritizedConstraintsPropertyName) {
                return objc::send(view, UIView_KZT::sel::kzt_deprioritizedConstraints);
            } else if (name == KZTMaskViewImagePropertyName) {
                Ref<UIView> mask = view->maskView();
                // Only an image view can supply a mask image; for other masks the value is nil,
                // with no further lookup.
                if (!mask || !isInstanceOfNamedClass(mask, "UIImageView")) return nil;
                return kzt_dictionaryForControlFrom(objc::send(mask.get(), Neighbour::image));
            }
        }
        // Sent as a message, so a subclass that answers its own lightweight values is asked; names
        // unknown here and null objects also come this way.
        return objc::send(self, KZTObjectProtocol::sel::kzt_valueForLightweightPropertyWithName_onObject, name, object);
    }
    static Ref<NSObject> kzt_valueForLightweightPropertyWithName_onObject(Class self, NSString* name, id object) {
        auto* view = static_cast<UIView*>(object);
        // A null object gives a zero rectangle, so frame and bounds have a value in each case.
        if (name == KZTFramePropertyName) return boxedRect(view ? view->frame() : CGRectZero);
        if (name == KZTBoundsPropertyName) return boxedRect(view ? view->bounds() : CGRectZero);
        return KZTBaseValueForProperty(self, UIView::class_(), name, object);
    }

    static bool isVisibleView(Class, UIView* view) {
        // A null view passes, here and in the opaque test below.
        return !view || isVisibleWithAlpha(view, kVisibleAlpha);
    }
    static bool kzt_isOpaqueView(Class, UIView* view) {
        return !view || isVisibleWithAlpha(view, kOpaqueAlpha);
    }

    static Ref<NSDictionary> kzt_recursiveLightweightProperties(UIView* self) { return collect(self, true); }
    // These saved implementations are compared with what a class resolves to now; a difference
    // means that somebody has replaced the method and the shortcut must not be taken.
    static inline objc::IMP ownLightweightWalk = nullptr;  // as the category installed it
    static inline objc::IMP ownSublayersBefore = nullptr, ownSetSublayersBefore = nullptr;  // likewise
    static inline objc::IMP ownVisibilityTest = nullptr;   // isVisibleView as the category installed it
    static Ref<NSDictionary> kzt_recursiveFrameAndBoundsProperties(UIView* self) { return collect(self, false); }

    static Ref<NSArray> kzt_allScrollViews(UIView* self) {
        // The three classes named next give an empty list at once, and their subviews are not
        // searched.
        auto list = NSMutableArray::array();
        for (const char* name : {"UIPickerTableView", "_UIInterfaceActionGroupHeaderScrollView",
                                 "_UIInterfaceActionRepresentationsSequenceView"})
            if (isInstanceOfNamedClass(self, name)) return list;
        // A scroll view with scrolling turned off is not listed, but the search goes on through
        // its subviews.
        if (isInstanceOfNamedClass(self, "UIScrollView") && objc::send(self, Neighbour::isScrollEnabled)) {
            bool engine = objc::send(self, UIView_VantoraCommon::sel::vantora_isEngineScrollView);
            // A covered scroll view ends the search for its whole branch, so scroll views inside
            // it are not listed either; an engine scroll view is exempt.
            if (!scrollViewIsOnScreen(self) && !engine) return list;
            if (responds(self, Neighbour::setKztContentOffset.sel())) {
                // The origin of a scroll view's bounds is its content offset: scrolled down by 250
                // points, it reads (0, 250). It is recorded before the capture can move the
                // content.
                CGPoint offset = objc::send(self, UIView::sel::bounds).origin;
                objc::send(self, Neighbour::setKztContentOffset, NSValue::valueWith(offset));
            }
            list->addObject(self);
        }
        for (UIView* sub : self->subviews()->of<UIView>())
            if (Ref<NSArray> inner = objc::send(sub, UIView_KZT::sel::kzt_allScrollViews)) list->addObjectsFromArray(inner);
        return list;
    }

    // Layers.
    static Ref<NSDictionary> kzt_layersTree(UIView* self) {
        // While this lives, kzt_subviewContainsLayer answers for this view from the gathered sets.
        // It ends only after the description has been built.
        SubviewLayers scope(self);
        return KZTLayerDescription(self->layer(), self, NO);
    }
    static bool kzt_subviewContainsLayer(UIView* self, CALayer* layer) {
        if (!layer) return NO;
        SubviewLayers* scope = SubviewLayers::current;
        // The cheap pointer test comes first; only when it misses is an identity text made and
        // looked up.
        if (scope && scope->view == self && scope->isSubviewLayer(layer)) return YES;
        Ref<NSString> wanted = kzt_id(layer);
        // The scope's answer is final, both yes and no, so the walk below serves only questions
        // asked outside a description of this view.
        if (scope && scope->view == self) return scope->contains(wanted->utf8());
        for (UIView* sub : self->subviews()->of<UIView>()) {
            Ref<NSArray> ids = objc::send(sub, UIView_KZT::sel::kzt_layersIDs);
            if (ids && ids->containsObject(wanted)) return YES;
        }
        return NO;
    }
    static void kzt_filterSublayersIfNeeded(UIView* self) {
        // No list means that no dump has recorded this view's layers, so there is nothing to
        // compare and no layer is removed.
        Ref<NSArray> before = objc::send(self, UIView_KZT::sel::kzt_sublayersBeforeWindowResize);
        if (!before) return;
        // The layers of subviews belong to them, not to this view's drawing code: never removed.
        std::unordered_set<CALayer*> owned = subviewLayers(self);
        // Applied to both lists, so that the comparison of counts sees only this view's own
        // layers; a subview added or removed in between does not upset it.
        auto own = [&](NSArray* layers) {
            // A layer freed since the list was made stands there as NSNull, and stays (the list keeps its count).
            return layers->filteredArray([&](id l) {
                auto* layer = objc::dyn<CALayer>(l);
                return !layer || !owned.contains(layer);
            });
        };
        Ref<NSArray> now = objc::send(self->layer(), CALayer_KZT::sel::kzt_allSublayers);
        if (!now) return;
        objc::send(KZTLayersFilter::class_(), KZTLayersFilter::sel::filterLayersAfterWindowResize_withLayersBeforeResize,
                   own(now), own(before));
    }

    // The method table, by topic.
    static void registerState(Class cls);
    static void registerCapture(Class cls);
    static void registerIdentifiersAndConstraints(Class cls);
    static void registerDescriptions(Class cls);
    static void registerTrees(Class cls);
};

// Load hook ---------------------------------------------------------------------------------------

OBJC_CATEGORY_LOAD(UIView, KZT) {
    using Impl = UIView_KZT::Impl;
    // The displaced bodies are kept here for the replacements to call; one that ran before its
    // slot was set would have nothing to call.
    Impl::previousTintColorDidChange = KZTReplaceMethod<&Impl::tintColorDidChange>(cls, UIView::sel::tintColorDidChange);
    Impl::previousInitWithFrame = KZTPassingResultOn(KZTReplaceMethod<&Impl::initWithFrame>(cls, UIView::sel::initWithFrame), cls);
    Impl::previousInitWithCoder = KZTPassingResultOn(KZTReplaceMethod<&Impl::initWithCoder>(cls, UIView::sel::initWithCoder), cls);

    // Either notification makes the kept identifiers out of date for all views at once, without
    // visiting them. With no queue the block runs on the thread that posts, hence the atomic
    // counter.
    for (NSString* renewal : {KZTDumpTriggeredNotification, KZTWindowDidResizeNotification})
        NSNotificationCenter::defaultCenter()->addObserverForName(
            renewal, nil, nil, [](NSNotification*) { gLayersIDsGeneration.fetch_add(1, std::memory_order_relaxed); });

    // The search runs once, here, so a class loaded later does not have its drawing kept.
    gCustomDrawingClasses = findCustomDrawingClasses();
    for (Class drawing : gCustomDrawingClasses) {
        // Each class's replacement calls that class's previous body: a block that holds it.
        auto previous = std::make_shared<objc::Imp<void(CGRect)>>();
        *previous = KZTReplaceMethodWithBlock(drawing, UIView::sel::drawRect, [previous](UIView* self, CGRect rect) {
            Impl::drawRect(self, rect, *previous);
        });
    }
}

// False for a null view, before the methods are installed, and for a class that overrides the
// walk; only a true answer tells the caller that the walk is the one installed here.
bool KZTAnswersWithOwnLightweightWalk(UIView* view) {
    SEL walk = UIView_KZT::sel::kzt_recursiveLightweightProperties.sel();
    return view && UIView_KZT::Impl::ownLightweightWalk &&
           objc::lookUpImp(objc::object_getClass(view), walk) == UIView_KZT::Impl::ownLightweightWalk;
}

namespace {

bool keepsSublayersList(UIView* view, CALayer* layer) {
    using Impl = UIView_KZT::Impl;
    // False only means that the list is made again, so each doubtful case ends there. A missing
    // layer, or accessors not yet recorded, counts as doubtful.
    if (!layer || !Impl::ownSublayersBefore || !Impl::ownSetSublayersBefore) return false;
    Class cls = objc::object_getClass(view);
    if (objc::lookUpImp(cls, UIView_KZT::sel::kzt_sublayersBeforeWindowResize.sel()) != Impl::ownSublayersBefore ||
        objc::lookUpImp(cls, UIView_KZT::sel::setKzt_sublayersBeforeWindowResize.sel()) != Impl::ownSetSublayersBefore)
        return false;
    // Read through the getter, so freed layers show up as NSNull here as well.
    Ref<NSArray> kept = objc::send(view, UIView_KZT::sel::kzt_sublayersBeforeWindowResize);
    return kept && KZTIsAllSublayersOf(layer, kept);
}

}  // namespace

// Writes the document as text directly, with the view's records first and the fixed members after
// them. It uses the same order of views as the dictionary walk but builds no dictionary.
Ref<NSData> KZTLightweightDocumentData(UIView* view) {
    std::string text;
    JSONWriter json(text);
    json.beginObject();
    json.key("topLevelPropertyDescriptions");
    json.beginObject();
    Collection walk;
    // The test is a class method, so it is looked up on the metaclass. If it has been replaced,
    // each view takes the full test.
    walk.ownVisibilityTest = objc::lookUpImp(objc::object_getClass(UIView::class_()), UIView_KZT::sel::isVisibleView.sel()) ==
                             UIView_KZT::Impl::ownVisibilityTest;
    PendingRecords pending;
    // A null view counts as success and leaves the record object empty.
    bool ok = !view || writeLightweightRecords(json, walk, view, pending);
    json.endObject();
    json.key("classInformation");
    json.raw("[]");
    json.key("topLevelGroups");
    json.raw("{}");
    json.key("request");
    json.raw("{}");
    json.key("version");
    json.integer(2);
    json.endObject();
    // One failed record makes the whole document nil, after the walk has finished; no partial text
    // is returned.
    return ok ? NSData::dataWithString(text) : nil;
}

OBJC_CATEGORY(UIView, KZT) {
    using Impl = UIView_KZT::Impl;
    objc::class_addProtocol(cls, KZTObjectProtocol::protocol());
    Impl::registerState(cls);
    Impl::registerCapture(cls);
    Impl::registerIdentifiersAndConstraints(cls);
    Impl::registerDescriptions(cls);
    Impl::registerTrees(cls);
    // These lookups must follow the registrations above, and they take the implementations as just
    // installed, before another replacement can stand in their place.
    Impl::ownLightweightWalk = objc::lookUpImp(cls, UIView_KZT::sel::kzt_recursiveLightweightProperties.sel());
    Impl::ownSublayersBefore = objc::lookUpImp(cls, UIView_KZT::sel::kzt_sublayersBeforeWindowResize.sel());
    Impl::ownSetSublayersBefore = objc::lookUpImp(cls, UIView_KZT::sel::setKzt_sublayersBeforeWindowResize.sel());
    // isVisibleView is a class method, so it is found through the metaclass and not through cls.
    Impl::ownVisibilityTest = objc::lookUpImp(objc::object_getClass(cls), UIView_KZT::sel::isVisibleView.sel());
}

void UIView_KZT::Impl::registerState(Class cls) {
    objc::methods(cls, {
        OBJC_METHOD(kzt_initialTintColor),
        OBJC_METHOD(setKzt_initialTintColor),
        OBJC_METHOD(kzt_drawRectImage),
        OBJC_METHOD(kzt_setDrawRectImage),
        OBJC_METHOD(kzt_deprioritizedConstraints),
        OBJC_METHOD(setKzt_deprioritizedConstraints),
        OBJC_METHOD(kzt_serviceConstraints),
        OBJC_METHOD(setKzt_serviceConstraints),
        OBJC_METHOD(kzt_sublayersBeforeWindowResize),
        OBJC_METHOD(setKzt_sublayersBeforeWindowResize),
        OBJC_METHOD(kzt_layersIDs),
        OBJC_METHOD(kzt_isUtilityView),
        OBJC_METHOD(kzt_hasFinalLayers),
    });
}

// The registration and skip methods go under NSObject(KZT)'s selectors, so a view answers with
// these bodies in place of the general ones.
void UIView_KZT::Impl::registerCapture(Class cls) {
    objc::methods(cls, {
        objc::method<&Impl::kzt_setUpObservation>(NSObject_KZT::sel::kzt_setUpObservation),
        OBJC_METHOD(kzt_setUpPreCaptureObservation),
        OBJC_METHOD(kzt_setUpPostCaptureObservation),
        OBJC_METHOD(kzt_setUpWindowDidResizeObservation),
        OBJC_METHOD(kzt_setUpWindowDidResizeToOriginalFrameObservation),
        OBJC_METHOD(kzt_setUpRevertAccessibilityIdentifierObservation),
        OBJC_METHOD(kzt_preCaptureObserver),
        OBJC_METHOD(kzt_postCaptureObserver),
        OBJC_METHOD(kzt_windowDidResizeObserver),
        OBJC_METHOD(kzt_windowDidResizeToOriginalFrameObserver),
        OBJC_METHOD(kzt_revertAccessibilityIdentifierObserver),
        OBJC_METHOD(kzt_preCapture),
        OBJC_METHOD(kzt_postCapture),
        OBJC_METHOD(kzt_windowDidResize),
        OBJC_METHOD(kzt_windowDidResizeToOriginalFrame),
        objc::method<&Impl::kzt_shouldSkipSerialization>(NSObject_KZT::sel::kzt_shouldSkipSerialization),
    });
}

void UIView_KZT::Impl::registerIdentifiersAndConstraints(Class cls) {
    objc::methods(cls, {
        OBJC_METHOD(kzt_needsUpdateAccessibilityIdentifierInRect),
        OBJC_METHOD(kzt_updateAccessibilityIdentifierIfNeededInRects),
        OBJC_METHOD(kzt_updateAccessibilityIdentifierToOffscreenViews),
        OBJC_METHOD(kzt_findViewWithSelector),
        OBJC_CLASS_METHOD(kzt_constraintsBetweenFirstView_andSecondView_withAttribute),
        OBJC_METHOD(kzt_restoreSubviewsConstraintsIfNeeded),
    });
}

// The class methods under the protocol's selectors take the place of UIResponder(KZT)'s for views;
// the lightweight list then has to reach past them to get the responder's.
void UIView_KZT::Impl::registerDescriptions(Class cls) {
    objc::methods(cls, {
        OBJC_METHOD(kzt_recursiveSetNeedsDisplay),
        OBJC_METHOD(kzt_usesCustomDrawing),
        OBJC_METHOD(kzt_recursiveDescription),
        OBJC_METHOD(kzt_descriptionFromDescription),
        objc::classMethod<&Impl::kzt_propertyDescriptions>(KZTObjectProtocol::sel::kzt_propertyDescriptions),
        objc::classMethod<&Impl::kzt_lightweightPropertyDescriptions>(KZTObjectProtocol::sel::kzt_lightweightPropertyDescriptions),
        OBJC_CLASS_METHOD(kzt_frameAndBoundsPropertyDescriptions),
        objc::classMethod<&Impl::kzt_valueForPropertyWithName_onObject>(KZTObjectProtocol::sel::kzt_valueForPropertyWithName_onObject),
        objc::classMethod<&Impl::kzt_valueForLightweightPropertyWithName_onObject>(
            KZTObjectProtocol::sel::kzt_valueForLightweightPropertyWithName_onObject),
        OBJC_CLASS_METHOD(isVisibleView),
        OBJC_CLASS_METHOD(kzt_isOpaqueView),
    });
}

void UIView_KZT::Impl::registerTrees(Class cls) {
    objc::methods(cls, {
        OBJC_METHOD(kzt_recursiveLightweightProperties),
        OBJC_METHOD(kzt_recursiveFrameAndBoundsProperties),
        OBJC_METHOD(kzt_allScrollViews),
        OBJC_METHOD(kzt_layersTree),
        OBJC_METHOD(kzt_subviewContainsLayer),
        OBJC_METHOD(kzt_filterSublayersIfNeeded),
    });
}

struct KZTLayersFilter::Impl {
    static void filterLayersAfterWindowResize_withLayersBeforeResize(Class, NSArray* now, NSArray* before) {
        // Equal counts are taken to mean that the redraw added nothing. With a, b before and a, b,
        // c, d now, the counts differ and a and b are removed, leaving the newly drawn c and d.
        if (!before || !now || now->count() == 0 || now->count() == before->count()) return;
        // Strong references, because removing a layer from its superlayer may release the last
        // other one while the loop still needs it.
        std::vector<Ref<CALayer>> stale;
        for (const Ref<objc_object>& item : before->items())
            if (auto* layer = objc::dyn<CALayer>(item.get()); layer && now->indexOfObjectIdenticalTo(layer) != NSNotFound)
                stale.emplace_back(layer);
        // Removal runs from the end of the list to its start, after the search is complete, so the
        // lists are not read while the tree changes.
        for (auto it = stale.rbegin(); it != stale.rend(); ++it) (*it)->removeFromSuperlayer();
    }
};

OBJC_IMPLEMENTATION(KZTLayersFilter) {
    objc::methods(cls, {
        OBJC_CLASS_METHOD(filterLayersAfterWindowResize_withLayersBeforeResize),
    });
}
