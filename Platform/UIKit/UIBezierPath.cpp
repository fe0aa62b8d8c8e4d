// UIBezierPath: paths with line attributes, drawing and archiving.
#include "UIKit/UIBezierPath.h"

#include <cmath>
#include <cstring>

#include "CoreGraphics/CGGeometry+Functions.h"
#include "Foundation/NSArray.h"
#include "Foundation/NSData.h"
#include "Foundation/NSKeyedArchiver.h"
#include "Foundation/NSValue.h"
#include "UIKit/UIGraphics.h"

// Builds vector paths on a Core Graphics mutable path and draws, clips, copies, reverses and
// archives them. The factories start from an empty path and append elements to it, or replace it
// with a copy of a given path. Drawing takes the current graphics context, applies the blend mode,
// alpha and, for strokes, the line attributes inside a saved graphics state, and adds the path to
// the context. The methods pass path_ straight to Core Graphics, so code that replaces it puts a
// new path there, not null. The Impl struct holds the bodies that run when a message such as fill
// or copy is sent.
Ref<UIBezierPath> UIBezierPath::bezierPath() { return objc::ref_cast<UIBezierPath>(alloc()->init()); }

Ref<UIBezierPath> UIBezierPath::bezierPathWithRect(CGRect rect) {
    Ref<UIBezierPath> p = bezierPath();
    CGPathAddRect(p->path_, nullptr, rect);
    return p;
}

Ref<UIBezierPath> UIBezierPath::bezierPathWithOvalInRect(CGRect rect) {
    Ref<UIBezierPath> p = bezierPath();
    CGPathAddEllipseInRect(p->path_, nullptr, rect);
    return p;
}

Ref<UIBezierPath> UIBezierPath::bezierPathWithRoundedRect(CGRect rect, CGFloat radius) {
    return bezierPathWithRoundedRect(rect, UIRectCornerAllCorners, CGSizeMake(radius, radius));
}

// The outline runs along the top, right, bottom and left edges, stopping short of each rounded
// corner by r and bridging the gap with a quarter arc. A corner missing from the mask gets a
// radius of 0, so the two edges meet in its point and no arc is added.
Ref<UIBezierPath> UIBezierPath::bezierPathWithRoundedRect(CGRect rect, unsigned long corners, CGSize radii) {
    Ref<UIBezierPath> p = bezierPath();
    // Standardizing makes width and height non-negative; otherwise the clamp below could get an
    // upper bound under its lower one.
    rect = CGRectStandardize(rect);
    CGFloat rx = std::clamp(radii.width, 0.0, rect.size.width / 2), ry = std::clamp(radii.height, 0.0, rect.size.height / 2);
    // The corners are circular, so the smaller clamped radius serves both axes. For a 100 by 20
    // rectangle with radii 15 by 15, rx is 15, ry is cut to 10 and r becomes 10.
    CGFloat r = std::min(rx, ry);
    CGFloat x0 = rect.origin.x, y0 = rect.origin.y, x1 = x0 + rect.size.width, y1 = y0 + rect.size.height;
    auto rad = [&](unsigned long corner) { return (corners & corner) ? r : 0.0; };
    CGMutablePathRef m = p->path_;
    CGPathMoveToPoint(m, nullptr, x0 + rad(UIRectCornerTopLeft), y0);
    CGPathAddLineToPoint(m, nullptr, x1 - rad(UIRectCornerTopRight), y0);
    // With y growing downwards, -M_PI / 2 points to the top and angles increase towards the right
    // edge, so this arc ends exactly where the right edge starts.
    if (rad(UIRectCornerTopRight) > 0) CGPathAddArc(m, nullptr, x1 - r, y0 + r, r, -M_PI / 2, 0, false);
    CGPathAddLineToPoint(m, nullptr, x1, y1 - rad(UIRectCornerBottomRight));
    if (rad(UIRectCornerBottomRight) > 0) CGPathAddArc(m, nullptr, x1 - r, y1 - r, r, 0, M_PI / 2, false);
    CGPathAddLineToPoint(m, nullptr, x0 + rad(UIRectCornerBottomLeft), y1);
    if (rad(UIRectCornerBottomLeft) > 0) CGPathAddArc(m, nullptr, x0 + r, y1 - r, r, M_PI / 2, M_PI, false);
    CGPathAddLineToPoint(m, nullptr, x0, y0 + rad(UIRectCornerTopLeft));
    if (rad(UIRectCornerTopLeft) > 0) CGPathAddArc(m, nullptr, x0 + r, y0 + r, r, M_PI, 3 * M_PI / 2, false);
    CGPathCloseSubpath(m);
    return p;
}

