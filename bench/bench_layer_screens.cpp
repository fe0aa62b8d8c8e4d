// Rendering the layer screens' scenes at the device's scale (3x), one frame per iteration: the
// shadow-path recipes with their blurred shadows and without blur (radius 0), and the shape-layer
// scene (shapes, a dash, gradients, a mask), each against cairo filling the same paths with no blur
// into a bitmap of the same size. A last family shadows squares of growing side, to show that the
// blur's cost follows the shadowed area (time per pixel stays flat).
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <vector>

#include "Foundation/NSArray.h"
#include "Foundation/NSValue.h"
#include "QuartzCore/QuartzCore.h"
#include "objc/runtime.h"

namespace {

// Sizes are in points: at scale 3 the bitmap is 1170 x 2532 pixels, for the layer renderer and for
// cairo alike.
constexpr CGFloat kScale = 3, kScreensWidth = 390, kHeight = 844;

// The path is left open. A fill closes it implicitly, but a stroke does not, so callers that
// stroke an outline repeat its first point at the end. An empty list gives an empty path.
Ref<CGPath> polygon(std::initializer_list<CGPoint> points) {
    Ref<CGMutablePath> p = CGPathCreateMutable();
    bool first = true;
    for (CGPoint q : points) {
        if (first) CGPathMoveToPoint(p, nullptr, q.x, q.y);
        else CGPathAddLineToPoint(p, nullptr, q.x, q.y);
        first = false;
    }
    return p;
}

// The seven recipes' paths for a view of w x h, in the view's coordinates.
std::vector<Ref<CGPath>> recipePaths(CGFloat w, CGFloat h) {
    // The order is a contract: callers pick a recipe by its index, 0 to 6, and pair it with the
    // frame of the same index.
    std::vector<Ref<CGPath>> out;
    out.push_back(CGPathCreateWithEllipseInRect(CGRectMake(-20, h - 8, w + 40, 20), nullptr));
    out.push_back(CGPathCreateWithEllipseInRect(CGRectMake(-20, h - 8 + 20, w + 40, 20), nullptr));
    out.push_back(CGPathCreateWithEllipseInRect(CGRectMake(10, h - 4 + 40, w - 20, 10), nullptr));
    // A trapezoid widening downwards. For a 130 x 80 view the top edge runs from 2.5 to 127.5 at y
    // 77.5 and the bottom edge from -32.5 to 162.5 at y 120.
    out.push_back(polygon({{2.5, h - 2.5}, {w - 2.5, h - 2.5}, {w * 1.25, h + h * 0.5}, {w * -0.25, h + h * 0.5}}));
    // The same idea slanted to the left: for a width of 130 the bottom edge runs from -76 to 106.
    out.push_back(polygon({{2.5, h - 2.5}, {w, h - 2.5}, {w * 1.2 - 50, h + h * 0.5}, {w * (1 - 1.2) - 50, h + h * 0.5}}));
    // A long diagonal band whose far corners lie well outside the 390 x 844 canvas, so most of its
    // area is clipped.
    out.push_back(polygon({{0, h}, {w, h}, {w + 2000, 2000}, {2000, 2000}}));
    Ref<CGMutablePath> curved = CGPathCreateMutable();
    CGPathMoveToPoint(curved, nullptr, 5, 0);
    CGPathAddLineToPoint(curved, nullptr, w - 5, 0);
    CGPathAddLineToPoint(curved, nullptr, w - 5, h + 20);
    // The bottom edge bows upwards: for a height of 80 it starts and ends at y 100 and rises to
    // 81.25 in the middle. The left side is left for the fill to close.
    CGPathAddCurveToPoint(curved, nullptr, w, h - 5, 0, h - 5, 5, h + 20);
    out.push_back(curved);
    return out;
}

// The path's elements as cairo's (lines and cubic curves are all these paths hold).
void addToCairo(cairo_t* cr, CGPath* path) {
    // An element of another type, such as a quadratic curve, would be skipped silently, so a
    // recipe that uses one needs a branch here.
    for (const auto& e : path->elements()) {
        if (e.type == kCGPathElementMoveToPoint) cairo_move_to(cr, e.points[0].x, e.points[0].y);
        else if (e.type == kCGPathElementAddLineToPoint) cairo_line_to(cr, e.points[0].x, e.points[0].y);
        else if (e.type == kCGPathElementAddCurveToPoint)
            cairo_curve_to(cr, e.points[0].x, e.points[0].y, e.points[1].x, e.points[1].y, e.points[2].x, e.points[2].y);
        else if (e.type == kCGPathElementCloseSubpath) cairo_close_path(cr);
    }
}

// Two columns and four rows, filled row by row: index 3 lands at (220, 230) and index 6 at (40,
// 610), so all seven views fit the canvas. The layer scene and the cairo loop share it to keep
// their shapes in the same places.
CGRect recipeFrame(int i) { return CGRectMake(40 + (i % 2) * 180, 40 + (i / 2) * 190, 130, 80); }

Ref<CALayer> shadowScene(bool blurred) {
    objc::loadImages();
    Ref<CALayer> root = CALayer::layer();
    root->setBounds(CGRectMake(0, 0, kScreensWidth, kHeight));
    Ref white = CGColorCreateGenericRGB(1, 1, 1, 1), orange = CGColorCreateGenericRGB(1, 0.6, 0, 1);
    root->setBackgroundColor(white);
    for (int i = 0; i < 7; ++i) {
        Ref<CALayer> view = CALayer::layer();
        CGRect f = recipeFrame(i);
        view->setFrame(f);
        view->setBackgroundColor(orange);
        // All seven paths are built to take one, which costs the measurement nothing because
        // scenes are made before the timed loop.
        view->setShadowPath(recipePaths(f.size.width, f.size.height)[size_t(i)]);
        // With radius 0 the shadow is still drawn, with hard edges, so the two variants differ in
        // the blur alone.
        view->setShadowRadius(blurred ? 5 : 0);
        view->setShadowOpacity(0.4f);
        root->addSublayer(view);
    }
    return root;
}

Ref<CALayer> shapeScene() {
    objc::loadImages();
    Ref<CALayer> root = CALayer::layer();
    root->setBounds(CGRectMake(0, 0, kScreensWidth, kHeight));
    Ref<CALayer> container = CALayer::layer();
    container->setFrame(CGRectMake(95, 80, 200, 200));
    root->addSublayer(container);
    auto rgb = [](double r, double g, double b, double a = 1) { return CGColorCreateGenericRGB(r, g, b, a); };
    Ref square = polygon({{0, 0}, {200, 0}, {200, 200}, {0, 200}, {0, 0}});
    Ref triangle = polygon({{0, 200}, {100, 0}, {200, 200}, {0, 200}});
    Ref circle = CGPathCreateWithEllipseInRect(CGRectMake(50, 100, 100, 100), nullptr);
    // Each shape goes on top of those added before it. The layer is returned so that the caller
    // can still change it once it is in the tree.
    auto shape = [&](const Ref<CGPath>& path, const Ref<CGColor>& stroke, const Ref<CGColor>& fill, CGFloat width) {
        Ref<CAShapeLayer> s = CAShapeLayer::layer();
        s->setPath(path);
        s->setStrokeColor(stroke);
        s->setFillColor(fill);
        s->setLineWidth(width);
        container->addSublayer(s);
        return s;
    };
    shape(square, rgb(0, 0, 0), rgb(1, 0.5, 0), 3);
    shape(triangle, rgb(1, 0, 0), rgb(0, 0, 0), 3);
    Ref dashed = shape(circle, rgb(0, 0, 0), rgb(0, 1, 0), 3);
    // Lengths alternate between drawn and skipped: 1.5 on, 2 off, 1 on, 3 off. The pattern repeats
    // every 7.5 points, about 42 times around this circle.
    Ref dash = NSArray::of(NSNumber::numberWithDouble(1.5), NSNumber::numberWithDouble(2), NSNumber::numberWithDouble(1),
                           NSNumber::numberWithDouble(3));
    dashed->setLineDashPattern(dash);
    // A null fill leaves the inside empty, so only the 5-point stroke shows.
    Ref ring = shape(circle, rgb(1, 0.18, 0.33), nullptr, 5);
    ring->setPosition(CGPointMake(40, 350));
    // The gradients are stacked below the container's 200 points, at y 225 and 450, and show
    // because the container does not clip its sublayers.
    for (int i = 0; i < 2; ++i) {
        Ref<CAGradientLayer> g = CAGradientLayer::layer();
        Ref colors = NSArray::of(rgb(i, 0, 1 - i, 0.5), rgb(0.5 * i, 1 - i, 1 - 0.5 * i, 0.7));
        g->setColors(colors);
        // Start and end are fractions of the layer's size, so the colours blend over a short
        // diagonal of 20 x 22.5 points and stay flat on either side of it.
        g->setStartPoint(CGPointMake(0.5, 0.6));
        g->setEndPoint(CGPointMake(0.6, 0.7));
        g->setFrame(CGRectMake(0, 225 * (i + 1), 200, 225));
        // The mask's oval is in the gradient's own coordinates and leaves an 80 x 80 point spot of
        // the second gradient visible.
        if (i == 1) {
            Ref<CAShapeLayer> mask = CAShapeLayer::layer();
            Ref oval = CGPathCreateWithEllipseInRect(CGRectMake(10, 20, 80, 80), nullptr);
            mask->setPath(oval);
            g->setMask(mask);
        }
        container->addSublayer(g);
    }
    return root;
}

void renderLoop(benchmark::State& state, CALayer* root) {
    for (auto _ : state) {
        Ref<CGImage> img = CALayerRenderToImage(root, CGSizeMake(kScreensWidth, kHeight), kScale);
        benchmark::DoNotOptimize(img.get());
    }
}

// Cairo fills each path once (the shadow's colour, no blur) into a bitmap of the same size.
void cairoLoop(benchmark::State& state, const std::vector<std::pair<CGRect, Ref<CGPath>>>& paths) {
    int w = int(kScreensWidth * kScale), h = int(kHeight * kScale);
    for (auto _ : state) {
        // The surface is created inside the timed loop because the layer renderer also yields a
        // new image per iteration.
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        cairo_t* cr = cairo_create(s);
        cairo_scale(cr, kScale, kScale);
        for (auto& [frame, path] : paths) {
            // Save and restore confine the translation to one recipe; without them the offsets
            // would add up from path to path.
            cairo_save(cr);
            cairo_translate(cr, frame.origin.x, frame.origin.y);
            cairo_new_path(cr);
            addToCairo(cr, path);
            // The alpha matches the layers' shadow opacity of 0.4.
            cairo_set_source_rgba(cr, 0, 0, 0, 0.4);
            cairo_fill(cr);
            // The view's body is filled after its shadow, so it covers the part of the shadow
            // beneath it, as in the layer scene.
            cairo_rectangle(cr, 0, 0, frame.size.width, frame.size.height);
            cairo_set_source_rgb(cr, 1, 0.6, 0);
            cairo_fill(cr);
            cairo_restore(cr);
        }
        cairo_destroy(cr);
        // Cairo requires a flush before the surface's pixels are accessed directly.
        cairo_surface_flush(s);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(s));
        cairo_surface_destroy(s);
    }
}

