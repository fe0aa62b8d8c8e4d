// KZTSupplementaryDumper: the supplementary document of a window (read back with python3), the
// instance lists and the instance-class step, the serialised form of a property, the merge into the
// service's answer, and the asynchronous resources with their bounded wait.
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "Documents/KZTSupplementaryDumper.h"
#include "Documents/ZvViewHierarchyDumper.h"
#include "DumpTestSupport.h"
#include "Encoders/Protocol/KZTObjectProtocol.h"
#include "Encoders/Protocol/NSObject+KZT.h"
#include "Encoders/Views/UIView+KZT.h"
#include "Foundation/Clock.h"
#include "Foundation/NSJSONSerialization.h"
#include "Foundation/NSProcessInfo.h"
#include "Foundation/NSRunLoop.h"
#include "Foundation/NSValue.h"
#include "Foundation/dispatch.h"
#include "UIKit/UIBarItem.h"
#include "UIKit/UIColor.h"
#include "UIKit/UINavigationItem.h"
#include "support/TestNames.h"

namespace {

using dump_test::FixtureWindow;
using dump_test::ScratchFolder;

// The tests share this one instance, so the last dump's document, the promised resources and the
// time-out carry over from one test to the next. A test that depends on them makes a dump of its
// own first or sets them again.
KZTSupplementaryDumper* dumper() {
    ZvViewHierarchyDumper::sharedDumper();  // loads the view-debugging service, whose encoder the dump uses
    return KZTSupplementaryDumper::sharedDumper();
}

// A registered class stays in the runtime for the life of the process, so the name is looked up
// before a pair is allocated; a repeated run gets the class made earlier. In that case base is
// ignored, so a name must be used with one base throughout.
Class appClass(Class base, const char* name) {
    Class cls = objc::objc_getClass(name);
    if (!cls) {
        cls = objc::objc_allocateClassPair(base, name);
        objc::objc_registerClassPair(cls);
    }
    return cls;
}

// Makes an instance of a class known only at run time, which is why init is sent as a message to
// the allocated object. Observation is set up by hand here, and the caller must hold the returned
// reference while it expects the object in a dump's instance list.
Ref<NSObject> registered(Class cls) {
    Ref<objc_object> allocated = objc::allocInstance(cls);
    Ref<NSObject> object = objc::ref_cast<NSObject>(Ref<objc_object>(objc::send(allocated.get(), NSObject::sel::init)));
    kzt_setUpObservation(object);
    return object;
}

// Builds a key of topLevelPropertyDescriptions: the object's pointer text, a dot, and the property
// name. The Python script splits at the dot and prints the second part, so neither part may
// contain a dot of its own.
std::string key(id object, const char* property) { return objc::pointerText(object) + "." + property; }

// Dumps a window and compares what a script prints about the document with one fixed text. The
// class tree is printed whole and in order, so adding, moving or removing a class there, or
// changing the number of UIView properties, means changing the expected text as well.
TEST(SupplementaryDocument, AWindowGivesTheFixedTreeTheGroupsAndTheValues) {
    // A window made key with a root controller is held by the main queue's pending work until the
    // main run loop next turns: the windows of earlier tests of this process, and the collection
    // view layouts in them, would still be alive and listed. They go first.
    objc::runloop::runFor(0.05);
    FixtureWindow fixture;
    // The reference keeps this view alive, but it is in no window. Its key must therefore be
    // missing from the values, which the script prints as None, while the label and the plain view
    // give their margins.
    Ref<UIView> detached = UIView::alloc()->initWithFrame(CGRectMake(0, 0, 5, 5));
    ScratchFolder folder;
    Ref<NSError> error;
    ASSERT_TRUE(dumper()->dumpSupplementaryPropertiesToURL(folder.url()->URLByAppendingPathComponent("supplementary.json"), &error));
    // The script relies on FILE, which the helper has to supply as the folder's path, and on KEYS,
    // which is put in front of it below. walk insists on exactly three keys in a node and indents
    // by two spaces a level. The UILabel check prints "True 11" when its names are UIView's eleven
    // followed by kztLabelTextStyle and kztAttributedText.
    std::string script = R"PY(
import json
d = json.load(open(FILE + '/supplementary.json'))
print(sorted(d.keys()))
print(d['version'], d['metadata'], d['request'])
print(sorted(d['topLevelGroups'].keys()))
print(all(list(g.keys()) == ['debugHierarchyObjects'] for g in d['topLevelGroups'].values()))
tree = d['classInformation']
print(len(tree))
def walk(n, depth):
    assert sorted(n.keys()) == ['className', 'instanceProperties', 'subclasses'], n.keys()
    print('  ' * depth + n['className'])
    for c in n['subclasses']:
        walk(c, depth + 1)
walk(tree[0], 0)
def find(n, name):
    if n['className'] == name: return n
    for c in n['subclasses']:
        f = find(c, name)
        if f: return f
view = find(tree[0], 'UIView')
label = find(tree[0], 'UILabel')
print([p['propertyName'] for p in view['instanceProperties']] + ['kztLabelTextStyle', 'kztAttributedText']
      == [p['propertyName'] for p in label['instanceProperties']], len(view['instanceProperties']))
vals = d['topLevelPropertyDescriptions']
for k in KEYS:
    v = vals.get(k)
    print(k.split('.')[1], None if v is None else (sorted(v.keys()), v['fetchStatus'], v['propertyFormat'], v.get('propertyValue')))
)PY";
    // The pointer texts differ from run to run, so the keys are written into the script at run
    // time and only the property name is printed. The order label, plain, detached is the order of
    // the last three lines of the expected output.
    std::string keys = "KEYS = ['" + key(fixture.label, "kztLayoutMargins") + "', '" + key(fixture.plain, "kztLayoutMargins") +
                       "', '" + key(detached, "kztLayoutMargins") + "']\n";
    std::string out = dump_test::pythonOnFile(folder.path, keys + script);
    EXPECT_EQ(out,
              "['classInformation', 'metadata', 'request', 'topLevelGroups', 'topLevelPropertyDescriptions', 'version']\n"
              "2 {} {}\n"
              "['com.apple.UIKit.UIAppearance', 'com.apple.UIKit.UIBarAppearance', 'com.apple.UIKit.UIBarButtonItemAppearance', "
              "'com.apple.UIKit.UIBarItem', 'com.apple.UIKit.UICollectionViewLayout', 'com.apple.UIKit.UINavigationItem', "
              "'com.apple.UIKit.UITabBarItemAppearance']\n"
              "True\n"
              "1\n"
              "NSObject\n"
              "  UICollectionViewLayout\n    UICollectionViewFlowLayout\n"
              "  UIBarItem\n    UIBarButtonItem\n    UITabBarItem\n"
              "  UINavigationItem\n"
              "  UIBarAppearance\n    UINavigationBarAppearance\n"
              "  UIBarButtonItemAppearance\n  UITabBarItemAppearance\n  _UIBarItemAppearance\n"
              "  UIResponder\n    UIViewController\n    UIView\n"
              "      UILabel\n      UICollectionReusableView\n        UICollectionViewCell\n"
              "      UITableViewCell\n      UITableViewHeaderFooterView\n      UINavigationBar\n      UITabBar\n"
              "      UIToolbar\n      UISearchBar\n"
              "      UIControl\n        UIStepper\n        UIButton\n        UISegmentedControl\n        UISlider\n"
              "        UITextField\n          UISearchTextField\n        UIPageControl\n"
              "      UIScrollView\n        UITextView\n        UITableView\n"
              "      WKWebView\n      UIImageView\n      VectorAnimationView\n      VectorAnimationClassicView\n"
              "      MKMapView\n      MKAnnotationView\n        MKPinAnnotationView\n        MKMarkerAnnotationView\n"
              "  UIMenuElement\n    UIMenu\n    UIAction\n    UICommand\n"
              "True 11\n"
              "kztLayoutMargins (['fetchStatus', 'propertyFormat', 'propertyName', 'propertyValue'], 4, 'CGf, CGf, CGf, CGf', "
              "[8, 8, 8, 8])\n"
              "kztLayoutMargins (['fetchStatus', 'propertyFormat', 'propertyName', 'propertyValue'], 4, 'CGf, CGf, CGf, CGf', "
              "[8, 8, 8, 8])\n"
              "kztLayoutMargins None\n");
}