Ref<UIBezierPath> UIBezierPath::bezierPathWithArcCenter(CGPoint c, CGFloat radius, CGFloat start, CGFloat end, bool clockwise) {
    Ref<UIBezierPath> p = bezierPath();
    p->addArcWithCenter(c, radius, start, end, clockwise);
    return p;
}

// Takes over the geometry alone: the line attributes of the new path stay at their defaults.
Ref<UIBezierPath> UIBezierPath::bezierPathWithCGPath(CGPathRef path) {
    Ref<UIBezierPath> p = bezierPath();
    p->setCGPath(path);
    return p;
}

void UIBezierPath::moveToPoint(CGPoint p) { CGPathMoveToPoint(path_, nullptr, p.x, p.y); }
void UIBezierPath::addLineToPoint(CGPoint p) { CGPathAddLineToPoint(path_, nullptr, p.x, p.y); }
// The end point comes first in this signature but last in the Core Graphics call, after both
// control points.
void UIBezierPath::addCurveToPoint(CGPoint e, CGPoint c1, CGPoint c2) {
    CGPathAddCurveToPoint(path_, nullptr, c1.x, c1.y, c2.x, c2.y, e.x, e.y);
}
void UIBezierPath::addQuadCurveToPoint(CGPoint e, CGPoint c) { CGPathAddQuadCurveToPoint(path_, nullptr, c.x, c.y, e.x, e.y); }
void UIBezierPath::addArcWithCenter(CGPoint c, CGFloat radius, CGFloat start, CGFloat end, bool clockwise) {
    // The toolkit's clockwise (y down) is the path's increasing-angle direction.
    if (CGPathIsEmpty(path_))
        CGPathMoveToPoint(path_, nullptr, c.x + radius * std::cos(start), c.y + radius * std::sin(start));
    // The flag is inverted because Core Graphics calls the decreasing-angle direction clockwise.
    // On a path that already has points, the arc is joined to the current point by a straight
    // line.
    CGPathAddArc(path_, nullptr, c.x, c.y, radius, start, end, !clockwise);
}
void UIBezierPath::closePath() { CGPathCloseSubpath(path_); }
// Replaces the path with an empty one; line width, dash and the other attributes stay as they are.
void UIBezierPath::removeAllPoints() { path_ = CGPathCreateMutable(); }
void UIBezierPath::appendPath(UIBezierPath* other) {
    if (other) CGPathAddPath(path_, nullptr, other->path_);
}
// Transforms the points alone. A scale of 2 doubles the shape but leaves lineWidth_ and the dash
// lengths unchanged.
void UIBezierPath::applyTransform(CGAffineTransform t) { path_ = CGPathCreateMutableCopyByTransformingPath(path_, &t); }
// Copies the path, so later changes to the caller's path do not show here; null gives an empty
// path.
void UIBezierPath::setCGPath(CGPathRef path) { path_ = path ? CGPathCreateMutableCopy(path) : CGPathCreateMutable(); }

// Starts at a subpath's last point and draws each segment towards the end point of the element
// before it. Move A, line B, curve (c1, c2, C) becomes move C, curve (c2, c1, B), line A.
Ref<UIBezierPath> UIBezierPath::bezierPathByReversingPath() const {
    // Each subpath's elements walked backwards.
    struct El {
        CGPathElementType type;
        // The points are copied because they are read after the walk over the path has ended. The
        // last one is where the element ends.
        std::vector<CGPoint> pts;
    };
    std::vector<std::vector<El>> subpaths;
    CGPathApplyWithBlock(path_, [&](const CGPathElement* e) {
        size_t n = e->type == kCGPathElementAddCurveToPoint ? 3 : e->type == kCGPathElementAddQuadCurveToPoint ? 2
                   : e->type == kCGPathElementCloseSubpath  ? 0 : 1;
        // A move opens a new subpath; the empty test keeps back() valid should the first element
        // be something else.
        if (e->type == kCGPathElementMoveToPoint || subpaths.empty()) subpaths.emplace_back();
        subpaths.back().push_back({e->type, std::vector<CGPoint>(e->points, e->points + n)});
    });
    Ref<UIBezierPath> out = bezierPath();
    out->lineWidth_ = lineWidth_;
    for (auto& sp : subpaths) {
        bool closed = !sp.empty() && sp.back().type == kCGPathElementCloseSubpath;
        // A close element has no points, so it is taken off before pts.back() is read and is put
        // back as a close at the end.
        if (closed) sp.pop_back();
        if (sp.empty()) continue;
        CGPoint last = sp.back().pts.back();
        CGPathMoveToPoint(out->path_, nullptr, last.x, last.y);
        // Runs from the last index down to 1. Element 0, the move, is not drawn: its point is
        // reached as prev of element 1.
        for (size_t i = sp.size(); i-- > 1;) {
            CGPoint prev = sp[i - 1].pts.back();
            auto& e = sp[i];
            if (e.type == kCGPathElementAddCurveToPoint)
                CGPathAddCurveToPoint(out->path_, nullptr, e.pts[1].x, e.pts[1].y, e.pts[0].x, e.pts[0].y, prev.x, prev.y);
            else if (e.type == kCGPathElementAddQuadCurveToPoint)
                CGPathAddQuadCurveToPoint(out->path_, nullptr, e.pts[0].x, e.pts[0].y, prev.x, prev.y);
            else
                CGPathAddLineToPoint(out->path_, nullptr, prev.x, prev.y);
        }
        // The reversed outline ends at the old starting point, so closing it draws the old closing
        // edge in the other direction.
        if (closed) CGPathCloseSubpath(out->path_);
    }
    return out;
}

