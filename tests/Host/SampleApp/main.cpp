// A small app for the host's end-to-end tests, launched from its app folder (SampleApp.app) with
// UIApplicationMain. Its scene delegate (named "SampleApp.SampleSceneDelegate" in Info.plist, found by
// the part after the ".") shows a window with:
//   "sample_label"   a view whose accessibility value says what happened ("ready", "tapped", "key")
//   "sample_button"  a view that sets the label's value to "tapped" when touched
//   "sample_text"    a responder that takes typed text as its accessibility value
//   "offscreen_probe" a 2 x 2 element at (-4, -2), hidden, with the value "session-info"
// The window answers the key command Command-K by setting the label's value to "key".
// Every step of the lifecycle is appended to the file named by HOST_TEST_LOG, and the delegate
// records whether the inserted library's load function ran before it (HOST_TEST_INSERTED_LOADED).
// With HOST_TEST_END_AFTER_LAUNCH "exit" or "abort" the app ends that way five seconds after launch,
// without the host's own ending. With HOST_TEST_SIGNAL_AT_START ("TERM", "INT" or "HUP") the app
// sends itself that signal from a constructor of its executable, before main: after its libraries'
// constructors, long after its first code.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Foundation/NSString.h"
#include "Foundation/dispatch.h"
#include "Host/UIApplicationMain.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIKeyCommand.h"
#include "UIKit/UIScene.h"
#include "UIKit/UIWindow.h"

namespace {

void record(const std::string& line) {
    const char* path = std::getenv("HOST_TEST_LOG");
    if (!path) return;
    if (FILE* f = std::fopen(path, "a")) {
        std::fprintf(f, "%s\n", line.c_str());
        std::fclose(f);
    }
}

Weak<UIView> gLabel;

__attribute__((constructor)) void signalAtStart() {
    const char* name = std::getenv("HOST_TEST_SIGNAL_AT_START");
    if (!name) return;
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        if (const char* abbrev = sigabbrev_np(sig); abbrev && std::strcmp(abbrev, name) == 0) ::kill(::getpid(), sig);
}

void setLabelValue(const char* value) {
    if (Ref<UIView> label = gLabel.lock()) objc::send(label.get(), UIView::sel::setAccessibilityValue, NSStr(value));
}

}  // namespace

class SampleAppDelegate : public UIResponder {
    OBJC_CLASS(SampleAppDelegate, UIResponder)
};

class SampleSceneDelegate : public UIResponder {
    OBJC_CLASS(SampleSceneDelegate, UIResponder)
public:
    Ref<UIWindow> window_;
};

class SampleButton : public UIView {
    OBJC_CLASS(SampleButton, UIView)
};

class SampleTextView : public UIView {
    OBJC_CLASS(SampleTextView, UIView)
};

class SampleWindow : public UIWindow {
    OBJC_CLASS(SampleWindow, UIWindow)
};

static const objc::Sel<Ref<NSObject>()> kWindow{"window"};
static const objc::Sel<void(id)> kSetWindow{"setWindow:"};
static const objc::Sel<void(NSString*)> kInsertText{"insertText:"};
static const objc::Sel<void(id)> kSampleKey{"sampleKey:"};

struct SampleAppDelegate::Impl {
    static bool application_didFinishLaunchingWithOptions(SampleAppDelegate*, id, NSDictionary*) {
        const char* inserted = std::getenv("HOST_TEST_INSERTED_LOADED");
        record(std::string("delegate didFinishLaunching inserted=") + (inserted ? inserted : "no"));
        if (const char* end = std::getenv("HOST_TEST_END_AFTER_LAUNCH")) {
            bool abort = std::string(end) == "abort";
            dispatch_after(dispatch_time(DISPATCH_TIME_NOW, 5 * static_cast<int64_t>(NSEC_PER_SEC)), dispatch_get_main_queue(),
                           [abort] {
                               if (abort) std::abort();
                               std::exit(3);
                           });
        }
        return true;
    }
    static void applicationWillTerminate(SampleAppDelegate*, id) { record("delegate willTerminate"); }
};

OBJC_IMPLEMENTATION(SampleAppDelegate) {
    objc::methods(cls, {
        objc::method<&Impl::application_didFinishLaunchingWithOptions>(
            UIApplicationDelegateSels::application_didFinishLaunchingWithOptions),
        objc::method<&Impl::applicationWillTerminate>(UIApplicationDelegateSels::applicationWillTerminate),
    });
}

