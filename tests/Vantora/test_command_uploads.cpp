// Captures through the command view, as a runner's commands reach it, uploaded to a local rendering
// service whose tallest image is 1000 pixels: TAKE_SCREENSHOT's images and their files cut to their
// top 1000 pixels (the window grown to its content, and per device); the files of both commands
// (TAKE_SCREENSHOT's images, TAKE_SNAPSHOT's packages) removed once their upload is confirmed, kept
// where nothing confirmed it, where the reply names them or in a folder the user named; none left by
// a failed scrolled capture; and the temporary folder holding after many captures of either kind
// what it held after the first.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "CoreGraphics/CGImage.h"
#include "Foundation/NSJSONSerialization.h"
#include "Foundation/NSNotification.h"
#include "Foundation/NSRunLoop.h"
#include "Messaging/VantoraUploader.h"
#include "Messaging/VantoraView.h"
#include "Packaging/Vantora_iOS_main.h"
#include "Services/RenderingService.h"
#include "StripeScreen.h"
#include "Support/KZTNotifications.h"
#include "support/ScopedReplacement.h"
#include "support/TestNames.h"

namespace {

namespace fs = std::filesystem;
namespace svc = vantora::services;
using namespace stripe_test;
using window_test::ScopedEnv;

constexpr const char* kKey = "command-uploads-5e07";
constexpr size_t kTallestImage = 1000;
constexpr double kReplyWait = 120;  // seconds; a capture and its uploads take a few

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The rendering service for the whole suite (a service stops only once its clients' idle
// connections time out: once, at the end), and the process's uploader made for it: the shared one is
// made once per process, from whatever settings came first.
struct LocalRendering {
    dump_test::ScratchFolder store;
    std::unique_ptr<svc::RenderingService> service;
    Ref<VantoraUploader> uploader;
    LocalRendering() {
        svc::RenderingServiceOptions options;
        options.apiKey = kKey;
        options.storeDir = store.path;
        options.maxImageHeight = static_cast<double>(kTallestImage);
        options.log = svc::silentLog();
        service = std::make_unique<svc::RenderingService>(options);
        std::string error;
        EXPECT_TRUE(service->start(&error)) << error;
        Ref<NSString> key = NSStr(kKey);
        Ref<NSString> address = NSStr(service->serverURL());
        uploader = VantoraUploader::uploaderWithAPIKey(key, address, nullptr);
    }
    ~LocalRendering() {
        uploader->session()->invalidateAndCancel();
        service->stop();
    }
    // The blob an uploaded screenshot's address names.
    std::string blobAt(const std::string& address) const {
        std::string results = service->serverURL() + "results/";
        if (address.rfind(results, 0) != 0) return {};
        std::string rest = address.substr(results.size());
        Ref<NSString> decoded = NSStr(rest)->stringByRemovingPercentEncoding();
        return service->resultsDirectory() + "/" + decoded->utf8();
    }
};

// The files with the extension directly in the folder.
std::set<std::string> filesIn(const std::string& folder, const std::string& extension) {
    std::set<std::string> out;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().extension() == extension) out.insert(it->path().string());
    return out;
}

std::set<std::string> added(const std::set<std::string>& before, const std::set<std::string>& after) {
    std::set<std::string> out;
    for (const auto& f : after)
        if (!before.count(f)) out.insert(f);
    return out;
}

struct PixelSize {
    size_t width = 0, height = 0;
};
PixelSize pngSize(const std::string& bytes, Ref<CGImage>* bitmap = nullptr) {
    Ref<NSData> data = NSData::dataWithString(bytes);
    Ref<UIImage> image = UIImage::imageWithData(data);
    Ref<CGImage> cg = image ? image->CGImage() : nullptr;
    if (bitmap) *bitmap = cg;
    return cg ? PixelSize{CGImageGetWidth(cg.get()), CGImageGetHeight(cg.get())} : PixelSize{};
}

class CommandUploads : public ::testing::Test {
protected:
    static void SetUpTestSuite() { rendering = new LocalRendering; }
    static void TearDownTestSuite() {
        delete rendering;
        rendering = nullptr;
    }
    static inline LocalRendering* rendering = nullptr;

    ScopedEnv skipUpload{"KZT_SKIP_UPLOAD", nullptr};
    ScopedEnv stitch{"STITCH_MODE", nullptr};
    test_support::Replacement<Ref<VantoraUploader>()> sharedUploader{
        objc::object_getClass(VantoraUploader::class_()), VantoraUploader::sel::sharedUploader,
        [](id) { return rendering->uploader; }};
    StripeScreen screen;

