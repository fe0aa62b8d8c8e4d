// What the capture benchmarks share: the process's environment for a capture without uploads, a
// screen of a given number of views like the demonstration app's (a list taller than the screen), and
// TAKE_SNAPSHOT handed to the command view as the messenger hands it.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "Foundation/NSJSONSerialization.h"
#include "Foundation/NSRunLoop.h"
#include "Messaging/VantoraMessenger.h"
#include "Messaging/VantoraView.h"
#include "Packaging/Vantora_iOS_main.h"
#include "UIKit/UIColor.h"
#include "UIKit/UILabel.h"
#include "UIKit/UIScene.h"
#include "UIKit/UIScrollView.h"
#include "UIKit/UIViewController.h"
#include "UIKit/UIWindow.h"

namespace bench_capture {

namespace fs = std::filesystem;

inline constexpr double kContentHeight = 1600;  // the list's content, in points: the full page is this tall

// The process's environment for a capture without uploads, and temporary and keychain folders of its
// own; put back afterwards.
struct CaptureEnvironment {
    std::string dir;
    std::vector<std::pair<std::string, std::string>> previous;
    CaptureEnvironment() {
        char templ[] = "/tmp/vantora-bench-capture-XXXXXX";
        dir = mkdtemp(templ) ? templ : "/tmp";
        set("TMPDIR", dir);
        set("KEYCHAIN_PATH", dir + "/keychain.db");
        set("KZT_SKIP_UPLOAD", "YES");
        unset("STITCH_MODE");
        unset("MARQUEE_DIR");
    }
    void set(const char* name, const std::string& value) {
        const char* old = std::getenv(name);
        previous.emplace_back(name, old ? old : "\x01");
        setenv(name, value.c_str(), 1);
    }
    void unset(const char* name) {
        const char* old = std::getenv(name);
        previous.emplace_back(name, old ? old : "\x01");
        unsetenv(name);
    }
    ~CaptureEnvironment() {
        for (auto it = previous.rbegin(); it != previous.rend(); ++it) {
            if (it->second == "\x01") unsetenv(it->first.c_str());
            else setenv(it->first.c_str(), it->second.c_str(), 1);
        }
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

// A key window whose screen is a list taller than the screen holding `count` views: rows of a card,
// a label and a badge, in the list's content.
struct ListScreen {
    Ref<UIWindowScene> scene = UIWindowScene::makeConnectedScene();
    Ref<UIWindow> window;
    Ref<UIViewController> controller = UIViewController::new_();
    Ref<UIScrollView> list;
    explicit ListScreen(long count) {
        window = objc::ref_cast<UIWindow>(
            objc::init(UIWindow::alloc(), UIWindow::sel::initWithWindowScene, static_cast<NSObject*>(scene.get())));
        window->setRootViewController(controller);
        window->makeKeyAndVisible();
        CGRect bounds = controller->view()->bounds();
        list = objc::ref_cast<UIScrollView>(objc::init(UIScrollView::alloc(), UIView::sel::initWithFrame, bounds));
        list->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        list->setContentSize(CGSizeMake(bounds.size.width, kContentHeight));
        controller->view()->addSubview(list);
        long rows = std::max(1L, (count - 1) / 3);
        double rowHeight = kContentHeight / static_cast<double>(rows);
        for (long r = 0; r < rows; ++r) {
            Ref<UIView> card = UIView::alloc()->initWithFrame(CGRectMake(8, r * rowHeight, bounds.size.width - 16, rowHeight - 1));
            card->setBackgroundColor(UIColor::colorWithRed(0.9, 0.92, 0.97 - 0.001 * static_cast<double>(r % 100), 1));
            Ref<UILabel> label = objc::ref_cast<UILabel>(UILabel::alloc()->initWithFrame(CGRectMake(40, 0, 240, rowHeight - 1)));
            label->setText(NSStr("Row " + std::to_string(r)));
            Ref<UIView> badge = UIView::alloc()->initWithFrame(CGRectMake(8, 0, 24, std::min(24.0, rowHeight - 1)));
            badge->setBackgroundColor(UIColor::colorWithRed(0.2, 0.5, 0.9, 1));
            card->addSubview(label);
            card->addSubview(badge);
            list->addSubview(card);
        }
        window->layoutIfNeeded();
    }
    ~ListScreen() {
        list->removeFromSuperview();
        window->setHidden(true);
        window->setRootViewController(nil);
    }
};

inline Ref<objc_object> snapshotPayload() {
    Ref<NSData> data = NSData::dataWithString(R"({"name": "Bench", "stitchMode": "RESIZE"})");
    return NSJSONSerialization::JSONObjectWithData(data, 0);
}

// Hands TAKE_SNAPSHOT to the command view and turns the main run loop until the reply, for at most
// `seconds`; the reply's "result", nil when it has none.
inline NSDictionary* takeSnapshotResult(VantoraView* view, objc_object* payload, double seconds, Ref<NSObject>& reply) {
    bool answered = false;
    Ref<NSString> command = "TAKE_SNAPSHOT"_ns;
    objc::send(view, VantoraMessengerDelegateSel::didReceiveMessageNamed_payload_completionHandler, command.get(),
               static_cast<id>(payload), VantoraReplyHandler([&](id body) {
                   reply = Ref<NSObject>(static_cast<NSObject*>(body));
                   answered = true;
               }));
    objc::runloop::runUntil([&] { return answered; }, seconds);
    auto* body = objc::dyn<NSDictionary>(reply.get());
    return body ? objc::dyn<NSDictionary>(body->objectForKey("result"_ns)) : nullptr;
}

// TAKE_SNAPSHOT on the command view: the package's path, or "" when the reply is not a file.
inline std::string takeSnapshot(VantoraView* view, objc_object* payload) {
    Ref<NSObject> reply;
    auto* result = takeSnapshotResult(view, payload, 120, reply);
    auto* address = result ? objc::dyn<NSString>(result->objectForKey("fileUrl"_ns)) : nullptr;
    if (!address) return "";
    Ref<NSURL> url = NSURL::URLWithString(address->utf8());
    return url && url->path() ? url->path()->utf8() : "";
}

// TAKE_SNAPSHOT timed on the key window `window`: one capture first, untimed, so that what the first
// capture of a process does once (fonts copied, classes looked up) is not counted; then one capture
// per iteration, each package removed untimed.
inline void timeCaptures(benchmark::State& state, UIWindow* window) {
    Ref<VantoraView> view = VantoraView::sharedView();
    window->addSubview(view);
    Ref<objc_object> payload = snapshotPayload();
    std::error_code ec;
    std::string first = takeSnapshot(view.get(), payload.get());
    if (first.empty()) return state.SkipWithError("the reply named no package");
    fs::remove(first, ec);
    for (auto _ : state) {
        std::string package = takeSnapshot(view.get(), payload.get());
        if (package.empty()) return state.SkipWithError("the reply named no package");
        state.PauseTiming();
        fs::remove(package, ec);
        state.ResumeTiming();
    }
    view->removeFromSuperview();
}

// One environment for the whole program: the library's root resolves its folders once, from the
// first capture's environment.
inline CaptureEnvironment& ready() {
    objc::loadImages();
    static CaptureEnvironment env;
    ZvViewHierarchyDumper::sharedDumper();
    return env;
}

}  // namespace bench_capture
