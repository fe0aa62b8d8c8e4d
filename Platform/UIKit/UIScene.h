// UIScene and UIWindowScene: the application's connected scenes (UIApplication connectedScenes).
//
// A window scene lists its windows (weakly, in the order they joined), has a screen, a status bar
// manager, an interface orientation (portrait by default) and traits. Its private runtime method
// "_safeAreaInsetsForInterfaceOrientation:" answers the device profile's insets for the orientation;
// windows read it for their safe areas, so replacing it changes layout.
#pragma once

#include <vector>

#include "Foundation/NSDictionary.h"
#include "UIKit/UIResponder.h"
#include "UIKit/UIStatusBarManager.h"
#include "UIKit/UITraitCollection.h"

class UIWindow;
class UIScreen;

enum UISceneActivationState : long {
    UISceneActivationStateUnattached = -1,
    UISceneActivationStateForegroundActive = 0,
    UISceneActivationStateForegroundInactive = 1,
    UISceneActivationStateBackground = 2,
};

OBJC_EXPORT extern NSString* const UIWindowSceneSessionRoleApplication;
OBJC_EXPORT extern NSString* const UISceneWillConnectNotification;
OBJC_EXPORT extern NSString* const UISceneDidActivateNotification;
OBJC_EXPORT extern NSString* const UISceneWillDeactivateNotification;
OBJC_EXPORT extern NSString* const UISceneDidEnterBackgroundNotification;
OBJC_EXPORT extern NSString* const UISceneWillEnterForegroundNotification;

namespace uikit {
struct Key;  // the toolkit's key (UIKit_internal.h)
}

class OBJC_EXPORT UISceneSession : public NSObject {
    OBJC_CLASS(UISceneSession, NSObject)
public:
    struct sel : NSObject::sel {
        static inline const objc::Sel<Ref<NSString>()> role{"role"};
        static inline const objc::Sel<Ref<NSString>()> persistentIdentifier{"persistentIdentifier"};
        static inline const objc::Sel<NSObject*()> scene{"scene"};
        static inline const objc::Sel<Ref<NSObject>()> configuration{"configuration"};
    };

    // A new session of the role, with a fresh identifier (the host's and the toolkit's).
    static Ref<UISceneSession> sessionWithRole(NSString* role);
    // The toolkit's door: the scene the session belongs to.
    void setScene(NSObject* scene, const uikit::Key&);

private:
    Ref<NSString> role_, identifier_;
    Weak<NSObject> scene_;
    Ref<NSObject> configuration_;
};

// UISceneConfiguration: what a scene is made with, named as an entry of the app's scene manifest.
// The application delegate's application:configurationForConnectingSceneSession:options: answers
// one; a delegate class or storyboard it leaves unset is taken from the manifest's entry of that name.
class OBJC_EXPORT UISceneConfiguration : public NSObject {
    OBJC_CLASS(UISceneConfiguration, NSObject)
public:
    struct sel : NSObject::sel {
        static inline const objc::Sel<Ref<UISceneConfiguration>(NSString*, NSString*)> initWithName_sessionRole{
            "initWithName:sessionRole:"};
        static inline const objc::Sel<Ref<NSString>()> name{"name"};
        static inline const objc::Sel<Ref<NSString>()> role{"role"};
        static inline const objc::Sel<Class()> delegateClass{"delegateClass"};
        static inline const objc::Sel<void(Class)> setDelegateClass{"setDelegateClass:"};
        static inline const objc::Sel<Ref<NSObject>()> storyboard{"storyboard"};
        static inline const objc::Sel<void(id)> setStoryboard{"setStoryboard:"};
    };
    static Ref<UISceneConfiguration> configuration(NSString* name, NSString* role) {
        return allocInit(sel::initWithName_sessionRole, name, role);
    }
    Ref<NSString> name() { return objc::send(this, sel::name); }
    Ref<NSString> role() { return objc::send(this, sel::role); }
    Class delegateClass() { return objc::send(this, sel::delegateClass); }
    Ref<NSObject> storyboard() { return objc::send(this, sel::storyboard); }

private:
    Ref<NSString> name_, role_;
    Class delegateClass_ = nullptr;
    Ref<NSObject> storyboard_;
};

