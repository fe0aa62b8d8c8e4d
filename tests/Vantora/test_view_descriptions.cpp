// UIView(KZT) descriptions: the root list and its values (identity matching, fall-through), the
// lightweight and frame-and-bounds lists, visibility, the recursive collections, the scroll-view
// list and the stale-layer filter.
#include <gtest/gtest.h>

#include <functional>

#include "CoreGraphics/CGGeometry+Functions.h"

#include "CoreGraphics/CGPath.h"
#include "Documents/KZTSupplementaryDumper.h"
#include "Documents/ZvViewHierarchyDumper.h"
#include "DumpTestSupport.h"
#include "Encoders/Values/UIImage+KZT.h"
#include "Encoders/Views/CALayer+KZT.h"
#include "Encoders/Views/UIResponder+KZT.h"
#include "Encoders/Views/UIView+KZT.h"
#include "Foundation/NSJSONSerialization.h"
#include "Foundation/NSValue.h"
#include "Support/KZTNotifications.h"
#include "UIKit/UIGraphics.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UIScrollView.h"
#include "UIKit/UIWindow.h"

using PS = KZTObjectProtocol::sel;

namespace {

// The instance is allocated from the class passed in and set up through the initWithFrame
// selector, so scroll views, image views and classes registered at run time all go through the
// same helper. The default frame has an area, which matters because a view with an empty frame
// counts as not visible.
Ref<UIView> makeView(CGRect frame = CGRectMake(0, 0, 10, 10), Class cls = UIView::class_()) {
    return objc::ref_cast<UIView>(objc::send(objc::allocInstance(cls), UIView::sel::initWithFrame, frame));
}

// The question goes to the view's class with the view as an argument. The name must be handed on
// as the very object the caller gave, because values are matched by identity; a copy of it here
// would turn every answer into nil.
Ref<NSObject> value(const Ref<UIView>& view, const Ref<NSString>& name) {
    return objc::send(objc::object_getClass(view), PS::kzt_valueForPropertyWithName_onObject, name, static_cast<id>(view));
}

// The list's order is kept, so comparing the result with an expected vector also checks the order
// of the descriptions.
std::vector<std::string> names(NSArray* list) {
    std::vector<std::string> out;
    for (auto* d : list->of<NSDictionary>()) out.push_back(d->get<NSString>(KZTPropertyNameKey)->utf8());
    return out;
}

// The supplementary dumper's record of one property, when the library's dumper is not in this build.
void installStandInDumperIfMissing() {
    // Once a class of this name is registered this does nothing, so each test that needs the
    // dumper can call it without caring which ran first.
    if (objc::objc_getClass("KZTSupplementaryDumper")) return;
    Class cls = objc::objc_allocateClassPair(NSObject::class_(), "KZTSupplementaryDumper");
    objc::addClassMethod(cls, KZTSupplementaryDumperSerializing::serializeProperty_object_error,
                         [](Class, NSDictionary* d, id object, Ref<NSError>*) -> Ref<NSDictionary> {
                             return NSDictionary::dictionaryWithPairs(
                                 {{"propertyName"_ns, d->objectForKey(KZTPropertyNameKey)}, {"propertyValue"_ns, "v"_ns}});
                         });
    objc::objc_registerClassPair(cls);
}

// Looks the name up before making a class, because a name can be registered only once in a
// process. A new class is a bare UIView subclass, so its name is the one thing that sets it apart.
Class namedViewClass(const char* name) {
    Class cls = objc::objc_getClass(name);
    if (!cls) {
        cls = objc::objc_allocateClassPair(UIView::class_(), name);
        objc::objc_registerClassPair(cls);
    }
    return cls;
}

}  // namespace