// A view whose computed list names a property of its class again: the later record takes the
// earlier one's place, under one key.
TEST(SupplementaryDocument, ARecordMadeAgainTakesTheEarlierOnesPlace) {
    // The class is given its method before it is registered, and only when the lookup finds no
    // such class, so a repeated run in one process does not allocate the name twice.
    Class cls = objc::objc_getClass("KZTSupRepeatingView");
    if (!cls) {
        cls = objc::objc_allocateClassPair(UIView::class_(), "KZTSupRepeatingView");
        // kztLayoutMargins is already a UIView property, so this list yields a second record with
        // the same key. Its value is the string "later" instead of four margins, which shows in
        // the document which of the two records was kept.
        objc::addMethod(cls, KZTObjectProtocol::sel::kzt_instanceMethodsResultsDescriptions, [](UIView*) -> Ref<NSArray> {
            return NSArray::of(KZTPropertyDescriptionWithValue("kztLayoutMargins"_ns, "NSString"_ns, KZTLogicalPropertyTypeString,
                                                               KZTPropertyFormatString, "later"_ns));
        });
        objc::objc_registerClassPair(cls);
    }
    FixtureWindow fixture;
    Ref<objc_object> allocated = objc::allocInstance(cls);
    Ref<UIView> view = objc::ref_cast<UIView>(objc::send(allocated.get(), UIView::sel::initWithFrame, CGRectMake(0, 0, 10, 10)));
    // The view has to be in the window to be dumped; a detached view gets no values.
    fixture.window->addSubview(view);
    ScratchFolder folder;
    ASSERT_TRUE(dumper()->dumpSupplementaryPropertiesToURL(folder.url()->URLByAppendingPathComponent("s.json"), nullptr));
    // A plain json.load would silently keep the last of two equal keys and hide a duplicate. The
    // pairs hook returns objects as lists of pairs, so a count of 1 proves that the key is there
    // once. The index test then shows that the record is not the last of this view's, so it kept
    // the earlier place instead of being appended.
    std::string out = dump_test::pythonOnFile(folder.path, "PREFIX = '" + objc::pointerText(view.get()) + ".'\n" + R"PY(
import json
pairs = json.load(open(FILE + '/s.json'), object_pairs_hook=lambda p: p)
records = dict(pairs)['topLevelPropertyDescriptions']
own = [k for k, v in records if k.startswith(PREFIX)]
margins = [dict(v) for k, v in records if k == PREFIX + 'kztLayoutMargins']
print(len(margins), margins[0].get('propertyValue'), own.index(PREFIX + 'kztLayoutMargins') < len(own) - 1)
)PY");
    EXPECT_EQ(out, "1 later True\n");
    view->removeFromSuperview();
}