CGRect UIBezierPath::bounds() const {
    // Core Graphics reports the null rectangle, with its infinite origin, for an empty path;
    // callers get a zero rectangle instead.
    if (CGPathIsEmpty(path_)) return CGRectZero;
    return CGPathGetPathBoundingBox(path_);
}
CGPoint UIBezierPath::currentPoint() const { return CGPathGetCurrentPoint(path_); }
bool UIBezierPath::isEmpty() const { return CGPathIsEmpty(path_); }
// Applies the same fill rule as filling does. Inside two nested rectangles drawn in the same
// direction, a point in the inner one counts as inside under the non-zero rule and outside under
// even-odd.
bool UIBezierPath::containsPoint(CGPoint p) const { return CGPathContainsPoint(path_, nullptr, p, usesEvenOddFillRule_); }

void UIBezierPath::setLineDash(const CGFloat* pattern, long count, CGFloat phase) {
    // A null pattern or a count of 0 or less leaves the dash empty, which means a solid line.
    dash_.assign(pattern, pattern + (pattern && count > 0 ? count : 0));
    dashPhase_ = phase;
}

// Changes the context's state without saving it, so it has to be called between a save and a
// restore, as strokeWithBlendMode does.
void UIBezierPath::applyStrokeState(CGContextRef c) const {
    CGContextSetLineWidth(c, lineWidth_);
    CGContextSetLineCap(c, lineCapStyle_);
    CGContextSetLineJoin(c, lineJoinStyle_);
    CGContextSetMiterLimit(c, miterLimit_);
    CGContextSetFlatness(c, flatness_);
    CGContextSetLineDash(c, dashPhase_, dash_.empty() ? nullptr : dash_.data(), dash_.size());
}

void UIBezierPath::fillWithBlendMode(CGBlendMode mode, CGFloat alpha) {
    CGContextRef c = UIGraphicsGetCurrentContext();
    if (!c) return;
    CGContextSaveGState(c);
    CGContextSetBlendMode(c, mode);
    CGContextSetAlpha(c, alpha);
    // The context's current path is not part of the saved graphics state; starting a new one drops
    // whatever was left there, which would otherwise be filled too.
    CGContextBeginPath(c);
    CGContextAddPath(c, path_);
    if (usesEvenOddFillRule_) CGContextEOFillPath(c);
    else CGContextFillPath(c);
    CGContextRestoreGState(c);
}

void UIBezierPath::strokeWithBlendMode(CGBlendMode mode, CGFloat alpha) {
    CGContextRef c = UIGraphicsGetCurrentContext();
    if (!c) return;
    CGContextSaveGState(c);
    CGContextSetBlendMode(c, mode);
    CGContextSetAlpha(c, alpha);
    applyStrokeState(c);
    CGContextBeginPath(c);
    CGContextAddPath(c, path_);
    CGContextStrokePath(c);
    CGContextRestoreGState(c);
}

