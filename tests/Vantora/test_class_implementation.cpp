// KZTClassImplementationDumper (which application classes override which methods, read back with
// python3) and KZTCustomFontsDumper (the bundle's fonts copied flat).
#include <gtest/gtest.h>

#include <string>

#include "Documents/KZTClassImplementationDumper.h"
#include "Documents/KZTCustomFontsDumper.h"
#include "DumpTestSupport.h"
#include "Foundation/NSBundle.h"
#include "Foundation/NSJSONSerialization.h"
#include "Foundation/NSLog.h"
#include "UIKit/UILabel.h"
#include "UIKit/UIViewController.h"

namespace {

using dump_test::ScratchFolder;

}  // namespace

// Application classes (of this executable's image): AppCanvas overrides layoutSubviews, AppCanvasChild
// only inherits it, AppPlainView overrides nothing, AppScreen overrides canBecomeFirstResponder.
class AppCanvas : public UIView {
    OBJC_CLASS(AppCanvas, UIView)
};
class AppCanvasChild : public AppCanvas {
    OBJC_CLASS(AppCanvasChild, AppCanvas)
};
class AppPlainView : public UIView {
    OBJC_CLASS(AppPlainView, UIView)
};
class AppScreen : public UIViewController {
    OBJC_CLASS(AppScreen, UIViewController)
};

// The body is empty because the dumper tests look only at which methods a class defines itself,
// not at what they do.
struct AppCanvas::Impl {
    static void layoutSubviews(AppCanvas*) {}
};
struct AppScreen::Impl {
    static bool canBecomeFirstResponder(AppScreen*) { return true; }
};
// Listing the method here is what makes it an override of AppCanvas in the runtime. The two empty
// implementations below add no method of their own, so the dump shows an empty property list for
// them, even for AppCanvasChild, whose superclass does override layoutSubviews.
OBJC_IMPLEMENTATION(AppCanvas) { objc::methods(cls, {OBJC_METHOD(layoutSubviews)}); }
OBJC_IMPLEMENTATION(AppCanvasChild) {}
OBJC_IMPLEMENTATION(AppPlainView) {}
OBJC_IMPLEMENTATION(AppScreen) { objc::methods(cls, {OBJC_METHOD(canBecomeFirstResponder)}); }

namespace {

// Registers the application classes with the runtime (their names are looked up by the dumper).
void makeApplicationClasses() {
    AppCanvas::class_();
    AppCanvasChild::class_();
    AppPlainView::class_();
    AppScreen::class_();
}

// The result is cast to a dictionary at run time, so callers that depend on the parsed tree assert
// it before they go on.
Ref<NSDictionary> parseJSON(const char* text) {
    Ref<objc_object> o = NSJSONSerialization::JSONObjectWithData(NSStr(text)->dataUsingEncoding(NSUTF8StringEncoding), 0);
    return Ref<NSDictionary>(objc::dyn<NSDictionary>(o.get()));
}

// A merged answer as the packaging hands it over, with the three class paths.
const char* kMergedAnswer = R"({"metadata":{},"classInformation":[{"className":"NSObject","instanceProperties":[],"subclasses":[
  {"className":"UICollectionViewLayout","instanceProperties":[],"subclasses":[
     {"className":"UICollectionViewFlowLayout","instanceProperties":[],"subclasses":[]}]},
  {"className":"UIResponder","instanceProperties":[],"subclasses":[
     {"className":"UIView","instanceProperties":[{"propertyName":"frame"}],"extra":1,"subclasses":[
        {"className":"AppCanvas","instanceProperties":[],"subclasses":[
           {"className":"AppCanvasChild","instanceProperties":[],"subclasses":[]}]},
        {"className":"AppPlainView","instanceProperties":[],"subclasses":[]},
        {"className":"UILabel","instanceProperties":[],"subclasses":[]},
        {"className":"GoneClass","instanceProperties":[],"subclasses":[
           {"className":"AppPlainView","instanceProperties":[],"subclasses":[]}]}]},
     {"className":"UIViewController","instanceProperties":[],"subclasses":[
        {"className":"AppScreen","instanceProperties":[],"subclasses":[]}]}]}]}]})";