TEST(UIViewKZTDescriptions, Lists) {
    Ref<NSArray> full = objc::send(UIView::class_(), PS::kzt_propertyDescriptions);
    EXPECT_EQ(names(full), (std::vector<std::string>{
                               "kztInitialTintColor", "kztLayoutMargins", "kztLayoutMarginsFollowReadableWidth",
                               "kztPreservesSuperviewLayoutMargins", "kztInsetsLayoutMarginsFromSafeArea",
                               "kztLayerShadowPathEncodedString", "kztTranslatesAutoresizingMaskIntoConstraints",
                               "kztSemanticContentAttribute", "kztLayersTree", "kztDeprioritizedConstraints",
                               "kztMaskViewImage"}));
    // Index 7 counts from zero in the list above, which makes it kztSemanticContentAttribute. A
    // description put in before it shifts this index too.
    auto* semantic = full->at<NSDictionary>(7);
    // An enum property carries two types: the run-time type names the enum itself, the logical
    // type says that it is to be read as an enum.
    EXPECT_EQ(semantic->get<NSString>(KZTPropertyRuntimeTypeKey)->utf8(), "UISemanticContentAttribute");
    EXPECT_EQ(semantic->get<NSString>(KZTPropertyLogicalTypeKey)->utf8(), "DebugHierarchyLogicalPropertyTypeEnum");
    Ref<NSArray> light = objc::send(UIView::class_(), PS::kzt_lightweightPropertyDescriptions);
    EXPECT_EQ(names(light), (std::vector<std::string>{"kztInputAccessoryViewID", "frame", "bounds", "kztLayersTree",
                                                      "kztLayerShadowPathEncodedString", "kztDrawRectImage"}));
    Ref<NSArray> fb = objc::send(UIView::class_(), UIView_KZT::sel::kzt_frameAndBoundsPropertyDescriptions);
    EXPECT_EQ(names(fb), (std::vector<std::string>{"frame", "bounds"}));
}

TEST(UIViewKZTDescriptions, ValuesMatchNamesByIdentity) {
    Ref<UIView> view = makeView(CGRectMake(1, 2, 30, 40));
    // A value other than the default 0, so that an answer which ignored the view's setting could
    // not pass.
    objc::send(view.get(), UIView::sel::setSemanticContentAttribute, 3l);
    // The cast yields null for nil and for an object of another class alike, so the assertion
    // after it checks the kind of value as well as its presence.
    Ref<NSNumber> attr = objc::dyn<NSNumber>(value(view, KZTSemanticContentAttributePropertyName));
    ASSERT_TRUE(attr);
    EXPECT_EQ(attr->integerValue(), 3);
    // The same characters made at run time end at the responder root: nil.
    EXPECT_FALSE(value(view, NSStr("kztSemanticContentAttribute")));
    // Even a property the view really has gets no answer from its characters alone; the same
    // question asked with KZTFramePropertyName just below finds it.
    EXPECT_FALSE(value(view, NSStr("frame")));

    Ref<NSValue> frame = objc::dyn<NSValue>(value(view, KZTFramePropertyName));
    ASSERT_TRUE(frame);
    // The type text is part of the value: a point of two doubles followed by a size of two
    // doubles. STREQ compares the characters, not the pointers.
    EXPECT_STREQ(frame->objCType(), "{CGRect={CGPoint=dd}{CGSize=dd}}");
    EXPECT_TRUE(CGRectEqualToRect(frame->value<CGRect>(), CGRectMake(1, 2, 30, 40)));
    Ref<NSValue> margins = objc::dyn<NSValue>(value(view, KZTLayoutMarginsPropertyName));
    ASSERT_TRUE(margins);
    // 8 is UIKit's default margin, which this view still has since nothing set its margins and it
    // is in no window.
    EXPECT_EQ(margins->value<UIEdgeInsets>().left, 8);
    // This compares objects, not numbers, so the answer has to be the shared boolean object; some
    // other number object holding 1 would not do.
    EXPECT_EQ(value(view, KZTTranslatesAutoresizingMaskPropertyName), static_cast<id>(NSBool(true)));
    EXPECT_TRUE(objc::dyn<NSNumber>(value(view, KZTLayoutMarginsFollowReadableWidthPropertyName)));
}

// Properties with nothing to report answer nil rather than an empty value. A plain view has no
// shadow path, drawn image, deprioritized constraints, mask or input accessory view to describe.
TEST(UIViewKZTDescriptions, ValuesThatDoNotApplyAreNil) {
    Ref<UIView> view = makeView();
    EXPECT_FALSE(value(view, KZTInitialTintColorPropertyName));
    EXPECT_FALSE(value(view, KZTLayerShadowPathEncodedStringPropertyName));
    EXPECT_FALSE(value(view, KZTDrawRectImagePropertyName));
    EXPECT_FALSE(value(view, KZTDeprioritizedConstraintsPropertyName));
    EXPECT_FALSE(value(view, KZTMaskViewImagePropertyName));
    // A mask alone is not enough: this one is a plain view without an image, so the answer stays
    // nil. The MaskViewImage test covers a mask that is an image view.
    Ref view2 = makeView();
    view->setMaskView(view2);
    EXPECT_FALSE(value(view, KZTMaskViewImagePropertyName));
    EXPECT_FALSE(value(view, KZTInputAccessoryViewIDPropertyName));

    // The same property gave nil above while the layer had no shadow path; once a path is set it
    // comes back as a string.
    Ref<CGMutablePath> path = CGPathCreateMutable();
    CGPathAddRect(path, nullptr, CGRectMake(0, 0, 5, 5));
    view->layer()->setShadowPath(path);
    EXPECT_TRUE(objc::dyn<NSString>(value(view, KZTLayerShadowPathEncodedStringPropertyName)));
}

