// The web view's cost per page: load, lay out and render the catalogue's longest bundled page (the
// long article) in a web view, against litehtml's own layout and draw of the same page and viewport
// (the engine's document, without the view, its load or its layers).
#include <benchmark/benchmark.h>

#include "CoreGraphics/CGContext.h"
#include "Foundation/NSData.h"
#include "Foundation/NSRunLoop.h"
#include "UIKit/UIGraphics.h"
#include "UIKit/UIImage.h"
#include "UIKit/UIScreen.h"
#include "WebKit/WKHTMLDocument.h"
#include "WebKit/WKWebView.h"

namespace {

constexpr const char* kPage = BENCH_SOURCE_DIR "/../KZTTestApp/Web/wikipediatestautomation.html";
constexpr CGFloat kWidth = 390, kHeight = 844;

void BM_WebViewLoadLayoutRender(benchmark::State& state) {
    Ref<NSURL> page = NSURL::fileURLWithPath(std::string(kPage));
    Ref<NSURL> folder = page->URLByDeletingLastPathComponent();
    CGFloat height = 0;
    for (auto _ : state) {
        Ref<WKWebView> web = WKWebView::webView(CGRectMake(0, 0, kWidth, kHeight), WKWebViewConfiguration::new_());
        web->loadFileURL(page, folder);
        objc::runloop::runUntil([&] { return !web->isLoading(); }, 10);
        web->layoutIfNeeded();
        UIGraphicsBeginImageContextWithOptions(CGSizeMake(kWidth, kHeight), true, UIScreen::mainScreen()->scale());
        objc::send(web.get(), UIView::sel::drawViewHierarchyInRect_afterScreenUpdates, CGRectMake(0, 0, kWidth, kHeight), true);
        Ref<UIImage> image = UIGraphicsGetImageFromCurrentImageContext();
        UIGraphicsEndImageContext();
        benchmark::DoNotOptimize(image.get());
        height = web->scrollView()->contentSize().height;
    }
    state.counters["page_height"] = height;
}
BENCHMARK(BM_WebViewLoadLayoutRender)->Unit(benchmark::kMillisecond);

void BM_LitehtmlLayoutAndDraw(benchmark::State& state) {
    Ref<NSData> html = NSData::dataWithContentsOfFile(NSString::stringWithUTF8String(kPage));
    Ref<NSURL> page = NSURL::fileURLWithPath(std::string(kPage));
    CGFloat height = 0;
    // At the screen's scale, as the web view's content view draws.
    CGFloat scale = UIScreen::mainScreen()->scale();
    for (auto _ : state) {
        webkit::HTMLDocument document(html ? html->view() : std::string_view(), page, [](NSURL*) { return Ref<NSData>(); });
        document.layout(kWidth, kHeight);
        Ref<CGContext> context = CGBitmapContextCreate(nullptr, size_t(kWidth * scale), size_t(kHeight * scale), 8, 0, nullptr,
                                                       kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Little);
        CGContextScaleCTM(context.get(), scale, scale);
        document.draw(context.get(), CGRectMake(0, 0, kWidth, kHeight), CGRectMake(0, 0, kWidth, kHeight));
        benchmark::DoNotOptimize(CGBitmapContextGetData(context.get()));
        height = document.contentSize().height;
    }
    state.counters["page_height"] = height;
    state.counters["scale"] = scale;
}
BENCHMARK(BM_LitehtmlLayoutAndDraw)->Unit(benchmark::kMillisecond);

}  // namespace