// The input tree mixes platform classes, application classes, a name with no class behind it
// (GoneClass) and one class listed twice (AppPlainView), so a single dump covers how each kind of
// node is rewritten.
TEST(ClassImplementationDocument, ListsTheMethodsEachApplicationClassOverrides) {
    makeApplicationClasses();
    ScratchFolder folder;
    Ref<KZTClassImplementationDumper> dumper = KZTClassImplementationDumper::new_();
    Ref<NSDictionary> answer = parseJSON(kMergedAnswer);
    ASSERT_TRUE(answer);
    Ref<NSError> error;
    ASSERT_TRUE(dumper->dump(answer, NSURL::fileURLWithPath(folder / "implementation.json"), &error));
    // The script prints the top-level keys, then one line per node, indented two spaces per level,
    // with its keys and property names. Keys are sorted, so their order in the written file does
    // not affect the comparison.
    std::string out = dump_test::pythonOnFile(folder / "implementation.json", R"PY(
import json
d = json.load(open(FILE))
print(sorted(d.keys()), d['version'], d['metadata'], d['topLevelGroups'], d['topLevelPropertyDescriptions'], d['request'])
def walk(n, depth):
    props = [p['propertyName'] for p in n.get('instanceProperties', [])]
    print('  ' * depth + n['className'], sorted(n.keys()), props)
    for c in n.get('subclasses', []):
        walk(c, depth + 1)
walk(d['classInformation'][0], 0)
)PY");
    // Differences from the input carry the meaning here. UIView loses its "frame" property and its
    // "extra" key, and a node with no children loses its "subclasses" key.
    // UICollectionViewFlowLayout gains a child of its own name. GoneClass stays, together with the
    // AppPlainView below it, and the answer's two top-level keys become six, with version 2.
    EXPECT_EQ(out,
              "['classInformation', 'metadata', 'request', 'topLevelGroups', 'topLevelPropertyDescriptions', 'version'] 2 {} {} {} {}\n"
              "NSObject ['className', 'instanceProperties', 'subclasses'] []\n"
              "  UICollectionViewLayout ['className', 'instanceProperties', 'subclasses'] []\n"
              "    UICollectionViewFlowLayout ['className', 'instanceProperties', 'subclasses'] []\n"
              "      UICollectionViewFlowLayout ['className', 'instanceProperties'] []\n"
              "  UIResponder ['className', 'instanceProperties', 'subclasses'] []\n"
              "    UIView ['className', 'instanceProperties', 'subclasses'] []\n"
              "      AppCanvas ['className', 'instanceProperties', 'subclasses'] ['layoutSubviews']\n"
              "        AppCanvasChild ['className', 'instanceProperties'] []\n"
              "      AppPlainView ['className', 'instanceProperties'] []\n"
              "      UILabel ['className', 'instanceProperties'] []\n"
              "      GoneClass ['className', 'instanceProperties', 'subclasses'] []\n"
              "        AppPlainView ['className', 'instanceProperties'] []\n"
              "    UIViewController ['className', 'instanceProperties', 'subclasses'] []\n"
              "      AppScreen ['className', 'instanceProperties'] ['canBecomeFirstResponder']\n");
}