TEST(UIViewKZTDescriptions, MaskViewImage) {
    // At scale 1 the image is 3 by 3 in points and in pixels alike, so the expected "{3, 3}" holds
    // for either unit.
    UIGraphicsBeginImageContextWithOptions(CGSizeMake(3, 3), NO, 1);
    // The image has to be taken before the context is ended, since it is read from the current
    // context.
    Ref<UIImage> image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    Ref<UIView> mask = objc::init(UIImageView::alloc(), UIImageView::sel::initWithImage, image.get());
    Ref<UIView> view = makeView();
    view->setMaskView(mask);
    Ref<NSDictionary> d = objc::dyn<NSDictionary>(value(view, KZTMaskViewImagePropertyName));
    ASSERT_TRUE(d);
    EXPECT_EQ(d->get<NSString>("originalImageSize"_ns)->utf8(), "{3, 3}");
}

TEST(UIViewKZTDescriptions, LayersTreeAndItsBeforeList) {
    Ref<UIView> view = makeView();
    Ref<CALayer> drawn = CALayer::layer();
    view->layer()->addSublayer(drawn);
    Ref<NSDictionary> tree = objc::dyn<NSDictionary>(value(view, KZTLayersTreePropertyName));
    ASSERT_TRUE(tree);
    EXPECT_EQ(tree->get<NSString>("objectID"_ns)->utf8(), objc::pointerText(view->layer()));
    // Nothing here asks for the before list to be made: describing the layer tree above recorded
    // it as a side effect. It holds the one sublayer and not the view's own layer, hence a count
    // of 1.
    Ref<NSArray> before = objc::send(view.get(), UIView_KZT::sel::kzt_sublayersBeforeWindowResize);
    ASSERT_TRUE(before);
    EXPECT_EQ(before->count(), 1u);

    for (const char* name : {"UIDatePicker", "UISearchBar", "_UIPrivateContainer"}) {
        SCOPED_TRACE(name);
        Ref<UIView> final = makeView(CGRectMake(0, 0, 10, 10), namedViewClass(name));
        // The tree is asked for first, so that if describing these classes did record a before
        // list, the next line would see it.
        EXPECT_FALSE(value(final, KZTLayersTreePropertyName));
        EXPECT_FALSE(objc::send(final.get(), UIView_KZT::sel::kzt_sublayersBeforeWindowResize));
    }
}

