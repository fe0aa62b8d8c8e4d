// Shared pieces of the web view tests: a scratch folder of pages and images, a web view shown on a
// screen (an iPhone SE at 2x), bounded waits for loads and archives, and pixel reading in points.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>

#include "CoreGraphics/CGImage.h"
#include "Foundation/NSFileManager.h"
#include "Foundation/NSPropertyListSerialization.h"
#include "Foundation/NSRunLoop.h"
#include "Host/DeviceProfileEnvironment.h"
#include "Host/ScreenHarness.h"
#include "ImageIO/ImageIO.h"
#include "UIKit/UIKit.h"
#include "WebKit/WKWebView.h"

// A navigation delegate that records what it hears: "finish" or "fail <code>".
class KZTWebTestDelegate : public NSObject {
    OBJC_CLASS(KZTWebTestDelegate, NSObject)
public:
    std::vector<std::string> heard;
};

namespace webkit_test {

// A fresh folder under the temporary folder, removed with the object.
struct Scratch {
    std::string path;
    Scratch() {
        char templ[] = "/tmp/vantora-webkit-XXXXXX";
        const char* made = mkdtemp(templ);
        path = made ? made : "/tmp";
    }
    ~Scratch() { NSFileManager::defaultManager()->removeItemAtPath(NSString::stringWithUTF8String(path)); }
    std::string operator/(const std::string& name) const { return path + "/" + name; }
    Ref<NSURL> url(const std::string& name = "") const {
        return name.empty() ? NSURL::fileURLWithPath(path, true) : NSURL::fileURLWithPath(*this / name);
    }
    void write(const std::string& name, const std::string& bytes) const {
        NSFileManager::defaultManager()->createDirectoryAtPath(
            NSString::stringWithUTF8String((*this / name).substr(0, (*this / name).rfind('/'))), true, nil);
        std::ofstream(*this / name, std::ios::binary) << bytes;
    }
};

// A PNG of one colour.
inline std::string solidPNG(int width, int height, uint8_t r, uint8_t g, uint8_t b) {
    std::vector<uint8_t> rgba(size_t(width * height * 4));
    for (size_t i = 0; i < rgba.size(); i += 4) {
        rgba[i] = r;
        rgba[i + 1] = g;
        rgba[i + 2] = b;
        rgba[i + 3] = 255;
    }
    Ref<CGImage> image = CGImageCreateWithRGBA8(size_t(width), size_t(height), rgba.data(), true);
    Ref<NSData> png = ImageIOEncodePNG(image);
    return std::string(png->view());
}

inline bool near(CGPixelRGBA p, int r, int g, int b, int tolerance = 16) {
    return std::abs(p.r - r) <= tolerance && std::abs(p.g - g) <= tolerance && std::abs(p.b - b) <= tolerance;
}

inline std::string describe(CGPixelRGBA p) {
    return "rgb(" + std::to_string(p.r) + "," + std::to_string(p.g) + "," + std::to_string(p.b) + ")";
}

// A web view filling a controller's view on a screen.
struct WebScreen {
    host::ScreenHarness harness;
    Ref<UIViewController> controller = UIViewController::new_();
    Ref<WKWebView> web = WKWebView::new_();
    Ref<KZTWebTestDelegate> delegate = KZTWebTestDelegate::new_();

    explicit WebScreen(bool virtualClock = true)
        : harness(*host::knownDeviceProfile("iPhone SE (3rd generation)"), virtualClock) {
        controller->setView(web.get());
        web->setNavigationDelegate(delegate.get());
        harness.showViewController(controller);
    }
    // Waits (bounded) for the load in progress to end; true when it ended.
    bool waitForLoad(double seconds = 10) {
        bool ended = harness.runUntil([&] { return !web->isLoading(); }, seconds);
        harness.layout();
        return ended;
    }
    CGPixelRGBA pixel(CGFloat x, CGFloat y) {
        Ref<CGImage> image = harness.render();
        CGFloat k = harness.profile().scale;
        return CGImageGetPixelRGBA(image, size_t(std::floor(x * k)), size_t(std::floor(y * k)));
    }
    // The top of the page on the screen (below the bars and the status area).
    CGFloat top() { return web->scrollView()->adjustedContentInset().top; }
};

// Asks a web view for its archive and waits (bounded) for the answer.
struct ArchiveAnswer {
    bool answered = false;
    Ref<NSData> data;
    Ref<NSError> error;
};
inline ArchiveAnswer archiveOf(WKWebView* web, double seconds = 5) {
    auto answer = std::make_shared<ArchiveAnswer>();
    web->createWebArchiveData([answer](NSData* data, NSError* error) {
        answer->answered = true;
        answer->data = data;
        answer->error = error;
    });
    objc::runloop::runUntil([&] { return answer->answered; }, seconds);
    return *answer;
}

// The archive read back with the platform's property-list reader.
inline Ref<NSDictionary> readPlist(NSData* data) {
    if (!data) return nil;
    Ref<objc_object> plist = NSPropertyListSerialization::propertyListWithData(Ref<NSData>(data), NSPropertyListImmutable);
    return plist ? Ref<NSDictionary>(objc::dyn<NSDictionary>(plist.get())) : nil;
}
// The addresses of an archive's sub-resources.
inline std::vector<std::string> subresourceURLs(NSDictionary* archive) {
    std::vector<std::string> urls;
    auto* subs = archive ? archive->get<NSArray>("WebSubresources"_ns) : nullptr;
    if (subs)
        for (id item : subs->items())
            if (auto* d = objc::dyn<NSDictionary>(item))
                if (auto* u = d->get<NSString>("WebResourceURL"_ns)) urls.push_back(u->utf8());
    return urls;
}

}  // namespace webkit_test
