// The web view's archive and the Safari view controller's encoder: a package of a screen with two web
// views holds two archives (read back with python's plistlib), each named by its own web view's
// value; a web view out of the hierarchy gets none; an engine that fails or never answers leaves the
// package complete without the archive and the document naming no missing file; the Safari values.
#include <gtest/gtest.h>

#include "Documents/KZTSupplementaryDumper.h"
#include "Encoders/Web/SFSafariViewController+KZT.h"
#include "Encoders/Web/WKWebView+KZT.h"
#include "Foundation/Clock.h"
#include "Foundation/NSProcessInfo.h"
#include "Foundation/NSRunLoop.h"
#include "PackagingTestSupport.h"
#include "support/ScopedReplacement.h"
#include "support/TestNames.h"

namespace {

using packaging_test::FontAppBundle;
using packaging_test::RootScope;

// Callers treat an empty path as a failed packaging and stop there.
std::string makePackage(Vantora_iOS_main* root) { return packaging_test::makeOnePackage(root, "Web"_ns); }

// For each web view value of the document: "<%p> <value> <archive member's page text or 'missing'>".
const char* const kReadPackage = R"PY(
import zipfile, json, plistlib
z = zipfile.ZipFile(FILE)
names = z.namelist()
doc = json.loads(z.read([n for n in names if n.endswith('supplementary.json')][0]))
for key, entry in sorted(doc['topLevelPropertyDescriptions'].items()):
    if not key.endswith('.kztWebarchive'): continue
    value = entry.get('propertyValue')
    member = [n for n in names if value and n.endswith(value)]
    text = 'missing'
    if member:
        archive = plistlib.loads(z.read(member[0]))
        text = archive['WebMainResource']['WebResourceData'].decode()
    print(key.split('.')[0], value, text)
print('archives', len([n for n in names if n.endswith('.webarchive')]))
)PY";

class WebCapture : public ::testing::Test {
protected:
    FontAppBundle app;
    RootScope scope;
    dump_test::FixtureWindow fixture;
    // Declared last, so it is set up after the window and the packaging scope and undone before
    // them.
    objc::clock::VirtualScope virtualTime;

    // A null `html` loads nothing, and `inWindow` set to false keeps the web view out of the
    // hierarchy. The caller has to hold the returned reference if the web view is to outlive its
    // superview.
    Ref<WKWebView> webView(const char* html, bool inWindow = true) {
        Ref<WKWebView> web = WKWebView::webView(CGRectMake(0, 100, 120, 60), WKWebViewConfiguration::new_());
        if (html) web->loadHTMLString(NSString::stringWithUTF8String(html), nil);
        if (inWindow) fixture.controller->view()->addSubview(web.get());
        // Loading finishes through the run loop, so the loop has to turn here. The wait has a
        // limit of 5, and the web view is returned even if it is still loading then.
        objc::runloop::runUntil([&] { return !web->isLoading(); }, 5);
        return web;
    }
    // Gives one line for each archive property, sorted by key, then a line with the number of
    // archive files. A line looks like "0x10 NAME.webarchive <p>first</p>", or "0x10 None missing"
    // when the property has no value.
    std::string read(const std::string& package) { return dump_test::pythonOnFile(package, kReadPackage); }
    // Must match the part of the document's keys before the first dot, which starts each line of
    // the listing. The searches add a space after it, so an address cannot match as the beginning
    // of a longer one.
    static std::string id(WKWebView* web) { return NSString::stringWithFormat("%p", static_cast<void*>(web))->utf8(); }
};

TEST_F(WebCapture, EachWebViewInTheHierarchyGetsItsOwnArchive) {
    Ref<WKWebView> first = webView("<p>first</p>");
    Ref<WKWebView> second = webView("<p>second</p>");
    Ref<WKWebView> detached = webView("<p>detached</p>", false);
    std::string package = makePackage(scope.root);
    ASSERT_FALSE(package.empty());
    std::string listing = read(package);
    EXPECT_NE(listing.find(id(first.get()) + " "), std::string::npos) << listing;
    EXPECT_NE(listing.find(".webarchive <p>first</p>"), std::string::npos) << listing;
    EXPECT_NE(listing.find(".webarchive <p>second</p>"), std::string::npos) << listing;
    // Each value names its own web view's page.
    size_t line = listing.find(id(second.get()) + " ");
    // Guards the substr below, which would throw if the web view were not listed.
    ASSERT_NE(line, std::string::npos);
    // Cuts out the second web view's own line, up to the newline. The checks above accept the page
    // anywhere in the listing and would pass with the two archives swapped.
    EXPECT_EQ(listing.substr(line, listing.find('\n', line) - line).find("<p>second</p>") != std::string::npos, true) << listing;
    EXPECT_EQ(listing.find(id(detached.get())), std::string::npos) << listing;
    // Counts the files in the package, not the properties, so an archive made for the detached web
    // view would show even if the document did not mention it.
    EXPECT_NE(listing.find("archives 2"), std::string::npos) << listing;
    // Nothing is left behind in the working directory.
    Ref<NSArray> left = NSFileManager::defaultManager()->contentsOfDirectoryAtPath(NSStr(scope.workingDirectory()));
    // The listing is nil when the directory cannot be read, for instance because it is gone, and
    // then there is nothing to look through.
    if (left) {
        for (auto* name : left->of<NSString>()) EXPECT_FALSE(name->hasSuffix(".webarchive")) << name->utf8();
    }
}