// The "before" list follows every change of the layers below the view between two descriptions
// (a list kept from an earlier description names the same layers in the same order as a new one).
TEST(UIViewKZTDescriptions, TheBeforeListFollowsTheLayersBetweenDescriptions) {
    struct Change {
        const char* what;
        std::function<void(CALayer* root, CALayer* a, CALayer* b)> apply;
    };
    // Adding a layer that already has a superlayer moves it to the end. The swap case therefore
    // turns a, b into b, a: the count stays the same and only the order differs, so a check by
    // count alone would miss it.
    const Change changes[] = {
        {"nothing", [](CALayer*, CALayer*, CALayer*) {}},
        {"a layer added at the end", [](CALayer* root, CALayer*, CALayer*) {
             Ref<CALayer> added = CALayer::layer();
             root->addSublayer(added);
         }},
        {"a layer removed", [](CALayer*, CALayer*, CALayer* b) { b->removeFromSuperlayer(); }},
        {"two layers swapped", [](CALayer* root, CALayer* a, CALayer*) { root->addSublayer(a); }},
        {"a layer added deeper", [](CALayer*, CALayer* a, CALayer*) {
             Ref<CALayer> added = CALayer::layer();
             a->addSublayer(added);
         }},
        {"a deeper layer taken out", [](CALayer*, CALayer* a, CALayer*) { a->sublayers()->at<CALayer>(0)->removeFromSuperlayer(); }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        Ref<UIView> view = makeView();
        Ref<CALayer> a = CALayer::layer(), b = CALayer::layer();
        Ref<CALayer> inner = CALayer::layer();
        // The starting tree is a with inner below it, then b. The case that takes out a deeper
        // layer removes a's sublayer at index 0, which is this one.
        a->addSublayer(inner);
        view->layer()->addSublayer(a);
        view->layer()->addSublayer(b);
        ASSERT_TRUE(value(view, KZTLayersTreePropertyName));
        change.apply(view->layer(), a.get(), b.get());
        // The second description has to record the list anew; with the list of the first one,
        // every case but "nothing" would fail the comparison below.
        ASSERT_TRUE(value(view, KZTLayersTreePropertyName));
        Ref<NSArray> before = objc::send(view.get(), UIView_KZT::sel::kzt_sublayersBeforeWindowResize);
        // A fresh walk of the layers as they are now serves as the reference, so no case needs to
        // spell out its expected list.
        Ref<NSArray> now = objc::send(view->layer(), CALayer_KZT::sel::kzt_allSublayers);
        ASSERT_TRUE(before);
        EXPECT_TRUE(before->isEqualToArray(now));
    }
}

// A layer tree leaves out the subviews' layers (and what is under them) and keeps the view's own
// sublayers wherever they sit among them; the answers per sublayer are those of
// kzt_subviewContainsLayer: asked outside a description.
TEST(UIViewKZTDescriptions, LayersTreeLeavesOutTheSubviewsLayers) {
    Ref<UIView> view = makeView(CGRectMake(0, 0, 100, 100));
    Ref<UIView> first = makeView(), second = makeView(), third = makeView();
    Ref<CALayer> ownBefore = CALayer::layer(), ownBetween = CALayer::layer(), ownAfter = CALayer::layer();
    Ref<CALayer> underSecond = CALayer::layer();
    // Own layers and subviews are added in turn because both end up in the same sublayers array.
    // The order becomes ownBefore, first, ownBetween, second, third, ownAfter, which gives the
    // false, true, false, true, true, false expected below.
    view->layer()->addSublayer(ownBefore);
    view->addSubview(first);
    view->layer()->addSublayer(ownBetween);
    view->addSubview(second);
    second->layer()->addSublayer(underSecond);
    view->addSubview(third);
    view->layer()->addSublayer(ownAfter);

    Ref<NSArray> sublayers = view->layer()->sublayers();
    std::vector<bool> askedAlone;
    for (auto* layer : sublayers->of<CALayer>()) askedAlone.push_back(objc::send(view.get(), UIView_KZT::sel::kzt_subviewContainsLayer, layer));
    EXPECT_EQ(askedAlone, (std::vector<bool>{false, true, false, true, true, false}));

    // The second round repeats the description with nothing changed, so whatever the first one
    // kept must not alter the answer.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        Ref<NSDictionary> tree = objc::dyn<NSDictionary>(value(view, KZTLayersTreePropertyName));
        ASSERT_TRUE(tree);
        std::vector<std::string> ids;
        for (auto* child : tree->get<NSArray>("sublayers"_ns)->of<NSDictionary>())
            ids.push_back(child->get<NSString>("objectID"_ns)->utf8());
        EXPECT_EQ(ids, (std::vector<std::string>{objc::pointerText(ownBefore), objc::pointerText(ownBetween),
                                                 objc::pointerText(ownAfter)}));
    }
    // A subview's layer identifiers are kept until the next dump: a layer moved under it meanwhile is
    // still the view's own, and the subview's from the dump on.
    Ref<CALayer> late = CALayer::layer();
    first->layer()->addSublayer(late);
    EXPECT_FALSE(objc::send(view.get(), UIView_KZT::sel::kzt_subviewContainsLayer, late.get()));
    // Posting the notification is enough to drop the kept identifiers; no dump is run here. The
    // next question gathers them again and finds the moved layer.
    NSNotificationCenter::defaultCenter()->postNotificationName(KZTDumpTriggeredNotification, nullptr);
    EXPECT_TRUE(objc::send(view.get(), UIView_KZT::sel::kzt_subviewContainsLayer, late.get()));
}

