/*
 * Keeps the modelled device's profile and the interface orientation in process-wide state, and
 * derives the screen's geometry, scale and traits from them when asked. configureMainScreen()
 * replaces the profile, turns the interface upright, and passes the scale and OS version on to
 * UIGraphics and NSProcessInfo. The public methods send selectors, which the table at the end
 * binds to the functions of Impl. A turn changes the orientation alone: bounds swaps its sides on
 * the next read, and the size classes and trait collection follow from the swapped size.
 */
#include "UIKit/UIScreen.h"

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <utility>

#include "CoreGraphics/CGGeometry+Functions.h"
#include "Foundation/NSProcessInfo.h"
#include "UIKit/UIGraphics.h"
#include "UIKit/UIKit_internal.h"
#include "UIKit/UITraitCollection.h"

namespace {

// Allocated on first use and never freed, so the lock and the profile outlast static destructors
// that may still ask for them at exit.
std::mutex& profileLock() {
    static auto* m = new std::mutex;
    return *m;
}
DeviceProfile& profileSlot() {
    static auto* p = new DeviceProfile;
    return *p;
}
// Held outside the profile and its lock, so a turn never rewrites the profile; code that needs
// both reads them separately.
std::atomic<long> gInterfaceOrientation{UIInterfaceOrientationPortrait};

}  // namespace

uikit::SizeClasses uikit::sizeClassesFor(long idiom, CGSize size) {
    // Devices other than phones always have a regular height; their width alone decides the
    // horizontal class.
    if (idiom != UIUserInterfaceIdiomPhone) {
        long width = size.width >= kRegularWidthMinimum ? UIUserInterfaceSizeClassRegular : UIUserInterfaceSizeClassCompact;
        return {width, UIUserInterfaceSizeClassRegular};
    }
    // A square counts as upright. The default 390 x 844 phone gets compact width and regular
    // height here; on its side, its height of 390 is what the threshold below tests.
    if (size.width <= size.height) return {UIUserInterfaceSizeClassCompact, UIUserInterfaceSizeClassRegular};
    long width = size.height >= kPhoneRegularWidthMinimumHeight ? UIUserInterfaceSizeClassRegular : UIUserInterfaceSizeClassCompact;
    return {width, UIUserInterfaceSizeClassCompact};
}

UIEdgeInsets DeviceProfile::safeAreaInsets(long orientation) const {
    switch (orientation) {
        case UIInterfaceOrientationPortraitUpsideDown: return safeAreaPortraitUpsideDown;
        case UIInterfaceOrientationLandscapeLeft: return safeAreaLandscapeLeft;
        case UIInterfaceOrientationLandscapeRight: return safeAreaLandscapeRight;
        default: return safeAreaPortrait;
    }
}

CGFloat DeviceProfile::statusBarHeight(long orientation) const {
    bool landscape = orientation == UIInterfaceOrientationLandscapeLeft || orientation == UIInterfaceOrientationLandscapeRight;
    return landscape ? statusBarHeightLandscape : statusBarHeightPortrait;
}

const DeviceProfile& UIScreen::deviceProfile() {
    std::lock_guard<std::mutex> g(profileLock());
    return profileSlot();
}

long UIScreen::interfaceOrientationValue() { return gInterfaceOrientation.load(); }
// Stores the value and tells nobody: laying windows out again is left to the caller.
void UIScreen::setInterfaceOrientationValue(long orientation, const uikit::Key&) { gInterfaceOrientation = orientation; }

void UIScreen::configureMainScreen(const DeviceProfile& profile) {
    {
        // The inner block releases the lock before the calls below. std::mutex is not recursive,
        // so reaching deviceProfile() with it held would deadlock.
        std::lock_guard<std::mutex> g(profileLock());
        profileSlot() = profile;
    }
    gInterfaceOrientation = UIInterfaceOrientationPortrait;
    UIGraphicsSetMainScreenScale(profile.scale);
    NSOperatingSystemVersion v;
    const char* s = profile.systemVersion.c_str();
    char* end = nullptr;
    // strtol leaves `end` at the first character it did not read, and each later part is parsed
    // only if that is a dot: "17.4.1" gives 17, then 4, then 1.
    v.majorVersion = std::strtol(s, &end, 10);
    if (end && *end == '.') v.minorVersion = std::strtol(end + 1, &end, 10);
    if (end && *end == '.') v.patchVersion = std::strtol(end + 1, &end, 10);
    NSProcessInfo::processInfo()->setOperatingSystemVersion(v);
}

Ref<UITraitCollection> UIScreen::traitCollection() { return objc::send(this, sel::traitCollection); }