// The document is made at every capture: a class the process lacks is reported the first time only,
// so that a long-running app's log does not gain the same lines at each capture. The process
// remembers what it has reported, so each run of the test (--gtest_repeat) names a class of its own.
TEST(ClassImplementationDocument, AMissingClassIsReportedOnce) {
    // The counter outlives a single run of the test body: the first run uses OnceMissingClass1, a
    // repeat in the same process OnceMissingClass2.
    static int run = 0;
    const std::string missing = "OnceMissingClass" + std::to_string(++run);
    makeApplicationClasses();
    ScratchFolder folder;
    Ref<KZTClassImplementationDumper> dumper = KZTClassImplementationDumper::new_();
    // The raw string is closed right after an opening quote and reopened right before the closing
    // one, so the name lands between them as a JSON string.
    const std::string text = R"({"classInformation":[{"className":"NSObject","subclasses":[
        {"className":"UIResponder","subclasses":[{"className":"UIView","subclasses":[
           {"className":")" + missing + R"(","subclasses":[]}]}]}]}]})";
    Ref<NSDictionary> answer = parseJSON(text.c_str());
    // Clearing after the setup leaves only lines logged from here on to be counted.
    objc::log::clear();
    // All three dumps must succeed: a class that can't be found does not fail the document.
    // Without the once-only rule the count below would be 3.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(dumper->dump(answer, NSURL::fileURLWithPath(folder / "implementation.json"), nullptr));
    size_t reports = 0;
    // Each matching line adds one, since the comparison yields true or false. The full message
    // with this run's name is searched, so other log lines do not count.
    for (auto& line : objc::log::lines())
        reports += line.find("couldn't create class from string " + missing) != std::string::npos;
    EXPECT_EQ(reports, 1u);
}

TEST(ClassImplementationDocument, NoClassInformationWritesNothing) {
    ScratchFolder folder;
    Ref<KZTClassImplementationDumper> dumper = KZTClassImplementationDumper::new_();
    // Two forms of "nothing to write": the key is absent, or its array is empty.
    for (const char* text : {"{}", R"({"classInformation":[]})"}) {
        Ref<NSDictionary> answer = parseJSON(text);
        EXPECT_FALSE(dumper->dump(answer, NSURL::fileURLWithPath(folder / "implementation.json"), nullptr)) << text;
    }
    // A null answer is refused as well. All the calls share one folder, so the check after this
    // one covers every refused dump.
    EXPECT_FALSE(dumper->dump(nullptr, NSURL::fileURLWithPath(folder / "implementation.json"), nullptr));
    EXPECT_FALSE(folder.exists("implementation.json"));
}

TEST(ClassImplementationDocument, AFailedWriteIsReported) {
    Ref<KZTClassImplementationDumper> dumper = KZTClassImplementationDumper::new_();
    // The answer is the one that dumps successfully elsewhere, so the failure comes from the
    // destination, whose parent folder does not exist.
    Ref<NSDictionary> answer = parseJSON(kMergedAnswer);
    Ref<NSError> error;
    EXPECT_FALSE(dumper->dump(answer, NSURL::fileURLWithPath("/nonexistent-folder/implementation.json"), &error));
    EXPECT_TRUE(error);
}

TEST(ClassImplementationDocument, ClassHierarchyText) {
    makeApplicationClasses();
    // The class is looked up by name, which is why registration comes first. A bare allocation is
    // enough, as the text depends on the object's class chain, listed from its own class up to the
    // root.
    Ref<objc_object> child = objc::allocInstance(objc::objc_getClass("AppCanvasChild"));
    EXPECT_EQ(KZTClassImplementationDumper::classHierarchyFor(child)->utf8(), "AppCanvasChild,AppCanvas,UIView,UIResponder,NSObject");
    // A null object gives an empty string rather than a null one, so the result can be used
    // directly.
    EXPECT_EQ(KZTClassImplementationDumper::classHierarchyFor(nullptr)->utf8(), "");
}

// Fonts -------------------------------------------------------------------------------------------

