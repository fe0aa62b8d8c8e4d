// The command view's dispatch as a runner's command reaches it: the replies that refuse a command
// (no window, a capture running, an application in the background) and the plain answer of a command
// that only prepares the window. Each case gets exactly one reply.
#include <functional>
#include <memory>
#include <vector>

#include "Foundation/Clock.h"
#include "Foundation/NSJSONSerialization.h"
#include "Foundation/NSRunLoop.h"
#include "UIKit/UIApplication.h"
#include "VantoraView.h"
#include "Vantora_iOS_main.h"
#include "WindowTestSupport.h"
#include "support/ScopedReplacement.h"
#include "support/TestNames.h"

using namespace window_test;

namespace {

using PackageSig = void(UIImage*, UIImage*, NSString*, NSString*, id, long, UITraitCollection*, VantoraSnapshotInfo*,
                        Vantora_iOS_main::ResizeResolutions, Vantora_iOS_main::PackageCompletion);

// Packaging that answers at once with a failure (no files are made).
struct NoPackaging {
    test_support::Replacement<PackageSig> replaced{
        Vantora_iOS_main::class_(), Vantora_iOS_main::sel::dumpIncludingScreenshot,
        [](Vantora_iOS_main*, UIImage*, UIImage*, NSString*, NSString*, id, long, UITraitCollection*, VantoraSnapshotInfo*,
           Vantora_iOS_main::ResizeResolutions, Vantora_iOS_main::PackageCompletion completion) {
            completion(nullptr, "not packaged in this test"_ns, nullptr);
        }};
};

Ref<objc_object> payloadOf(const char* json) {
    if (!*json) return nullptr;
    Ref<NSData> data = NSData::dataWithString(json);
    return NSJSONSerialization::JSONObjectWithData(data, 0);
}

// Hands one command to the command view; every reply it gets, as JSON text.
std::vector<std::string> send(const char* name, const char* payload) {
    auto replies = std::make_shared<std::vector<std::string>>();
    Ref<VantoraView> view = VantoraView::sharedView();
    Ref<NSString> command = NSStr(name);
    Ref<objc_object> body = payloadOf(payload);
    objc::send(view.get(), VantoraMessengerDelegateSel::didReceiveMessageNamed_payload_completionHandler, command.get(),
               static_cast<id>(body.get()), VantoraReplyHandler([replies](id reply) {
                   Ref<NSData> json = reply ? NSJSONSerialization::dataWithJSONObject(reply, 0) : nullptr;
                   replies->push_back(json ? std::string(json->view()) : "<nil>");
               }));
    objc::runloop::runUntil([&] { return !replies->empty(); }, 10);
    objc::runloop::runFor(0.05);  // a second reply would come now
    return *replies;
}

struct CommandCase {
    const char* what;
    // Sets the scene up; answers what undoes it.
    std::function<std::function<void()>(std::unique_ptr<Screen>&)> arrange;
    const char* name;
    const char* payload;
    const char* reply;
};

const CommandCase kCommandCases[] = {
    {"no window anywhere",
     [](std::unique_ptr<Screen>&) { return [] {}; },
     "TAKE_SNAPSHOT", R"({"name": "X", "stitchMode": "RESIZE"})", R"({"error":{"message":"VantoraView window is null"}})"},
    {"a capture running",
     [](std::unique_ptr<Screen>& screen) {
         screen = std::make_unique<Screen>();
         Ref<objc_object> request = payloadOf(R"({"name": "Long", "stitchMode": "RESIZE", "waitBeforeCapture": 60000})");
         auto info = VantoraSnapshotInfo::infoWithPayload(request.get());
         objc::send(screen->window(), UIWindow_KZT::sel::kzt_captureWithSnapshotInfo_completionHandler, info.get(),
                    KZTCaptureCompletion([](NSArray*, NSArray*, NSDictionary*, NSError*) {}));
         return [] {
             objc::clock::advance(std::chrono::seconds(61));
             objc::runloop::runUntil([] { return !objc::send(UIWindow::class_(), UIWindow_KZT::sel::kzt_isCaptureRunning); }, 10);
         };
     },
     "TAKE_SNAPSHOT", R"({"name": "Second", "stitchMode": "RESIZE"})", R"({"error":{"message":"A capture is already running"}})"},
    {"an application in the background",
     [](std::unique_ptr<Screen>& screen) {
         screen = std::make_unique<Screen>();
         UIApplication::sharedApplication()->setApplicationStateValue(UIApplicationStateBackground);
         return [] { UIApplication::sharedApplication()->setApplicationStateValue(UIApplicationStateActive); };
     },
     "TAKE_SNAPSHOT", R"({"name": "X", "stitchMode": "RESIZE"})", R"({"error":{"message":"Application in background"}})"},
    {"a command that prepares the window",
     [](std::unique_ptr<Screen>& screen) {
         screen = std::make_unique<Screen>();
         return [] {};
     },
     "PRE_TAKE_SCREENSHOT", "", R"({"result":"success"})"},
};

class CommandView : public ::testing::TestWithParam<CommandCase> {};

TEST_P(CommandView, AnswersEveryCommandOnce) {
    const CommandCase& c = GetParam();
    objc::clock::VirtualScope virtualTime;
    NoPackaging packaging;
    Ref<VantoraView> view = VantoraView::sharedView();
    view->removeFromSuperview();
    std::unique_ptr<Screen> screen;
    auto undo = c.arrange(screen);
    std::vector<std::string> replies = send(c.name, c.payload);
    undo();
    EXPECT_EQ(replies, (std::vector<std::string>{c.reply}));
    view->removeFromSuperview();
}

INSTANTIATE_TEST_SUITE_P(Table, CommandView, ::testing::ValuesIn(kCommandCases), test_support::NameFromWhat());

}  // namespace
