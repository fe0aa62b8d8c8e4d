// UIWindow(KZT): the window hooks, the window's capture state and its description.
#include <cstdlib>
#include <mutex>
#include <string_view>

#include "Capture/KZTCommandViewSlot.h"
#include "Capture/UIWindow+KZT_internal.h"
#include "CoreGraphics/CGGeometry+Functions.h"
#include "Encoders/Protocol/KZTObjectProtocol.h"
#include "Encoders/Protocol/NSObject+KZT.h"
#include "Foundation/NSKeyedArchiver.h"
#include "Foundation/NSLog.h"
#include "Foundation/NSObject+Foundation.h"
#include "Foundation/NSProcessInfo.h"
#include "HelperOverlay/UIWindow+RiriraZARivuze.h"
#include "Screenshots/UIWindow+Vantora.h"
#include "Support/KZT_Swizzle.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIKeyCommand.h"

NSString* const KZTIsMaxHeightPropertyName = "kztIsMaxHeight"_ns;
NSString* const KZTCaptureErrorDomain = "KZTCapture"_ns;

namespace {

using Impl = UIWindow_KZT::Impl;

// The key commands of a local capture: Control-"§" and Control-Shift-"s".
constexpr long kControl = UIKeyModifierControl;
// Shift is given as a modifier, so the input that goes with this mask stays the lower-case "s".
constexpr long kControlShift = UIKeyModifierControl | UIKeyModifierShift;

// Names reached at run time: the text input modes and the text field, when the toolkit has them.
const objc::Sel<Ref<NSArray>()> kActiveInputModes{"activeInputModes"};
// A plain name rather than a typed selector: it is registered where it is used and sent through
// performSelector, which takes a SEL.
const char* const kSetHardwareLayout = "setHardwareLayout:";
const objc::Sel<void(id)> kSetInputView{"setInputView:"};
const objc::Sel<void(id)> kSetInputAccessoryView{"setInputAccessoryView:"};

// Exact and case-sensitive: "YES" matches "YES" but not "yes" or "1". An unset variable equals
// nothing, not even an empty value.
bool environmentEquals(const char* name, std::string_view value) {
    const char* v = std::getenv(name);
    return v && value == v;
}
// Presence is enough: a variable set to an empty string counts.
bool environmentHas(const char* name) { return std::getenv(name) != nullptr; }

// The window's state lives in associated objects keyed by the getter's selector, so a getter and
// its setter must use the same key. A window on which nothing was stored answers false.
bool flag(UIWindow* self, SEL key) {
    Ref<NSNumber> number = objc::dyn<NSNumber>(objc::objc_getAssociatedObject(self, key));
    return number && number->boolValue();
}
// The association retains the boxed number, which has to outlive the local reference. Turning a
// flag off stores a false number and does not remove the association.
void setFlag(UIWindow* self, SEL key, bool on) {
    Ref<NSNumber> number = NSNumber::numberWithBool(on);
    objc::objc_setAssociatedObject(self, key, number.get(), objc::OBJC_ASSOCIATION_RETAIN);
}

// Text fields made after the switch show no software keyboard and no accessory bar.
struct TextFieldKeyboardSwitch {
    // Filled by installOnce and called first by the two replacements below, which have no other
    // way to reach the original initializers.
    static inline objc::Imp<Ref<UIView>(CGRect)> previousInitWithFrame;
    static inline objc::Imp<Ref<UIView>(NSCoder*)> previousInitWithCoder;
    // Empty views are used rather than nil, because a nil input view means the system keyboard to
    // UIKit. Each setter is sent only when the field responds to it, as an unknown selector would
    // raise.
    static void quiet(UIView* field) {
        if (!field) return;
        Ref<UIView> input = UIView::new_();
        Ref<UIView> accessory = UIView::new_();
        if (field->respondsToSelector(kSetInputView)) objc::send(field, kSetInputView, static_cast<id>(input.get()));
        if (field->respondsToSelector(kSetInputAccessoryView))
            objc::send(field, kSetInputAccessoryView, static_cast<id>(accessory.get()));
    }
    // Works on the object the original initializer returned, not on self, since an initializer may
    // answer another object or nil; quiet ignores nil.
    static Ref<UIView> initWithFrame(UIView* self, CGRect frame) {
        Ref<UIView> made = previousInitWithFrame(self, UIView::sel::initWithFrame, frame);
        quiet(made.get());
        return made;
    }
    static Ref<UIView> initWithCoder(UIView* self, NSCoder* coder) {
        Ref<UIView> made = previousInitWithCoder(self, UIView::sel::initWithCoder, coder);
        quiet(made.get());
        return made;
    }
    // Called at each attachment but effective once per process. A second replacement would record
    // our own function as the previous one, and the initializer would then call itself without
    // end. The once flag is also used up when UITextField is not found, so a later call does not
    // try again.
    static void installOnce() {
        static std::once_flag once;
        std::call_once(once, [] {
            Class field = objc::objc_getClass("UITextField");
            if (!field) return;
            previousInitWithFrame = KZTReplaceMethod<&initWithFrame>(field, UIView::sel::initWithFrame);
            previousInitWithCoder = KZTReplaceMethod<&initWithCoder>(field, UIView::sel::initWithCoder);
        });
    }
};

// The two halves differ in reach: the layout is cleared again at each attachment, for the input
// modes active at that moment, while the text field replacement is installed once and affects only
// fields initialized afterwards.
void applySoftwareKeyboardSwitch() {
    if (!environmentEquals("KZT_DISABLE_SOFTWARE_KEYBOARD", "YES")) return;
    // The message goes to the class itself, so the check asks its metaclass; asking the class
    // would test its instances instead.
    if (Class modes = objc::objc_getClass("UITextInputMode");
        modes && objc::class_respondsToSelector(objc::object_getClass(modes), kActiveInputModes)) {
        Ref<NSArray> active = objc::send(static_cast<id>(modes), kActiveInputModes);
        SEL setHardwareLayout = objc::sel_registerName(kSetHardwareLayout);
        if (active)
            for (id mode : *active)
                if (mode && objc::class_respondsToSelector(objc::object_getClass(mode), setHardwareLayout))
                    objc::performSelector(mode, setHardwareLayout, {static_cast<id>(nullptr)});
    }
    TextFieldKeyboardSwitch::installOnce();
}

}  // namespace

