/*
 * Keeps a layer's path, fill and stroke settings and draws them into a Core Graphics context. The
 * property setters go through the base layer's storing code, so a change can run an action, and
 * copying a layer carries the shape settings along with the base ones. Drawing reads those
 * settings, fills first, then strokes either the whole path or the part of its length that
 * strokeStart and strokeEnd select.
 */
#include "QuartzCore/CAShapeLayer.h"

#include <cmath>

#include "Foundation/NSArray.h"
#include "Foundation/NSValue.h"
#include "QuartzCore/CALayer_internal.h"

// Compared by text further down, so an equal string from elsewhere selects the same style.
NSString* const kCAFillRuleNonZero = NSString::literal("non-zero");
NSString* const kCAFillRuleEvenOdd = NSString::literal("even-odd");
NSString* const kCALineJoinMiter = NSString::literal("miter");
NSString* const kCALineJoinRound = NSString::literal("round");
NSString* const kCALineJoinBevel = NSString::literal("bevel");
NSString* const kCALineCapButt = NSString::literal("butt");
NSString* const kCALineCapRound = NSString::literal("round");
NSString* const kCALineCapSquare = NSString::literal("square");

CAShapeLayer::CAShapeLayer() {
    shape_.fillColor = CGColorGetConstantColor(kCGColorBlack);
    shape_.fillRule = kCAFillRuleNonZero;
    shape_.lineCap = kCALineCapButt;
    shape_.lineJoin = kCALineJoinMiter;
}

Ref<CAShapeLayer> CAShapeLayer::layer() {
    return objc::ref_cast<CAShapeLayer>(objc::send(static_cast<id>(class_()), CALayer::sel::layer));
}

struct CAShapeLayer::Impl {
// The getter's name serves as member name and action key too, so renaming a member changes the key
// its setter reports.
#define CA_SHAPE_STORED_BODY(T, get, Set) CA_STORED_PROPERTY_BODIES(CAShapeLayer, self->shape_, T, get, Set, get)
    CA_SHAPE_PROPERTIES(CA_SHAPE_STORED_BODY)
#undef CA_SHAPE_STORED_BODY

    static Ref<CALayer> initWithLayer(CAShapeLayer* self, id other) {
        // The base class copies its own properties first; the shape settings are added only when
        // the source is a different shape layer, so a plain layer as source leaves the defaults.
        Ref<CALayer> me = objc::sendSuper(self, CAShapeLayer::class_(), CALayer::sel::initWithLayer, other);
        auto* mine = objc::dyn<CAShapeLayer>(me.get());
        if (auto* o = objc::dyn<CAShapeLayer>(other); o && mine && o != mine) mine->shape_ = o->shape_;
        return me;
    }

    static void drawContent(CAShapeLayer* layer, CGContextRef ctx);
};

OBJC_IMPLEMENTATION(CAShapeLayer) {
#define CA_SHAPE_ROWS(T, get, Set) CA_STORED_PROPERTY_ROWS(T, get, Set, get)
    objc::methods(cls, {
        CA_SHAPE_PROPERTIES(CA_SHAPE_ROWS)
        OBJC_METHOD(initWithLayer),
    });
#undef CA_SHAPE_ROWS
}

