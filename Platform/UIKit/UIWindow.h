// UIWindow: the root of a view hierarchy shown on a screen, attached to a window scene.
//
// Key window. One window of the application is key. makeKeyWindow (and makeKeyAndVisible, which
// first shows the window with setHidden:NO) sends resignKeyWindow to the previous key window and
// then becomeKeyWindow to the new one, both through the runtime, and posts
// UIWindowDidResignKeyNotification / UIWindowDidBecomeKeyNotification. Hiding the key window makes it
// resign. Showing a window posts UIWindowDidBecomeVisibleNotification, hiding it
// UIWindowDidBecomeHiddenNotification. When the key window is hidden or released, the front visible
// window left in its scene (highest level, then the one shown last) becomes key, so a scene with a
// visible window always has a key window.
//
// Scene. A window belongs to its window scene (setWindowScene:, a runtime method), which lists it
// weakly: releasing the window takes it out of the scene. initWithWindowScene: sends initWithFrame:,
// then setWindowScene:, then takes its frame from "_sceneReferenceBounds" (the private runtime
// method, by default the screen's bounds in portrait, or the size the host gave the scene), so
// replacing that method changes the frame of new windows and the window's safe area.
//
// Safe area. The window's insets are those of "_safeAreaInsetsForInterfaceOrientation:" of its scene
// (the top one at least the status-bar height "defaultStatusBarHeightInOrientation:" while the bar
// shows), applied to the edges of the scene reference bounds: an edge of the window at or beyond
// the matching edge of the reference bounds takes the whole inset, an edge inside it takes what is
// left of the inset there.
//
// Root view controller. setRootViewController: (runtime) keeps the object; when it answers `view`,
// its view fills the window (flexible width and height) and is inserted at the back (index 0),
// at once when the window is visible or when it is next shown. The old root's view leaves. On a
// visible window the old root controller begins disappearing before its view leaves, and the
// appearance transition of the change follows (uikit::windowRootDidChange).
//
// Events. handleKeyInput:modifierFlags: walks the responder chain from the first responder (when it
// is in this window, else from the window), finds the first key command (keyCommands) with that input
// and those flags, and sends its action with the command as sender to the first responder of the chain
// that can perform it. tapAtPoint: hit-tests and sends touchesBegan/touchesEnded through sendEvent:;
// dragFromPoint: adds touchesMoved on the way. Gesture recognisers see each touch before its view
// (UIGestureRecognizer.h).
#pragma once

#include <functional>

#include "UIKit/UIView.h"

class UIWindowScene;
class UIScreen;

OBJC_EXPORT extern NSString* const UIWindowDidBecomeVisibleNotification;
OBJC_EXPORT extern NSString* const UIWindowDidBecomeHiddenNotification;
OBJC_EXPORT extern NSString* const UIWindowDidBecomeKeyNotification;
OBJC_EXPORT extern NSString* const UIWindowDidResignKeyNotification;

class OBJC_EXPORT UIWindow : public UIView {
    OBJC_CLASS(UIWindow, UIView)
public:
    ~UIWindow() override;
    struct sel : UIView::sel {
        static inline const objc::Sel<Ref<UIWindow>(NSObject*)> initWithWindowScene{"initWithWindowScene:"};
        static inline const objc::Sel<NSObject*()> windowScene{"windowScene"};  // a UIWindowScene
        static inline const objc::Sel<void(NSObject*)> setWindowScene{"setWindowScene:"};
        static inline const objc::Sel<NSObject*()> screen{"screen"};  // a UIScreen
        static inline const objc::Sel<double()> windowLevel{"windowLevel"};
        static inline const objc::Sel<void(double)> setWindowLevel{"setWindowLevel:"};
        static inline const objc::Sel<Ref<NSObject>()> rootViewController{"rootViewController"};
        static inline const objc::Sel<void(id)> setRootViewController{"setRootViewController:"};
        static inline const objc::Sel<bool()> isKeyWindow{"isKeyWindow"};
        static inline const objc::Sel<bool()> canBecomeKeyWindow{"canBecomeKeyWindow"};
        static inline const objc::Sel<void()> makeKeyWindow{"makeKeyWindow"};
        static inline const objc::Sel<void()> makeKeyAndVisible{"makeKeyAndVisible"};
        static inline const objc::Sel<void()> becomeKeyWindow{"becomeKeyWindow"};
        static inline const objc::Sel<void()> resignKeyWindow{"resignKeyWindow"};
        static inline const objc::Sel<CGRect()> _sceneReferenceBounds{"_sceneReferenceBounds"};
        static inline const objc::Sel<void(UIEvent*)> sendEvent{"sendEvent:"};
        static inline const objc::Sel<bool(NSString*, long)> handleKeyInput_modifierFlags{"handleKeyInput:modifierFlags:"};
        // Private platform names the view-debugging tools read.
        static inline const objc::Sel<bool()> _isHostedInAnotherProcess{"_isHostedInAnotherProcess"};
    };