// The dump whose document is made later (off the capture's main thread) hands over the bytes the
// dump writes at once, under the name it would write them: the values are read at the call, the
// text made by the work.
TEST(SupplementaryDocument, ADocumentMadeLaterIsTheDocumentWrittenAtOnce) {
    struct Case {
        const char* what;
        const char* name;  // "": the folder itself
        // A function, because the name used for a folder contains the process name and identifier,
        // which are read at run time.
        std::function<std::string()> expectedName;
    };
    const Case cases[] = {
        {"a document named", "later.json", [] { return std::string("later.json"); }},
        {"a folder", "", [] {
             NSProcessInfo* p = NSProcessInfo::processInfo();
             return p->processName()->utf8() + "[" + std::to_string(p->processIdentifier()) + "]-supplementary.json";
         }},
    };
    FixtureWindow fixture;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Two folders keep the immediate dump and the later one apart, since both use the same
        // file name.
        ScratchFolder now, later;
        Ref<NSURL> nowURL = *c.name ? now.url()->URLByAppendingPathComponent(c.name) : now.url();
        Ref<NSURL> laterURL = *c.name ? later.url()->URLByAppendingPathComponent(c.name) : later.url();
        ASSERT_TRUE(dumper()->dumpSupplementaryPropertiesToURL(nowURL, nullptr));
        Ref<NSURL> handedURL;
        Ref<NSData> handed;
        // The call returns the work, and the callback runs when that work is invoked. The callback
        // captures handedURL and handed by reference, so both must outlive the work; it stores
        // references to the URL and the bytes because they are examined after it has returned.
        std::function<void()> work = KZTDumpSupplementaryPropertiesWritingLater(
            dumper(), laterURL, [&](NSURL* url, NSData* bytes) {
                handedURL = Ref<NSURL>(url);
                handed = Ref<NSData>(bytes);
            });
        ASSERT_TRUE(work);
        EXPECT_FALSE(handed) << "the text is made by the work, not by the call";
        work();
        ASSERT_TRUE(handed);
        // The URL handed over already includes the file name. Given a folder, a process named
        // Tests with identifier 123 would yield Tests[123]-supplementary.json inside it.
        EXPECT_EQ(handedURL->path()->utf8(), later / c.expectedName());
        Ref<NSData> written = NSData::dataWithContentsOfFile(NSStr(now / c.expectedName()));
        ASSERT_TRUE(written);
        // Equality of bytes asks more than equal content: both dumps of the unchanged window must
        // also write their keys and entries in the same order.
        EXPECT_EQ(handed->view(), written->view());
    }
}