struct EngineCase {
    const char* what;
    bool loadPage;     // a web view with a page (else nothing loaded: the engine answers an error)
    bool neverAnswer;  // the engine never calls back
};
const EngineCase kEngineCases[] = {
    {"engine error", false, false},
    {"engine that never answers", true, true},
};

class WebCaptureEngine : public WebCapture, public ::testing::WithParamInterface<EngineCase> {};

TEST_P(WebCaptureEngine, LeavesThePackageCompleteWithoutTheArchive) {
    const EngineCase& c = GetParam();
    using Sig = void(WKWebView::ArchiveCompletion);
    // Filled only for the silent engine. It is declared at test scope, so the replacement is still
    // in force while the package is made below.
    std::optional<test_support::Replacement<Sig>> silent;
    if (c.neverAnswer)
        silent.emplace(WKWebView::class_(), WKWebView::sel::createWebArchiveDataWithCompletionHandler,
                       [](WKWebView*, WKWebView::ArchiveCompletion) {});
    // The dumper is shared between tests. The wait is shortened for the engine that never calls
    // back, and set to 10 again before the first ASSERT, since a failing ASSERT leaves the test at
    // once and would carry the short wait over.
    KZTSupplementaryDumper::sharedDumper()->setResourcesTimeout(3);
    Ref<WKWebView> web = webView(c.loadPage ? "<p>page</p>" : nullptr);
    std::string package = makePackage(scope.root);
    KZTSupplementaryDumper::sharedDumper()->setResourcesTimeout(10);
    ASSERT_FALSE(package.empty());
    // The reading script prints Python's None for a property without a value and "missing" for its
    // archive, which is where the expected "None missing" comes from.
    std::string listing = read(package);
    // The property stays listed, with no value naming a file that is not there.
    EXPECT_NE(listing.find(id(web.get()) + " None missing"), std::string::npos) << listing;
    EXPECT_NE(listing.find("archives 0"), std::string::npos) << listing;
}

INSTANTIATE_TEST_SUITE_P(Table, WebCaptureEngine, ::testing::ValuesIn(kEngineCases), test_support::NameFromWhat());

TEST(WebViewEncoder, ListsTheArchiveAfterTheViewEntriesAndNamesANewFileEachTime) {
    Ref<WKWebView> described = WKWebView::new_();
    Ref<NSArray> list = KZTPropertyDescriptionsOf(described.get());
    // More than one entry is required, so that the archive entry being last means it really
    // follows others.
    ASSERT_TRUE(list && list->count() > 1);
    auto* last = objc::dyn<NSDictionary>(list->lastObject());
    EXPECT_EQ(last->get<NSString>(KZTPropertyNameKey)->utf8(), "kztWebarchive");
    EXPECT_EQ(last->get<NSString>(KZTPropertyFormatKey)->utf8(), "public.plain-text");
    Ref<WKWebView> web = WKWebView::new_();
    // Reads the property twice from the same web view: each read names a new file, so the value
    // should be read once and kept where the name matters.
    Ref<NSObject> a = KZTValueForProperty(web.get(), KZTWebarchivePropertyName);
    Ref<NSObject> b = KZTValueForProperty(web.get(), KZTWebarchivePropertyName);
    auto* first = objc::dyn<NSString>(a.get());
    ASSERT_TRUE(first);
    EXPECT_EQ(first->utf8().size(), 36u + std::string(".webarchive").size());
    // Upper-cases the whole name, then puts the lower-case extension back after the first 36
    // characters. The two are equal only if those 36 had no lower-case letter.
    EXPECT_EQ(first->utf8(), [&] {
        std::string upper = first->utf8();
        // The step through unsigned char is needed because toupper is undefined for negative
        // values, which a plain char may hold.
        for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        return upper.substr(0, 36) + ".webarchive";
    }());
    EXPECT_FALSE(first->isEqualToString(objc::dyn<NSString>(b.get())));
}

TEST(WebViewEncoder, WebViewsFromCodersAreRegisteredToo) {
    Ref<UIView> web = WKWebView::alloc()->initWithCoder(nullptr);
    ASSERT_TRUE(web);
    // The scroll view shows that the platform's part of the set-up ran, and the next check that
    // the hook's part did.
    EXPECT_TRUE(objc::send(web.get(), WKWebView::sel::scrollView));
    EXPECT_TRUE(KZTHasObserver(web.get(), NSObject_KZT::sel::kzt_dumpObserver.sel()));
}

// Safari ----------------------------------------------------------------------------------------------

struct SafariSystem {
    // Changes the version on the shared process info, so the destructor has to put it back, or
    // later tests would run under the wrong system.
    explicit SafariSystem(long major) { NSProcessInfo::processInfo()->setOperatingSystemVersion({major, 0, 0}); }
    ~SafariSystem() { NSProcessInfo::processInfo()->resetOperatingSystemVersion(); }
};

