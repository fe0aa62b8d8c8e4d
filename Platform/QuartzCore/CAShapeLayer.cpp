#include "QuartzCore/CAShapeLayer.h"

#include <cmath>

#include "Foundation/NSArray.h"
#include "Foundation/NSValue.h"
#include "QuartzCore/CALayer_internal.h"

NSString* const kCAFillRuleNonZero = NSString::literal("non-zero");
NSString* const kCAFillRuleEvenOdd = NSString::literal("even-odd");
NSString* const kCALineJoinMiter = NSString::literal("miter");
NSString* const kCALineJoinRound = NSString::literal("round");
NSString* const kCALineJoinBevel = NSString::literal("bevel");
NSString* const kCALineCapButt = NSString::literal("butt");
NSString* const kCALineCapRound = NSString::literal("round");
NSString* const kCALineCapSquare = NSString::literal("square");

CAShapeLayer::CAShapeLayer() {
    shape.fillColor = CGColorGetConstantColor(kCGColorBlack);
    shape.fillRule = kCAFillRuleNonZero;
    shape.lineCap = kCALineCapButt;
    shape.lineJoin = kCALineJoinMiter;
}

Ref<CAShapeLayer> CAShapeLayer::layer() {
    return objc::ref_cast<CAShapeLayer>(objc::send(static_cast<id>(class_()), CALayer::sel::layer));
}

OBJC_IMPLEMENTATION(CAShapeLayer) {
    using SP = ShapeProps;
    using C = CAShapeLayer;
#define CA_SHAPE_REGISTER(T, get, Set) \
    ca::registerProperty<T, C, &C::shape, &SP::get>(cls, sel::get, sel::set##Set, NSString::literal(#get));
    CA_SHAPE_PROPERTIES(CA_SHAPE_REGISTER)
#undef CA_SHAPE_REGISTER
    objc::addMethod(cls, CALayer::sel::initWithLayer, [](CAShapeLayer* self, id other) -> Ref<CALayer> {
        Ref<CALayer> me = objc::sendSuper(self, CAShapeLayer::class_(), CALayer::sel::initWithLayer, other);
        auto* mine = objc::dyn<CAShapeLayer>(me.get());
        if (auto* o = objc::dyn<CAShapeLayer>(other); o && mine && o != mine) mine->shape = o->shape;
        return me;
    });
}

namespace {

// The part of the path's outline between the fractions start and end of its length (curves are
// flattened first).
Ref<CGPath> trimmedPath(CGPath* path, double start, double end) {
    auto lines = CGPathFlatten(path, 0.05);
    double total = 0;
    for (auto& pl : lines) {
        auto pts = pl.points;
        if (pl.closed && !pts.empty()) pts.push_back(pts.front());
        for (size_t i = 1; i < pts.size(); ++i) total += std::hypot(pts[i].x - pts[i - 1].x, pts[i].y - pts[i - 1].y);
    }
    Ref<CGMutablePath> out = CGPathCreateMutable();
    double from = start * total, to = end * total, at = 0;
    for (auto& pl : lines) {
        auto pts = pl.points;
        if (pl.closed && !pts.empty()) pts.push_back(pts.front());
        bool open = false;
        for (size_t i = 1; i < pts.size(); ++i) {
            CGPoint a = pts[i - 1], b = pts[i];
            double len = std::hypot(b.x - a.x, b.y - a.y);
            double s0 = std::max(from, at), s1 = std::min(to, at + len);
            if (len > 0 && s1 > s0) {
                auto lerp = [&](double s) {
                    double f = (s - at) / len;
                    return CGPointMake(a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f);
                };
                CGPoint p0 = lerp(s0), p1 = lerp(s1);
                if (!open) CGPathMoveToPoint(out, nullptr, p0.x, p0.y);
                CGPathAddLineToPoint(out, nullptr, p1.x, p1.y);
                open = s1 >= at + len;
            } else {
                open = false;
            }
            at += len;
        }
    }
    return out;
}

CGLineCap capFor(NSString* s) {
    if (s && s->isEqualToString("round")) return kCGLineCapRound;
    if (s && s->isEqualToString("square")) return kCGLineCapSquare;
    return kCGLineCapButt;
}
CGLineJoin joinFor(NSString* s) {
    if (s && s->isEqualToString("round")) return kCGLineJoinRound;
    if (s && s->isEqualToString("bevel")) return kCGLineJoinBevel;
    return kCGLineJoinMiter;
}

}  // namespace

namespace ca {

void drawShapeContent(CAShapeLayer* layer, CGContextRef ctx) {
    auto& sp = layer->shape;
    if (CGPathIsEmpty(sp.path)) return;
    if (sp.fillColor && CGColorGetAlpha(sp.fillColor) > 0) {
        CGContextSetFillColorWithColor(ctx, sp.fillColor);
        CGContextBeginPath(ctx);
        CGContextAddPath(ctx, sp.path);
        if (sp.fillRule && sp.fillRule->isEqualToString("even-odd")) CGContextEOFillPath(ctx);
        else CGContextFillPath(ctx);
    }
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
        for (id o : *sp.lineDashPattern)
            if (auto* n = objc::dyn<NSNumber>(o)) dash.push_back(n->doubleValue());
        CGContextSetLineDash(ctx, sp.lineDashPhase, dash.data(), dash.size());
    }
    CGContextBeginPath(ctx);
    Ref<CGPath> path = start > 0 || end < 1 ? trimmedPath(sp.path, start, end) : Ref<CGPath>(sp.path);
    CGContextAddPath(ctx, path);
    CGContextStrokePath(ctx);
    CGContextRestoreGState(ctx);
}

}  // namespace ca