TEST(SupplementaryDocument, TheNameForAFolderCarriesTheProcess) {
    ScratchFolder folder;
    EXPECT_TRUE(dumper()->dumpSupplementaryPropertiesToURL(folder.url(), nullptr));
    NSProcessInfo* p = NSProcessInfo::processInfo();
    EXPECT_TRUE(folder.exists(p->processName()->utf8() + "[" + std::to_string(p->processIdentifier()) + "]-supplementary.json"));
}

TEST(SupplementaryDocument, InstancesGoToTheirListAndApplicationClassesIntoTheTree) {
    // AppBarItem gets two instances below, yet must appear in the tree once. AppBaseBarItem gets
    // none from this test, yet must appear because it lies between UIBarButtonItem and
    // AppDerivedBarItem, which has one.
    Class appItem = appClass(UIBarButtonItem::class_(), "AppBarItem");
    Class appBase = appClass(UIBarButtonItem::class_(), "AppBaseBarItem");
    Class appDerived = appClass(appBase, "AppDerivedBarItem");
    Ref<NSObject> plain = registered(UIBarButtonItem::class_()), a = registered(appItem), b = registered(appItem),
                  derived = registered(appDerived), navigation = registered(UINavigationItem::class_());
    ScratchFolder folder;
    ASSERT_TRUE(dumper()->dumpSupplementaryPropertiesToURL(folder.url()->URLByAppendingPathComponent("s.json"), nullptr));
    // The document of the last dump stays in memory until a merge takes it, so it can be examined
    // here without reading the file back.
    Ref<NSDictionary> doc = dumper()->supplementary();
    auto* groups = doc->get<NSDictionary>("topLevelGroups"_ns);
    auto objectsOf = [&](const char* group) {
        std::vector<std::string> ids;
        for (auto* e : groups->get<NSDictionary>(NSStr(group))->get<NSArray>("debugHierarchyObjects"_ns)->of<NSDictionary>())
            ids.push_back(e->get<NSString>("objectID"_ns)->utf8());
        return ids;
    };
    auto barItems = objectsOf("com.apple.UIKit.UIBarItem");
    // Membership is checked instead of the whole list, because objects made elsewhere in the
    // process may still be alive and listed too.
    for (id o : {static_cast<id>(plain), static_cast<id>(a), static_cast<id>(b), static_cast<id>(derived)})
        EXPECT_NE(std::find(barItems.begin(), barItems.end(), objc::pointerText(o)), barItems.end());
    auto navigationItems = objectsOf("com.apple.UIKit.UINavigationItem");
    EXPECT_NE(std::find(navigationItems.begin(), navigationItems.end(), objc::pointerText(navigation)), navigationItems.end());
    Ref<NSDictionary> entry = KZTSupplementaryDumper::descriptionForObject(derived);
    EXPECT_EQ(NSJSONSerialization::stringWithJSONObject(entry, NSJSONWritingSortedKeys),
              "{\"className\":\"AppDerivedBarItem\",\"fetchStatus\":4,\"objectID\":\"" + objc::pointerText(derived) +
                  "\",\"properties\":[],\"visibility\":1}");
    // The UIBarButtonItem node now holds the application classes once each, with their chain.
    NSDictionary* root = doc->get<NSArray>("classInformation"_ns)->at<NSDictionary>(0);
    // The indices are positions in the fixed tree: UIBarItem is the second child of NSObject,
    // after UICollectionViewLayout, and UIBarButtonItem is the first child of UIBarItem.
    // Reordering that tree breaks these lookups.
    NSDictionary* barItem = root->get<NSArray>("subclasses"_ns)->at<NSDictionary>(1);
    NSDictionary* button = barItem->get<NSArray>("subclasses"_ns)->at<NSDictionary>(0);
    EXPECT_EQ(NSJSONSerialization::stringWithJSONObject(button->get<NSArray>("subclasses"_ns), 0),
              R"([{"className":"AppBarItem","instanceProperties":[],"subclasses":[]},)"
              R"({"className":"AppBaseBarItem","instanceProperties":[],"subclasses":[{"className":"AppDerivedBarItem","instanceProperties":[],"subclasses":[]}]}])");
}

// updatedSubclassInfo returns null when the named class is not the node's class or below it, or
// does not exist. When the name is that of the node itself there is nothing to insert, and the
// very same node comes back, as the pointer comparison shows.
TEST(SupplementaryDocument, UpdatedSubclassInfoPlacesOnlyClassesBelowTheNode) {
    Ref<NSDictionary> node = NSDictionary::dictionaryWithPairs(
        {{"className"_ns, "UIBarItem"_ns}, {"instanceProperties"_ns, NSArray::array()}, {"subclasses"_ns, NSArray::array()}});
    EXPECT_FALSE(updatedSubclassInfo(node, "UIView"_ns));              // not a bar item
    EXPECT_FALSE(updatedSubclassInfo(node, "NoSuchClassAnywhere"_ns));  // no class
    Ref<NSDictionary> same = updatedSubclassInfo(node, "UIBarItem"_ns);
    EXPECT_EQ(same.get(), node.get());
}

