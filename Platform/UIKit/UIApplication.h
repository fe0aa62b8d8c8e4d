// UIApplication: the shared application object, its state, windows, scenes and target-action.
// The main loop (UIApplicationMain) belongs to the host; these pieces work from tests.
#pragma once

#include <vector>

#include "Foundation/NSDictionary.h"
#include "Foundation/NSURL.h"
#include "UIKit/UIResponder.h"

class UIWindow;
class UIWindowScene;

enum UIApplicationState : long { UIApplicationStateActive = 0, UIApplicationStateInactive = 1, UIApplicationStateBackground = 2 };

OBJC_EXPORT extern NSString* const UIApplicationDidFinishLaunchingNotification;
OBJC_EXPORT extern NSString* const UIApplicationDidBecomeActiveNotification;
OBJC_EXPORT extern NSString* const UIApplicationWillResignActiveNotification;
OBJC_EXPORT extern NSString* const UIApplicationDidEnterBackgroundNotification;
OBJC_EXPORT extern NSString* const UIApplicationWillEnterForegroundNotification;
OBJC_EXPORT extern NSString* const UIApplicationWillTerminateNotification;
OBJC_EXPORT extern NSString* const UIApplicationUserDidTakeScreenshotNotification;
OBJC_EXPORT extern NSString* const UIApplicationDidReceiveMemoryWarningNotification;

class OBJC_EXPORT UIApplication : public UIResponder {
    OBJC_CLASS(UIApplication, UIResponder)
public:
    struct sel : UIResponder::sel {
        static inline const objc::Sel<UIApplication*()> sharedApplication{"sharedApplication"};  // class method
        static inline const objc::Sel<long()> applicationState{"applicationState"};
        static inline const objc::Sel<Ref<NSArray>()> windows{"windows"};
        static inline const objc::Sel<UIWindow*()> keyWindow{"keyWindow"};
        static inline const objc::Sel<Ref<NSSet>()> connectedScenes{"connectedScenes"};
        static inline const objc::Sel<Ref<NSSet>()> openSessions{"openSessions"};
        static inline const objc::Sel<Ref<NSObject>()> delegate{"delegate"};
        static inline const objc::Sel<void(id)> setDelegate{"setDelegate:"};
        static inline const objc::Sel<bool(NSURL*)> canOpenURL{"canOpenURL:"};
        static inline const objc::Sel<void(NSURL*, NSDictionary*, std::function<void(bool)>)> openURL_options_completionHandler{
            "openURL:options:completionHandler:"};
        static inline const objc::Sel<bool(SEL, id, id, UIEvent*)> sendAction_to_from_forEvent{
            "sendAction:to:from:forEvent:"};
        static inline const objc::Sel<void(UIEvent*)> sendEvent{"sendEvent:"};
        static inline const objc::Sel<bool()> isIgnoringInteractionEvents{"isIgnoringInteractionEvents"};
        static inline const objc::Sel<CGRect()> statusBarFrame{"statusBarFrame"};
        static inline const objc::Sel<long()> statusBarOrientation{"statusBarOrientation"};
        static inline const objc::Sel<bool()> isStatusBarHidden{"isStatusBarHidden"};
        static inline const objc::Sel<bool()> supportsMultipleScenes{"supportsMultipleScenes"};
    };

    static UIApplication* sharedApplication();
    // Installs the shared application (the host makes it from the principal class). Without one,
    // sharedApplication makes a plain UIApplication on first use.
    static void setSharedApplication(UIApplication* app);

    long applicationState() { return objc::send(this, sel::applicationState); }
    Ref<NSArray> windows() { return objc::send(this, sel::windows); }
    UIWindow* keyWindow();
    Ref<NSSet> connectedScenes() { return objc::send(this, sel::connectedScenes); }
    Ref<NSObject> delegate() { return objc::send(this, sel::delegate); }
    void setDelegate(id d) { objc::send(this, sel::setDelegate, d); }
    bool sendAction(SEL action, id target, id sender, UIEvent* event) {
        return objc::send(this, sel::sendAction_to_from_forEvent, action, target, sender, event);
    }

    // Host controls: the state moves with the platform's notifications (becoming active posts
    // DidBecomeActive; leaving it WillResignActive; background DidEnterBackground; coming back
    // WillEnterForeground), and the user's device screenshot.
    void setApplicationStateValue(long state);
    // The host's: the state a new application starts in (no notifications).
    void setInitialApplicationState(long state) { state_ = state; }
    void simulateUserScreenshot();
    void connectScene(UIWindowScene* scene);
    void disconnectScene(UIWindowScene* scene);
    // Direct read for the toolkit's own code: the connected scenes, in the order they connected.
    const std::vector<Ref<UIWindowScene>>& connectedScenesValue() const { return scenes_; }

private:
    Weak<NSObject> delegate_;
    long state_ = UIApplicationStateActive;
    std::vector<Ref<UIWindowScene>> scenes_;
};