struct UIBezierPath::Impl {
    static Ref<::CGPath> CGPath(UIBezierPath* self) { return CGPathCreateCopy(self->path_); }
    static void fill(UIBezierPath* self) { self->fillWithBlendMode(kCGBlendModeNormal, 1); }
    static void stroke(UIBezierPath* self) { self->strokeWithBlendMode(kCGBlendModeNormal, 1); }
    // No save and restore here: the clip must outlast the call. It narrows the present clip, so a
    // caller who wants the old one back saves the state before and restores it after.
    static void addClip(UIBezierPath* self) {
        CGContextRef c = UIGraphicsGetCurrentContext();
        if (!c) return;
        CGContextBeginPath(c);
        CGContextAddPath(c, self->path_);
        if (self->usesEvenOddFillRule_) CGContextEOClip(c);
        else CGContextClip(c);
    }
    // Attributes are carried over field by field, so a new attribute needs a line here as well.
    static Ref<NSObject> copy(UIBezierPath* self) {
        Ref<UIBezierPath> p = bezierPathWithCGPath(self->path_);
        p->lineWidth_ = self->lineWidth_;
        p->lineCapStyle_ = self->lineCapStyle_;
        p->lineJoinStyle_ = self->lineJoinStyle_;
        p->miterLimit_ = self->miterLimit_;
        p->flatness_ = self->flatness_;
        p->usesEvenOddFillRule_ = self->usesEvenOddFillRule_;
        p->dash_ = self->dash_;
        p->dashPhase_ = self->dashPhase_;
        return p;
    }
    static bool isEqual(UIBezierPath* self, id other) {
        auto* o = dynamic_cast<UIBezierPath*>(other);
        return o && (o == self || (CGPathEqualToPath(self->path_, o->path_) && o->lineWidth_ == self->lineWidth_));
    }
    // Writes each element as its points followed by the operator, control points before the end
    // point.
    static Ref<NSString> description(UIBezierPath* self) {
        std::string out = "<UIBezierPath: " + objc::pointerText(self) + ";";
        CGPathApplyWithBlock(self->path_, [&](const CGPathElement* e) {
            auto pt = [&](int i) { return CGFloatText(e->points[i].x) + " " + CGFloatText(e->points[i].y); };
            switch (e->type) {
                case kCGPathElementMoveToPoint: out += " " + pt(0) + " moveto"; break;
                case kCGPathElementAddLineToPoint: out += " " + pt(0) + " lineto"; break;
                case kCGPathElementAddQuadCurveToPoint: out += " " + pt(0) + " " + pt(1) + " quadcurveto"; break;
                case kCGPathElementAddCurveToPoint: out += " " + pt(0) + " " + pt(1) + " " + pt(2) + " curveto"; break;
                case kCGPathElementCloseSubpath: out += " closepath"; break;
            }
        });
        return NSStr(out + ">");
    }
    static void encodeWithCoder(UIBezierPath* self, NSCoder* coder) {
        std::vector<uint8_t> bytes;
        CGPathApplyWithBlock(self->path_, [&](const CGPathElement* e) {
            // A move or line takes 17 bytes (one for the type, two doubles), a quadratic curve 33,
            // a cubic curve 49 and a close 1.
            bytes.push_back(static_cast<uint8_t>(e->type));
            int n = e->type == kCGPathElementAddCurveToPoint ? 3 : e->type == kCGPathElementAddQuadCurveToPoint ? 2
                    : e->type == kCGPathElementCloseSubpath  ? 0 : 1;
            for (int i = 0; i < n; ++i)
                for (double v : {e->points[i].x, e->points[i].y}) {
                    uint8_t b[8];
                    std::memcpy(b, &v, 8);  // little-endian hosts
                    bytes.insert(bytes.end(), b, b + 8);
                }
        });
        coder->encodeObject(NSData::dataWithVector(std::move(bytes)), "UIBezierPathCGPathDataKey"_ns);
        // A key is left out when the value equals its default, so the constants compared here must
        // match the field initialisers in the class.
        if (self->lineWidth_ != 1) coder->encodeDouble(self->lineWidth_, "UIBezierPathLineWidthKey"_ns);
        if (self->lineCapStyle_ != kCGLineCapButt) coder->encodeInteger(self->lineCapStyle_, "UIBezierPathLineCapStyleKey"_ns);
        if (self->lineJoinStyle_ != kCGLineJoinMiter)
            coder->encodeInteger(self->lineJoinStyle_, "UIBezierPathLineJoinStyleKey"_ns);
        if (self->miterLimit_ != 10) coder->encodeDouble(self->miterLimit_, "UIBezierPathMiterLimitKey"_ns);
        if (self->flatness_ != 0.6) coder->encodeDouble(self->flatness_, "UIBezierPathFlatnessKey"_ns);
        if (self->usesEvenOddFillRule_) coder->encodeBool(true, "UIBezierPathUsesEvenOddFillRuleKey"_ns);
        // The phase is written together with the pattern; without a pattern it has no effect and
        // is left out.
        if (!self->dash_.empty()) {
            Ref<NSMutableArray> dash = NSMutableArray::array();
            for (CGFloat d : self->dash_) dash->addObject(NSDouble(d));
            coder->encodeObject(dash, "UIBezierPathLineDashPatternKey"_ns);
            coder->encodeDouble(self->dashPhase_, "UIBezierPathLineDashPhaseKey"_ns);
        }
    }
};

OBJC_IMPLEMENTATION(UIBezierPath) {
    objc::methods(cls, {
        OBJC_METHOD(CGPath),
        OBJC_METHOD(fill),
        OBJC_METHOD(stroke),
        OBJC_METHOD(addClip),
        OBJC_METHOD(copy),
        OBJC_METHOD(isEqual),
        OBJC_METHOD(description),
        objc::method<&Impl::encodeWithCoder>(NSCoding::encodeWithCoder),
    });
}