// Serialised properties ---------------------------------------------------------------------------

struct SerializeCase {
    // The test's name is made from this text, and GoogleTest needs distinct names within a suite,
    // so two rows must not share a description.
    const char* what;
    // A function pointer instead of a finished dictionary: the table is a global, and this way the
    // objects are made when the test runs and not during static initialisation. The lambdas in the
    // table convert to it because they capture nothing.
    Ref<NSDictionary> (*description)();
    const char* expected;  // sorted-keys JSON of the result, "nil" for none
};

const SerializeCase kSerializeCases[] = {
    {"a value computed in advance is stored without asking the class", [] {
         // Insets run top, left, bottom, right, so 1, 2, 3, 4 become [1,2,3,4]. Those numbers
         // differ from the margins of 8 seen in the window dump, so a value fetched from the view
         // would be noticed.
         Ref<NSValue> insets = NSValue::valueWith(UIEdgeInsetsMake(1, 2, 3, 4));
         return KZTPropertyDescriptionWithValue(KZTLayoutMarginsPropertyName, "UIEdgeInsets"_ns, KZTLogicalPropertyTypeInsets,
                                                KZTPropertyFormatCGf4, insets);
     }, R"({"fetchStatus":4,"propertyFormat":"CGf, CGf, CGf, CGf","propertyName":"kztLayoutMargins","propertyValue":[1,2,3,4]})"},
    {"a colour takes the format the service reports", [] {
         // The description asks for KZTPropertyFormatColor, but the record says "color.srgb": the
         // stored format comes from the encoder's answer. The value is the four components red,
         // green, blue and alpha, here [0,0,1,1].
         Ref<UIColor> blue = UIColor::colorWithRed(0, 0, 1, 1);
         return KZTPropertyDescriptionWithValue("kztTint"_ns, "UIColor"_ns, KZTLogicalPropertyTypeColor, KZTPropertyFormatColor,
                                                blue);
     }, R"({"fetchStatus":4,"propertyFormat":"color.srgb","propertyName":"kztTint","propertyValue":[0,0,1,1]})"},
    {"a property without a value keeps its name and format", [] {
         // The description carries no value and the name belongs to no real property, so there is
         // nothing to store. The record is still made, just without the propertyValue key.
         return KZTPropertyDescription("kztNothingHere"_ns, "NSString"_ns, KZTLogicalPropertyTypeString, KZTPropertyFormatString);
     }, R"({"fetchStatus":4,"propertyFormat":"public.plain-text","propertyName":"kztNothingHere"})"},
    {"a value that does not fit its format is stored without it", [] {
         // The string "seven" cannot be encoded as an integer. The mismatch costs the record its
         // value but not its existence, so a reader must expect propertyValue to be absent.
         return KZTPropertyDescriptionWithValue("kztCount"_ns, "NSInteger"_ns, KZTLogicalPropertyTypeNumber,
                                                KZTPropertyFormatInteger, "seven"_ns);
     }, R"({"fetchStatus":4,"propertyFormat":"integer","propertyName":"kztCount"})"},
    {"a property without a format is left out", [] {
         // A name and a value are not enough: without a format there is no record at all, in
         // contrast to the two rows above, which lose only the value.
         return NSDictionary::dictionaryWithPairs({{KZTPropertyNameKey, "kztFree"_ns}, {KZTPropertyValueKey, "x"_ns}});
     }, "nil"},
};

class SerializeProperty : public ::testing::TestWithParam<SerializeCase> {};

