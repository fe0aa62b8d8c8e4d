// The catalogue's web and Safari screens captured with the capture library loaded, as the catalogue
// runs under a capture: a screen holding two web screens packs two archives, each named by its own
// web view's value and holding that screen's bundled page; a web screen's remote page comes from a
// local server and is archived; a web view with no page gives no archive and a package all the same;
// the Safari screen's document carries its address, settings and tints. Packages are read back with
// python's zipfile and plistlib.
#include <gtest/gtest.h>

#include <httplib.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <sstream>
#include <regex>
#include <set>

#include "Foundation/NSBundle.h"
#include "Foundation/NSRunLoop.h"
#include "Host/DeviceProfileEnvironment.h"
#include "Host/ScreenHarness.h"
#include "Documents/KZTSupplementaryDumper.h"
#include "UIKit/UINavigationController.h"
#include "Vantora/PackagingTestSupport.h"
#include "Web/SafariViewController.h"
#include "Web/WebViewController.h"
#include "Web/WebViewWithInfiniteLoaderAnimation.h"
#include "Web/WebViewWithoutScrolling.h"
#include "support/HttpServerThread.h"

// A web screen whose page is the local server's (its address set by the test).
class KZTLocalWebScreen : public WebViewController {
    OBJC_CLASS(KZTLocalWebScreen, WebViewController)
public:
    static inline std::string address;
};
struct KZTLocalWebScreen::Impl {
    static Ref<NSString> url(KZTLocalWebScreen*) { return NSStr(address); }
};
OBJC_IMPLEMENTATION(KZTLocalWebScreen) {
    objc::methods(cls, {objc::method<&KZTLocalWebScreen::Impl::url>(WebViewController::sel::url)});
}

namespace {

using packaging_test::RootScope;

// What the library writes when it loads goes to a temporary folder of this process's own, removed
// at the end.
std::string gScratchTmp;
const bool kScratch = [] {
    char templ[] = "/tmp/vantora-webscreens-XXXXXX";
    if (const char* made = mkdtemp(templ)) {
        gScratchTmp = made;
        setenv("TMPDIR", made, 1);
        std::atexit([] { std::filesystem::remove_all(gScratchTmp); });
    }
    return true;
}();

const char* kDevice = "iPhone SE (3rd generation)";

// The app's bundle is the main bundle while a test runs, as when the app runs.
struct AppBundle {
    AppBundle() { NSBundle::setMainBundlePath(NSStr(KZT_APP_BUNDLE)); }
    ~AppBundle() { NSBundle::setMainBundlePath(nil); }
};

std::string makePackage(Vantora_iOS_main* root) { return packaging_test::makeOnePackage(root, "Web"_ns); }

// One line per web view value of the document: "<%p> <value> <archive's main resource address or
// 'missing'>", then "archives <count>"; then each Safari value as "<name> <value>".
const char* const kReadPackage = R"PY(
import zipfile, json, plistlib
z = zipfile.ZipFile(FILE)
names = z.namelist()
doc = json.loads(z.read([n for n in names if n.endswith('supplementary.json')][0]))
entries = doc['topLevelPropertyDescriptions']
for key, entry in sorted(entries.items()):
    if not key.endswith('.kztWebarchive'): continue
    value = entry.get('propertyValue')
    member = [n for n in names if value and n.endswith(value)]
    text = 'missing'
    if member:
        archive = plistlib.loads(z.read(member[0]))
        text = archive['WebMainResource']['WebResourceURL']
    print(key.split('.')[0], value, text)
print('archives', len([n for n in names if n.endswith('.webarchive')]))
for key, entry in sorted(entries.items()):
    name = key.split('.', 1)[1]
    if name.startswith('kztSafariViewController'):
        print(name, json.dumps(entry.get('propertyValue'), sort_keys=True))
)PY";

struct ArchiveLine {
    std::string view, name, page;
};
std::vector<ArchiveLine> archiveLines(const std::string& listing) {
    std::vector<ArchiveLine> lines;
    std::istringstream in(listing);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("0x", 0) != 0) continue;
        std::istringstream words(line);
        ArchiveLine a;
        words >> a.view >> a.name >> a.page;
        lines.push_back(a);
    }
    return lines;
}

std::string webId(WKWebView* web) { return NSString::stringWithFormat("%p", static_cast<void*>(web))->utf8(); }

bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// A screen that shows two screens side by side, as children.
Ref<UIViewController> sideBySide(const Ref<UIViewController>& left, const Ref<UIViewController>& right) {
    Ref<UIViewController> container = UIViewController::new_();
    UIView* root = container->view();
    CGRect b = root->bounds();
    CGFloat half = b.size.width / 2;
    int i = 0;
    for (const Ref<UIViewController>& child : {left, right}) {
        container->addChildViewController(child.get());
        child->view()->setFrame(CGRectMake(half * i++, 0, half, b.size.height));
        root->addSubview(child->view());
        child->didMoveToParentViewController(container.get());
    }
    return container;
}

class WebScreenCapture : public ::testing::Test {
protected:
    AppBundle bundle;
    RootScope scope;
    std::string read(const std::string& package) { return dump_test::pythonOnFile(package, kReadPackage); }
};

