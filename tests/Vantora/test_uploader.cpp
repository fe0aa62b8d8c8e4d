// The rendering-service uploader against the local rendering service on 127.0.0.1.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "CoreGraphics/CGImage.h"
#include "Foundation/NSDate.h"
#include "Foundation/NSFileManager.h"
#include "Foundation/NSJSONSerialization.h"
#include "Foundation/NSLog.h"
#include "Foundation/NSRunLoop.h"
#include "Foundation/NSThread.h"
#include "Foundation/NSURLRequest.h"
#include "Foundation/NSValue.h"
#include "Messaging/VantoraUploader.h"
#include "Services/RenderingService.h"
#include "Services/Runner.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIGraphics.h"
#include "UIKit/UIImage.h"
#include "support/ChildProcess.h"
#include "support/HttpServerThread.h"
#include "support/ScratchDir.h"
#include "support/TestNames.h"

namespace fs = std::filesystem;
namespace svc = vantora::services;

namespace {

// Seconds that a wait for a completion may take before the test counts it as missing.
constexpr double kWait = 10.0;
constexpr const char* kAPIKey = "render-key-93c2";
constexpr const char* kClientID = "vantora-ios/2.3.41";
// The length is given with the bytes: 8 of the PNG signature and 11 of text make 19. It is not a
// picture that can be decoded, and serves only where a file must exist and not be empty.
const std::string kPNG("\x89PNG\r\n\x1a\n-test-image", 19);

std::string readFile(const fs::path& p) {
    // Binary mode keeps the bytes as they are, since the callers compare them with what was sent.
    // A file that cannot be opened gives an empty string.
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// What one completion brought.
template <class T>
struct Outcome {
    // The completions set this last, after the value and the error. A waiter that sees it true
    // therefore sees the other fields filled, even when the completion ran on another thread.
    std::atomic<bool> done{false};
    Ref<T> value;
    Ref<NSError> error;
    bool onMainThread = false;
};

}  // namespace

namespace {

// Gives every test a rendering service, a directory and an uploader of its own, so that request
// counts and injected faults do not pass from one test to the next. Tests make files with file,
// fetch render information with renderInfo, upload, and then compare the completion's outcome with
// the requests the service recorded.
class UploaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name keep runs side by side apart. The name of a
        // parameterized test contains a slash, so its directory is a nested one, and the parents
        // have to be created as well.
        dir = fs::temp_directory_path() / ("vantora-uploader-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A directory left by an earlier process with the same id would bring old stored files
        // into this test.
        fs::remove_all(dir);
        fs::create_directories(dir / "files");
        svc::RenderingServiceOptions options;
        options.apiKey = kAPIKey;
        options.storeDir = (dir / "store").string();
        // The plain screenshot test stays under this bound with images 60 pixels high. The tests
        // of the bound itself replace it in the render information.
        options.maxImageHeight = 200;
        options.log = svc::silentLog();
        service = std::make_unique<svc::RenderingService>(options);
        std::string error;
        // A failure here skips the test's body but not TearDown, which then finds no uploader to
        // cancel and still disposes of the service.
        ASSERT_TRUE(service->start(&error)) << error;
        uploader = makeUploader(kAPIKey);
    }
    // A service stops only once the client's idle keep-alive connections time out: stop each in the
    // background and wait for all of them once, at the end of the suite.
    void TearDown() override {
        // The sessions are cancelled before the service is told to stop, so that no upload of this
        // test is still under way while it shuts down.
        for (auto& u : made) u->session()->invalidateAndCancel();
        auto* s = service.release();
        // The thread becomes the owner of the service. It also takes a copy of the path, because
        // the fixture and its members are gone before the thread ends. The directory goes last, as
        // the service keeps its store inside it.
        stopping().emplace_back([s, d = dir] {
            s->stop();
            delete s;
            fs::remove_all(d);
        });
    }
    static void TearDownTestSuite() {
        // Every thread must be joined before the list is cleared, because destroying a thread that
        // is still joinable ends the process. The cleared list is then ready for the next suite
        // that uses this fixture.
        for (auto& t : stopping()) t.join();
        stopping().clear();
    }
    static std::vector<std::thread>& stopping() {
        // A static inside the function outlives the single fixture objects, and the suites derived
        // from this fixture share it.
        static std::vector<std::thread> threads;
        return threads;
    }

    // Every uploader for the fixture's service should come from here: the list it is added to is
    // what TearDown goes through to cancel the sessions.
    Ref<VantoraUploader> makeUploader(const char* key) {
        Ref apiKey = NSStr(key);
        Ref baseURL = NSStr(service->serverURL());
        auto u = VantoraUploader::uploaderWithAPIKey(apiKey, baseURL, nullptr);
        Ref clientID = NSStr(kClientID);
        u->setClientID(clientID);
        made.push_back(u);
        return u;
    }

    Ref<NSURL> file(const std::string& name, const std::string& bytes) {
        fs::path p = dir / "files" / name;
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the address is handed out. A second call with the same name overwrites the file.
        std::ofstream(p, std::ios::binary) << bytes;
        return NSURL::fileURLWithPath(p.string());
    }

    Ref<NSDictionary> renderInfo(VantoraUploader* u) {
        Outcome<NSDictionary> o;
        u->getRenderingInfo([&](NSDictionary* info, NSError* error) {
            o.value = info;
            o.error = error;
            o.done = true;
        });
        // The result of the wait is not checked here. A refusal or a time-out shows as a null
        // return, which callers that depend on the information check themselves. On success the
        // uploader has cached the answer too.
        objc::runloop::runUntil([&] { return o.done.load(); }, kWait);
        return o.value;
    }

    // The wait runs the run loop instead of blocking the thread, because a completion delivered on
    // the main queue could not run while the main thread sleeps. A time-out is recorded as a
    // failure but does not end the test.
    void waitFor(std::atomic<bool>& done) { EXPECT_TRUE(objc::runloop::runUntil([&] { return done.load(); }, kWait)); }

    Outcome<NSString> upload(const Ref<NSURL>& url, const Ref<NSDictionary>& info, long type) {
        Outcome<NSString> o;
        uploader->uploadResource(url, info, type, [&](NSString* result, NSError* error) {
            o.value = result;
            o.error = error;
            o.done = true;
        });
        waitFor(o.done);
        // The atomic flag can be neither copied nor moved, so a new outcome is built from the
        // value and the error. Its flag is false although the upload has ended; callers look at
        // the other two fields only.
        return Outcome<NSString>{false, o.value, o.error};
    }