// Hooks ---------------------------------------------------------------------------------------------

void UIWindow_KZT::Impl::becomeKeyWindow(UIWindow* self) {
    // Both set-ups come before the platform's step, so a user window already holds the command
    // view, when one is provided, by the time UIKit's own code runs. They are sent as messages and
    // so need their entries in the method registration.
    objc::send(self, UIWindow_KZT::sel::kzt_setUpVantoraViewAndGestures);
    objc::send(self, UIWindow_RiriraZARivuze::sel::kzt_setUpHelperSubviews);
    previousBecomeKeyWindow(self, UIWindow::sel::becomeKeyWindow);
}

void UIWindow_KZT::Impl::resignKeyWindow(UIWindow* self) {
    objc::send(self, UIWindow_KZT::sel::kzt_tearDownVantoraViewAndGestures);
    objc::send(self, UIWindow_RiriraZARivuze::sel::kzt_tearDownHelperSubviews);
    previousResignKeyWindow(self, UIWindow::sel::resignKeyWindow);
}

void UIWindow_KZT::Impl::setHidden(UIWindow* self, bool hidden) {
    // The state is read before the platform's setter changes it, which is how a real change from
    // hidden to shown is recognized: hidden to false on a hidden window sets up, the same call on
    // a visible one only passes through. A key window is left out because becomeKeyWindow did this
    // work.
    if (!self->isKeyWindow() && self->isHidden() && !hidden && self->windowScene() && KZTIsUserWindow(self)) {
        objc::send(self, UIWindow_KZT::sel::kzt_setUpVantoraViewAndGestures);
        objc::send(self, UIWindow_RiriraZARivuze::sel::kzt_setUpHelperSubviews);
    }
    previousSetHidden(self, UIView::sel::setHidden, hidden);
}