// Layers that change places between two dumps: one that moved from a subview up to its view, and one
// that a subview gained. Each is described once, in the tree of the view that holds it now.
TEST(UIViewKZTDescriptions, LayersThatMovedSinceTheLastDumpAreDescribedOnceUnderTheirView) {
    dump_test::FixtureWindow fixture;
    // A plain pointer: the fixture owns the view, so it has to stay in scope for the whole test.
    UIView* view = fixture.plain.get();
    Ref<UIView> sub = makeView();
    view->addSubview(sub);
    Ref<CALayer> moving = CALayer::layer(), gained = CALayer::layer();
    sub->layer()->addSublayer(moving);
    // For each layer, which views' layer trees list it, as python's JSON reader finds them in a dump.
    auto owners = [&] {
        ZvViewHierarchyDumper::sharedDumper();
        // The folder must outlive the python run at the end of the lambda, which reads the file
        // written into it.
        dump_test::ScratchFolder folder;
        Ref<NSError> error;
        // EXPECT rather than ASSERT, because an ASSERT returns without a value and the lambda has
        // to return a string.
        EXPECT_TRUE(KZTSupplementaryDumper::sharedDumper()->dumpSupplementaryPropertiesToURL(
            folder.url()->URLByAppendingPathComponent("supplementary.json"), &error));
        // The script splits each record key at its first dot into owner and property, and counts
        // in every kztLayersTree how often a wanted layer occurs at any depth. For each layer it
        // prints the sorted owner names and then "; ". A layer listed once by sub and another
        // listed nowhere give "sub; ; "; a layer described under both views would give "sub view;
        // ".
        std::string script = "import json\nNAMES = {'" + objc::pointerText(view) + "': 'view', '" + objc::pointerText(sub.get()) +
                             "': 'sub'}\nWANTED = ['" + objc::pointerText(moving.get()) + "', '" + objc::pointerText(gained.get()) +
                             R"PY(']
vals = json.load(open(FILE + '/supplementary.json'))['topLevelPropertyDescriptions']
def count(tree, wanted):
    if not isinstance(tree, dict):
        return 0
    return (tree.get('objectID') == wanted) + sum(count(t, wanted) for t in tree.get('sublayers', []))
for wanted in WANTED:
    found = []
    for key, entry in vals.items():
        owner, name = key.split('.', 1)
        if name == 'kztLayersTree':
            found += [NAMES.get(owner, owner)] * count(entry.get('propertyValue'), wanted)
    print(' '.join(sorted(found)) + ';', end=' ')
)PY";
        return dump_test::pythonOnFile(folder.path, script);
    };
    EXPECT_EQ(owners(), "sub; ; ");  // the layer that will move; the one not added yet
    moving->removeFromSuperlayer();
    view->layer()->addSublayer(moving);
    sub->layer()->addSublayer(gained);
    // The second dump must work from new identifiers. With those kept from the first, the moved
    // layer would still count as sub's and be left out of the view's tree, so that no tree listed
    // it and its part of the text came out empty.
    EXPECT_EQ(owners(), "view; sub; ");
}