    Ref<UIWindow> initWithWindowScene(UIWindowScene* scene);
    UIWindowScene* windowScene();
    void setWindowScene(UIWindowScene* scene);
    UIScreen* screen();
    double windowLevel() { return objc::send(this, sel::windowLevel); }
    void setWindowLevel(double l) { objc::send(this, sel::setWindowLevel, l); }
    Ref<NSObject> rootViewController() { return objc::send(this, sel::rootViewController); }
    void setRootViewController(id vc) { objc::send(this, sel::setRootViewController, vc); }
    bool isKeyWindow() { return objc::send(this, sel::isKeyWindow); }
    void makeKeyWindow() { objc::send(this, sel::makeKeyWindow); }
    void makeKeyAndVisible() { objc::send(this, sel::makeKeyAndVisible); }
    CGRect sceneReferenceBounds() { return objc::send(this, sel::_sceneReferenceBounds); }
    void sendEvent(UIEvent* e) { objc::send(this, sel::sendEvent, e); }
    bool handleKeyInput(NSString* input, long flags) { return objc::send(this, sel::handleKeyInput_modifierFlags, input, flags); }

    // A tap at a point of the window: a touch that begins and ends there. Answers the view hit, kept
    // from hit-testing on: what the touch's actions release (a bar's own buttons, a screen that ends)
    // is still there for the caller to read.
    Ref<UIView> tapAtPoint(CGPoint point);
    // A drag: a touch that begins at `from` (on the view hit there), moves to `to` in `steps` equal
    // moves (at least one), a frame (1/60 s) apart in their timestamps, and ends there. Answers the
    // view hit, kept as a tap's is. With `beforeLift`, the finger stays down at `to` while it runs,
    // then reports itself still there (a finger held still lifts without speed) and lifts.
    Ref<UIView> dragFromPoint(CGPoint from, CGPoint to, int steps, const std::function<void()>& beforeLift = {});
    // A touch made step by step, for a finger that stays down while other things happen (the run loop
    // runs, another touch comes): it begins on the view hit at the point (nil when no view takes a
    // touch there; `hit` then also nil), moves to a point `seconds` after its last change, and ends
    // where it is `seconds` after its last change (a finger held still before it lifts). Moving or
    // ending a touch that has ended does nothing.
    Ref<UITouch> beginTouch(CGPoint point, Ref<UIView>* hit = nullptr);
    void moveTouch(UITouch* touch, CGPoint point, double seconds = 1.0 / 60);
    void endTouch(UITouch* touch, double seconds = 0);
    // The window's safe-area insets as described above (what safeAreaInsets answers for the window).
    UIEdgeInsets windowSafeAreaInsets();
    // Layout, then display, of every visible window of the application (the host's per-frame pass).
    static void layoutAndDisplayAllWindows();
    // The application's key window, or nil.
    static UIWindow* keyWindowValue();
    // Every live window in creation order.
    static std::vector<Ref<UIWindow>> allWindows();

    // Direct reads for the toolkit's own code (no dispatch; nobody replaces these).
    Ref<NSObject> sceneValue() const { return scene_.lock(); }
    NSObject* rootViewControllerValue() const { return rootViewController_.get(); }  // kept by the window
    double windowLevelValue() const { return windowLevel_; }

private:
    Ref<UIView> touchAlong(CGPoint from, CGPoint to, int steps, const std::function<void()>& beforeLift = {});

    Weak<NSObject> scene_;
    Ref<NSObject> rootViewController_;
    double windowLevel_ = 0;
    bool rootViewInstalled_ = false;
    uint64_t serial_ = 0;
};