struct SampleSceneDelegate::Impl {
    static Ref<NSObject> window(SampleSceneDelegate* self) { return Ref<NSObject>(self->window_.get()); }
    static void setWindow(SampleSceneDelegate* self, id w) { self->window_ = static_cast<UIWindow*>(w); }
    static void scene_willConnectToSession_options(SampleSceneDelegate* self, id scene, id, id) {
        record("scene willConnect");
        Ref<UIWindow> window = SampleWindow::alloc()->initWithWindowScene(static_cast<UIWindowScene*>(scene));
        window->setBackgroundColor(UIColor::whiteColor());

        Ref<UIView> label = UIView::alloc()->initWithFrame(CGRectMake(20, 100, 200, 40));
        label->setBackgroundColor(UIColor::blueColor());
        label->setAccessibilityIdentifier("sample_label"_ns);
        label->setIsAccessibilityElement(true);
        objc::send(label.get(), UIView::sel::setAccessibilityValue, "ready"_ns);
        window->addSubview(label);
        gLabel = label.get();

        Ref<UIView> button = SampleButton::alloc()->initWithFrame(CGRectMake(20, 200, 120, 44));
        button->setBackgroundColor(UIColor::redColor());
        button->setAccessibilityIdentifier("sample_button"_ns);
        window->addSubview(button);

        Ref<UIView> text = SampleTextView::alloc()->initWithFrame(CGRectMake(20, 300, 200, 40));
        text->setAccessibilityIdentifier("sample_text"_ns);
        window->addSubview(text);

        Ref<UIView> probe = UIView::alloc()->initWithFrame(CGRectMake(-4, -2, 2, 2));
        probe->setAccessibilityIdentifier("offscreen_probe"_ns);
        probe->setIsAccessibilityElement(true);
        objc::send(probe.get(), UIView::sel::setAccessibilityValue, "session-info"_ns);
        probe->setHidden(true);
        window->addSubview(probe);

        self->window_ = window;
        window->makeKeyAndVisible();
    }
    static void sceneDidBecomeActive(SampleSceneDelegate*, id) { record("scene didBecomeActive"); }
    static void sceneDidEnterBackground(SampleSceneDelegate*, id) { record("scene didEnterBackground"); }
    static void sceneWillEnterForeground(SampleSceneDelegate*, id) { record("scene willEnterForeground"); }
};

OBJC_IMPLEMENTATION(SampleSceneDelegate) {
    objc::methods(cls, {
        objc::method<&Impl::window>(kWindow),
        objc::method<&Impl::setWindow>(kSetWindow),
        objc::method<&Impl::scene_willConnectToSession_options>(
            UISceneDelegateSels::scene_willConnectToSession_options),
        objc::method<&Impl::sceneDidBecomeActive>(UISceneDelegateSels::sceneDidBecomeActive),
        objc::method<&Impl::sceneDidEnterBackground>(UISceneDelegateSels::sceneDidEnterBackground),
        objc::method<&Impl::sceneWillEnterForeground>(UISceneDelegateSels::sceneWillEnterForeground),
    });
}

struct SampleButton::Impl {
    static void touchesEnded_withEvent(SampleButton*, NSSet*, UIEvent*) { setLabelValue("tapped"); }
};

OBJC_IMPLEMENTATION(SampleButton) {
    objc::methods(cls, {
        objc::method<&Impl::touchesEnded_withEvent>(UIResponder::sel::touchesEnded_withEvent),
    });
}

struct SampleTextView::Impl {
    static bool canBecomeFirstResponder(SampleTextView*) { return true; }
    static void insertText(SampleTextView* self, NSString* text) {
        Ref<NSString> old = objc::send(self, UIView::sel::accessibilityValue);
        Ref<NSString> now = old ? old->stringByAppendingString(text->utf8()) : Ref<NSString>(text);
        objc::send(self, UIView::sel::setAccessibilityValue, now.get());
    }
};

OBJC_IMPLEMENTATION(SampleTextView) {
    objc::methods(cls, {
        objc::method<&Impl::canBecomeFirstResponder>(UIResponder::sel::canBecomeFirstResponder),
        objc::method<&Impl::insertText>(kInsertText),
    });
}

struct SampleWindow::Impl {
    static Ref<NSArray> keyCommands(SampleWindow*) {
        return NSArray::of(UIKeyCommand::keyCommandWithInput("k"_ns, UIKeyModifierCommand, kSampleKey.sel()));
    }
    static void sampleKey(SampleWindow*, id) { setLabelValue("key"); }
};

OBJC_IMPLEMENTATION(SampleWindow) {
    objc::methods(cls, {
        objc::method<&Impl::keyCommands>(UIResponder::sel::keyCommands),
        objc::method<&Impl::sampleKey>(kSampleKey),
    });
}

int main(int argc, char** argv) { return UIApplicationMain(argc, argv, nullptr, "SampleAppDelegate"_ns); }