// Gives any property value a text to compare: "none" for nil, a string as it is, a number in
// decimal (a boolean false becomes "0"), and the class name for anything else, such as "UIColor".
std::string text(const Ref<NSObject>& v) {
    if (!v) return "none";
    if (auto* s = objc::dyn<NSString>(v.get())) return s->utf8();
    if (auto* n = objc::dyn<NSNumber>(v.get())) return n->stringValue()->utf8();
    return objc::class_getName(objc::object_getClass(v.get()));
}

TEST(SafariEncoder, ReadsTheAddressTheSettingsAndTheTints) {
    Ref<SFSafariViewControllerConfiguration> configuration = SFSafariViewControllerConfiguration::new_();
    // Bar collapsing is on by default on the platform, so the "0" expected below shows that the
    // value was read from this configuration.
    configuration->setBarCollapsingEnabled(false);
    Ref<SFSafariViewControllerActivityButton> button =
        SFSafariViewControllerActivityButton::button(UIImage::systemImageNamed("plus"_ns), "com.example.extension"_ns);
    configuration->setActivityButton(button.get());
    Ref<SFSafariViewController> safari =
        SFSafariViewController::controller(NSURL::URLWithString("https://developer.example.com/notes/tn2"_ns), configuration);
    safari->setDismissButtonStyle(SFSafariViewControllerDismissButtonStyleClose);

    Ref<NSArray> list = KZTPropertyDescriptionsOf(safari.get());
    std::vector<std::string> tail;
    // The Safari entries come last, after the inherited ones. With 40 entries the loop would take
    // indices 33 to 39, in the order the package is to list them.
    for (unsigned long i = list->count() - 7; i < list->count(); ++i)
        tail.push_back(list->at<NSDictionary>(i)->get<NSString>(KZTPropertyNameKey)->utf8());
    EXPECT_EQ(tail, (std::vector<std::string>{
                        "kztSafariViewControllerInitialURL", "kztSafariViewControllerConfigurationEntersReaderIfAvailable",
                        "kztSafariViewControllerConfigurationBarCollapsingEnabled",
                        "kztSafariViewControllerConfigurationActivityButtonTemplateImage",
                        "kztSafariViewControllerPreferredBarTintColor", "kztSafariViewControllerPreferredControlTintColor",
                        "kztSafariViewControllerDismissButtonStyle"}));

    auto value = [&](NSString* name) { return text(KZTValueForProperty(safari.get(), name)); };
    EXPECT_EQ(value(KZTSafariInitialURLPropertyName), "https://developer.example.com/notes/tn2");
    EXPECT_EQ(value(KZTSafariEntersReaderPropertyName), "0");
    EXPECT_EQ(value(KZTSafariBarCollapsingPropertyName), "0");
    EXPECT_EQ(value(KZTSafariBarTintPropertyName), "none");
    EXPECT_EQ(value(KZTSafariControlTintPropertyName), "none");
    EXPECT_EQ(value(KZTSafariDismissButtonStylePropertyName), "1");
    {
        // The same controller is read under both versions, 15 with an image and 14 without, so the
        // version has to be consulted at each read and not remembered from the first.
        SafariSystem ios15(15);
        EXPECT_NE(value(KZTSafariActivityButtonImagePropertyName), "none");
    }
    {
        SafariSystem ios14(14);
        EXPECT_EQ(value(KZTSafariActivityButtonImagePropertyName), "none");
    }
    safari->setPreferredBarTintColor(UIColor::systemRedColor());
    // The same property gave "none" before the tint was set, so the value is read from the
    // controller each time.
    EXPECT_EQ(value(KZTSafariBarTintPropertyName), "UIColor");
}

// A class that passes for a Safari view controller but has no "initialURL": the address has no
// value and the dump goes on.
class KZTSafariLookalike : public SFSafariViewController {
    OBJC_CLASS(KZTSafariLookalike, SFSafariViewController)
};
OBJC_IMPLEMENTATION(KZTSafariLookalike) {
    objc::methods(cls, {objc::method(SFSafariViewController::sel::initialURL, [](KZTSafariLookalike* self) -> Ref<NSURL> {
        // NSObject's implementation raises an unknown-key exception, as a key-value read of an
        // absent property does. The return after it is there for the lambda's result type.
        objc::send(static_cast<id>(self), NSObject::sel::valueForUndefinedKey, "initialURL"_ns);
        return nil;
    })});
}

TEST(SafariEncoder, AnAddressThePlatformDoesNotAnswerHasNoValue) {
    Ref<NSURL> url = NSURL::URLWithString("https://a.example"_ns);
    Ref<SFSafariViewController> safari = objc::ref_cast<SFSafariViewController>(
        objc::send(KZTSafariLookalike::alloc(), SFSafariViewController::sel::initWithURL, url.get()));
    // Passes only if the exception is caught on the way out of the property read and turned into
    // no value; otherwise it would end the test here.
    EXPECT_FALSE(KZTValueForProperty(safari.get(), KZTSafariInitialURLPropertyName));
}

}  // namespace
