// PNG encoding of a full-screen bitmap (1170 x 2532, a large phone screen at 3x): our encoder
// (ImageIO over libspng, unpremultiplying to straight RGBA) against cairo's own PNG writer on the
// same pixels.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cmath>
#include <vector>

#include "CoreGraphics/CGContext.h"
#include "Foundation/NSData.h"
#include "ImageIO/ImageIO.h"

namespace {

// Encodes one drawn picture to PNG in two ways and reports the time, the pixel rate and the
// encoded size of each. Both benchmarks take the same cached bitmap, one passing it to
// ImageIOEncodePNG and the other wrapping its pixels in a cairo surface that streams into a
// vector. Drawing happens before the timed loops.
constexpr size_t kPngWidth = 1170, kPngHeight = 2532;

// A screen-like picture: a gradient background, cards with shadows, translucent circles and
// thin stripes standing in for text.
Ref<CGImage> pngScreenPicture() {
    // The static initialiser draws on the first call only; later calls return the same image.
    static Ref<CGImage> image = [] {
        Ref space = CGColorSpaceCreateDeviceRGB();
        // Premultiplied alpha first in little-endian 32-bit words is the layout of
        // CAIRO_FORMAT_ARGB32 on a little-endian machine, which lets the cairo benchmark use these
        // pixels unconverted.
        auto ctx = CGBitmapContextCreate(nullptr, kPngWidth, kPngHeight, 8, 0, space,
                                         kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Little);
        const CGFloat comps[] = {0.95, 0.96, 1.0, 1, 0.75, 0.82, 0.95, 1};
        auto g = CGGradientCreateWithColorComponents(space, comps, nullptr, 2);
        CGContextDrawLinearGradient(ctx, g, CGPointMake(0, 0), CGPointMake(0, kPngHeight), 0);
        for (int i = 0; i < 12; ++i) {
            // Cards are 170 high at a pitch of 200, so the last one (i = 11) spans 2320 to 2490
            // and stays inside the 2532 rows.
            CGRect card = CGRectMake(60, 120 + i * 200, kPngWidth - 120, 170);
            // The saved state confines the shadow to the card; otherwise the circle and stripes
            // would cast one too.
            CGContextSaveGState(ctx);
            Ref color = CGColorCreateGenericGray(0, 0.35);
            CGContextSetShadowWithColor(ctx, CGSizeMake(0, -6), 18, color);
            CGContextSetRGBFillColor(ctx, 1, 1, 1, 1);
            Ref path = CGPathCreateWithRoundedRect(card, 24, 24, nullptr);
            CGContextAddPath(ctx, path);
            CGContextFillPath(ctx);
            CGContextRestoreGState(ctx);
            CGContextSetRGBFillColor(ctx, 0.1 + 0.07 * i, 0.4, 0.8 - 0.05 * i, 0.8);
            CGContextFillEllipseInRect(ctx, CGRectMake(90, card.origin.y + 35, 100, 100));
            CGContextSetRGBFillColor(ctx, 0.2, 0.2, 0.25, 1);
            for (int line = 0; line < 4; ++line)
                for (int word = 0; word < 9; ++word)
                    CGContextFillRect(ctx, CGRectMake(230 + word * 90 + (line * 37 % 23), card.origin.y + 30 + line * 32,
                                                      40 + (word * 13 + line * 7) % 40, 14));
        }
        return CGBitmapContextCreateImage(ctx);
    }();
    return image;
}

void BM_PNG_ImageIO(benchmark::State& state) {
    auto img = pngScreenPicture();
    size_t bytes = 0;
    for (auto _ : state) {
        auto data = ImageIOEncodePNG(img);
        bytes = data->length();
        benchmark::DoNotOptimize(data.get());
    }
    state.counters["png_bytes"] = double(bytes);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kPngWidth * kPngHeight));
}
BENCHMARK(BM_PNG_ImageIO)->Unit(benchmark::kMillisecond);

// Cairo hands over the PNG in pieces; each is appended to the vector passed as closure.
cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::vector<unsigned char>*>(closure)->insert(static_cast<std::vector<unsigned char>*>(closure)->end(),
                                                              data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

void BM_PNG_CairoWriter(benchmark::State& state) {
    auto img = pngScreenPicture();
    // The surface borrows the pixels without copying, so img must outlive it. The stride, 1170 * 4
    // = 4680 bytes, requires rows without padding.
    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(img->pixelData())), CAIRO_FORMAT_ARGB32, int(kPngWidth), int(kPngHeight),
        int(kPngWidth * 4));
    size_t bytes = 0;
    for (auto _ : state) {
        // A fresh vector per pass, so its growth is part of the measured time.
        std::vector<unsigned char> out;
        cairo_surface_write_to_png_stream(surface, appendBytes, &out);
        bytes = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    cairo_surface_destroy(surface);
    state.counters["png_bytes"] = double(bytes);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kPngWidth * kPngHeight));
}
BENCHMARK(BM_PNG_CairoWriter)->Unit(benchmark::kMillisecond);

}  // namespace