// Visible means not hidden, not empty in frame, an alpha of at least about 0.01, and a superview
// that is visible too. Opaque asks for more alpha: 0.01 is visible but not opaque, while 0.8 is
// both. In the empty-frame case a width of 0 is enough, whatever the height.
TEST(UIViewKZTDescriptions, Visibility) {
    struct Case {
        const char* name;
        bool hidden;
        CGFloat alpha;
        CGRect frame;
        bool parentHidden;
        bool visible, opaque;
    } cases[] = {
        {"plain", false, 1, CGRectMake(0, 0, 5, 5), false, true, true},
        {"alpha 0.01 counts", false, 0.01, CGRectMake(0, 0, 5, 5), false, true, false},
        {"alpha 0.005", false, 0.005, CGRectMake(0, 0, 5, 5), false, false, false},
        {"alpha 0.8", false, 0.8, CGRectMake(0, 0, 5, 5), false, true, true},
        {"hidden", true, 1, CGRectMake(0, 0, 5, 5), false, false, false},
        {"empty frame", false, 1, CGRectMake(0, 0, 0, 5), false, false, false},
        {"hidden superview", false, 1, CGRectMake(0, 0, 5, 5), true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Neither view is put in a window, so being visible does not depend on one. The parent
        // takes the default frame, which keeps it from hiding the child by being empty.
        Ref<UIView> parent = makeView(), view = makeView(c.frame);
        parent->addSubview(view);
        view->setHidden(c.hidden);
        view->setAlpha(c.alpha);
        parent->setHidden(c.parentHidden);
        EXPECT_EQ(KZTIsVisibleView(view), c.visible);
        EXPECT_EQ(KZTIsOpaqueView(view), c.opaque);
    }
    // No view at all counts as visible, so a caller asking about the superview of a topmost view
    // gets YES.
    EXPECT_TRUE(KZTIsVisibleView(nullptr));
}

TEST(UIViewKZTDescriptions, RecursiveCollections) {
    installStandInDumperIfMissing();
    Ref<UIView> root = makeView(CGRectMake(0, 0, 100, 100)), shown = makeView(), hidden = makeView(), inner = makeView();
    root->addSubview(shown);
    root->addSubview(hidden);
    hidden->addSubview(inner);
    hidden->setHidden(YES);
    // Records are keyed by the owner's pointer text, a dot and the property name, which keeps the
    // same property of two views apart in one flat dictionary.
    auto key = [](UIView* v, const char* name) { return NSStr(objc::pointerText(v) + "." + name); };

    Ref<NSDictionary> light = objc::send(root.get(), UIView_KZT::sel::kzt_recursiveLightweightProperties);
    EXPECT_TRUE(light->objectForKey(key(root, "frame")));
    EXPECT_TRUE(light->objectForKey(key(shown, "kztInputAccessoryViewID")));
    // The lightweight collection stops at a hidden view: its own records are left out, and so are
    // those of inner, which is not hidden itself.
    EXPECT_FALSE(light->objectForKey(key(hidden, "frame")));
    EXPECT_FALSE(light->objectForKey(key(inner, "frame")));

    Ref<NSDictionary> frames = objc::send(root.get(), UIView_KZT::sel::kzt_recursiveFrameAndBoundsProperties);
    // Hidden views are not skipped in this collection, so 4 views with 2 records each make 8.
    EXPECT_EQ(frames->count(), 8u);  // frame and bounds of all four views
    EXPECT_TRUE(frames->objectForKey(key(inner, "bounds")));
}

// A tree's document is its root's own records followed by each subview's document, in subview order:
// the same bytes as the documents of the subtrees merged one level at a time.
TEST(UIViewKZTDescriptions, RecursiveCollectionsAreTheSubtreesDocumentsInOrder) {
    installStandInDumperIfMissing();
    Ref<UIView> root = makeView(CGRectMake(0, 0, 200, 200));
    Ref<UIView> card = makeView(CGRectMake(10, 10, 100, 50)), badge = makeView(CGRectMake(2, 2, 8, 8));
    Ref<UIView> hidden = makeView(), underHidden = makeView(), last = makeView(CGRectMake(0, 100, 50, 50));
    Ref<UIImageView> image = objc::ref_cast<UIImageView>(makeView(CGRectMake(20, 20, 10, 10), UIImageView::class_()));
    root->addSubview(card);
    card->addSubview(badge);
    card->addSubview(image);
    root->addSubview(hidden);
    hidden->addSubview(underHidden);
    hidden->setHidden(YES);
    root->addSubview(last);
    // Each view comes before its subviews, and siblings come in the order they were added. The
    // array has to be kept in step with the tree built above.
    const UIView* depthFirst[] = {root.get(), card.get(), badge.get(), image.get(), hidden.get(), underHidden.get(), last.get()};

    for (bool lightweight : {true, false}) {
        SCOPED_TRACE(lightweight ? "lightweight" : "frames and bounds");
        auto document = [&](UIView* v) -> Ref<NSDictionary> {
            return lightweight ? objc::send(v, UIView_KZT::sel::kzt_recursiveLightweightProperties)
                               : objc::send(v, UIView_KZT::sel::kzt_recursiveFrameAndBoundsProperties);
        };
        Ref<NSDictionary> whole = document(root);
        // Keys come view by view, depth first.
        std::vector<std::string> owners;
        whole->forEach([&](id key, id) {
            std::string text = static_cast<NSString*>(key)->utf8();
            // Only a change of owner adds an entry, so the frame and bounds of one view make a
            // single one. A view whose records were split by those of another would appear twice
            // and fail the comparison.
            std::string owner = text.substr(0, text.find('.'));
            if (owners.empty() || owners.back() != owner) owners.push_back(owner);
        });
        std::vector<std::string> expectedOwners;
        for (const UIView* v : depthFirst) {
            bool shown = v != hidden.get() && v != underHidden.get();
            if (shown || !lightweight) expectedOwners.push_back(objc::pointerText(const_cast<UIView*>(v)));
        }
        EXPECT_EQ(owners, expectedOwners);
        // The root's own records, then the subviews' documents merged in order.
        Ref<NSMutableDictionary> merged = NSMutableDictionary::dictionary();
        // The dot belongs to the prefix: without it, a pointer text that is the beginning of a
        // longer one would match the other view's keys as well.
        std::string rootPrefix = objc::pointerText(root.get()) + ".";
        whole->forEach([&](id key, id value) {
            if (static_cast<NSString*>(key)->utf8().rfind(rootPrefix, 0) == 0) merged->setObject(value, key);
        });
        // The hidden subview is asked for its own document here too. In the lightweight round that
        // has to come out empty, or merged would hold records that the whole document lacks.
        for (UIView* sub : root->subviews()->of<UIView>()) merged->addEntriesFromDictionary(document(sub));
        // No key sorting is asked for, so the bytes follow the dictionaries' order and the
        // comparison covers order as well as content.
        Ref<NSData> expected = NSJSONSerialization::dataWithJSONObject(merged, 0);
        Ref<NSData> actual = NSJSONSerialization::dataWithJSONObject(whole, 0);
        ASSERT_TRUE(expected && actual);
        EXPECT_EQ(actual->length(), expected->length());
        EXPECT_TRUE(actual->isEqualToData(expected));
    }
}

TEST(UIViewKZTDescriptions, ScrollViewList) {
    Ref<UIWindow> window = objc::ref_cast<UIWindow>(UIWindow::alloc()->initWithFrame(CGRectMake(0, 0, 300, 300)));
    // A new window starts out hidden, and nothing inside a hidden window counts as visible.
    window->setHidden(false);
    Ref<UIView> outer = makeView(CGRectMake(0, 0, 300, 300), UIScrollView::class_());
    Ref<UIView> inner = makeView(CGRectMake(10, 10, 100, 100), UIScrollView::class_());
    // Spans 150 to 250 on both axes. The lid added below spans 140 to 260 and comes later among
    // the siblings, so it lies in front and covers this view entirely, along with the scroll view
    // inside it. The inner one ends at 110 and stays clear.
    Ref<UIView> covered = makeView(CGRectMake(150, 150, 100, 100), UIScrollView::class_());
    Ref<UIView> innerOfCovered = makeView(CGRectMake(0, 0, 50, 50), UIScrollView::class_());
    window->addSubview(outer);
    outer->addSubview(inner);
    outer->addSubview(covered);
    covered->addSubview(innerOfCovered);
    Ref<UIView> lid = makeView(CGRectMake(140, 140, 120, 120));
    outer->addSubview(lid);

    Ref<NSArray> list = objc::send(window.get(), UIView_KZT::sel::kzt_allScrollViews);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->indexOfObjectIdenticalTo(outer), 0u);
    EXPECT_EQ(list->indexOfObjectIdenticalTo(inner), 1u);
    EXPECT_EQ(list->indexOfObjectIdenticalTo(covered), NSNotFound);
    EXPECT_EQ(list->indexOfObjectIdenticalTo(innerOfCovered), NSNotFound);

    // Scrolling disabled skips the view itself but not those inside it.
    objc::send(outer.get(), UIScrollView::sel::setScrollEnabled, false);
    list = objc::send(window.get(), UIView_KZT::sel::kzt_allScrollViews);
    EXPECT_EQ(list->indexOfObjectIdenticalTo(outer), NSNotFound);
    // With outer gone from the list, inner moves up from index 1 to 0.
    EXPECT_EQ(list->indexOfObjectIdenticalTo(inner), 0u);
}