void UIWindow_KZT::Impl::setWindowScene(UIWindow* self, NSObject* scene) {
    // A nil scene, as when the window leaves its scene, skips the set-up and goes straight to the
    // platform's setter.
    if (scene && KZTIsUserWindow(self) && !self->isKeyWindow() && KZTIsVisibleWindow(self)) {
        Ref<UIView> commandView = KZTCommandViewSlot::shared();
        // Avoids a repeated set-up when this window already holds the command view. With no
        // provider registered the view is nil, and the set-ups still run for the sake of the
        // switches, the observer and the overlay.
        if (!commandView || commandView->superview() != self) {
            objc::send(self, UIWindow_KZT::sel::kzt_setUpVantoraViewAndGestures);
            objc::send(self, UIWindow_RiriraZARivuze::sel::kzt_setUpHelperSubviews);
        }
    }
    previousSetWindowScene(self, UIWindow::sel::setWindowScene, scene);
}

// Adds to a fresh mutable array, so the array the app returned is not changed; a nil answer from
// the app counts as an empty list.
Ref<NSArray> UIWindow_KZT::Impl::keyCommands(UIWindow* self) {
    Ref<NSArray> own = previousKeyCommands(self, UIResponder::sel::keyCommands);
    auto all = own ? NSMutableArray::arrayWithArray(own) : NSMutableArray::array();
    if (Ref<NSArray> ours = objc::send(self, UIWindow_KZT::sel::kzt_keyCommands)) all->addObjectsFromArray(ours);
    return all;
}

// Attachment and local triggers ---------------------------------------------------------------------

void UIWindow_KZT::Impl::kzt_setUpVantoraViewAndGestures(UIWindow* self) {
    if (!KZTIsUserWindow(self)) return;
    // A view has one superview, so adding the shared command view here also takes it out of the
    // window that held it before.
    if (Ref<UIView> commandView = KZTCommandViewSlot::shared()) self->addSubview(commandView);
    // Applies to the whole process, and nothing here turns animations on again.
    if (environmentEquals("KZT_DISABLE_ANIMATIONS", "YES")) UIView::setAnimationsEnabled(false);
    applySoftwareKeyboardSwitch();
    // Called for its effect, the registration of the observer; the returned token is not needed
    // here.
    objc::send(self, UIWindow_KZT::sel::kzt_userScreenshotObserver);
}

// Undoes only the observer part of the set-up. The token is read straight from the association,
// because sending kzt_userScreenshotObserver would register an observer just to remove it. A
// window without a token, never set up or torn down already, is left as it is.
void UIWindow_KZT::Impl::kzt_tearDownVantoraViewAndGestures(UIWindow* self) {
    SEL key = UIWindow_KZT::sel::kzt_userScreenshotObserver.sel();
    Ref<objc_object> token = objc::objc_getAssociatedObject(self, key);
    if (!token) return;
    NSNotificationCenter::defaultCenter()->removeObserver(token.get());
    // Clearing the association keeps a second tear-down from removing the same token again.
    objc::objc_setAssociatedObject(self, key, nullptr, objc::OBJC_ASSOCIATION_RETAIN_NONATOMIC);
}

// The association key is the accessor's own selector, the one the tear-down reads, so the two must
// stay the same. The callback gets the window as an argument and captures nothing, so it holds no
// reference to the window itself.
Ref<NSObject> UIWindow_KZT::Impl::kzt_userScreenshotObserver(UIWindow* self) {
    return KZTObserverFor(self, UIWindow_KZT::sel::kzt_userScreenshotObserver.sel(), UIApplicationUserDidTakeScreenshotNotification,
                          [](id window, NSNotification* note) { objc::send(window, UIWindow_KZT::sel::kzt_userDidTakeScreenshot, note); });
}

void UIWindow_KZT::Impl::kzt_userDidTakeScreenshot(UIWindow* self, NSNotification*) {
    // The variable can list several libraries, so the name is searched for anywhere in it:
    // "/a/First.dylib:/b/Vantora_iOS" matches. The environment is read at each screenshot, unlike
    // the key commands' check, which is made once at load.
    const char* inserted = std::getenv("DYLD_INSERT_LIBRARIES");
    bool wanted = (inserted && std::string_view(inserted).find("Vantora_iOS") != std::string_view::npos) ||
                  environmentHas("VANTORA_API_KEY") || environmentHas("MARQUEE_DIR");
    if (!wanted) return;
    NSLog("Vantora_iOS detected a device screenshot");
    objc::send(self, UIWindow_KZT::sel::kzt_manualAction);
}

