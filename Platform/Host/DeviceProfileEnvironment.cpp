/*
 * Turns SIMULATOR_* variables into a DeviceProfile and back. A table row, found by model
 * identifier or else by name, gives the starting profile; without one, tablets start from a
 * generic 820 x 1180 profile and other devices from the default DeviceProfile. The name, model,
 * scale, pixel size and OS version from the environment are then laid over it, and a size that
 * differs from the starting one takes its insets from the screen's shape. Scale is settled before
 * size, because the pixel counts are divided by it.
 */
#include "Host/DeviceProfileEnvironment.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "Foundation/NSLog.h"

// Declared outside namespace host on purpose: inside it, this would name a different variable,
// host::environ.
extern char** environ;

namespace host {

namespace {

// One table row, with sizes and insets in points. The rows are filled by position, so reordering
// fields of the same type shifts values without a compile error.
struct KnownDevice {
    const char* name;
    const char* modelIdentifier;
    CGFloat width, height, scale;
    CGFloat top, bottom, statusBar;              // portrait
    // landscapeSide serves as both the left and the right inset, so both landscape directions get
    // the same safe area.
    CGFloat landscapeSide, landscapeBottom, landscapeStatusBar;
    CGFloat landscapeTop;
};

// A few common devices; any other device falls back to its shape (see the header).
// clang-format off
constexpr KnownDevice kDevices[] = {
    {"iPhone SE (3rd generation)", "iPhone14,6", 375, 667, 2, 20, 0, 20, 0, 0, 0, 0},
    {"iPhone 8", "iPhone10,1", 375, 667, 2, 20, 0, 20, 0, 0, 0, 0},
    {"iPhone 8 Plus", "iPhone10,2", 414, 736, 3, 20, 0, 20, 0, 0, 0, 0},
    {"iPhone 11", "iPhone12,1", 414, 896, 2, 48, 34, 48, 48, 21, 0, 0},
    {"iPhone 11 Pro", "iPhone12,3", 375, 812, 3, 44, 34, 44, 44, 21, 0, 0},
    {"iPhone 12", "iPhone13,2", 390, 844, 3, 47, 34, 47, 47, 21, 0, 0},
    {"iPhone 13 mini", "iPhone14,4", 375, 812, 3, 50, 34, 50, 50, 21, 0, 0},
    {"iPhone 13", "iPhone14,5", 390, 844, 3, 47, 34, 47, 47, 21, 0, 0},
    {"iPhone 14", "iPhone14,7", 390, 844, 3, 47, 34, 47, 47, 21, 0, 0},
    {"iPhone 14 Plus", "iPhone14,8", 428, 926, 3, 47, 34, 47, 47, 21, 0, 0},
    {"iPhone 14 Pro", "iPhone15,2", 393, 852, 3, 59, 34, 54, 59, 21, 0, 0},
    {"iPhone 14 Pro Max", "iPhone15,3", 430, 932, 3, 59, 34, 54, 59, 21, 0, 0},
    {"iPhone 15", "iPhone15,4", 393, 852, 3, 59, 34, 54, 59, 21, 0, 0},
    {"iPhone 15 Pro", "iPhone16,1", 393, 852, 3, 59, 34, 54, 59, 21, 0, 0},
    {"iPhone 15 Pro Max", "iPhone16,2", 430, 932, 3, 59, 34, 54, 59, 21, 0, 0},
    {"iPad mini (6th generation)", "iPad14,1", 744, 1133, 2, 24, 20, 24, 0, 20, 24, 24},
    {"iPad (10th generation)", "iPad13,18", 820, 1180, 2, 24, 20, 24, 0, 20, 24, 24},
    {"iPad Air (5th generation)", "iPad13,16", 820, 1180, 2, 24, 20, 24, 0, 20, 24, 24},
    {"iPad Pro (11-inch) (4th generation)", "iPad14,3", 834, 1194, 2, 24, 20, 24, 0, 20, 24, 24},
    {"iPad Pro (12.9-inch) (6th generation)", "iPad14,5", 1024, 1366, 2, 24, 20, 24, 0, 20, 24, 24},
};
// clang-format on

bool isTablet(std::string_view modelOrName) { return modelOrName.starts_with("iPad"); }

// Expands a row: iPhone 14 Pro becomes 393 x 852 at scale 3, with portrait insets of 59 top and 34
// bottom, and landscape insets of 0 top, 21 bottom and 59 on each side. Its status bar is 54 high,
// not 59, so the table keeps that height apart from the top inset.
DeviceProfile profileOf(const KnownDevice& d) {
    DeviceProfile p;
    p.name = d.name;
    p.modelIdentifier = d.modelIdentifier;
    bool pad = isTablet(d.modelIdentifier);
    p.model = pad ? "iPad" : "iPhone";
    p.idiom = pad ? UIUserInterfaceIdiomPad : UIUserInterfaceIdiomPhone;
    p.size = {d.width, d.height};
    p.scale = d.scale;
    p.safeAreaPortrait = {d.top, 0, d.bottom, 0};
    p.safeAreaPortraitUpsideDown = p.safeAreaPortrait;
    p.safeAreaLandscapeLeft = {d.landscapeTop, d.landscapeSide, d.landscapeBottom, d.landscapeSide};
    p.safeAreaLandscapeRight = p.safeAreaLandscapeLeft;
    p.statusBarHeightPortrait = d.statusBar;
    p.statusBarHeightLandscape = d.landscapeStatusBar;
    return p;
}

// Safe areas of a device known only by its shape.
void applyShape(DeviceProfile& p, bool tablet) {
    // For phones the ratio decides: 844 / 390 is about 2.16 and takes the tall branch, 667 / 375
    // is about 1.78 and takes the last one. The width is tested before it divides.
    if (tablet) {
        p.safeAreaPortrait = p.safeAreaPortraitUpsideDown = {24, 0, 20, 0};
        p.safeAreaLandscapeLeft = p.safeAreaLandscapeRight = {24, 0, 20, 0};
        p.statusBarHeightPortrait = p.statusBarHeightLandscape = 24;
    } else if (p.size.width > 0 && p.size.height / p.size.width > 2) {
        p.safeAreaPortrait = p.safeAreaPortraitUpsideDown = {47, 0, 34, 0};
        p.safeAreaLandscapeLeft = p.safeAreaLandscapeRight = {0, 47, 21, 47};
        p.statusBarHeightPortrait = 47;
        p.statusBarHeightLandscape = 0;
    } else {
        p.safeAreaPortrait = p.safeAreaPortraitUpsideDown = {20, 0, 0, 0};
        p.safeAreaLandscapeLeft = p.safeAreaLandscapeRight = {0, 0, 0, 0};
        p.statusBarHeightPortrait = 20;
        p.statusBarHeightLandscape = 0;
    }
}

std::map<std::string, std::string> processEnvironment() {
    std::map<std::string, std::string> env;
    for (char** e = environ; e && *e; ++e) {
        std::string_view kv(*e);
        size_t eq = kv.find('=');
        // Splits at the first '=', so a value may hold more of them: A=b=c gives A and b=c.
        // Entries without '=' are skipped, and emplace keeps the first of duplicate names.
        if (eq != std::string_view::npos) env.emplace(std::string(kv.substr(0, eq)), std::string(kv.substr(eq + 1)));
    }
    return env;
}

// A positive number from a variable, or nothing (an invalid value is logged).
std::optional<double> positiveNumber(const std::map<std::string, std::string>& env, const char* name) {
    auto it = env.find(name);
    // An empty value counts as unset and is not logged.
    if (it == env.end() || it->second.empty()) return std::nullopt;
    const char* text = it->second.c_str();
    char* end = nullptr;
    errno = 0;
    double v = std::strtod(text, &end);
    // The whole text must parse: "3x" stops at the x and is refused. errno catches values outside
    // a double's range; isfinite catches "nan", which strtod accepts and v <= 0 would let through.
    if (end == text || *end != '\0' || errno != 0 || !std::isfinite(v) || v <= 0) {
        NSLog("Host: ignoring %s=\"%s\": not a positive number", name, it->second);
        return std::nullopt;
    }
    return v;
}

std::string textOf(const std::map<std::string, std::string>& env, const char* name) {
    auto it = env.find(name);
    return it == env.end() ? std::string() : it->second;
}

// Whole values lose their decimals (3 gives "3"); others get six from std::to_string (2.5 gives
// "2.500000").
std::string numberText(double v) {
    if (v == std::floor(v)) return std::to_string(static_cast<long long>(v));
    return std::to_string(v);
}

}  // namespace

const std::array<const char*, 11>& simulatorEnvironmentVariables() {
    static const std::array<const char*, 11> names = {
        "SIMULATOR_DEVICE_NAME",       "SIMULATOR_MAINSCREEN_HEIGHT",     "SIMULATOR_MAINSCREEN_PITCH",
        "SIMULATOR_MAINSCREEN_SCALE",  "SIMULATOR_MAINSCREEN_WIDTH",      "SIMULATOR_MODEL_IDENTIFIER",
        "SIMULATOR_PRODUCT_CLASS",     "SIMULATOR_RUNTIME_BUILD_VERSION", "SIMULATOR_RUNTIME_VERSION",
        "SIMULATOR_UDID",              "SIMULATOR_VERSION_INFO",
    };
    return names;
}

// Matching is exact, against either column of the table, so one function serves both the model and
// the name lookup.
std::optional<DeviceProfile> knownDeviceProfile(std::string_view key) {
    if (key.empty()) return std::nullopt;
    for (const KnownDevice& d : kDevices)
        if (key == d.modelIdentifier || key == d.name) return profileOf(d);
    return std::nullopt;
}

DeviceProfile deviceProfileFromEnvironment(const std::map<std::string, std::string>* envIn) {
    std::map<std::string, std::string> own;
    if (!envIn) own = processEnvironment();
    // Binds to the caller's map or to own without copying; own is declared at function scope so
    // that it outlives this reference.
    const auto& env = envIn ? *envIn : own;

    std::string modelId = textOf(env, "SIMULATOR_MODEL_IDENTIFIER");
    std::string name = textOf(env, "SIMULATOR_DEVICE_NAME");
    // The model identifier wins when both variables name known devices; the name is tried only
    // when the model finds nothing.
    std::optional<DeviceProfile> known = knownDeviceProfile(modelId);
    if (!known) known = knownDeviceProfile(name);
    DeviceProfile p = known ? *known : DeviceProfile();
    bool tablet = isTablet(modelId) || isTablet(name) || (known && known->idiom == UIUserInterfaceIdiomPad);
    // The default profile is a phone, so an unknown iPad needs its idiom, size, scale and insets
    // replaced before the overrides below.
    if (!known && tablet) {
        p.name = p.model = "iPad";
        p.idiom = UIUserInterfaceIdiomPad;
        p.size = {820, 1180};
        p.scale = 2;
        applyShape(p, true);
    }
    if (!name.empty()) p.name = name;
    if (!modelId.empty()) p.modelIdentifier = modelId;

    auto scale = positiveNumber(env, "SIMULATOR_MAINSCREEN_SCALE");
    auto width = positiveNumber(env, "SIMULATOR_MAINSCREEN_WIDTH");
    auto height = positiveNumber(env, "SIMULATOR_MAINSCREEN_HEIGHT");
    if (scale) p.scale = *scale;
    if (width && height) {
        // For example, 1179 x 2556 pixels at scale 3 give 393 x 852 points. The comparison below
        // is exact, so a known device keeps its table insets only when the division yields
        // precisely its size.
        CGSize points{*width / p.scale, *height / p.scale};
        if (points.width > points.height) std::swap(points.width, points.height);  // profiles are portrait
        if (points.width != p.size.width || points.height != p.size.height) {
            p.size = points;
            // The known device's insets describe another screen: take them from the shape.
            if (!known || known->size.width != points.width || known->size.height != points.height) applyShape(p, tablet);
        }
    } else if (width || height) {
        NSLog("Host: SIMULATOR_MAINSCREEN_WIDTH and SIMULATOR_MAINSCREEN_HEIGHT go together; keeping %gx%g points",
              p.size.width, p.size.height);
    }

    std::string version = textOf(env, "SIMULATOR_RUNTIME_VERSION");
    if (!version.empty()) p.systemVersion = version;
    return p;
}

// Insets, idiom and status bar heights are not written; reading the variables back derives them
// again from the table or the shape.
std::map<std::string, std::string> environmentForDeviceProfile(const DeviceProfile& p) {
    std::map<std::string, std::string> env;
    env["SIMULATOR_DEVICE_NAME"] = p.name;
    env["SIMULATOR_MODEL_IDENTIFIER"] = p.modelIdentifier;
    env["SIMULATOR_MAINSCREEN_SCALE"] = numberText(p.scale);
    // Rounding gives whole pixels even when points times scale lands slightly off an integer after
    // an earlier division.
    env["SIMULATOR_MAINSCREEN_WIDTH"] = numberText(std::round(p.size.width * p.scale));
    env["SIMULATOR_MAINSCREEN_HEIGHT"] = numberText(std::round(p.size.height * p.scale));
    env["SIMULATOR_RUNTIME_VERSION"] = p.systemVersion;
    return env;
}

}  // namespace host