// A bundle folder with fonts at several depths, the main bundle while it lives.
struct FontBundle {
    ScratchFolder folder;
    // Read while the members are initialised, before the constructor body changes the main bundle,
    // so this holds the path to go back to.
    Ref<NSString> previousMain = NSBundle::mainBundle()->bundlePath();
    explicit FontBundle(std::initializer_list<std::pair<const char*, const char*>> files) {
        for (const auto& [path, content] : files) {
            Ref<NSString> full = NSStr(folder / path);
            // Passing true creates the missing parents too, which an entry such as
            // "B/deeper/Same.ttf" needs.
            NSFileManager::defaultManager()->createDirectoryAtPath(full->stringByDeletingLastPathComponent(), true, nil);
            NSFileManager::defaultManager()->createFileAtPath(full, NSStr(content)->dataUsingEncoding(NSUTF8StringEncoding));
        }
        NSBundle::setMainBundlePath(NSStr(folder.path));
    }
    // A destructor body runs before the members are destroyed, so the main bundle stops pointing
    // at the scratch folder before that folder object goes away.
    ~FontBundle() { NSBundle::setMainBundlePath(previousMain); }
};

std::string contents(const std::string& path) {
    Ref<NSData> data = NSData::dataWithContentsOfFile(NSStr(path));
    // The marker keeps a file that can't be read apart from an empty one, which gives "".
    return data ? std::string(reinterpret_cast<const char*>(data->bytes()), data->length()) : "<missing>";
}

TEST(CustomFontsDumper, CopiesTheBundlesFontsFlat) {
    // Four of the seven entries end in lower-case ttf or otf, and two of those share a name, so
    // three copies are expected. Upper.TTF is left out because the extension match is
    // case-sensitive.
    FontBundle bundle({{"Info.plist", "<plist/>"},
                       {"Regular.ttf", "regular"},
                       {"Fonts/Bold.otf", "bold"},
                       {"A/Same.ttf", "first"},
                       {"B/deeper/Same.ttf", "second"},
                       {"Upper.TTF", "upper"},
                       {"notes.txt", "text"}});
    ScratchFolder target;
    std::string fonts = target / "fonts";
    {
        // The inner block holds the dumper's reference, so the copies have to be inspected before
        // it closes.
        Ref<KZTCustomFontsDumper> dumper = KZTCustomFontsDumper::new_();
        dumper->dumpToURL(NSURL::fileURLWithPath(fonts, true), nullptr);
        EXPECT_TRUE(dumper->customFontsExist());
        Ref<NSArray> copied = NSFileManager::defaultManager()->contentsOfDirectoryAtPath(NSStr(fonts));
        ASSERT_TRUE(copied);
        // The text comparison checks order as well as content, and shows that Fonts/Bold.otf
        // arrives without its subfolder.
        EXPECT_EQ(NSJSONSerialization::stringWithJSONObject(copied, 0), R"(["Bold.otf","Regular.ttf","Same.ttf"])");
        EXPECT_EQ(contents(fonts + "/Same.ttf"), "first");  // the first in listing order is kept
        EXPECT_EQ(contents(fonts + "/Bold.otf"), "bold");
    }
    // Releasing the dumper removes the copies.
    EXPECT_FALSE(target.exists("fonts"));
}

TEST(CustomFontsDumper, ABundleWithoutFontsLeavesNoFolder) {
    // Upper.TTF is the nearest thing to a font here, and it does not count as one.
    FontBundle bundle({{"Info.plist", "<plist/>"}, {"Upper.TTF", "upper"}});
    ScratchFolder target;
    std::string fonts = target / "fonts";
    NSFileManager::defaultManager()->createDirectoryAtPath(NSStr(fonts), true, nil);  // left by an earlier dump
    Ref<KZTCustomFontsDumper> dumper = KZTCustomFontsDumper::new_();
    dumper->dumpToURL(NSURL::fileURLWithPath(fonts, true), nullptr);
    EXPECT_FALSE(dumper->customFontsExist());
    // The dumper is still alive at this point, so the stale folder was removed by the dump itself
    // and not by the dumper's release.
    EXPECT_FALSE(target.exists("fonts"));
}

}  // namespace