// The action selector takes no sender argument, matching kzt_manualAction. The window can receive
// it because it is part of the responder chain.
Ref<NSArray> UIWindow_KZT::Impl::kzt_keyCommands(UIWindow*) {
    SEL action = UIWindow_KZT::sel::kzt_manualAction.sel();
    return NSArray::of(UIKeyCommand::keyCommandWithInput("§"_ns, kControl, action),
                       UIKeyCommand::keyCommandWithInput("s"_ns, kControlShift, action));
}

// The common end of both local triggers, the device screenshot and the key commands.
void UIWindow_KZT::Impl::kzt_manualAction(UIWindow* self) {
    // No request and nobody to tell: the packages stay on disk.
    objc::send(self, UIWindow_KZT::sel::kzt_captureWithSnapshotInfo_completionHandler, static_cast<VantoraSnapshotInfo*>(nullptr),
               KZTCaptureCompletion());
}

// State -----------------------------------------------------------------------------------------------

bool UIWindow_KZT::Impl::kzt_capturing(UIWindow* self) { return flag(self, UIWindow_KZT::sel::kzt_capturing.sel()); }
// Ending a capture also drops the snapshot mark, so it does not carry over into the next capture;
// starting one leaves the mark as it was. With both flags on, setting false here leaves both off.
void UIWindow_KZT::Impl::setKzt_capturing(UIWindow* self, bool on) {
    setFlag(self, UIWindow_KZT::sel::kzt_capturing.sel(), on);
    if (!on && flag(self, UIWindow_KZT::sel::kzt_isSnapshot.sel())) setFlag(self, UIWindow_KZT::sel::kzt_isSnapshot.sel(), false);
}
bool UIWindow_KZT::Impl::kzt_isSnapshot(UIWindow* self) { return flag(self, UIWindow_KZT::sel::kzt_isSnapshot.sel()); }
void UIWindow_KZT::Impl::setKzt_isSnapshot(UIWindow* self, bool on) { setFlag(self, UIWindow_KZT::sel::kzt_isSnapshot.sel(), on); }
bool UIWindow_KZT::Impl::kzt_isMaxHeight(UIWindow* self) { return flag(self, UIWindow_KZT::sel::kzt_isMaxHeight.sel()); }
void UIWindow_KZT::Impl::setKzt_isMaxHeight(UIWindow* self, bool on) { setFlag(self, UIWindow_KZT::sel::kzt_isMaxHeight.sel(), on); }
bool UIWindow_KZT::Impl::kzt_isResizedOnPreCapture(UIWindow* self) {
    return flag(self, UIWindow_KZT::sel::kzt_isResizedOnPreCapture.sel());
}
void UIWindow_KZT::Impl::setKzt_isResizedOnPreCapture(UIWindow* self, bool on) {
    setFlag(self, UIWindow_KZT::sel::kzt_isResizedOnPreCapture.sel(), on);
}
// CGRectNull means that no frame was recorded. It differs from CGRectZero, which is a frame like
// any other, so callers must test for the null rectangle.
CGRect UIWindow_KZT::Impl::kzt_originalFrame(UIWindow* self) {
    Ref<NSValue> value = objc::dyn<NSValue>(objc::objc_getAssociatedObject(self, UIWindow_KZT::sel::kzt_originalFrame.sel()));
    return value ? value->value<CGRect>() : CGRectNull;
}
void UIWindow_KZT::Impl::setKzt_originalFrame(UIWindow* self, CGRect frame) {
    Ref<NSValue> value = NSValue::valueWith(frame);
    objc::objc_setAssociatedObject(self, UIWindow_KZT::sel::kzt_originalFrame.sel(), value.get(), objc::OBJC_ASSOCIATION_RETAIN);
}

// Description -----------------------------------------------------------------------------------------

bool UIWindow_KZT::Impl::kzt_shouldSkipSerialization(UIWindow*) { return NO; }

// Goes together with the value method below: a property added to this list also needs a branch
// there, otherwise its name goes to the base lookup.
Ref<NSArray> UIWindow_KZT::Impl::kzt_propertyDescriptions(Class self) {
    Ref<NSArray> base = KZTBasePropertyDescriptions(self, UIWindow::class_());
    return KZTAppendPropertyDescriptions(base,
                                         {KZTPropertyDescription(KZTIsMaxHeightPropertyName, "bool"_ns,
                                                                 KZTLogicalPropertyTypeBool, KZTPropertyFormatBool)});
}