class OBJC_EXPORT UIScene : public UIResponder {
    OBJC_CLASS(UIScene, UIResponder)
public:
    struct sel : UIResponder::sel {
        static inline const objc::Sel<Ref<UIScene>(UISceneSession*, id)> initWithSession_connectionOptions{
            "initWithSession:connectionOptions:"};
        static inline const objc::Sel<Ref<UISceneSession>()> session{"session"};
        static inline const objc::Sel<long()> activationState{"activationState"};
        static inline const objc::Sel<Ref<NSObject>()> delegate{"delegate"};
        static inline const objc::Sel<void(id)> setDelegate{"setDelegate:"};
        static inline const objc::Sel<Ref<NSString>()> title{"title"};
        static inline const objc::Sel<void(NSString*)> setTitle{"setTitle:"};
    };

    Ref<UISceneSession> session() { return objc::send(this, sel::session); }
    long activationState() { return objc::send(this, sel::activationState); }
    Ref<NSObject> delegate() { return objc::send(this, sel::delegate); }
    void setDelegate(id d) { objc::send(this, sel::setDelegate, d); }
    // The host moves scenes between states; the scene's notifications are posted.
    void setActivationStateValue(long state);
    UISceneSession* sessionValue() const { return session_.get(); }  // kept by the scene

private:
    Ref<UISceneSession> session_;
    Ref<NSObject> delegate_;
    Ref<NSString> title_;
    long activationState_ = UISceneActivationStateUnattached;
};

class OBJC_EXPORT UIWindowScene : public UIScene {
    OBJC_CLASS(UIWindowScene, UIScene)
public:
    struct sel : UIScene::sel {
        static inline const objc::Sel<Ref<NSArray>()> windows{"windows"};
        static inline const objc::Sel<UIWindow*()> keyWindow{"keyWindow"};
        static inline const objc::Sel<UIScreen*()> screen{"screen"};
        static inline const objc::Sel<UIStatusBarManager*()> statusBarManager{"statusBarManager"};
        static inline const objc::Sel<long()> interfaceOrientation{"interfaceOrientation"};
        static inline const objc::Sel<Ref<UITraitCollection>()> traitCollection{"traitCollection"};
        static inline const objc::Sel<UIScreen*()> coordinateSpace{"coordinateSpace"};
        static inline const objc::Sel<UIEdgeInsets(long)> _safeAreaInsetsForInterfaceOrientation{
            "_safeAreaInsetsForInterfaceOrientation:"};
    };

    Ref<NSArray> windows() { return objc::send(this, sel::windows); }
    UIWindow* keyWindow();
    UIScreen* screen();
    UIStatusBarManager* statusBarManager() { return objc::send(this, sel::statusBarManager); }
    long interfaceOrientation() { return objc::send(this, sel::interfaceOrientation); }
    Ref<UITraitCollection> traitCollection() { return objc::send(this, sel::traitCollection); }
    UIEdgeInsets safeAreaInsetsForInterfaceOrientation(long o) {
        return objc::send(this, sel::_safeAreaInsetsForInterfaceOrientation, o);
    }
    // The host rotates the interface; windows of the scene lay out again.
    void setInterfaceOrientationValue(long orientation);
    // The scene's size in points, in its interface orientation: the one the host gave it, else the
    // screen's. The host resizes the scene (as a tablet's screen resizes a window scene): the windows
    // that filled the scene take the new size and lay out again, and windows made for the scene later
    // take it too. A zero size gives the scene the screen's size again. The scene's size classes
    // follow its size (a tablet's scene made narrow has a compact width); when they change, every
    // view of its windows and their controllers hear of it (traitCollectionDidChange:).
    CGSize sizeValue();
    void setSizeValue(CGSize size);
    // The size the host gave the scene, or {0, 0}.
    CGSize givenSizeValue() const { return size_; }

    // A new scene with a session of the application role, connected to the application and active.
    static Ref<UIWindowScene> makeConnectedScene();

    // The window's door: a window joins or leaves its scene.
    void addWindow(UIWindow* w, const uikit::Key&);
    void removeWindow(UIWindow* w, const uikit::Key&);

private:
    std::vector<Weak<UIWindow>> windows_;  // in the order they joined
    Ref<UIStatusBarManager> statusBarManager_;
    long interfaceOrientation_ = 1;
    CGSize size_{};
    std::vector<Ref<UIWindow>> liveWindows();
    void placeKeyboard();
    void tellTraitsChanged(UITraitCollection* before);
};