TEST_P(SerializeProperty, StoresTheServiceForm) {
    // Called for its side effect: it loads the service whose encoder turns the values into their
    // stored form.
    dumper();
    Ref<UIView> view = UIView::alloc()->initWithFrame(CGRectMake(0, 0, 1, 1));
    Ref<NSDictionary> description = GetParam().description();
    Ref<NSError> error;
    Ref<NSDictionary> record = KZTSupplementaryDumper::serializeProperty(description, view, &error);
    EXPECT_EQ(record ? NSJSONSerialization::stringWithJSONObject(record, NSJSONWritingSortedKeys) : "nil", GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Table, SerializeProperty, ::testing::ValuesIn(kSerializeCases), test_support::NameFromWhat());

// The merge -----------------------------------------------------------------------------------------

Ref<NSDictionary> parseJSON(const char* text) {
    Ref<objc_object> o = NSJSONSerialization::JSONObjectWithData(NSStr(text)->dataUsingEncoding(NSUTF8StringEncoding), 0);
    return Ref<NSDictionary>(objc::dyn<NSDictionary>(o.get()));
}

// Sorting the keys makes the comparison independent of the order in a dictionary. The order inside
// arrays still counts, which the merge tests need in order to check the order of children and
// properties.
std::string dumperSortedJSON(const Ref<objc_object>& value) {
    return value ? NSJSONSerialization::stringWithJSONObject(value, NSJSONWritingSortedKeys) : "nil";
}

// Children are matched by class name. UILabel is on both sides, so its lists are joined as
// svcLabel, kztLabel and its extra key is dropped, as happens to the root. UIImageView is in the
// answer alone and keeps its extra key. UIButton is in the supplementary tree alone and is
// appended last, although it comes first there.
TEST(SupplementaryMerge, TheAnswersChildrenComeFirstAndTheLibrarysPropertiesFollowTheServices) {
    Ref<NSDictionary> answer = parseJSON(R"({"className":"UIView","instanceProperties":["svc"],"extra":1,"subclasses":[
        {"className":"UILabel","instanceProperties":["svcLabel"],"extra":2,"subclasses":[]},
        {"className":"UIImageView","instanceProperties":[],"extra":3,"subclasses":[]}]})");
    Ref<NSDictionary> supplementary = parseJSON(R"({"className":"UIView","instanceProperties":["kzt"],"subclasses":[
        {"className":"UIButton","instanceProperties":["kztButton"],"subclasses":[]},
        {"className":"UILabel","instanceProperties":["kztLabel"],"subclasses":[]}]})");
    EXPECT_EQ(dumperSortedJSON(mergeSubclassInfo(answer, supplementary)),
              R"({"className":"UIView","instanceProperties":["svc","kzt"],"subclasses":[)"
              R"({"className":"UILabel","instanceProperties":["svcLabel","kztLabel"],"subclasses":[]},)"
              R"({"className":"UIImageView","extra":3,"instanceProperties":[],"subclasses":[]},)"
              R"({"className":"UIButton","instanceProperties":["kztButton"],"subclasses":[]}]})");
    // Different roots, or no supplementary node: the answer's node as it is.
    Ref<NSDictionary> other = parseJSON(R"({"className":"CALayer","instanceProperties":[],"subclasses":[]})");
    Ref<NSDictionary> unchanged = mergeSubclassInfo(answer, other), alone = mergeSubclassInfo(answer, nullptr);
    EXPECT_EQ(unchanged.get(), answer.get());
    EXPECT_EQ(alone.get(), answer.get());
}

TEST(SupplementaryMerge, KeepsTheAnswersOtherKeysAndServesOneMerge) {
    ScratchFolder folder;
    ASSERT_TRUE(dumper()->dumpSupplementaryPropertiesToURL(folder.url()->URLByAppendingPathComponent("s.json"), nullptr));
    // The answer has two roots on purpose. Only the first is merged, so the result has a single
    // root and "Ignored" is gone; its CALayer child lets the order of the children be checked.
    Ref<NSDictionary> answer = parseJSON(R"({"metadata":{"m":1},"topLevelGroups":{"g":{}},"version":2,"classInformation":[
        {"className":"NSObject","instanceProperties":["svc"],"subclasses":[{"className":"CALayer","instanceProperties":[],"subclasses":[]}]},
        {"className":"Ignored","instanceProperties":[],"subclasses":[]}]})");
    Ref<NSDictionary> merged = dumper()->mergeSupplementaryWith(answer);
    ASSERT_TRUE(merged);
    EXPECT_EQ(dumperSortedJSON(merged->valueForKeyString("metadata")), R"({"m":1})");
    EXPECT_EQ(dumperSortedJSON(merged->valueForKeyString("topLevelGroups")), R"({"g":{}})");
    auto* tree = merged->get<NSArray>("classInformation"_ns);
    ASSERT_EQ(tree->count(), 1u);
    auto* children = tree->at<NSDictionary>(0)->get<NSArray>("subclasses"_ns);
    EXPECT_EQ(children->at<NSDictionary>(0)->get<NSString>("className"_ns)->utf8(), "CALayer");  // the answer's first
    EXPECT_GT(children->count(), 1u);                                                           // then the library's
    EXPECT_FALSE(dumper()->supplementary());
    // A second merge without a new dump has nothing to add.
    Ref<NSDictionary> again = dumper()->mergeSupplementaryWith(answer);
    // The first merge has consumed the supplementary document, so this one returns the answer's
    // first root with its content unchanged.
    EXPECT_EQ(dumperSortedJSON(again->get<NSArray>("classInformation"_ns)->firstObject()),
              dumperSortedJSON(answer->get<NSArray>("classInformation"_ns)->firstObject()));
    // Without an answer (a view-hierarchy dump that failed early) there is nothing to merge into.
    EXPECT_FALSE(dumper()->mergeSupplementaryWith(nullptr));
    // An answer whose class list is empty has no root to merge into and is treated like a missing
    // answer.
    EXPECT_FALSE(dumper()->mergeSupplementaryWith(parseJSON(R"({"classInformation":[]})")));
}