TEST(UIViewKZTDescriptions, StaleLayersAfterResizeSpareSubviews) {
    Ref<UIView> view = makeView(CGRectMake(0, 0, 50, 50)), sub = makeView();
    view->addSubview(sub);
    Ref<CALayer> old = CALayer::layer(), subLayer = CALayer::layer();
    view->layer()->addSublayer(old);
    sub->layer()->addSublayer(subLayer);
    value(view, KZTLayersTreePropertyName);  // records the before list

    // A resize that adds nothing changes nothing.
    objc::send(view.get(), UIView_KZT::sel::kzt_filterSublayersIfNeeded);
    EXPECT_EQ(old->superlayer(), view->layer());

    Ref<CALayer> fresh = CALayer::layer();
    view->layer()->addSublayer(fresh);
    // The extra layer changes the count, which is what sets the filter to work. Layers from the
    // before list that belong to the view itself go, so old is removed; fresh is not in the list
    // and stays, and the subview's layer is spared with everything below it.
    objc::send(view.get(), UIView_KZT::sel::kzt_filterSublayersIfNeeded);
    EXPECT_EQ(old->superlayer(), nullptr);
    EXPECT_EQ(fresh->superlayer(), view->layer());
    EXPECT_EQ(sub->layer()->superlayer(), view->layer());
    EXPECT_EQ(subLayer->superlayer(), sub->layer());
}