    // A screenshot upload, waited for.
    Outcome<NSString> uploadScreenshot(UIImage* image, const Ref<NSURL>& url) {
        Outcome<NSString> o;
        uploader->uploadScreenshot(image, url, [&](NSString* address, NSError* error) {
            o.value = address;
            o.error = error;
            o.done = true;
        });
        waitFor(o.done);
        return Outcome<NSString>{false, o.value, o.error};
    }

    // Counts over all requests since the service started. A test that is interested in one upload
    // has to take the count before it and compare the difference.
    size_t count(const std::string& method, const std::string& pathPrefix) {
        size_t n = 0;
        // Searching backwards from position 0 can match only at the start, which makes this a test
        // for the prefix. The comparison then adds 1 or 0.
        for (auto& r : service->requests()) n += r.method == method && r.path.rfind(pathPrefix, 0) == 0;
        return n;
    }

    fs::path dir;
    std::unique_ptr<svc::RenderingService> service;
    Ref<VantoraUploader> uploader;
    std::vector<Ref<VantoraUploader>> made;
};

TEST_F(UploaderTest, RenderInformationIsFetchedOnceWithTheKey) {
    Ref<NSDictionary> info = renderInfo(uploader);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(objc::describe(info->objectForKey("accessToken"_ns)), service->accessToken());
    auto requests = service->requests();
    // The size is asserted, not just expected, because the lines below index the first request.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path, "/api/sessions/renderinfo");
    EXPECT_TRUE(requests[0].hadApiKey);
    EXPECT_EQ(requests[0].clientID, kClientID);

    // The cached answer comes at once, on the calling thread, without a request.
    bool answered = false;
    NSDictionary* again = nullptr;
    // There is no wait after this call. The flag is checked right behind it, so the test passes
    // only if the completion ran before the call returned.
    uploader->getRenderingInfo([&](NSDictionary* i, NSError* e) {
        answered = true;
        again = i;
        EXPECT_EQ(e, nullptr);
    });
    EXPECT_TRUE(answered);
    // The same object is expected, not an equal one: a second parse of the same answer would fail
    // here.
    EXPECT_EQ(again, info.get());
    EXPECT_EQ(service->requests().size(), 1u);
}

TEST_F(UploaderTest, ARefusedKeyGivesTheStatusWithoutTheKey) {
    Ref<VantoraUploader> wrong = makeUploader("not-the-render-key");
    Outcome<NSDictionary> o;
    wrong->getRenderingInfo([&](NSDictionary* info, NSError* error) {
        o.value = info;
        o.error = error;
        o.done = true;
    });
    // The completion must come for a refusal as well, with a null dictionary and the HTTP status
    // as the error's code.
    waitFor(o.done);
    EXPECT_EQ(o.value, nullptr);
    ASSERT_NE(o.error, nullptr);
    EXPECT_EQ(o.error->domain()->utf8(), "VantoraUploader");
    EXPECT_EQ(o.error->code(), 401);
    std::string text = objc::describe(o.error->userInfo());
    // The user info has to name the request that failed, so that the error is of use, while the
    // key sent with it must not appear.
    EXPECT_NE(text.find("renderinfo"), std::string::npos) << text;
    EXPECT_EQ(text.find("not-the-render-key"), std::string::npos) << text;
    // A refused answer is not cached, so a later call does not find it as render information.
    EXPECT_EQ(wrong->renderingInfo(), nullptr);
}

TEST_F(UploaderTest, PackagesAreUploadedByDigest) {
    // 3 MiB and 17 bytes, 3145745 in all: large enough to need many reads and writes, and no
    // multiple of a round buffer size, so a lost last piece would show in the size and the digest.
    std::string bytes(3 * 1024 * 1024 + 17, 'v');
    Ref<NSURL> package = file("one.vhs", bytes);
    Outcome<NSDictionary> o;
    // No render information was fetched before. The uploader has to get it by itself first, which
    // the access token on the recorded upload confirms.
    uploader->uploadVHS(package, [&](NSDictionary* map, NSError* error) {
        o.value = map;
        o.error = error;
        o.done = true;
    });
    waitFor(o.done);
    ASSERT_EQ(o.error, nullptr) << objc::describe(o.error);
    Ref bytes2 = NSData::dataWithString(bytes);
    Ref<NSString> digest = VantoraUploader::sha256HashStringFromData(bytes2);
    auto* vhs = o.value->get<NSDictionary>("vhs"_ns);
    ASSERT_NE(vhs, nullptr);
    EXPECT_EQ(objc::describe(vhs->objectForKey("hash"_ns)), digest->utf8());
    EXPECT_EQ(objc::describe(vhs->objectForKey("hashFormat"_ns)), "sha256");
    EXPECT_EQ(objc::describe(vhs->objectForKey("contentType"_ns)), "x-vantora-vhs/ios");
    // A single package still gets the resources entry, only empty, so a reader of the map need not
    // tell the two kinds of upload apart.
    EXPECT_EQ(o.value->get<NSArray>("resources"_ns)->count(), 0u);
    EXPECT_EQ(readFile(service->resourcePath(digest->utf8())), bytes);

    svc::RequestRecord put;
    // The list also holds the request for render information, so the upload is picked out by its
    // method.
    for (auto& r : service->requests())
        if (r.method == "PUT") put = r;
    EXPECT_EQ(put.path, "/api/resources/sha256/" + digest->utf8());
    EXPECT_EQ(put.contentType, "x-vantora-vhs/ios");
    EXPECT_TRUE(put.hadAuthToken);
    // The key belongs to the render information request alone; the upload itself identifies itself
    // with the access token.
    EXPECT_FALSE(put.hadApiKey);
    EXPECT_EQ(put.clientID, kClientID);
    EXPECT_EQ(put.bodySize, bytes.size());
}

TEST_F(UploaderTest, ABatchGivesTheResourceMapOnTheMainQueue) {
    // Files and names belong together by position. The first pair becomes the "vhs" entry and its
    // name is not used as a key under "resources"; the other two are filed there under their
    // names.
    auto files = NSArray::of(file("main.vhs", "package"), file("a.bin", "first"), file("b.bin", "second"));
    auto names = NSArray::of("main"_ns, "extra-a"_ns, "extra-b"_ns);
    Outcome<NSDictionary> o;
    uploader->uploadVHSFiles(files, names, [&](NSDictionary* map, NSError* error) {
        o.value = map;
        o.error = error;
        // The thread has to be asked inside the completion. After the wait the test is on its own
        // thread again, and the answer would say nothing.
        o.onMainThread = NSThread::isMainThread();
        o.done = true;
    });
    waitFor(o.done);
    ASSERT_EQ(o.error, nullptr) << objc::describe(o.error);
    EXPECT_TRUE(o.onMainThread);
    // Works out the expected digest from the text a file was given, so each entry is tied to its
    // own file and a mix-up of the order would show.
    auto hashOf = [](const char* text) { Ref bytes = NSData::dataWithString(text);
    return VantoraUploader::sha256HashStringFromData(bytes)->utf8(); };
    EXPECT_EQ(objc::describe(o.value->get<NSDictionary>("vhs"_ns)->objectForKey("hash"_ns)), hashOf("package"));
    auto* resources = o.value->get<NSDictionary>("resources"_ns);
    ASSERT_EQ(resources->count(), 2u);
    EXPECT_EQ(objc::describe(resources->get<NSDictionary>("extra-a"_ns)->objectForKey("hash"_ns)), hashOf("first"));
    EXPECT_EQ(objc::describe(resources->get<NSDictionary>("extra-b"_ns)->objectForKey("hash"_ns)), hashOf("second"));
    EXPECT_EQ(objc::describe(resources->get<NSDictionary>("extra-b"_ns)->objectForKey("contentType"_ns)), "x-vantora-vhs/ios");
    EXPECT_EQ(objc::describe(o.value->get<NSDictionary>("metadata"_ns)->objectForKey("platformName"_ns)), "ios");
    // The three files differ in content, so each has its own digest and its own upload.
    EXPECT_EQ(count("PUT", "/api/resources/sha256/"), 3u);
}

// The service closes a kept-alive connection after a second without a request, and the process that
// hosts it may meanwhile start others (the runner starts the app, the end-to-end tests start apps
// beside their services). The close still reaches the client, so an upload after it goes on a new
// connection and is answered, rather than sent on the closed one and left without an answer until the
// upload's time-out.
TEST_F(UploaderTest, AnUploadAfterTheServiceClosedTheIdleConnectionIsAnsweredWhileAProcessItsHostStartedRuns) {
    Ref<NSDictionary> info = renderInfo(uploader);  // its connection is kept alive
    ASSERT_NE(info, nullptr);
    // Declared before the child whose log lies in it, so that it is destroyed after the child.
    test_support::ScratchDir scratch("vantora-uploader-bystander");
    // The 30 seconds outlast the idle pause of 1.5 seconds and the longest wait of 10 seconds, so
    // the child is running during the whole upload.
    test_support::ChildProcess bystander({"/bin/sleep", "30"}, test_support::environmentWith({}), scratch / "sleep.log");
    ASSERT_TRUE(bystander.running());
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // past the service's keep-alive time-out

    // Shared with the completion, which may come after the wait when the upload is not answered.
    auto o = std::make_shared<Outcome<NSString>>();
    Ref<NSURL> package = file("after-idle.vhs", "a package after the idle close");
    uploader->uploadResource(package, info, VantoraResourceTypeVHS,
                             [o](NSString* result, NSError* error) {
                                 o->value = result;
                                 o->error = error;
                                 o->done = true;
                             });
    ASSERT_TRUE(objc::runloop::runUntil([&] { return o->done.load(); }, kWait)) << "the upload was not answered";
    EXPECT_EQ(o->error, nullptr) << objc::describe(o->error);
    EXPECT_NE(o->value, nullptr);
}

TEST_F(UploaderTest, RetryStatusesAreTriedOnceMore) {
    struct Case {
        int status;
        int failures;
        long expectedCode;  // 0: success
        // How many uploads the service must see for the case, failed ones included.
        size_t puts;
    };
    // In the row 500, 1, 0, 2 the first upload is answered with 500 and the second one goes
    // through, so the result is a success after two uploads. With two failures both attempts are
    // used up and the 500 reaches the caller.
    const Case cases[] = {
        {404, 1, 0, 2}, {500, 1, 0, 2}, {502, 1, 0, 2}, {504, 1, 0, 2},
        {500, 2, 500, 2},  // the second failure is final
        {403, 1, 403, 1},  // not a retry status (the token did not change either)
        {400, 1, 400, 1},
    };
    Ref<NSDictionary> info = renderInfo(uploader);
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        size_t before = count("PUT", "/api/resources/");
        // Each row's upload meets exactly as many faults as are injected here, so none is left
        // over to disturb the next row.
        service->injectFault({svc::UploadFault::Body::Error, svc::UploadFault::Target::Resources, c.status, c.failures});
        ++n;
        // A new payload for each row gives a new digest, and so an address that no earlier row has
        // stored anything under.
        Ref<NSURL> package = file("retry" + std::to_string(n) + ".vhs", "payload-" + std::to_string(n));
        auto o = upload(package, info, VantoraResourceTypeVHS);
        EXPECT_EQ(count("PUT", "/api/resources/") - before, c.puts);
        if (c.expectedCode == 0) {
            EXPECT_EQ(o.error, nullptr) << objc::describe(o.error);
            EXPECT_NE(o.value, nullptr);
            continue;
        }
        ASSERT_NE(o.error, nullptr);
        EXPECT_EQ(o.error->domain()->utf8(), "VantoraUploader");
        EXPECT_EQ(o.error->code(), c.expectedCode);
        auto* request = o.error->userInfo()->get<NSDictionary>("request"_ns);
        auto* response = o.error->userInfo()->get<NSDictionary>("response"_ns);
        ASSERT_NE(request, nullptr);
        ASSERT_NE(response, nullptr);
        EXPECT_EQ(objc::describe(request->objectForKey("method"_ns)), "PUT");
        EXPECT_NE(objc::describe(request->objectForKey("URL"_ns)).find("/resources/sha256/"), std::string::npos);
        // The error repeats the request's headers for diagnosis, but the token's value is replaced
        // before it gets there.
        EXPECT_EQ(objc::describe(request->get<NSDictionary>("Header"_ns)->objectForKey("X-Auth-Token"_ns)), "<masked>");
        EXPECT_NE(objc::describe(response->objectForKey("body"_ns)).find("injected fault"), std::string::npos);
        // Each failed attempt is in the history.
        EXPECT_EQ(uploader->uploadDurationHistory()->count(), c.puts);
    }
}