    void SetUp() override {
        screen.followTheWindow();  // a window grown to its content shows all of it
        Ref<VantoraView> view = VantoraView::sharedView();
        screen.window()->addSubview(view);
    }
    void TearDown() override { VantoraView::sharedView()->removeFromSuperview(); }

    static Vantora_iOS_main* root() { return Vantora_iOS_main::sharedKZT(); }
    static std::string snapshotFolder() { return root()->snapshotDirectoryURL()->path()->utf8(); }
    static std::string screenshotFolder() { return root()->screenshotDirectoryURL()->path()->utf8(); }

    // Hands one command to the command view and waits (bounded) for its one reply.
    static Ref<NSObject> send(const char* name, const char* payload) {
        Ref<NSObject> reply;
        bool answered = false;
        Ref<NSString> command = NSStr(name);
        Ref<objc_object> body = NSJSONSerialization::JSONObjectWithData(NSData::dataWithString(payload), 0);
        Ref<VantoraView> view = VantoraView::sharedView();
        objc::send(view.get(), VantoraMessengerDelegateSel::didReceiveMessageNamed_payload_completionHandler, command.get(),
                   static_cast<id>(body.get()), VantoraReplyHandler([&](id r) {
                       reply = Ref<NSObject>(static_cast<NSObject*>(r));
                       answered = true;
                   }));
        EXPECT_TRUE(objc::runloop::runUntil([&] { return answered; }, kReplyWait)) << name << " " << payload;
        return reply;
    }
    static std::string text(NSObject* reply) {
        Ref<NSData> json = reply ? NSJSONSerialization::dataWithJSONObject(reply, 0) : nullptr;
        return json ? std::string(json->view()) : "<nil>";
    }
    static NSDictionary* result(NSObject* reply) {
        auto* body = objc::dyn<NSDictionary>(reply);
        return body ? body->get<NSDictionary>("result"_ns) : nullptr;
    }
};

// TAKE_SCREENSHOT ------------------------------------------------------------------------------------

// A device taller than the bound, and a phone lower than it.
const char* const kDevices = R"J([
    {"model": "iPad8,11", "portrait": {"env": {"displaySize": {"width": 1024, "height": 1366}},
                                       "statusBarHeight": 24, "safeAreaInsets": {"top": 24, "left": 0, "bottom": 20, "right": 0}}},
    {"model": "iPhone14,6", "portrait": {"env": {"displaySize": {"width": 375, "height": 667}},
                                         "statusBarHeight": 20, "safeAreaInsets": {"top": 20, "left": 0, "bottom": 0, "right": 0}}}])J";

struct ScreenshotCase {
    const char* what;
    std::string payload;
    std::vector<PixelSize> uploaded;  // per device (one without devices), in order
    bool stripesFromTheTop;           // the window's own stripes, each where it stands
};

const ScreenshotCase kScreenshotCases[] = {
    // The window grows to its content (capped at 8192 pixels of the 3x screen: 2730 points).
    {"the window grown to its content", R"({"name": "Grown", "fully": true, "stitchMode": "RESIZE"})",
     {{390, kTallestImage}}, true},
    {"per device", std::string(R"({"name": "Devices", "deviceList": )") + kDevices + "}",
     {{1024, kTallestImage}, {375, 667}}, false},
};

// What each screenshot's file held when the service confirmed its upload, read before the command
// view hears of it (and removes the file).
class ConfirmedScreenshotFiles {
public:
    ConfirmedScreenshotFiles()
        : upload_(VantoraUploader::class_(), kUpload, [this](VantoraUploader* self, id image, NSURL* file, VantoraUploadResultHandler done) {
              Ref<NSURL> kept(file);
              upload_.prev()(self, kUpload, image, file, [this, kept, done](NSString* address, NSError* error) {
                  if (!error && kept) {
                      std::lock_guard lock(m_);
                      bytes_.insert(readFile(kept->path()->utf8()));
                  }
                  done(address, error);
              });
          }) {}
    std::set<std::string> bytes() {
        std::lock_guard lock(m_);
        return bytes_;
    }

private:
    static inline const auto& kUpload = VantoraUploader::sel::uploadScreenshot_fromScreenshotURL_completionHandler;
    std::mutex m_;
    std::set<std::string> bytes_;
    test_support::Replacement<void(id, NSURL*, VantoraUploadResultHandler)> upload_;
};