namespace {

// How far the flattened outline of a trimmed path may stray from its curves, in points.
constexpr CGFloat kTrimFlatness = 0.05;

// The part of the path's outline between the fractions start and end of its length (curves are
// flattened first).
Ref<CGPath> trimmedPath(CGPath* path, double start, double end) {
    auto lines = CGPathFlatten(path, kTrimFlatness);
    double total = 0;
    for (auto& pl : lines) {
        auto pts = pl.points;
        // The closing edge is made explicit, so it counts towards the length and can be trimmed
        // like the others.
        if (pl.closed && !pts.empty()) pts.push_back(pts.front());
        for (size_t i = 1; i < pts.size(); ++i) total += std::hypot(pts[i].x - pts[i - 1].x, pts[i].y - pts[i - 1].y);
    }
    Ref<CGMutablePath> out = CGPathCreateMutable();
    // Distances run on across subpaths: with two of length 10, start 0.5 gives from = 10 and skips
    // the first entirely. For a single line (0,0), (10,0), (10,10) with 0.25 to 0.75, the result
    // runs (5,0), (10,0), (10,5).
    double from = start * total, to = end * total, at = 0;
    for (auto& pl : lines) {
        auto pts = pl.points;
        if (pl.closed && !pts.empty()) pts.push_back(pts.front());
        // Reset for each subpath, so that no line bridges the gap between two of them.
        bool open = false;
        for (size_t i = 1; i < pts.size(); ++i) {
            CGPoint a = pts[i - 1], b = pts[i];
            double len = std::hypot(b.x - a.x, b.y - a.y);
            double s0 = std::max(from, at), s1 = std::min(to, at + len);
            // Also keeps the division by len in lerp away from zero.
            if (len > 0 && s1 > s0) {
                auto lerp = [&](double s) {
                    double f = (s - at) / len;
                    return CGPointMake(a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f);
                };
                CGPoint p0 = lerp(s0), p1 = lerp(s1);
                if (!open) CGPathMoveToPoint(out, nullptr, p0.x, p0.y);
                CGPathAddLineToPoint(out, nullptr, p1.x, p1.y);
                // The next segment continues this line only if the piece reached the segment's
                // end; a fresh move there would replace the corner's join with two caps.
                open = s1 >= at + len;
            } else {
                open = false;
            }
            at += len;
        }
    }
    return out;
}

// Nil or an unknown name falls back to butt, as joinFor falls back to miter.
CGLineCap capFor(NSString* s) {
    if (s && s->isEqualToString(kCALineCapRound)) return kCGLineCapRound;
    if (s && s->isEqualToString(kCALineCapSquare)) return kCGLineCapSquare;
    return kCGLineCapButt;
}
CGLineJoin joinFor(NSString* s) {
    if (s && s->isEqualToString(kCALineJoinRound)) return kCGLineJoinRound;
    if (s && s->isEqualToString(kCALineJoinBevel)) return kCGLineJoinBevel;
    return kCGLineJoinMiter;
}

}  // namespace

void CAShapeLayer::Impl::drawContent(CAShapeLayer* layer, CGContextRef ctx) {
    const ShapeProps& sp = layer->shape_;
    if (CGPathIsEmpty(sp.path)) return;
    if (sp.fillColor && CGColorGetAlpha(sp.fillColor) > 0) {
        CGContextSetFillColorWithColor(ctx, sp.fillColor);
        CGContextBeginPath(ctx);
        CGContextAddPath(ctx, sp.path);
        if (sp.fillRule && sp.fillRule->isEqualToString(kCAFillRuleEvenOdd)) CGContextEOFillPath(ctx);
        else CGContextFillPath(ctx);
    }
    // The trim affects the stroke alone; the fill above always covers the whole path. Out-of-range
    // values are clamped, so 1.5 acts as 1, and a start at or past the end strokes nothing.
    double start = std::clamp(sp.strokeStart, 0.0, 1.0), end = std::clamp(sp.strokeEnd, 0.0, 1.0);
    if (!sp.strokeColor || sp.lineWidth <= 0 || end <= start) return;
    CGContextSaveGState(ctx);
    CGContextSetStrokeColorWithColor(ctx, sp.strokeColor);
    CGContextSetLineWidth(ctx, sp.lineWidth);
    CGContextSetMiterLimit(ctx, sp.miterLimit);
    CGContextSetLineCap(ctx, capFor(sp.lineCap));
    CGContextSetLineJoin(ctx, joinFor(sp.lineJoin));
    if (sp.lineDashPattern && sp.lineDashPattern->count() > 0) {
        std::vector<CGFloat> dash;
        // Entries that are not numbers are skipped. The dashes are laid along the trimmed outline,
        // so the pattern starts at its beginning.
        for (id o : *sp.lineDashPattern)
            if (auto* n = objc::dyn<NSNumber>(o)) dash.push_back(n->doubleValue());
        CGContextSetLineDash(ctx, sp.lineDashPhase, dash.data(), dash.size());
    }
    CGContextBeginPath(ctx);
    // An untrimmed path is stroked as it is, which keeps its true curves and its closed corners.
    Ref<CGPath> path = start > 0 || end < 1 ? trimmedPath(sp.path, start, end) : Ref<CGPath>(sp.path);
    CGContextAddPath(ctx, path);
    CGContextStrokePath(ctx);
    CGContextRestoreGState(ctx);
}

void ca::drawShapeContent(CAShapeLayer* layer, CGContextRef ctx) { CAShapeLayer::Impl::drawContent(layer, ctx); }
