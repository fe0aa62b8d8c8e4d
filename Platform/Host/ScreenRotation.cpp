/*
 * Turns the device and its interface between four named orientations and resizes the window scene,
 * each on request. One table pairs a device orientation with the interface orientation it leads
 * to; the device-name lookups, the Info.plist mask and the turn all read it. A turn sets the
 * device first and moves the scenes only if both the Info.plist and the front controller allow the
 * new orientation. Both requests make their checks before changing anything, so an error text
 * means that device and scenes are as they were.
 */
#include "Host/ScreenRotation.h"

#include <cmath>
#include <sstream>

#include "Foundation/NSArray.h"
#include "Foundation/NSBundle.h"
#include "Host/ScreenInspector.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIDevice.h"
#include "UIKit/UIScene.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UIViewController.h"
#include "UIKit/UIWindow.h"

namespace host {

namespace {

// In pixels, not points. The error text in resizeWindowScene spells the number out itself, so the
// two must change together.
constexpr double kMaximumRenderedPixels = 8192;

// The capture library answers this class message on UIWindow while it captures.
const objc::Sel<bool()> kCaptureRunning{"kzt_isCaptureRunning"};

// In a row, infoName must belong to interface, not to name: infoPlistOrientations matches the text
// and sets the bit of interface.
struct Named {
    const char* name;
    long device;
    long interface;  // what the interface turns to for that device orientation
    const char* infoName;  // the interface orientation's name in an Info.plist
};
// The device turned to its left shows the interface turned to the right, and the other way round.
const Named kOrientations[] = {
    {"portrait", UIDeviceOrientationPortrait, UIInterfaceOrientationPortrait, "UIInterfaceOrientationPortrait"},
    {"portraitUpsideDown", UIDeviceOrientationPortraitUpsideDown, UIInterfaceOrientationPortraitUpsideDown,
     "UIInterfaceOrientationPortraitUpsideDown"},
    {"landscapeLeft", UIDeviceOrientationLandscapeLeft, UIInterfaceOrientationLandscapeRight, "UIInterfaceOrientationLandscapeRight"},
    {"landscapeRight", UIDeviceOrientationLandscapeRight, UIInterfaceOrientationLandscapeLeft, "UIInterfaceOrientationLandscapeLeft"},
};

// Null when no scene is connected. The pointer is borrowed, not owned.
UIWindowScene* mainScene() {
    if (UIWindow* key = UIWindow::keyWindowValue()) {
        Ref<NSObject> scene = key->sceneValue();
        if (auto* windowScene = objc::dyn<UIWindowScene>(scene.get())) return windowScene;  // kept by the application
    }
    const auto& scenes = UIApplication::sharedApplication()->connectedScenesValue();
    return scenes.empty() ? nullptr : scenes.front().get();
}

// The orientations the app's Info.plist lists; all when it lists none.
unsigned long infoPlistOrientations() {
    bool pad = UIScreen::deviceProfile().idiom == UIUserInterfaceIdiomPad;
    NSBundle* bundle = NSBundle::mainBundle();
    id listed = nullptr;
    if (bundle && pad) listed = bundle->objectForInfoDictionaryKey("UISupportedInterfaceOrientations~ipad"_ns);
    // A tablet without the ~ipad key uses the plain one too.
    if (bundle && !listed) listed = bundle->objectForInfoDictionaryKey("UISupportedInterfaceOrientations"_ns);
    auto* names = objc::dyn<NSArray>(listed);
    if (!names || !names->count()) return UIInterfaceOrientationMaskAll;
    // Stays 0 when the list has entries but none matches the table; rotateDevice then turns no
    // scene.
    unsigned long mask = 0;
    for (id n : names->items()) {
        auto* text = objc::dyn<NSString>(n);
        if (!text) continue;
        // The bit's position is the orientation's value: portrait (1) and landscape right (3) give
        // 2 | 8 = 10.
        for (const Named& o : kOrientations)
            if (text->utf8() == o.infoName) mask |= 1ul << o.interface;
    }
    return mask;
}

// What the key window's front controller supports (the root, or what it presents over itself).
unsigned long controllerOrientations() {
    UIWindow* key = UIWindow::keyWindowValue();
    Ref<NSObject> root = key ? key->rootViewController() : nullptr;
    Ref<UIViewController> front(objc::dyn<UIViewController>(root.get()));
    // Climbs from the root to the topmost presented controller; the limit of 64 steps ends the
    // walk even if the chain loops.
    for (int guard = 0; front && front->presentedViewController() && guard < 64; ++guard)
        front = Ref<UIViewController>(front->presentedViewController());
    // Without a controller, the Info.plist alone decides.
    if (!front) return UIInterfaceOrientationMaskAll;
    return objc::send(front.get(), UIViewController::sel::supportedInterfaceOrientations);
}

std::string sizeText(CGSize s) {
    std::ostringstream out;
    out << s.width << " x " << s.height;
    return out.str();
}

}  // namespace

std::optional<long> deviceOrientationNamed(const std::string& name) {
    for (const Named& o : kOrientations)
        if (name == o.name) return o.device;
    return std::nullopt;
}

// Values outside the table, such as face up, give "unknown", which deviceOrientationNamed does not
// take back.
std::string deviceOrientationName(long deviceOrientation) {
    for (const Named& o : kOrientations)
        if (o.device == deviceOrientation) return o.name;
    return "unknown";
}

// Not looked up in the table, whose names are the device's: its landscapeLeft row holds the
// interface's landscape right.
std::string interfaceOrientationName(long interfaceOrientation) {
    switch (interfaceOrientation) {
        case UIInterfaceOrientationPortrait: return "portrait";
        case UIInterfaceOrientationPortraitUpsideDown: return "portraitUpsideDown";
        case UIInterfaceOrientationLandscapeLeft: return "landscapeLeft";
        case UIInterfaceOrientationLandscapeRight: return "landscapeRight";
        default: return "unknown";
    }
}

ScreenOrientation currentScreenOrientation() {
    ScreenOrientation state;
    state.device = UIDevice::currentDevice()->orientation();
    // Without a scene, interface and sceneSize keep their zeros.
    if (UIWindowScene* scene = mainScene()) {
        state.interface = scene->interfaceOrientation();
        state.sceneSize = scene->sizeValue();
    }
    return state;
}

// Rounded down to stay within the limit: at scale 3, 8192 / 3 gives 2730 points, or 8190 pixels,
// while 2731 would need 8193.
double maximumSceneSide() { return std::floor(kMaximumRenderedPixels / UIScreen::mainScreen()->scale()); }

bool captureIsRunning() {
    Class window = UIWindow::class_();
    // A class's own class is its metaclass, where class methods are found, so this asks whether
    // UIWindow itself answers.
    if (!objc::class_respondsToSelector(objc::object_getClass(window), kCaptureRunning)) return false;
    return objc::send(window, kCaptureRunning);
}

std::string rotateDevice(long deviceOrientation, ScreenOrientation* state) {
    const Named* named = nullptr;
    for (const Named& o : kOrientations)
        if (o.device == deviceOrientation) named = &o;
    if (!named) return "unknown device orientation " + std::to_string(deviceOrientation);
    if (captureIsRunning()) return "a capture is running: the device turns once it has ended";
    // The device turns even if the interface can't follow, and the call still succeeds. With only
    // portrait supported (mask 2), landscape right's bit 8 is missing, so the scenes stay.
    UIDevice::currentDevice()->setOrientationValue(deviceOrientation);
    unsigned long supported = infoPlistOrientations() & controllerOrientations();
    if (supported & (1ul << named->interface)) {
        // A copy with its own references, so a change to the connected scenes during the loop
        // can't disturb it.
        std::vector<Ref<UIWindowScene>> scenes = UIApplication::sharedApplication()->connectedScenesValue();
        for (auto& scene : scenes) scene->setInterfaceOrientationValue(named->interface);
    }
    updateScreen();
    if (state) *state = currentScreenOrientation();
    return {};
}

std::string resizeWindowScene(CGSize size, ScreenOrientation* state) {
    double most = maximumSceneSide();
    // Both ends are allowed: at scale 2 a side of 4096 passes and 4096.5 doesn't. Zero, negative
    // and NaN sides fail.
    auto fits = [most](double side) { return std::isfinite(side) && side >= 1 && side <= most; };
    if (!fits(size.width) || !fits(size.height))
        return "a window scene's size is 1 to " + std::to_string(static_cast<long>(most)) +
               " points a side (its windows render within 8192 pixels a side), not " + sizeText(size);
    // Holds the scene through the resize and the update after it.
    Ref<UIWindowScene> scene(mainScene());
    if (!scene) return "no window scene to resize";
    if (captureIsRunning()) return "a capture is running: the window scene is resized once it has ended";
    scene->setSizeValue(size);
    updateScreen();
    if (state) *state = currentScreenOrientation();
    return {};
}

}  // namespace host