UIScreen* UIScreen::mainScreen() {
    // The static's initializer runs once, even with concurrent first calls. release() hands the
    // reference out of the Ref, so leaving the lambda does not drop it.
    static UIScreen* screen = [] {
        Ref<UIScreen> s = ref_cast<UIScreen>(objc::init(alloc(), NSObject::sel::init));
        s->makeImmortal();
        return s.release();
    }();
    return screen;
}

struct UIScreen::Impl {
    static UIScreen* mainScreen(id) { return UIScreen::mainScreen(); }
    // In the interface's orientation, as the platform's screen answers since it turns with the app.
    static CGRect bounds(UIScreen*) {
        CGSize s = UIScreen::deviceProfile().size;
        long o = gInterfaceOrientation.load();
        bool landscape = o == UIInterfaceOrientationLandscapeLeft || o == UIInterfaceOrientationLandscapeRight;
        // Swaps only when the profile's shape disagrees with the orientation. In landscape 390 x
        // 844 becomes 844 x 390, while a profile already wider than high stays as it is; upright,
        // that one is swapped instead.
        if (landscape != (s.width > s.height)) std::swap(s.width, s.height);
        return CGRectMake(0, 0, s.width, s.height);
    }
    // Ignores the orientation: the default profile gives 1170 x 2532 pixels either way up.
    static CGRect nativeBounds(UIScreen*) {
        const DeviceProfile& p = UIScreen::deviceProfile();
        return CGRectMake(0, 0, p.size.width * p.scale, p.size.height * p.scale);
    }
    static CGFloat scale(UIScreen*) { return UIScreen::deviceProfile().scale; }
    static CGFloat nativeScale(UIScreen*) { return UIScreen::deviceProfile().scale; }
    static CGFloat brightness(UIScreen*) { return CGFloat(0.5); }
    static UIScreen* coordinateSpace(UIScreen* self) { return self; }
    // The size classes are those of the whole screen in the interface's orientation. The collection
    // follows from the device's idiom and scale and the screen's size alone, and is immutable: the
    // last one made is answered again while those are the same (views ask at every trait question).
    static Ref<UITraitCollection> traitCollection(UIScreen* self) {
        const DeviceProfile& p = UIScreen::deviceProfile();
        CGSize size = bounds(self).size;
        struct Kept {
            long idiom = 0;
            CGFloat scale = 0;
            CGSize size{};
            Ref<UITraitCollection> collection;
        };
        static std::mutex lock;
        static Kept* const kept = new Kept();  // never freed: answered until the process ends
        std::lock_guard g(lock);
        // One collection is kept, so a turn replaces it and turning back builds it anew. A trait
        // that made() takes from another profile field must join this comparison, or a stale
        // collection would be answered.
        if (kept->collection && kept->idiom == p.idiom && kept->scale == p.scale && CGSizeEqualToSize(kept->size, size))
            return kept->collection;
        *kept = Kept{p.idiom, p.scale, size, made(p, size)};
        return kept->collection;
    }
    static Ref<UITraitCollection> made(const DeviceProfile& p, CGSize size) {
        UITraitCollection::Values v;
        v.userInterfaceIdiom = p.idiom;
        v.userInterfaceStyle = UIUserInterfaceStyleLight;
        v.displayScale = p.scale;
        // `size` is already turned to the orientation, so the classes come from the sides as the
        // interface sees them.
        uikit::SizeClasses classes = uikit::sizeClassesFor(p.idiom, size);
        v.horizontalSizeClass = classes.horizontal;
        v.verticalSizeClass = classes.vertical;
        v.layoutDirection = UITraitEnvironmentLayoutDirectionLeftToRight;
        v.preferredContentSizeCategory = "UICTContentSizeCategoryL";
        v.forceTouchCapability = 1;
        v.displayGamut = 1;
        v.accessibilityContrast = 0;
        v.userInterfaceLevel = 0;
        v.legibilityWeight = 0;
        return UITraitCollection::withValues(v);
    }
};

// Each entry pairs an Impl function with the selector of the same name in UIScreen::sel; a new
// method needs both.
OBJC_IMPLEMENTATION(UIScreen) {
    objc::methods(cls, {
        OBJC_CLASS_METHOD(mainScreen),
        OBJC_METHOD(bounds),
        OBJC_METHOD(nativeBounds),
        OBJC_METHOD(scale),
        OBJC_METHOD(nativeScale),
        OBJC_METHOD(brightness),
        OBJC_METHOD(coordinateSpace),
        OBJC_METHOD(traitCollection),
    });
}