void BM_ShadowRecipesBlurred(benchmark::State& state) {
    Ref root = shadowScene(true);
    renderLoop(state, root);
}
void BM_ShadowRecipesUnblurred(benchmark::State& state) {
    Ref root = shadowScene(false);
    renderLoop(state, root);
}
void BM_ShadowRecipesCairoNoBlur(benchmark::State& state) {
    std::vector<std::pair<CGRect, Ref<CGPath>>> paths;
    for (int i = 0; i < 7; ++i) {
        CGRect f = recipeFrame(i);
        paths.push_back({f, recipePaths(f.size.width, f.size.height)[size_t(i)]});
    }
    cairoLoop(state, paths);
}
void BM_ShapeScreen(benchmark::State& state) {
    Ref root = shapeScene();
    renderLoop(state, root);
}

// A blurred shadow of a square of the given side (points); the counter is the time per shadowed
// pixel, flat when the blur is linear in the area.
void BM_BlurredShadowBySide(benchmark::State& state) {
    objc::loadImages();
    CGFloat side = CGFloat(state.range(0));
    Ref<CALayer> root = CALayer::layer();
    root->setBounds(CGRectMake(0, 0, kScreensWidth, kHeight));
    Ref<CALayer> l = CALayer::layer();
    l->setFrame(CGRectMake(10, 10, side, side));
    Ref path = CGPathCreateWithRect(CGRectMake(0, 0, side, side), nullptr);
    l->setShadowPath(path);
    l->setShadowRadius(8);
    l->setShadowOpacity(1);
    root->addSublayer(l);
    renderLoop(state, root);
    // The shadowed area is taken as the square plus 32 points on each side, four times the radius
    // of 8, in pixels. A side of 60 gives 124 x 124 x 9 = 138,384.
    double area = double(side + 64) * double(side + 64) * kScale * kScale;
    // The pixels of all iterations are divided by the elapsed time and the rate is inverted, which
    // gives time per pixel whatever the iteration count.
    state.counters["ns_per_pixel"] = benchmark::Counter(area * double(state.iterations()),
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(BM_ShadowRecipesBlurred)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShadowRecipesUnblurred)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShadowRecipesCairoNoBlur)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShapeScreen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlurredShadowBySide)->Arg(60)->Arg(120)->Arg(240)->Unit(benchmark::kMillisecond);
