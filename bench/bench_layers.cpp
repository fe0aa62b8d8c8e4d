// Rendering a tree of 1,000 layers (shadows, rounded corners, text) into a 3x bitmap, and encoding
// the result as PNG.
#include <benchmark/benchmark.h>

#include "Foundation/NSData.h"
#include "ImageIO/ImageIO.h"
#include "QuartzCore/QuartzCore.h"
#include "objc/runtime.h"

namespace {

// 100 cards, each with a shadow, rounded corners, a border and nine sublayers (a gradient badge,
// a text layer and seven plain rows): 1,000 layers below the root.
Ref<CALayer> makeTree() {
    // Runs before the first layer is created. Both benchmarks reach it through makeTree, so each
    // one still gets it when a filter runs it alone.
    objc::loadImages();
    Ref<CALayer> root = CALayer::layer();
    root->setBounds(CGRectMake(0, 0, 390, 844));
    Ref genericRGB = CGColorCreateGenericRGB(0.95, 0.95, 0.97, 1);
    root->setBackgroundColor(genericRGB);
    for (int i = 0; i < 100; ++i) {
        Ref<CALayer> card = CALayer::layer();
        // Integer division puts two cards on each line, at x 10 and 200, and each line starts only
        // 16.5 points below the one before while a card is 60 high. The cards therefore overlap:
        // card 99 sits at x 200, y 10 + 49 * 16.5 = 818.5, and reaches past the bottom edge at
        // 844.
        card->setFrame(CGRectMake(10 + (i % 2) * 190, 10 + (i / 2) * 16.5, 180, 60));
        Ref genericRGB = CGColorCreateGenericRGB(1, 1, 1, 1);
        card->setBackgroundColor(genericRGB);
        card->setCornerRadius(10);
        card->setShadowOpacity(0.3f);
        card->setShadowRadius(4);
        card->setShadowOffset(CGSizeMake(0, 2));
        card->setBorderWidth(0.5);
        Ref<CAGradientLayer> badge = CAGradientLayer::layer();
        badge->setFrame(CGRectMake(6, 6, 24, 24));
        // Half of the 24-point side, so the badge is a circle; masking to bounds makes the
        // gradient follow it.
        badge->setCornerRadius(12);
        badge->setMasksToBounds(true);
        Ref colors = NSArray::of(CGColorCreateGenericRGB(1, 0.4, 0, 1), CGColorCreateGenericRGB(0.6, 0, 1, 1));
        badge->setColors(colors);
        card->addSublayer(badge);
        Ref<CATextLayer> title = CATextLayer::layer();
        title->setFrame(CGRectMake(36, 6, 140, 20));
        Ref rowTitle = NSStr("Row " + std::to_string(i));
        title->setString(rowTitle);
        title->setFontSize(14);
        Ref titleColor = CGColorCreateGenericRGB(0.1, 0.1, 0.1, 1);
        title->setForegroundColor(titleColor);
        card->addSublayer(title);
        for (int r = 0; r < 7; ++r) {
            Ref<CALayer> line = CALayer::layer();
            // Seven thin bars, each 10 points shorter than the last: r = 0 is 130 wide at y 30, r
            // = 6 is 70 wide at y 54, which ends at 56 and stays inside the 60-point card.
            line->setFrame(CGRectMake(36, 30 + r * 4, 130 - r * 10, 2));
            Ref genericRGB = CGColorCreateGenericRGB(0.7, 0.7, 0.75, 1);
            line->setBackgroundColor(genericRGB);
            line->setCornerRadius(1);
            card->addSublayer(line);
        }
        root->addSublayer(card);
    }
    return root;
}

void BM_RenderLayerTree1000At3x(benchmark::State& state) {
    // Built once, outside the timed loop. Each iteration then renders 390 x 844 points at scale 3,
    // or 1170 x 2532 pixels.
    Ref<CALayer> root = makeTree();
    for (auto _ : state) {
        Ref<CGImage> img = CALayerRenderToImage(root, CGSizeMake(390, 844), 3);
        benchmark::DoNotOptimize(img.get());
    }
}
BENCHMARK(BM_RenderLayerTree1000At3x)->Unit(benchmark::kMillisecond);

void BM_EncodeLayerTreePNG(benchmark::State& state) {
    Ref<CALayer> root = makeTree();
    // The render happens once before the loop, so only the encoding of this one image is timed.
    Ref<CGImage> img = CALayerRenderToImage(root, CGSizeMake(390, 844), 3);
    for (auto _ : state) {
        Ref<NSData> png = ImageIOEncodePNG(img);
        benchmark::DoNotOptimize(png.get());
    }
}
BENCHMARK(BM_EncodeLayerTreePNG)->Unit(benchmark::kMillisecond);

}  // namespace