Ref<NSObject> UIWindow_KZT::Impl::kzt_valueForPropertyWithName_onObject(Class self, NSString* name, id object) {
    // Compared by address, not by text: another string object with the same characters goes on to
    // the base lookup. A nil object answers false rather than nil.
    if (name == KZTIsMaxHeightPropertyName) {
        bool on = object && objc::send(object, UIWindow_KZT::sel::kzt_isMaxHeight);
        return NSNumber::numberWithBool(on);
    }
    return KZTBaseValueForProperty(self, UIWindow::class_(), name, object);
}

// Methods of this file that are reached by message need an entry here, since the function alone is
// unknown to the runtime. The hooks are absent because they replace methods that UIWindow already
// has, and the two description methods are registered on the class, which they receive as self.
void UIWindow_KZT::Impl::registerState(Class cls) {
    objc::methods(cls, {
        OBJC_METHOD(kzt_capturing),
        OBJC_METHOD(setKzt_capturing),
        OBJC_METHOD(kzt_isSnapshot),
        OBJC_METHOD(setKzt_isSnapshot),
        OBJC_METHOD(kzt_isMaxHeight),
        OBJC_METHOD(setKzt_isMaxHeight),
        OBJC_METHOD(kzt_originalFrame),
        OBJC_METHOD(setKzt_originalFrame),
        OBJC_METHOD(kzt_isResizedOnPreCapture),
        OBJC_METHOD(setKzt_isResizedOnPreCapture),
        OBJC_METHOD(kzt_userScreenshotObserver),
        OBJC_METHOD(kzt_setUpVantoraViewAndGestures),
        OBJC_METHOD(kzt_tearDownVantoraViewAndGestures),
        OBJC_METHOD(kzt_userDidTakeScreenshot),
        OBJC_METHOD(kzt_keyCommands),
        OBJC_METHOD(kzt_manualAction),
        objc::method<&Impl::kzt_shouldSkipSerialization>(NSObject_KZT::sel::kzt_shouldSkipSerialization),
        objc::classMethod<&Impl::kzt_propertyDescriptions>(KZTObjectProtocol::sel::kzt_propertyDescriptions),
        objc::classMethod<&Impl::kzt_valueForPropertyWithName_onObject>(
            KZTObjectProtocol::sel::kzt_valueForPropertyWithName_onObject),
    });
}

// Gathers the category's methods from its separate groups. They have to be in place before a hook
// runs, because the hooks send kzt_ messages to the window.
OBJC_CATEGORY(UIWindow, KZT) {
    Impl::registerState(cls);
    Impl::registerCapture(cls);
    Impl::registerContentFrame(cls);
    Impl::registerResolutions(cls);
    Impl::registerScreenshot(cls);
}

// Each replacement's result is kept in the matching previous pointer, through which the hook calls
// the platform's implementation. Without it the window would lose its normal behavior, such as
// actually becoming key or being shown.
OBJC_CATEGORY_LOAD(UIWindow, KZT) {
    Impl::previousBecomeKeyWindow = KZTReplaceMethod<&Impl::becomeKeyWindow>(cls, UIWindow::sel::becomeKeyWindow);
    Impl::previousResignKeyWindow = KZTReplaceMethod<&Impl::resignKeyWindow>(cls, UIWindow::sel::resignKeyWindow);
    Impl::previousSetHidden = KZTReplaceMethod<&Impl::setHidden>(cls, UIView::sel::setHidden);
    // Sent to the class, not to a window, so it has to be registered as a class method before this
    // load step.
    objc::send(cls, UIWindow_KZT::sel::vantora_multiViewportSupport);
    Impl::previousSetWindowScene = KZTReplaceMethod<&Impl::setWindowScene>(cls, UIWindow::sel::setWindowScene);
    // The key commands exist only in a process that had MARQUEE_DIR (any value) when the library loaded.
    if (environmentHas("MARQUEE_DIR"))
        Impl::previousKeyCommands = KZTReplaceMethod<&Impl::keyCommands>(cls, UIResponder::sel::keyCommands);
}