// Asynchronous resources ---------------------------------------------------------------------------

class Resources : public ::testing::Test {
protected:
    // The dump clears promises left on the shared dumper by an earlier test and makes this test's
    // folder the place where resolved resources are written. Promises must therefore be added
    // after it.
    void SetUp() override {
        ASSERT_TRUE(dumper()->dumpSupplementaryPropertiesToURL(folder.url()->URLByAppendingPathComponent("supplementary.json"), nullptr));
        dumper()->setResourcesTimeout(10);
    }
    // The time-out belongs to the shared dumper, so a value set by a test would otherwise reach
    // the tests that follow.
    void TearDown() override { dumper()->setResourcesTimeout(10); }

    // Waits (bounded) for the completion; the URLs' last components, or {"<none>"} if it never came.
    std::vector<std::string> collect() {
        // The optional separates a completion that was called with an empty list from one that was
        // not called.
        std::optional<std::vector<std::string>> got;
        dumper()->getAsyncResourcesWithCompletion([&got](NSArray* urls) {
            got.emplace();
            for (auto* url : urls->of<NSURL>()) got->push_back(url->lastPathComponent()->utf8());
        });
        // The limit of 60 lies above the longest time-out set in these tests, 30, so a completion
        // delivered by the time-out still arrives within it.
        objc::runloop::runUntil([&got] { return got.has_value(); }, 60);
        return got ? *got : std::vector<std::string>{"<none>"};
    }

    ScratchFolder folder;
    // Lives as long as the test object, so the waits of this fixture run on virtual time and a
    // time-out of 30 seconds need not take that long.
    objc::clock::VirtualScope virtualTime;
};

TEST_F(Resources, NothingPromisedAnswersAtOnce) {
    bool called = false;
    // The run loop is not turned between this call and the check, so the completion must have been
    // called before the function returned.
    dumper()->getAsyncResourcesWithCompletion([&called](NSArray* urls) { called = urls->count() == 0; });
    EXPECT_TRUE(called);
}

// Four promises cover the outcomes: two with data, one with an error, and one with neither. The
// two with data are resolved second before first, yet must be reported first before second,
// because the order of the promises decides.
TEST_F(Resources, ResolvedFilesAreWrittenAndReportedInPromiseOrder) {
    dumper()->addPromiseForResourceWithID("first.webarchive"_ns);
    dumper()->addPromiseForResourceWithID("failed.webarchive"_ns);
    dumper()->addPromiseForResourceWithID("empty.webarchive"_ns);
    dumper()->addPromiseForResourceWithID("second.webarchive"_ns);
    Ref<NSData> data = NSStr("archive")->dataUsingEncoding(NSUTF8StringEncoding);
    // The resolutions are queued on the main queue, so they run when collect() turns the run loop,
    // after its completion has been registered.
    dispatch_async(dispatch_get_main_queue(), [data] {
        KZTSupplementaryDumper* d = KZTSupplementaryDumper::sharedDumper();
        d->resolveForResourceID("second.webarchive"_ns, data, nullptr);
        d->resolveForResourceID("failed.webarchive"_ns, nullptr, NSError::errorWithDescription("Web"_ns, 1, "failed"));
        d->resolveForResourceID("empty.webarchive"_ns, nullptr, nullptr);
        d->resolveForResourceID("first.webarchive"_ns, data, nullptr);
        d->resolveForResourceID("first.webarchive"_ns, data, nullptr);  // a repeated resolution does nothing
        // This ID was not promised, so its data is dropped and no file appears.
        d->resolveForResourceID("unknown.webarchive"_ns, data, nullptr);
    });
    EXPECT_EQ(collect(), (std::vector<std::string>{"first.webarchive", "second.webarchive"}));
    EXPECT_TRUE(folder.exists("first.webarchive"));
    EXPECT_TRUE(folder.exists("second.webarchive"));
    EXPECT_FALSE(folder.exists("failed.webarchive"));
    EXPECT_FALSE(folder.exists("empty.webarchive"));
    EXPECT_FALSE(folder.exists("unknown.webarchive"));
}