std::vector<NSDictionary*> entriesOf(NSObject* reply) {
    std::vector<NSDictionary*> entries;
    if (auto* list = objc::dyn<NSArray>(reply))
        for (auto* entry : list->of<NSDictionary>()) entries.push_back(entry);
    else if (auto* single = objc::dyn<NSDictionary>(reply))
        entries.push_back(single);
    return entries;
}

class CommandUploadsOfScreenshots : public CommandUploads, public ::testing::WithParamInterface<ScreenshotCase> {};

// The uploaded image is the file's (cut) image; the file goes once the upload is confirmed.
TEST_P(CommandUploadsOfScreenshots, AreCutToTheServicesTallestImageAsAreTheirFiles) {
    const ScreenshotCase& c = GetParam();
    double contentTop = screen.contentTop();
    ConfirmedScreenshotFiles confirmed;
    std::set<std::string> before = filesIn(screenshotFolder(), ".png");
    Ref<NSObject> reply = send("TAKE_SCREENSHOT", c.payload.c_str());
    std::vector<NSDictionary*> entries = entriesOf(reply.get());
    ASSERT_EQ(entries.size(), c.uploaded.size()) << text(reply);

    std::set<std::string> localFiles = added(before, filesIn(screenshotFolder(), ".png"));
    EXPECT_TRUE(localFiles.empty()) << *localFiles.begin();
    std::set<std::string> localBytes = confirmed.bytes();
    ASSERT_EQ(localBytes.size(), c.uploaded.size()) << text(reply);
    for (size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(i);
        auto* answer = entries[i]->get<NSDictionary>("result"_ns);
        ASSERT_TRUE(answer) << text(reply);
        std::string address = answer->get<NSString>("screenshotUrl"_ns)->utf8();
        std::string uploaded = readFile(rendering->blobAt(address));
        Ref<CGImage> bitmap;
        PixelSize size = pngSize(uploaded, &bitmap);
        EXPECT_EQ(size.width, c.uploaded[i].width) << address;
        EXPECT_EQ(size.height, c.uploaded[i].height) << address;
        // The local file is the uploaded image.
        EXPECT_TRUE(localBytes.count(uploaded)) << address;
        if (c.stripesFromTheTop && bitmap) {
            for (int k = 0; contentTop + k * kStripe + 50 < static_cast<double>(size.height); ++k)
                EXPECT_EQ(bitmap->pixel(10, static_cast<size_t>(contentTop + k * kStripe + 50)), stripeColor(k)) << "stripe " << k;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Table, CommandUploadsOfScreenshots, ::testing::ValuesIn(kScreenshotCases), test_support::NameFromWhat());

struct KeptScreenshotCase {
    const char* what;
    bool uploadsOff;    // KZT_SKIP_UPLOAD: the reply names the file
    bool folderNamed;   // the screenshots' folder is one the user named (SCREENSHOT_DIR when the root was made)
    bool uploadFails;   // the service refuses the image
};

const KeptScreenshotCase kKeptScreenshots[] = {
    {"uploads off keep the file the reply names", true, false, false},
    {"a folder the user named keeps its files", false, true, false},
    {"a failed upload keeps its file", false, false, true},
};

class CommandUploadsKeepScreenshots : public CommandUploads, public ::testing::WithParamInterface<KeptScreenshotCase> {};

TEST_P(CommandUploadsKeepScreenshots, WhereNoUploadConfirmedThemOrTheUserNamedTheFolder) {
    const KeptScreenshotCase& c = GetParam();
    ScopedEnv skip{"KZT_SKIP_UPLOAD", c.uploadsOff ? "YES" : nullptr};
    // The folder as the root read it when it was made (SCREENSHOT_DIR is read again by the upload
    // decision: unset, the screenshot is uploaded).
    std::optional<test_support::Replacement<Ref<NSString>()>> named;
    if (c.folderNamed)
        named.emplace(Vantora_iOS_main::class_(), Vantora_iOS_main::sel::screenshotDirectory,
                      [](Vantora_iOS_main*) { return NSStr(screenshotFolder()); });
    if (c.uploadFails) rendering->service->injectFault({svc::UploadFault::Body::Error, svc::UploadFault::Target::Results, 400, 1});
    std::set<std::string> before = filesIn(screenshotFolder(), ".png");
    Ref<NSObject> reply = send("TAKE_SCREENSHOT", R"({"name": "Kept", "stitchMode": "RESIZE"})");
    std::set<std::string> made = added(before, filesIn(screenshotFolder(), ".png"));
    std::vector<NSDictionary*> entries = entriesOf(reply.get());
    ASSERT_EQ(entries.size(), 1u) << text(reply);
    EXPECT_EQ(entries[0]->objectForKey("error"_ns) != nullptr, c.uploadFails) << text(reply);
    ASSERT_EQ(made.size(), 1u) << text(reply);
    if (c.uploadsOff) {
        Ref<NSURL> url = NSURL::URLWithString(result(entries[0])->get<NSString>("screenshotUrl"_ns));
        EXPECT_EQ(url->path()->utf8(), *made.begin()) << text(reply);
    }
    for (const auto& f : made) fs::remove(f);
}

INSTANTIATE_TEST_SUITE_P(Table, CommandUploadsKeepScreenshots, ::testing::ValuesIn(kKeptScreenshots), test_support::NameFromWhat());

// TAKE_SNAPSHOT --------------------------------------------------------------------------------------

struct PackageCase {
    const char* what;
    const char* payload;
    bool uploadsOff;      // KZT_SKIP_UPLOAD: the reply names the first package's file
    bool folderNamed;     // the packages' folder is one the user named (MARQUEE_DIR)
    bool uploadFails;     // the service refuses the packages
    bool packagesStay;
};

const PackageCase kPackageCases[] = {
    {"one package uploaded goes", R"({"name": "Grown", "stitchMode": "RESIZE"})", false, false, false, false},
    {"every step package uploaded goes", R"({"name": "Steps", "stitchMode": "SCROLL"})", false, false, false, false},
    {"uploads off keep the package the reply names", R"({"name": "Local", "stitchMode": "RESIZE"})", true, false, false, true},
    {"a folder the user named keeps its packages", R"({"name": "Named", "stitchMode": "SCROLL"})", false, true, false, true},
    {"a failed upload keeps its packages", R"({"name": "Refused", "stitchMode": "RESIZE"})", false, false, true, true},
};

class CommandUploadsOfPackages : public CommandUploads, public ::testing::WithParamInterface<PackageCase> {};

TEST_P(CommandUploadsOfPackages, GoOnceTheirUploadIsConfirmed) {
    const PackageCase& c = GetParam();
    ScopedEnv skip{"KZT_SKIP_UPLOAD", c.uploadsOff ? "YES" : nullptr};
    // The folder as the root read it when it was made.
    std::optional<test_support::Replacement<Ref<NSString>()>> named;
    if (c.folderNamed)
        named.emplace(Vantora_iOS_main::class_(), Vantora_iOS_main::sel::marqueeDirectory,
                      [](Vantora_iOS_main* self) { return NSStr(snapshotFolder()); });
    if (c.uploadFails) rendering->service->injectFault({svc::UploadFault::Body::Error, svc::UploadFault::Target::Resources, 400, 1});
    std::set<std::string> before = filesIn(snapshotFolder(), ".vhs");
    Ref<NSObject> reply = send("TAKE_SNAPSHOT", c.payload);
    std::set<std::string> made = added(before, filesIn(snapshotFolder(), ".vhs"));
    if (c.uploadFails) {
        EXPECT_EQ(text(reply).find("\"error\""), 1u) << text(reply);
    } else {
        NSDictionary* answer = result(reply.get());
        ASSERT_TRUE(answer) << text(reply);
        EXPECT_TRUE(answer->objectForKey(c.uploadsOff ? "fileUrl"_ns : "resourceMap"_ns)) << text(reply);
    }
    if (!c.packagesStay) {
        EXPECT_TRUE(made.empty()) << *made.begin();
        return;
    }
    EXPECT_FALSE(made.empty());
    if (NSDictionary* answer = c.uploadsOff ? result(reply.get()) : nullptr) {
        Ref<NSURL> url = NSURL::URLWithString(answer->get<NSString>("fileUrl"_ns));
        EXPECT_TRUE(made.count(url->path()->utf8())) << text(reply);
    }
    for (const auto& f : made) fs::remove(f);
}

INSTANTIATE_TEST_SUITE_P(Table, CommandUploadsOfPackages, ::testing::ValuesIn(kPackageCases), test_support::NameFromWhat());

// A scrolled capture whose screen goes after its first step fails: the step package it made goes.
TEST_F(CommandUploads, AFailedScrolledCaptureLeavesNoStepPackage) {
    int packages = 0;
    Ref<UIScrollView> list = screen.root;
    Ref<NSObject> token = NSNotificationCenter::defaultCenter()->addObserverForName(
        KZTPostCaptureNotification, nullptr, nullptr, [&](NSNotification*) {
            if (++packages == 1) list->removeFromSuperview();
        });
    std::set<std::string> before = filesIn(snapshotFolder(), ".vhs");
    Ref<NSObject> reply = send("TAKE_SNAPSHOT", R"({"name": "Gone", "stitchMode": "SCROLL"})");
    NSNotificationCenter::defaultCenter()->removeObserver(token.get());
    EXPECT_EQ(packages, 1);
    EXPECT_NE(text(reply).find("left the window"), std::string::npos) << text(reply);
    EXPECT_TRUE(added(before, filesIn(snapshotFolder(), ".vhs")).empty());
}

// Relative path and size of everything under the folder.
std::map<std::string, uintmax_t> listing(const std::string& folder) {
    std::map<std::string, uintmax_t> out;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code sizeError;
        uintmax_t size = it->is_regular_file(sizeError) ? it->file_size(sizeError) : 0;
        out[fs::relative(it->path(), folder).string()] = sizeError ? 0 : size;
    }
    return out;
}

uintmax_t bytesOf(const std::map<std::string, uintmax_t>& files) {
    uintmax_t total = 0;
    for (const auto& [name, size] : files) total += size;
    return total;
}

// Screenshots one after another, as a runner that takes one per test step sends them: after the
// first, the temporary folder holds the same files after every one (the working directory the
// root made; no screenshot), within a few bytes. 200 of them: a folder that kept one image a command
// would hold 200 images. Each is of a corner of the window (the request's region), so that its
// image is small to encode and upload.
constexpr const char* kSmallScreenshot =
    R"({"name": "Soak", "stitchMode": "RESIZE", "region": {"selector": "{{0, 0}, {40, 40}}", "type": "region"}})";

TEST_F(CommandUploads, ManyScreenshotsLeaveTheTemporaryFolderAsTheFirstLeftIt) {
    std::string temporary = NSFileManager::defaultManager()->temporaryDirectory()->path()->utf8();
    ASSERT_EQ(fs::path(screenshotFolder()).lexically_normal(), fs::path(temporary).lexically_normal());
    std::map<std::string, uintmax_t> first;
    std::set<std::string> firstNames;
    for (int i = 0; i < 200; ++i) {
        SCOPED_TRACE(i);
        Ref<NSObject> reply = send("TAKE_SCREENSHOT", kSmallScreenshot);
        std::vector<NSDictionary*> entries = entriesOf(reply.get());
        ASSERT_TRUE(entries.size() == 1 && result(entries[0])) << text(reply);
        std::map<std::string, uintmax_t> now = listing(temporary);
        std::set<std::string> names;
        for (const auto& [name, size] : now) names.insert(name);
        if (i == 0) {
            first = now;
            firstNames = names;
            for (const auto& name : names) EXPECT_FALSE(name.ends_with(".png")) << name;
            continue;
        }
        ASSERT_EQ(names, firstNames);
        ASSERT_LE(bytesOf(now), bytesOf(first) + 64);
    }
}

// Captures one after another, grown and scrolled: after the first, the temporary folder holds the
// same files after every capture (the working directory's fonts and animation copies and the last
// request; no package), within a few bytes of the request's text.
TEST_F(CommandUploads, ManyCapturesLeaveTheTemporaryFolderAsTheFirstLeftIt) {
    std::string temporary = NSFileManager::defaultManager()->temporaryDirectory()->path()->utf8();
    ASSERT_EQ(fs::path(snapshotFolder()).lexically_normal(), fs::path(temporary).lexically_normal());
    std::map<std::string, uintmax_t> first;
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE(i);
        const char* payload = i % 2 ? R"({"name": "Soak", "stitchMode": "SCROLL"})" : R"({"name": "Soak", "stitchMode": "RESIZE"})";
        Ref<NSObject> reply = send("TAKE_SNAPSHOT", payload);
        ASSERT_TRUE(result(reply.get())) << text(reply);
        std::map<std::string, uintmax_t> now = listing(temporary);
        if (i == 0) {
            first = now;
            EXPECT_TRUE(now.count("Vantora-iOS/snapshot-info.json"));
            for (const auto& [name, size] : now) EXPECT_FALSE(name.ends_with(".vhs")) << name;
            continue;
        }
        std::set<std::string> names, firstNames;
        for (const auto& [name, size] : now) names.insert(name);
        for (const auto& [name, size] : first) firstNames.insert(name);
        EXPECT_EQ(names, firstNames);
        EXPECT_LE(bytesOf(now), bytesOf(first) + 64);
    }
}

}  // namespace