TEST_F(UploaderTest, UploadAnswersWithoutAHashAreErrors) {
    Ref<NSDictionary> info = renderInfo(uploader);
    for (auto body : {svc::UploadFault::Body::NoHash, svc::UploadFault::Body::NotJSON}) {
        // The status is a success, 201, so only the missing hash in the body can make the upload
        // fail. One answer has no hash and the other is no JSON at all, and both must end in the
        // same error.
        service->injectFault({body, svc::UploadFault::Target::Resources, 201, 1});
        auto o = upload(file("nohash.vhs", "bytes"), info, VantoraResourceTypeVHS);
        ASSERT_NE(o.error, nullptr);
        // Negative codes mark failures the uploader finds itself, while an HTTP failure carries
        // the status as its code.
        EXPECT_EQ(o.error->code(), -3);
        EXPECT_EQ(objc::describe(o.error->userInfo()->objectForKey(NSDebugDescriptionErrorKey)), "Upload Error - no hash in response");
        EXPECT_EQ(o.value, nullptr);
    }
}

TEST_F(UploaderTest, LocalFailuresHaveTheirOwnErrors) {
    Ref<NSDictionary> info = renderInfo(uploader);
    // A directory exists at its path but cannot be read as file data, which separates the error
    // for unreadable content from the one for a missing file.
    fs::create_directories(dir / "files" / "folder.vhs");
    // It has a token but neither of the two addresses, so it fails for a package, which needs
    // serviceUrl, and for a screenshot, which needs resultsUrl.
    auto noService = NSDictionary::dictionaryWithPairs({{"accessToken"_ns, "t"_ns}});
    struct Case {
        const char* label;
        Ref<NSURL> url;
        Ref<NSDictionary> info;
        long type;
        // The debug text and the localized description are compared separately, because they
        // differ for the empty file.
        const char* debug;
        const char* description;
    };
    const Case cases[] = {
        {"missing file", NSURL::fileURLWithPath((dir / "files" / "missing.vhs").string()), info, 0,
         "Upload Error - file doesn't exist at specified path", "Upload Error - file doesn't exist at specified path"},
        {"unreadable file", NSURL::fileURLWithPath((dir / "files" / "folder.vhs").string()), info, 0,
         "Upload Error - no resource found", "Upload Error - no resource found"},
        {"empty file", file("empty.vhs", ""), info, 0, "Upload Error - resource data is empty",
         "Upload Error - resource data length is 0"},
        {"no serviceUrl", file("ok.vhs", "x"), noService, 0, "Upload Error - render info is wrong",
         "Upload Error - render info is wrong"},
        {"no resultsUrl", file("ok.png", kPNG), noService, 1, "Upload Error - render info is wrong",
         "Upload Error - render info is wrong"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto o = upload(c.url, c.info, c.type);
        ASSERT_NE(o.error, nullptr);
        EXPECT_EQ(o.error->domain()->utf8(), "VantoraUploader");
        EXPECT_EQ(o.error->code(), -2);
        EXPECT_EQ(objc::describe(o.error->userInfo()->objectForKey(NSDebugDescriptionErrorKey)), c.debug);
        EXPECT_EQ(o.error->localizedDescription()->utf8(), c.description);
    }
    // Every request path starts with a slash, so this covers all uploads: each of these failures
    // must be found before anything is sent.
    EXPECT_EQ(count("PUT", "/"), 0u);

    Outcome<NSDictionary> batch;
    // A batch without files must still call its completion. Without that the caller would wait
    // until its own time-out, with no error to show.
    Ref files2 = NSArray::array();
    Ref names = NSArray::array();
    uploader->uploadVHSFiles(files2, names, [&](NSDictionary* map, NSError* error) {
        batch.value = map;
        batch.error = error;
        batch.done = true;
    });
    waitFor(batch.done);
    ASSERT_NE(batch.error, nullptr);
    EXPECT_EQ(batch.error->code(), -2);
    EXPECT_EQ(batch.error->localizedDescription()->utf8(), "Upload Error - no VHS to upload");
}

// A screenshot as the captures make them (scale 1): bands 100 pixels high, each of its own colour, so
// that a cut shows which part it kept.
uint32_t bandColor(int band) {
    // The layout is alpha, red, green, blue. Band 3 has red 60 and green 195; band 13 wraps round,
    // 260 to 4, and has red 4 and green 251. The bands 0 to 13 of the tallest image here all
    // differ, so a colour identifies its band.
    return 0xFF000000u | (static_cast<uint32_t>(band * 20 % 256) << 16) | (static_cast<uint32_t>(255 - band * 20 % 256) << 8) | 0x40u;
}

Ref<UIImage> bandedImage(double width, double height) {
    UIGraphicsBeginImageContextWithOptions(CGSizeMake(width, height), true, 1);
    // A height of 1350 gives the bands 0 to 13. The last one is filled from 1300 to 1400, and the
    // part below the image's edge is clipped.
    for (int band = 0; band * 100 < height; ++band) {
        uint32_t c = bandColor(band);
        // Dividing by 255 turns each byte into the fraction that is stored as the same byte again,
        // so the tests can compare pixels with bandColor exactly.
        UIColor::colorWithRed(((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0, 1)->setFill();
        UIRectFill(CGRectMake(0, band * 100, width, 100));
    }
    Ref<UIImage> image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return image;
}

struct TallestImageCase {
    const char* what;
    double height;         // of the screenshot, in pixels
    // Kept as JSON text so that a case can choose the type too: 1000 is parsed as a number, and
    // the same digits within quotes as a string.
    const char* bound;     // "maxImageHeight" as JSON, or nullptr for none
    double uploadedHeight;  // of the file and of the stored blob
};

const TallestImageCase kTallestImageCases[] = {
    {"a taller screenshot keeps its top part", 1350, "1000", 1000},
    {"one pixel over the bound", 1001, "1000", 1000},
    {"exactly at the bound stays whole", 1000, "1000", 1000},
    {"a lower screenshot stays whole", 420, "1000", 420},
    {"a fractional bound keeps its whole pixels", 1350, "999.5", 999},
    {"a bound of zero cuts nothing", 1350, "0", 1350},
    {"a negative bound cuts nothing", 1350, "-5", 1350},
    {"no bound cuts nothing", 1350, nullptr, 1350},
    {"a bound that is not a number cuts nothing", 1350, "\"1000\"", 1350},
};

// The fixture already derives from the framework's test class, so the parameter comes in through
// the separate interface and not through a second test base.
class UploaderTallestImage : public UploaderTest, public ::testing::WithParamInterface<TallestImageCase> {};

TEST_P(UploaderTallestImage, CutsTheScreenshotAndItsFileToTheServicesBound) {
    const TallestImageCase& c = GetParam();
    // The service's render information with the case's bound.
    Ref<NSMutableDictionary> info = NSMutableDictionary::dictionaryWithDictionary(renderInfo(uploader));
    // The service sends a bound of its own, set to 200 in SetUp. It has to go first, or the case
    // without a bound would still be cut.
    info->removeObjectForKey("maxImageHeight"_ns);
    if (c.bound) {
        // A bare number or string is no array or object, and the parser accepts such a top-level
        // value only with this option.
        Ref<objc_object> bound = NSJSONSerialization::JSONObjectWithData(NSData::dataWithString(c.bound), NSJSONReadingFragmentsAllowed);
        ASSERT_TRUE(bound) << c.bound;
        info->setObject(bound, "maxImageHeight"_ns);
    }
    // Replaces what the uploader has cached from the service, so that the screenshot upload below
    // works with the case's bound.
    objc::send(uploader.get(), VantoraUploader::sel::setRenderingInfo, static_cast<NSDictionary*>(info.get()));

    Ref<UIImage> image = bandedImage(120, c.height);
    Ref<NSData> png = UIImagePNGRepresentation(image.get());
    // The space in the name is there on purpose: it must be encoded in the address, yet be a plain
    // space in the name of the stored file.
    Ref<NSURL> url = file("shot one.png", std::string(png->view()));
    Outcome<NSString> o = uploadScreenshot(image.get(), url);
    ASSERT_EQ(o.error, nullptr) << objc::describe(o.error);
    std::string address = o.value->utf8();
    std::string results = service->serverURL() + "results/";
    ASSERT_EQ(address.rfind(results, 0), 0u) << address;
    ASSERT_TRUE(address.ends_with("/shot%20one.png")) << address;
    // The folder lies between the results address and the last slash: an address ending in
    // "results/ab/shot%20one.png" gives "ab". The two assertions above make sure that both ends of
    // this cut exist.
    std::string folder = address.substr(results.size(), address.rfind('/') - results.size());

    // The file on disk is what went up.
    std::string onDisk = readFile(url->path()->utf8());
    // The stored blob is compared with the file as it is now, not as it was written. A cut that
    // reached only the upload and left the local file whole would fail here.
    EXPECT_EQ(readFile(service->resultsDirectory() + "/" + folder + "/shot one.png"), onDisk);
    // Without a cut the file must keep its very bytes. Encoding the same picture again could
    // change them even when every pixel stays the same.
    if (c.uploadedHeight == c.height) {
        EXPECT_EQ(onDisk, std::string(png->view()));  // untouched
    }
    Ref<NSData> bytes = NSData::dataWithString(onDisk);
    Ref<UIImage> uploaded = UIImage::imageWithData(bytes);
    ASSERT_TRUE(uploaded);
    Ref<CGImage> bitmap = uploaded->CGImage();
    EXPECT_EQ(CGImageGetWidth(bitmap.get()), 120u);
    // Asserted, because the rows read below must lie inside the bitmap.
    ASSERT_EQ(static_cast<double>(CGImageGetHeight(bitmap.get())), c.uploadedHeight);
    // The top part, row for row: every band where it was, the last row kept the last one cut into.
    for (double y = 50; y < c.uploadedHeight; y += 100)
        EXPECT_EQ(bitmap->pixel(60, static_cast<size_t>(y)), bandColor(static_cast<int>(y) / 100)) << "row " << y;
    // For 999 rows the last one is 998, in band 9. Had the bottom been kept instead of the top, it
    // would be the old row 1349, in band 13.
    size_t last = static_cast<size_t>(c.uploadedHeight) - 1;
    EXPECT_EQ(bitmap->pixel(60, last), bandColor(static_cast<int>(last) / 100));
}

INSTANTIATE_TEST_SUITE_P(Table, UploaderTallestImage, ::testing::ValuesIn(kTallestImageCases), test_support::NameFromWhat());

// Every screenshot upload goes to its own random folder of the results address, as a block blob of
// PNG.
TEST_F(UploaderTest, ScreenshotsGoToTheResultsAddressEachInAFolderOfItsOwn) {
    std::vector<std::string> addresses;
    for (const char* name : {"first.png", "second.png"}) {
        Ref<UIImage> image = bandedImage(40, 60);
        Ref<NSData> png = UIImagePNGRepresentation(image.get());
        Ref<NSURL> url = file(name, std::string(png->view()));
        Outcome<NSString> o = uploadScreenshot(image.get(), url);
        ASSERT_EQ(o.error, nullptr) << objc::describe(o.error);
        addresses.push_back(o.value->utf8());
        EXPECT_TRUE(addresses.back().ends_with(std::string("/") + name)) << addresses.back();
    }
    // The names differ anyway, so only the parts before the last slash are compared: they must be
    // two different folders.
    EXPECT_NE(addresses[0].substr(0, addresses[0].rfind('/')), addresses[1].substr(0, addresses[1].rfind('/')));
    for (auto& r : service->requests()) {
        // The service has also recorded the request for render information, which carries no blob
        // headers.
        if (r.method != "PUT") continue;
        EXPECT_EQ(r.blobType, "BlockBlob");
        EXPECT_EQ(r.contentType, "image/png");
    }
}

TEST_F(UploaderTest, ARotatedTokenIsFetchedAgain) {
    Ref<NSDictionary> info = renderInfo(uploader);
    // The uploader still holds the old token in its cached information. Its first upload is
    // refused for that, and it must then fetch the information again and upload with the new
    // token.
    service->rotateAccessToken();
    Outcome<NSDictionary> o;
    Ref file2 = file("after-rotation.vhs", "rotated");
    uploader->uploadVHS(file2, [&](NSDictionary* map, NSError* error) {
        o.value = map;
        o.error = error;
        o.done = true;
    });
    waitFor(o.done);
    EXPECT_EQ(o.error, nullptr) << objc::describe(o.error);
    // One request comes from renderInfo at the start, the second from the uploader after the
    // refusal.
    EXPECT_EQ(count("GET", "/api/sessions/renderinfo"), 2u);
    // The new information has to replace the cached one, or the next upload would begin with the
    // old token again.
    EXPECT_EQ(objc::describe(uploader->renderingInfo()->objectForKey("accessToken"_ns)), service->accessToken());
}

// A new access token's upload is the resource's second transfer: a failure of it is final, so one
// resource never takes more than two transfers.
TEST_F(UploaderTest, ARotatedTokenUsesTheSecondTransfer) {
    Ref<NSDictionary> info = renderInfo(uploader);
    service->rotateAccessToken();
    // The order at the service matters: the first upload is refused for its old token and leaves
    // the fault unused, so the second one, with the new token, meets the 500. That error is the
    // one the caller gets, without a third upload.
    service->injectFault({svc::UploadFault::Body::Error, svc::UploadFault::Target::Resources, 500, 1});
    size_t before = count("PUT", "/api/resources/");
    auto o = upload(file("rotated-then-failing.vhs", "rotated-then-failing"), info, VantoraResourceTypeVHS);
    EXPECT_EQ(count("PUT", "/api/resources/") - before, 2u);
    ASSERT_NE(o.error, nullptr);
    EXPECT_EQ(o.error->code(), 500);
}

// A rendering service that reads the key only where the protocol puts it, the "apiKey" query
// parameter: a key in a header is refused with 401.
class QueryKeyServer {
public:
    // With failWith at zero the server checks the key. Any other value is the status it answers
    // every request with, whether the key is right or not.
    explicit QueryKeyServer(std::string key, int failWith = 0) : key_(std::move(key)), failWith_(failWith) {
        server_.set_keep_alive_max_count(1);  // no idle connection holds the stop back
        // The system picks a free port. It is known before the server starts, so the handler can
        // put it into its answers and the test can build the address.
        port_ = server_.bind_to_any_port("127.0.0.1");
        server_.Get("/api/sessions/renderinfo", [this](const httplib::Request& req, httplib::Response& res) {
            {
                // The handler runs on a thread of the server while the test reads these fields
                // through the accessors, so both sides take the lock. The inner block releases it
                // before the answer is composed.
                std::lock_guard lock(m_);
                seenKey_ = req.has_param("apiKey") ? req.get_param_value("apiKey") : "<none>";
                seenHeader_ = req.has_header("X-Lumen-Api-Key");
                // The target is the request line's address as it was sent, still encoded, while
                // the parameter above has been decoded. The test needs both: one for the form on
                // the wire, the other for the key that arrives.
                seenTarget_ = req.target;
            }
            if (failWith_) {
                res.status = failWith_;
                res.set_content(R"({"error":{"message":"down"}})", "application/json");
                return;
            }
            if (!req.has_param("apiKey") || req.get_param_value("apiKey") != key_) {
                res.status = 401;
                res.set_content(R"({"error":{"message":"missing or wrong apiKey"}})", "application/json");
                return;
            }
            std::string base = "http://127.0.0.1:" + std::to_string(port_) + "/";
            // The pieces join into one JSON object in which serviceUrl is the base address and
            // resultsUrl is the same with "results" added. The accessToken is fixed, so that the
            // test can recognise this answer.
            res.set_content(R"({"serviceUrl":")" + base + R"(","accessToken":"t-1","resultsUrl":")" + base + R"(results"})",
                            "application/json");
        });
        // The loop starts only once the handler is registered, so no request can come in before
        // there is something to answer it.
        loop_.start();
    }
    // The stop has to be here and not be left to the members' destructors: the mutex and the seen
    // fields are declared after the loop and so are destroyed before it, while the handler still
    // uses them.
    ~QueryKeyServer() { loop_.stop(); }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
    std::string seenKey() {
        std::lock_guard lock(m_);
        return seenKey_;
    }
    std::string seenTarget() {
        std::lock_guard lock(m_);
        return seenTarget_;
    }
    bool seenHeader() {
        std::lock_guard lock(m_);
        return seenHeader_;
    }

private:
    std::string key_;
    int failWith_;
    httplib::Server server_;
    test_support::HttpServerThread loop_{server_};
    int port_ = 0;
    std::mutex m_;
    std::string seenKey_, seenTarget_;
    bool seenHeader_ = false;
};

struct QueryKeyCase {
    const char* what;
    const char* key;
    const char* encoded;  // as it must appear in the request's query
};

// In a query a plus sign can be read as a space, an ampersand starts the next parameter and a
// number sign ends the query, so all of them must be encoded. Text beyond ASCII is encoded byte by
// byte: the two UTF-8 bytes C3 A9 become %C3%A9.
const QueryKeyCase kQueryKeyCases[] = {
    {"a plain key", "render-key-93c2", "render-key-93c2"},
    {"a key with query characters", "a+b&c=d#e f/%?", "a%2Bb%26c%3Dd%23e%20f%2F%25%3F"},
    {"a key beyond ASCII", "cl\xC3\xA9-\xE2\x9C\x93", "cl%C3%A9-%E2%9C%93"},
};

class UploaderQueryKey : public ::testing::TestWithParam<QueryKeyCase> {};

// The render information reaches a service that reads the key from the query only; the key arrives
// whole, whatever its characters, and never in a header.
TEST_P(UploaderQueryKey, RenderInformationCarriesTheKeyAsTheQueryParameter) {
    const QueryKeyCase& c = GetParam();
    QueryKeyServer server(c.key);
    Ref key = NSStr(c.key);
    Ref base = NSStr(server.url());
    Ref<VantoraUploader> u = VantoraUploader::uploaderWithAPIKey(key, base, nullptr);
    Outcome<NSDictionary> o;
    u->getRenderingInfo([&](NSDictionary* info, NSError* error) {
        o.value = info;
        o.error = error;
        o.done = true;
    });
    ASSERT_TRUE(objc::runloop::runUntil([&] { return o.done.load(); }, kWait));
    EXPECT_EQ(o.error, nullptr) << objc::describe(o.error);
    ASSERT_NE(o.value, nullptr);
    EXPECT_EQ(objc::describe(o.value->objectForKey("accessToken"_ns)), "t-1");
    EXPECT_EQ(server.seenKey(), c.key);
    // The whole target is compared, which also rules out a second parameter and a second encoding
    // of the key.
    EXPECT_EQ(server.seenTarget(), std::string("/api/sessions/renderinfo?apiKey=") + c.encoded);
    EXPECT_FALSE(server.seenHeader());
    // This uploader was not made by the fixture, so the test has to cancel its session itself.
    u->session()->invalidateAndCancel();
}

INSTANTIATE_TEST_SUITE_P(Table, UploaderQueryKey, ::testing::ValuesIn(kQueryKeyCases), test_support::NameFromWhat());

// A refused or failed render-information request names its address in the error with the key masked,
// and no log line holds the key, plain or encoded.
TEST(UploaderQueryKeyFaults, ErrorsAndLogsMaskTheKey) {
    const char* key = "k3y+with&more";
    for (int status : {401, 500}) {
        SCOPED_TRACE(status);
        // For 401 the server expects a different key and refuses this one by its normal check. For
        // 500 the key is right and the server fails regardless, so both ways to an error are
        // covered.
        QueryKeyServer server(status == 401 ? "another-key" : key, status == 401 ? 0 : status);
        // Starts each round with an empty log, so that the lines checked below come from this
        // round's request.
        objc::log::clear();
        Ref apiKey = NSStr(key);
        Ref base = NSStr(server.url());
        Ref<VantoraUploader> u = VantoraUploader::uploaderWithAPIKey(apiKey, base, nullptr);
        Outcome<NSDictionary> o;
        u->getRenderingInfo([&](NSDictionary* info, NSError* error) {
            o.value = info;
            o.error = error;
            o.done = true;
        });
        ASSERT_TRUE(objc::runloop::runUntil([&] { return o.done.load(); }, 60));
        ASSERT_NE(o.error, nullptr);
        EXPECT_EQ(o.error->code(), status);
        std::string text = objc::describe(o.error) + objc::describe(o.error->userInfo());
        // The parameter's name stays visible with a masked value, so the address in the error can
        // still be recognised.
        EXPECT_NE(text.find("apiKey=<masked>"), std::string::npos) << text;
        // The first fragment holds no character that needs encoding, so it is found in the plain
        // and in the encoded form of the key alike. The second looks for the encoded form itself.
        for (const char* secret : {"k3y", "k3y%2Bwith"}) {
            EXPECT_EQ(text.find(secret), std::string::npos) << text;
            for (auto& line : objc::log::lines()) EXPECT_EQ(line.find(secret), std::string::npos) << line;
        }
        u->session()->invalidateAndCancel();
    }
}

// The most one resource's upload can take (a first transfer that fails just within the retry window,
// then a whole second one) stays inside the runner's default time-out for the reply.
TEST(Uploader, AResourceUploadEndsBeforeTheRunnerGivesUp) {
    // The sum below counts a single transfer after the retry window. With more attempts it would
    // no longer be the longest time an upload can take.
    EXPECT_EQ(VantoraUploader::kAttempts, 2);
    EXPECT_LT(VantoraUploader::kRetryWindowSeconds + VantoraUploader::kUploadResourceTimeout,
              vantora::services::runner::Options().timeoutSeconds);
    auto uploader = VantoraUploader::uploaderWithAPIKey("k"_ns, "http://127.0.0.1:9/"_ns, nullptr);
    // The limit is checked on the session as well, since the constant alone would not stop a
    // transfer that runs too long.
    EXPECT_EQ(uploader->session()->configuration()->timeoutIntervalForResource(), VantoraUploader::kUploadResourceTimeout);
    uploader->session()->invalidateAndCancel();
}

TEST(Uploader, RetryRule) {
    auto uploader = VantoraUploader::uploaderWithAPIKey("k"_ns, "http://127.0.0.1:9/"_ns, nullptr);
    auto request = NSMutableURLRequest::requestWithURL(NSURL::URLWithString("http://127.0.0.1:9/api/resources/sha256/ab"));
    auto fileURL = NSURL::fileURLWithPath("/tmp/x.vhs");
    auto response = [](long status) {
        Ref url = NSURL::URLWithString("http://127.0.0.1:9/");
        return NSHTTPURLResponse::alloc()->initWithURL(url, status, "HTTP/1.1"_ns, nullptr);
    };
    struct Case {
        const char* label;
        Ref<NSURLResponse> response;
        Ref<NSError> error;
        // Attempts that remain after the one just finished; at zero even a status that is normally
        // retried is final.
        long attemptsLeft;
        // Age of the upload when its failure arrives. It decides the outcome for a lost
        // connection: retried after 10 seconds, final after 95.
        double secondsAgo;
        bool retry;
    };
    // The rows put the question to the uploader directly. Nothing is sent, so the request and the
    // file address only have to be well formed.
    const Case cases[] = {
        {"201 is success", response(201), nullptr, 1, 0, false},
        {"404 retried", response(404), nullptr, 1, 0, true},
        {"403 not retried", response(403), nullptr, 1, 0, false},
        {"no attempts left", response(500), nullptr, 0, 0, false},
        {"lost connection after 10 s", nullptr, objc::urlerror::make(NSURLErrorNetworkConnectionLost, nullptr), 1, 10, true},
        {"lost connection after 95 s", nullptr, objc::urlerror::make(NSURLErrorNetworkConnectionLost, nullptr), 1, 95, false},
        {"unparsable answer", nullptr, objc::urlerror::make(NSURLErrorCannotParseResponse, nullptr), 1, 0, true},
        {"time-out", nullptr, objc::urlerror::make(NSURLErrorTimedOut, nullptr), 1, 0, false},
    };
    for (const Case& c : cases) {
        bool retry = objc::send(
            uploader.get(), VantoraUploader::sel::shouldRetryResourceUploadWithResponse_error_attemptsLeft_request_uploadStartedAt_fileURL,
            c.response.get(), c.error.get(), c.attemptsLeft, static_cast<NSURLRequest*>(request.get()),
            NSDate::dateWithTimeIntervalSinceNow(-c.secondsAgo), fileURL.get());
        EXPECT_EQ(retry, c.retry) << c.label;
    }
    // Failed attempts 1 and 2 are recorded, and a transport error carries them.
    auto history = uploader->uploadDurationHistory();
    std::string first = objc::describe(history->objectForKey("Attempt_1"_ns));
    // Only the beginning is compared, because the duration that follows changes from run to run.
    EXPECT_EQ(first.rfind("URL:<http://127.0.0.1:9/api/resources/sha256/ab> fileURL:<file:///tmp/x.vhs> Duration:<", 0), 0u) << first;
    EXPECT_NE(history->objectForKey("Attempt_2"_ns), nullptr);
    Ref<NSError> transport = objc::urlerror::make(NSURLErrorNetworkConnectionLost, nullptr);
    // A lost connection leaves no response and no data, so both are null. The result must keep the
    // transport error's code and domain and only add the history to its user info.
    Ref<NSError> extended = objc::send(uploader.get(), VantoraUploader::sel::errorFromResponse_data_request_NSURLError, nullptr,
                                       nullptr, static_cast<NSURLRequest*>(request.get()), transport.get());
    EXPECT_EQ(extended->code(), NSURLErrorNetworkConnectionLost);
    EXPECT_EQ(extended->domain()->utf8(), NSURLErrorDomain->utf8());
    auto* kept = extended->userInfo()->get<NSDictionary>(KZTResourceUploadDurationHistory);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->count(), 2u);
    uploader->session()->invalidateAndCancel();
}

TEST(Uploader, UploadRequests) {
    // The expected package addresses below contain the SHA-256 digest of exactly these three
    // bytes, so the two have to be changed together.
    auto bytes = NSData::dataWithString("abc");
    struct Case {
        const char* label;
        long type;
        Ref<NSDictionary> info;
        const char* url;  // nullptr: no request
        bool upgrade;
    };
    // The rows vary one thing at a time. The scheme alone decides the Upgrade header, and a
    // placeholder for the file name stays as it is when no name is given, while a given name is
    // put in with its space encoded.
    const Case cases[] = {
        {"package", 0,
         NSDictionary::dictionaryWithPairs({{"serviceUrl"_ns, "http://h.test/api"_ns}, {"accessToken"_ns, "tok"_ns}}),
         "http://h.test/api/resources/sha256/ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad?render-id=NONE",
         false},
        {"package over https", 0, NSDictionary::dictionaryWithPairs({{"serviceUrl"_ns, "https://h.test/api"_ns}}),
         "https://h.test/api/resources/sha256/ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad?render-id=NONE",
         true},
        {"screenshot without a file name", 1, NSDictionary::dictionaryWithPairs({{"resultsUrl"_ns, "http://h.test/r/__filename__"_ns}}),
         "http://h.test/r/__filename__", false},
        {"screenshot", 1,
         NSDictionary::dictionaryWithPairs({{"resultsUrl"_ns, "http://h.test/r/fixed/__filename__"_ns}, {"fileName"_ns, "a b.png"_ns}}),
         "http://h.test/r/fixed/a%20b.png", false},
        {"package without serviceUrl", 0, NSDictionary::dictionary(), nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The request is only built and never sent, so the hosts in the table need not exist.
        Ref<NSMutableURLRequest> request = VantoraUploader::resourceRequestFrom(bytes, c.type, c.info, "client"_ns);
        if (!c.url) {
            // Without the address it needs, the method returns null instead of a request that
            // leads nowhere.
            EXPECT_EQ(request, nullptr);
            continue;
        }
        ASSERT_NE(request, nullptr);
        EXPECT_EQ(request->URL()->absoluteString()->utf8(), c.url);
        EXPECT_EQ(request->HTTPMethod()->utf8(), "PUT");
        EXPECT_EQ(request->timeoutInterval(), 180);
        EXPECT_EQ(request->valueForHTTPHeaderField("Content-Type")->utf8(), c.type == 0 ? "x-vantora-vhs/ios" : "image/png");
        EXPECT_EQ(request->valueForHTTPHeaderField("Accept")->utf8(), "application/json");
        EXPECT_EQ(request->valueForHTTPHeaderField("x-vantora-lumen-client")->utf8(), "client");
        // Both sides are tests for presence, so this reads: the header is there exactly when the
        // information has a token. The https row has none and must go without it.
        EXPECT_EQ(request->valueForHTTPHeaderField("X-Auth-Token") != nullptr, c.info->objectForKey("accessToken"_ns) != nullptr);
        EXPECT_EQ(request->valueForHTTPHeaderField("Upgrade") != nullptr, c.upgrade);
        EXPECT_EQ(request->valueForHTTPHeaderField("x-ms-blob-type") != nullptr, c.type == 1);
    }
    // "__random__" differs for every request.
    auto info = NSDictionary::dictionaryWithPairs({{"resultsUrl"_ns, "http://h.test/__random__/x"_ns}});
    // Two requests from the same information must get different addresses, and the placeholder
    // itself must be gone. Otherwise two screenshots would be stored in the same place.
    auto a = VantoraUploader::resourceRequestFrom(bytes, 1, info, nullptr);
    auto b = VantoraUploader::resourceRequestFrom(bytes, 1, info, nullptr);
    EXPECT_NE(a->URL()->absoluteString()->utf8(), b->URL()->absoluteString()->utf8());
    EXPECT_EQ(a->URL()->absoluteString()->utf8().find("__random__"), std::string::npos);
}

TEST(Uploader, Digests) {
    // Empty data has a digest of its own, in the same 64 lower-case hexadecimal digits as any
    // other, and not null or an empty string.
    Ref bytes2 = NSData::data();
    EXPECT_EQ(VantoraUploader::sha256HashStringFromData(bytes2)->utf8(),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    Ref bytes3 = NSData::dataWithString("abc");
    EXPECT_EQ(VantoraUploader::sha256HashStringFromData(bytes3)->utf8(),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(Uploader, UploadDecision) {
    struct Case {
        // A null in this and the next three columns means that the variable is not set at all,
        // which is different from the value NO.
        const char* skip;
        const char* screenshotDir;
        const char* marqueeDir;
        const char* screenshotOnly;
        bool snapshot;
        bool screenshot;
    };
    // KZT_SKIP_UPLOAD stops everything, but only as YES. SCREENSHOT_DIR holds back screenshots and
    // leaves snapshots alone. MARQUEE_DIR and KZT_SCREENSHOT_ONLY have no effect alone; together
    // they hold back the snapshots.
    const Case cases[] = {
        {nullptr, nullptr, nullptr, nullptr, true, true},
        {"YES", nullptr, nullptr, nullptr, false, false},
        {"NO", nullptr, nullptr, nullptr, true, true},
        {nullptr, "/tmp/s", nullptr, nullptr, true, false},
        {nullptr, nullptr, "/tmp/m", nullptr, true, true},
        {nullptr, nullptr, "/tmp/m", "YES", false, true},
        {nullptr, nullptr, nullptr, "YES", true, true},
    };
    // A null removes the variable, so that a value set by the row before does not stay in effect.
    auto set = [](const char* name, const char* value) {
        if (value) ::setenv(name, value, 1);
        else ::unsetenv(name);
    };
    // The base address is null here, and the check after the loop expects the default address in
    // its place.
    auto uploader = VantoraUploader::uploaderWithAPIKey("k"_ns, nullptr, nullptr);
    // One uploader serves all rows although the variables change between them, so the decision has
    // to read the environment at every call and not once at creation.
    for (const Case& c : cases) {
        set("KZT_SKIP_UPLOAD", c.skip);
        set("SCREENSHOT_DIR", c.screenshotDir);
        set("MARQUEE_DIR", c.marqueeDir);
        set("KZT_SCREENSHOT_ONLY", c.screenshotOnly);
        EXPECT_EQ(uploader->shouldUploadMessage("TAKE_SNAPSHOT"_ns), c.snapshot);
        // Despite its name this message follows the rule for snapshots: with SCREENSHOT_DIR set it
        // is still uploaded, while the screenshot itself is not.
        EXPECT_EQ(uploader->shouldUploadMessage("PRE_TAKE_SCREENSHOT"_ns), c.snapshot);
        EXPECT_EQ(uploader->shouldUploadMessage("TAKE_SCREENSHOT"_ns), c.screenshot);
    }
    // The environment belongs to the whole process, so leftover values would change what later
    // tests in the same run upload.
    for (const char* name : {"KZT_SKIP_UPLOAD", "SCREENSHOT_DIR", "MARQUEE_DIR", "KZT_SCREENSHOT_ONLY"}) ::unsetenv(name);
    EXPECT_EQ(uploader->baseURL()->absoluteString()->utf8(), VantoraUploader::kDefaultServerURL);
    EXPECT_EQ(uploader->session()->sessionDescription()->utf8(), "VantoraUploader");
    EXPECT_TRUE(uploader->session()->configuration()->waitsForConnectivity());
    uploader->session()->invalidateAndCancel();
}

}  // namespace