TEST_F(Resources, AResourceThatNeverArrivesIsLeftOutAfterTheTimeOut) {
    // Set above the fixture's 10, so the elapsed time measured below shows that the value set here
    // is the one in force.
    dumper()->setResourcesTimeout(30);
    dumper()->addPromiseForResourceWithID("never.webarchive"_ns);
    dumper()->addPromiseForResourceWithID("kept.webarchive"_ns);
    Ref<NSData> data = NSStr("archive")->dataUsingEncoding(NSUTF8StringEncoding);
    // Resolved before the completion is requested; the resource must still be reported along with
    // the time-out's answer.
    dumper()->resolveForResourceID("kept.webarchive"_ns, data, nullptr);
    double before = objc::clock::uptimeSeconds();
    EXPECT_EQ(collect(), std::vector<std::string>{"kept.webarchive"});
    EXPECT_GT(objc::clock::uptimeSeconds() - before, 29.9);  // on the virtual clock
    // A resolution after the time-out writes nothing.
    dumper()->resolveForResourceID("never.webarchive"_ns, data, nullptr);
    EXPECT_FALSE(folder.exists("never.webarchive"));
    // The count is the kept resource alone: the late resolution adds no entry, just as it writes
    // no file.
    EXPECT_EQ(dumper()->fileResources()->count(), 1u);
}

// The completion (in a capture, the package with its screenshots) is let go once it was called, by
// the time-out still pending as by the group's notification that waits for a promise never kept.
struct ReleaseCase {
    const char* what;
    bool promiseKept;
    double timeout;
};

// The completion can be reached by two routes, and each row leaves the other one outstanding. In
// the first the kept promise delivers while the 30-second time-out is pending; in the second the
// 5-second time-out delivers while the group still waits.
const ReleaseCase kReleaseCases[] = {
    {"every promise kept, the time-out pending", true, 30},
    {"a promise never kept, delivered at the time-out", false, 5},
};

// Adds a parameter to the existing fixture, so these tests share its folder, its initial dump and
// its virtual clock.
class ResourcesRelease : public Resources, public ::testing::WithParamInterface<ReleaseCase> {};

TEST_P(ResourcesRelease, TheCompletionIsFreedOnceItWasCalled) {
    const ReleaseCase& c = GetParam();
    dumper()->setResourcesTimeout(c.timeout);
    dumper()->addPromiseForResourceWithID("page.webarchive"_ns);
    auto captured = std::make_shared<int>(0);
    // A weak pointer observes the captured value without keeping it alive, so it expires exactly
    // when the last copy of the completion is gone.
    std::weak_ptr<int> watch = captured;
    int calls = 0;
    dumper()->getAsyncResourcesWithCompletion([captured, &calls](NSArray*) { ++calls; });
    // Drops the test's own reference. From here on only the completion keeps the value alive;
    // without this line the pointer could not expire and the check below would fail.
    captured.reset();
    if (c.promiseKept)
        dumper()->resolveForResourceID("page.webarchive"_ns, NSStr("archive")->dataUsingEncoding(NSUTF8StringEncoding), nullptr);
    ASSERT_TRUE(objc::runloop::runUntil([&calls] { return calls > 0; }, 60));
    // Lets work already queued finish and release its copies. At 0.1 seconds it stays far below
    // the 30 of the first case, so the completion must be free while that time-out is still
    // pending.
    objc::runloop::runFor(0.1);
    EXPECT_TRUE(watch.expired());
    // Runs past the time-out, 31 seconds in the first case and 6 in the second, so that a second
    // delivery would show up as a count of 2.
    objc::runloop::runFor(c.timeout + 1);
    EXPECT_EQ(calls, 1);
}

INSTANTIATE_TEST_SUITE_P(Table, ResourcesRelease, ::testing::ValuesIn(kReleaseCases), test_support::NameFromWhat());

// SetUp has already made one dump, so the one here is the second. It discards the promise made in
// between, and the resolution that follows is treated like that of an unknown ID: no file and no
// entry.
TEST_F(Resources, ANewDumpForgetsTheOldPromises) {
    dumper()->addPromiseForResourceWithID("old.webarchive"_ns);
    ASSERT_TRUE(dumper()->dumpSupplementaryPropertiesToURL(folder.url()->URLByAppendingPathComponent("supplementary.json"), nullptr));
    dumper()->resolveForResourceID("old.webarchive"_ns, NSStr("x")->dataUsingEncoding(NSUTF8StringEncoding), nullptr);
    EXPECT_FALSE(folder.exists("old.webarchive"));
    EXPECT_EQ(dumper()->fileResources()->count(), 0u);
}

}  // namespace