TEST_F(WebScreenCapture, TwoWebScreensPackTwoArchivesNamedByTheirViews) {
    host::ScreenHarness harness(*host::knownDeviceProfile(kDevice));
    Ref<WebViewController> left = WebViewWithoutScrolling::new_();
    Ref<WebViewController> right = WebViewWithInfiniteLoaderAnimation::new_();
    Ref<UIViewController> screen = sideBySide(left, right);
    harness.showViewController(screen.get());
    ASSERT_TRUE(harness.runUntil([&] { return !left->webView()->isLoading() && !right->webView()->isLoading(); }, 10));

    std::string package = makePackage(scope.root);
    ASSERT_FALSE(package.empty());
    std::string listing = read(package);
    std::vector<ArchiveLine> lines = archiveLines(listing);
    ASSERT_EQ(lines.size(), 2u) << listing;
    EXPECT_NE(listing.find("archives 2"), std::string::npos) << listing;
    // Each web view's value is a new "<UUID>.webarchive" name, and its file holds that view's page.
    std::regex name("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\.webarchive");
    std::map<std::string, ArchiveLine> byView;
    for (auto& l : lines) {
        EXPECT_TRUE(std::regex_match(l.name, name)) << l.name;
        byView[l.view] = l;
    }
    EXPECT_NE(lines[0].name, lines[1].name);
    EXPECT_TRUE(endsWith(byView[webId(left->webView())].page, "/no_scroll.html")) << listing;
    EXPECT_TRUE(endsWith(byView[webId(right->webView())].page, "/loading_animation.html")) << listing;
}

TEST_F(WebScreenCapture, AWebScreenWithNoPageLeavesThePackageWithoutAnArchive) {
    host::ScreenHarness harness(*host::knownDeviceProfile(kDevice));
    KZTLocalWebScreen::address = "no_such_page";
    Ref<UIViewController> screen = KZTLocalWebScreen::new_();
    harness.showViewController(screen.get());
    std::string package = makePackage(scope.root);
    ASSERT_FALSE(package.empty());
    std::string listing = read(package);
    auto* web = objc::dyn<WKWebView>(screen->view());
    EXPECT_NE(listing.find(webId(web) + " None missing"), std::string::npos) << listing;
    EXPECT_NE(listing.find("archives 0"), std::string::npos) << listing;
}

// A local server of one page; it records the paths asked for.
struct PageServer {
    httplib::Server server;
    test_support::HttpServerThread thread{server};
    int port = 0;
    std::mutex lock;
    std::set<std::string> paths;
    PageServer() {
        server.Get("/", [this](const httplib::Request& req, httplib::Response& res) {
            {
                std::lock_guard<std::mutex> g(lock);
                paths.insert(req.path);
            }
            res.set_content("<html><body><h1 style='background:#00ff00'>Remote</h1></body></html>", "text/html");
        });
        server.set_keep_alive_max_count(1);
        port = server.bind_to_any_port("127.0.0.1");
        thread.start();
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port) + "/"; }
    std::set<std::string> seen() {
        std::lock_guard<std::mutex> g(lock);
        return paths;
    }
};

TEST_F(WebScreenCapture, ARemotePageComesFromTheServerAndIsArchived) {
    PageServer server;
    ASSERT_GT(server.port, 0);
    host::ScreenHarness harness(*host::knownDeviceProfile(kDevice), false);
    KZTLocalWebScreen::address = server.url();
    Ref<UIViewController> screen = KZTLocalWebScreen::new_();
    harness.showViewController(screen.get());
    auto* web = objc::dyn<WKWebView>(screen->view());
    ASSERT_TRUE(web);
    ASSERT_TRUE(harness.runUntil([&] { return !web->isLoading(); }, 20));
    EXPECT_EQ(server.seen(), std::set<std::string>{"/"});
    EXPECT_GT(web->scrollView()->contentSize().height, 20);
    std::string package = makePackage(scope.root);
    ASSERT_FALSE(package.empty());
    std::string listing = read(package);
    EXPECT_NE(listing.find(".webarchive " + server.url()), std::string::npos) << listing;
    EXPECT_NE(listing.find("archives 1"), std::string::npos) << listing;
}

TEST_F(WebScreenCapture, TheSafariScreenIsCapturedWithItsSettingsAndTints) {
    host::ScreenHarness harness(*host::knownDeviceProfile(kDevice));
    Ref<UIViewController> menuStandIn = UIViewController::new_();
    Ref<UINavigationController> navigation = UINavigationController::alloc()->initWithRootViewController(menuStandIn.get());
    harness.showViewController(navigation.get());
    Ref<SafariViewController> screen = SafariViewController::new_();
    navigation->pushViewController(screen.get(), false);
    harness.layout();
    ASSERT_TRUE(screen->presentedViewController());
    // The Safari view's page is remote: a capture does not wait longer for its archive than this.
    double was = KZTSupplementaryDumper::sharedDumper()->resourcesTimeout();
    KZTSupplementaryDumper::sharedDumper()->setResourcesTimeout(3);
    std::string package = makePackage(scope.root);
    KZTSupplementaryDumper::sharedDumper()->setResourcesTimeout(was);
    ASSERT_FALSE(package.empty());
    std::string listing = read(package);
    EXPECT_NE(listing.find(std::string("kztSafariViewControllerInitialURL \"") + SafariViewController::ExampleAddress + "\""),
              std::string::npos)
        << listing;
    EXPECT_NE(listing.find("kztSafariViewControllerConfigurationBarCollapsingEnabled false"), std::string::npos) << listing;
    EXPECT_NE(listing.find("kztSafariViewControllerConfigurationEntersReaderIfAvailable false"), std::string::npos) << listing;
    EXPECT_NE(listing.find("kztSafariViewControllerDismissButtonStyle 1"), std::string::npos) << listing;
    // System red and system yellow, as [red, green, blue, alpha].
    EXPECT_NE(listing.find("kztSafariViewControllerPreferredBarTintColor [1, 0.231"), std::string::npos) << listing;
    EXPECT_NE(listing.find("kztSafariViewControllerPreferredControlTintColor [1, 0.8, 0, 1]"), std::string::npos) << listing;
}

}  // namespace