// A layer freed after the before list was made keeps its place in the list as NSNull: the list's
// length and order are those of the layers it was made from, and the filter removes what it would
// have removed had the list kept the layer alive (a layer still present, when the count changed).
TEST(UIViewKZTDescriptions, StaleLayersAfterResizeWithALayerFreedSince) {
    struct Case {
        const char* what;
        int added;          // layers added after the freed one went
        bool keptRemains;   // whether the layer present all along survives the filter
    };
    // The before list has 2 entries, kept and the freed one. One layer added makes 2 again, so the
    // filter sees no change and kept survives. Two added make 3 and none added leaves 1; both
    // differ from 2, so kept is removed as stale.
    const Case cases[] = {
        {"one freed, one added (as many layers as before)", 1, true},
        {"one freed, two added", 2, false},
        {"one freed, none added", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Ref<UIView> view = makeView(CGRectMake(0, 0, 50, 50));
        Ref<CALayer> kept = CALayer::layer();
        Weak<CALayer> freed;
        {
            Ref<CALayer> goes = CALayer::layer();
            freed = goes;
            view->layer()->addSublayer(kept);
            view->layer()->addSublayer(goes);
            ASSERT_TRUE(value(view, KZTLayersTreePropertyName));  // records the before list
            // This drops the superlayer's hold, and the end of the block drops the last reference,
            // so the layer is freed unless the before list still holds it.
            goes->removeFromSuperlayer();
        }
        ASSERT_TRUE(freed.expired()) << "the before list keeps the layer alive";
        Ref<NSArray> before = objc::send(view.get(), UIView_KZT::sel::kzt_sublayersBeforeWindowResize);
        ASSERT_TRUE(before);
        ASSERT_EQ(before->count(), 2u);
        EXPECT_EQ(before->objectAtIndex(0), static_cast<id>(kept.get()));
        EXPECT_EQ(before->objectAtIndex(1), static_cast<id>(NSNull::null()));

        std::vector<Ref<CALayer>> added;
        for (int i = 0; i < c.added; ++i) {
            // The vector holds its own references, so the layers can still be asked for their
            // superlayer even if the filter had taken them out.
            added.push_back(CALayer::layer());
            view->layer()->addSublayer(added.back());
        }
        objc::send(view.get(), UIView_KZT::sel::kzt_filterSublayersIfNeeded);
        EXPECT_EQ(kept->superlayer() == view->layer(), c.keptRemains);
        // Added layers are never in the before list, so they stay whatever the count.
        for (const Ref<CALayer>& layer : added) EXPECT_EQ(layer->superlayer(), view->layer());
    }
}

// What a window recorded of the last described screen does not keep the screen's views and layers
// (a full-page bitmap among them) once the screen has left the window.
TEST(UIViewKZTDescriptions, TheBeforeListKeepsNoLayerAlive) {
    Ref<UIWindow> window = objc::ref_cast<UIWindow>(UIWindow::alloc()->initWithFrame(CGRectMake(0, 0, 300, 300)));
    Weak<UIView> screenGone;
    Weak<CALayer> drawnGone;
    {
        Ref<UIView> screen = makeView(CGRectMake(0, 0, 300, 300));
        Ref<CALayer> drawn = CALayer::layer();
        screen->layer()->addSublayer(drawn);
        window->addSubview(screen);
        // Both the window and the screen are described, so each records a list that could hold on
        // to the screen's layers.
        ASSERT_TRUE(value(window, KZTLayersTreePropertyName));
        ASSERT_TRUE(value(screen, KZTLayersTreePropertyName));
        Ref<NSArray> before = objc::send(window.get(), UIView_KZT::sel::kzt_sublayersBeforeWindowResize);
        ASSERT_TRUE(before);
        // The window's list reaches into its subviews' layers, unlike the layer tree, which leaves
        // them out. That is why the list could keep a whole screen alive.
        EXPECT_NE(before->indexOfObjectIdenticalTo(drawn), NSNotFound);
        screenGone = screen;
        drawnGone = drawn;
        // Leaving the window drops its hold on the screen. The block's end then releases the local
        // references, including the before array, which holds its layers for as long as it exists.
        screen->removeFromSuperview();
    }
    EXPECT_TRUE(screenGone.expired());
    EXPECT_TRUE(drawnGone.expired());
    Ref<NSArray> before = objc::send(window.get(), UIView_KZT::sel::kzt_sublayersBeforeWindowResize);
    ASSERT_TRUE(before);
    // All the layers the window had below it belonged to the screen, so each entry left must have
    // turned into NSNull.
    for (const Ref<objc_object>& item : before->items()) EXPECT_EQ(item.get(), static_cast<id>(NSNull::null()));
}
