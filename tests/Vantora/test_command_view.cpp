// The command view's dispatch as a runner's command reaches it: the replies that refuse a command
// (no window, an application in the background), the plain answer of a command that only prepares
// the window, and the turns that commands take while a capture runs. Each command gets exactly one
// reply.
#include <functional>
#include <memory>
#include <vector>

#include "Foundation/Clock.h"
#include "Foundation/NSJSONSerialization.h"
#include "Foundation/NSRunLoop.h"
#include "Messaging/VantoraView.h"
#include "Packaging/Vantora_iOS_main.h"
#include "UIKit/UIApplication.h"
#include "WindowTestSupport.h"
#include "support/ScopedReplacement.h"
#include "support/TestNames.h"

using namespace window_test;

namespace {

using PackageSig = void(Vantora_iOS_main::PackageRequest, Vantora_iOS_main::PackageCompletion);

// Packaging that answers at once with a failure (no files are made).
struct NoPackaging {
    test_support::Replacement<PackageSig> replaced{
        Vantora_iOS_main::class_(), Vantora_iOS_main::sel::dumpPackage,
        [](Vantora_iOS_main*, Vantora_iOS_main::PackageRequest, Vantora_iOS_main::PackageCompletion completion) {
            completion(nullptr, "not packaged in this test"_ns, nullptr);
        }};
};

Ref<objc_object> payloadOf(const char* json) {
    if (!*json) return nullptr;
    Ref<NSData> data = NSData::dataWithString(json);
    return NSJSONSerialization::JSONObjectWithData(data, 0);
}

using Replies = std::shared_ptr<std::vector<std::string>>;

// Hands one command to the command view; the replies it gets, as JSON text, fill in as they come.
Replies start(const char* name, const char* payload) {
    auto replies = std::make_shared<std::vector<std::string>>();
    Ref<VantoraView> view = VantoraView::sharedView();
    Ref<NSString> command = NSStr(name);
    Ref<objc_object> body = payloadOf(payload);
    objc::send(view.get(), VantoraMessengerDelegateSel::didReceiveMessageNamed_payload_completionHandler, command.get(),
               static_cast<id>(body.get()), VantoraReplyHandler([replies](id reply) {
                   Ref<NSData> json = reply ? NSJSONSerialization::dataWithJSONObject(reply, 0) : nullptr;
                   replies->push_back(json ? std::string(json->view()) : "<nil>");
               }));
    return replies;
}

// Every reply one command gets.
std::vector<std::string> send(const char* name, const char* payload) {
    Replies replies = start(name, payload);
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

// Packaging that makes a package file name of each request at once, or holds the packages back until
// the test lets them go; it notes whether a capture was already packaging when the next began.
struct TurnPackaging {
    bool hold = false;
    bool overlapped = false;
    int open = 0;
    std::vector<std::string> names;
    std::vector<std::function<void()>> held;
    test_support::Replacement<PackageSig> replaced{
        Vantora_iOS_main::class_(), Vantora_iOS_main::sel::dumpPackage,
        [this](Vantora_iOS_main*, Vantora_iOS_main::PackageRequest request, Vantora_iOS_main::PackageCompletion completion) {
            NSString* name = request.name.get();
            overlapped = overlapped || open > 0;
            ++open;
            names.push_back(name->utf8());
            Ref<NSString> kept(name);
            auto finish = [this, kept, completion] {
                --open;
                Ref<NSURL> url = NSURL::fileURLWithPath(NSStr("/tmp/turns/" + kept->utf8() + ".vhs"));
                Ref<NSDictionary> metadata = NSDictionary::dictionaryWithPairs({{"FileName"_ns, kept.get()}});
                completion(url, kept, metadata);
            };
            if (hold) held.push_back(finish);
            else finish();
        }};
};

class CommandTurns : public ::testing::Test {
protected:
    objc::clock::VirtualScope virtualTime;
    ScopedEnv skipUpload{"KZT_SKIP_UPLOAD", "YES"};
    ScopedEnv stitch{"STITCH_MODE", nullptr};
    Screen screen;
    TurnPackaging packaging;
    void SetUp() override {
        Ref<VantoraView> view = VantoraView::sharedView();
        screen.window()->addSubview(view);
    }
    void TearDown() override { VantoraView::sharedView()->removeFromSuperview(); }
    static bool answered(const Replies& r) { return !r->empty(); }
};

// A snapshot whose wait keeps its capture running; a second snapshot and a command that prepares the
// window arrive meanwhile. Each runs when the capture before it has ended, in arrival order.
TEST_F(CommandTurns, CommandsThatArriveWhileACaptureRunsRunAfterItInOrder) {
    Replies first = start("TAKE_SNAPSHOT", R"({"name": "First", "stitchMode": "RESIZE", "waitBeforeCapture": 1000})");
    Replies second = start("TAKE_SNAPSHOT", R"({"name": "Second", "stitchMode": "RESIZE", "waitBeforeCapture": 500})");
    Replies third = start("PRE_TAKE_SCREENSHOT", "");
    EXPECT_TRUE(packaging.names.empty());
    EXPECT_FALSE(answered(first) || answered(second) || answered(third));
    objc::runloop::runUntil([&] { return answered(first) && answered(second) && answered(third); }, 10);
    objc::runloop::runFor(0.05);
    EXPECT_EQ(packaging.names, (std::vector<std::string>{"First", "Second"}));
    EXPECT_FALSE(packaging.overlapped);
    ASSERT_EQ(first->size(), 1u);
    ASSERT_EQ(second->size(), 1u);
    EXPECT_NE(first->at(0).find("First.vhs"), std::string::npos) << first->at(0);
    EXPECT_NE(second->at(0).find("Second.vhs"), std::string::npos) << second->at(0);
    EXPECT_EQ(*third, (std::vector<std::string>{R"({"result":"success"})"}));
}

// A command waits for a local capture too, and no longer than its limit; the next command runs once
// that capture is over.
TEST_F(CommandTurns, ACommandWaitsForALocalCaptureAtMostItsLimit) {
    packaging.hold = true;
    auto local = std::make_shared<int>(0);
    Ref<objc_object> request = payloadOf(R"({"name": "Local", "stitchMode": "RESIZE"})");
    Ref<VantoraSnapshotInfo> info = VantoraSnapshotInfo::infoWithPayload(request.get());
    objc::send(screen.window(), UIWindow_KZT::sel::kzt_captureWithSnapshotInfo_completionHandler, info.get(),
               KZTCaptureCompletion([local](NSArray*, NSArray*, NSDictionary*, NSError*) { ++*local; }));
    ASSERT_EQ(packaging.held.size(), 1u);

    Replies late = start("TAKE_SNAPSHOT", R"({"name": "Late", "stitchMode": "RESIZE"})");
    objc::clock::advanceSeconds(VantoraView::kCommandQueueWaitSeconds - 1);
    objc::runloop::runFor(0.05);
    EXPECT_FALSE(answered(late));
    objc::clock::advanceSeconds(2);
    objc::runloop::runUntil([&] { return answered(late); }, 5);
    EXPECT_EQ(*late, (std::vector<std::string>{R"({"error":{"message":"The running capture did not end within 60 s"}})"}));

    Replies next = start("TAKE_SNAPSHOT", R"({"name": "Next", "stitchMode": "RESIZE"})");
    packaging.hold = false;
    packaging.held.front()();
    objc::runloop::runUntil([&] { return answered(next); }, 5);
    objc::runloop::runFor(0.05);
    EXPECT_EQ(*local, 1);
    EXPECT_EQ(late->size(), 1u);
    ASSERT_EQ(next->size(), 1u);
    EXPECT_NE(next->at(0).find("Next.vhs"), std::string::npos) << next->at(0);
    EXPECT_EQ(packaging.names, (std::vector<std::string>{"Local", "Next"}));
    EXPECT_FALSE(packaging.overlapped);
}

// A command whose step raises is answered once, with an error that names it, and its turn ends: the
// next command runs.
TEST_F(CommandTurns, ACommandThatRaisesIsAnsweredWithAnErrorAndTheNextRuns) {
    bool raising = true;
    test_support::Replacement<void(VantoraSnapshotInfo*)> prepare{
        UIWindow::class_(), UIWindow_SDKClassicFlow::sel::kzt_preCaptureScreenshotWithSnapshotInfo,
        [&raising](UIWindow*, VantoraSnapshotInfo*) {
            if (raising) objc::raise("NSInternalInconsistencyException", "the window cannot be prepared");
        }};
    Replies raised = start("PRE_TAKE_SCREENSHOT", "");
    objc::runloop::runUntil([&] { return answered(raised); }, 5);
    raising = false;
    Replies next = start("TAKE_SNAPSHOT", R"({"name": "Next", "stitchMode": "RESIZE"})");
    objc::runloop::runUntil([&] { return answered(next); }, 5);
    objc::runloop::runFor(0.05);  // a second reply would come now
    EXPECT_EQ(*raised,
              (std::vector<std::string>{R"({"error":{"message":"PRE_TAKE_SCREENSHOT failed: the window cannot be prepared"}})"}));
    ASSERT_EQ(next->size(), 1u);
    EXPECT_NE(next->at(0).find("Next.vhs"), std::string::npos) << next->at(0);
}

}  // namespace
