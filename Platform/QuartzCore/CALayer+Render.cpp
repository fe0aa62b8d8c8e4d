// Rendering of layer trees into graphics contexts (renderInContext:).
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "CoreGraphics/CGGeometry+Functions.h"
#include "CoreGraphics/CGRecordingContext.h"
#include "Foundation/NSString.h"
#include "QuartzCore/CAGradientLayer.h"
#include "QuartzCore/CALayer_internal.h"
#include "QuartzCore/CAShapeLayer.h"
#include "QuartzCore/CATextLayer.h"

namespace ca {

// Replays the path's elements onto cr's current path in cr's user space. It neither clears that
// path first nor paints it, so a caller starts from an empty path and fills, measures or clips
// afterwards. A null path adds nothing. The current point is followed in cur because the quadratic
// case needs it.
void appendPathToCairo(cairo_t* cr, CGPath* path) {
    if (!path) return;
    CGPoint cur{};
    for (const auto& e : path->elements()) {
        switch (e.type) {
            case kCGPathElementMoveToPoint:
                cairo_move_to(cr, e.points[0].x, e.points[0].y);
                cur = e.points[0];
                break;
            case kCGPathElementAddLineToPoint:
                cairo_line_to(cr, e.points[0].x, e.points[0].y);
                cur = e.points[0];
                break;
            // Cairo has only cubic curves, so the quadratic is raised a degree: each cubic control
            // lies two thirds of the way from an end point to the quadratic's control. From (0,0)
            // by control (3,3) to (6,0), the cubic's controls are (2,2) and (4,2), and the curve
            // is the same.
            case kCGPathElementAddQuadCurveToPoint: {
                CGPoint c = e.points[0], p = e.points[1];
                cairo_curve_to(cr, cur.x + 2.0 / 3 * (c.x - cur.x), cur.y + 2.0 / 3 * (c.y - cur.y),
                               p.x + 2.0 / 3 * (c.x - p.x), p.y + 2.0 / 3 * (c.y - p.y), p.x, p.y);
                cur = p;
                break;
            }
            case kCGPathElementAddCurveToPoint:
                cairo_curve_to(cr, e.points[0].x, e.points[0].y, e.points[1].x, e.points[1].y, e.points[2].x,
                               e.points[2].y);
                cur = e.points[2];
                break;
            case kCGPathElementCloseSubpath:
                cairo_close_path(cr);
                break;
        }
    }
}

}  // namespace ca

namespace {

// The layer's stored values (CALayer_internal.h).
auto& P(CALayer* l) { return CALayer::Impl::props(l); }

// Blurs of a smaller deviation (device pixels) are not drawn as blurs.
constexpr double kSmallestBlurDeviation = 0.3;
// How far a blurred shadow reaches beyond its shape: this many radii plus a margin, in points; and
// beyond the three deviations a Gaussian blur is drawn over, in pixels.
constexpr CGFloat kShadowReachPerRadius = 2, kShadowReachMargin = 2;
constexpr int kBlurMarginPixels = 2;

// The square root of the matrix's determinant is the geometric mean of its two axis scales, so a
// rotation does not disturb it. The absolute value is needed because a flipped space has a
// negative determinant: a scale of (2, -2) gives -4 and so 2. A matrix that collapses the plane
// gives 1 rather than 0.
CGFloat deviceScale(CGContextRef ctx) {
    CGAffineTransform m = CGContextGetCTM(ctx);
    double s = std::sqrt(std::fabs(m.a * m.d - m.b * m.c));
    return s > 0 ? s : 1;
}

// The bounds with rounded corners (only the corners named in `corners`).
Ref<CGPath> roundedPath(CGRect b, CGFloat radius, CACornerMask corners) {
    // A negative width or height would make the halves below negative and reverse the corners, so
    // the rectangle is put in standard form first.
    b = CGRectStandardize(b);
    // No corner may take more than half of the shorter side, or neighbouring arcs would overlap: a
    // radius of 30 on a 100 by 20 rectangle becomes 10, which gives round ends.
    CGFloat r = std::min({radius, b.size.width / 2, b.size.height / 2});
    // Written as a negated comparison so that a NaN radius also ends up as the plain rectangle.
    if (!(r > 0) || (corners & kCALayerAllCorners) == 0) return CGPathCreateWithRect(b, nullptr);
    // A corner that is not named gets radius 0: the edges below then run right into it and its arc
    // is left out.
    CGFloat tl = corners & kCALayerMinXMinYCorner ? r : 0, tr = corners & kCALayerMaxXMinYCorner ? r : 0;
    CGFloat bl = corners & kCALayerMinXMaxYCorner ? r : 0, br = corners & kCALayerMaxXMaxYCorner ? r : 0;
    double x0 = b.origin.x, y0 = b.origin.y, x1 = x0 + b.size.width, y1 = y0 + b.size.height;
    Ref<CGMutablePath> p = CGPathCreateMutable();
    // The outline starts after the top-left corner and goes along the top, right, bottom and left
    // edges, with y growing downwards. Each edge stops one radius short of its corner, which is
    // where the tangent arc begins, so the lines and arcs meet without a gap.
    CGPathMoveToPoint(p, nullptr, x0 + tl, y0);
    CGPathAddLineToPoint(p, nullptr, x1 - tr, y0);
    if (tr > 0) CGPathAddArcToPoint(p, nullptr, x1, y0, x1, y0 + tr, tr);
    CGPathAddLineToPoint(p, nullptr, x1, y1 - br);
    if (br > 0) CGPathAddArcToPoint(p, nullptr, x1, y1, x1 - br, y1, br);
    CGPathAddLineToPoint(p, nullptr, x0 + bl, y1);
    if (bl > 0) CGPathAddArcToPoint(p, nullptr, x0, y1, x0, y1 - bl, bl);
    CGPathAddLineToPoint(p, nullptr, x0, y0 + tl);
    if (tl > 0) CGPathAddArcToPoint(p, nullptr, x0, y0, x0 + tl, y0, tl);
    CGPathCloseSubpath(p);
    return p;
}

// Lets callers leave out a fill, border or shadow that would paint nothing, whether its color is
// unset or fully transparent.
bool visibleColor(CGColor* c) { return c && CGColorGetAlpha(c) > 0; }

// The mapping applied to a layer's sublayers inside it: its sublayerTransform about its anchor point,
// then its geometry flip.
CGAffineTransform sublayerSpace(CALayer* l) {
    CGAffineTransform m = CGAffineTransformIdentity;
    CGRect b = P(l).bounds;
    if (!CATransform3DIsIdentity(P(l).sublayerTransform)) {
        // The anchor point is a fraction of the bounds, and the bounds' origin counts too: an
        // anchor of (0.5, 0.5) in bounds (10, 0, 100, 40) is the point (60, 20).
        CGPoint a{b.origin.x + P(l).anchorPoint.x * b.size.width, b.origin.y + P(l).anchorPoint.y * b.size.height};
        m = CGAffineTransformConcat(CGAffineTransformConcat(CGAffineTransformMakeTranslation(-a.x, -a.y),
                                                            CATransform3DGetAffineTransform(P(l).sublayerTransform)),
                                    CGAffineTransformMakeTranslation(a.x, a.y));
    }
    // The flip maps y to 2 * origin + height - y, so with an origin of 10 and a height of 100 the
    // edges 10 and 110 change places. It is applied after the sublayerTransform; stepToSuperlayer
    // and toRootSpace in CALayer.cpp use the same order, and conversions would disagree with the
    // drawing if one of them changed alone.
    if (P(l).geometryFlipped)
        m = CGAffineTransformConcat(m, CGAffineTransformMake(1, 0, 0, -1, 0, 2 * b.origin.y + b.size.height));
    return m;
}

// Asked by both renderLayer and paintExtent, so that a layer which is not drawn does not enlarge
// its parent's extent either.
bool shows(CALayer* l) { return !P(l).hidden && P(l).opacity > 0; }

bool hasShadow(CALayer* l) { return P(l).shadowOpacity > 0 && visibleColor(P(l).shadowColor); }

CGRect grow(CGRect r, CGFloat d) { return CGRectInset(r, -d, -d); }

// Extends the extent e by where the layer's shadow can fall, in the layer's own coordinates. The
// shadow's shape is the shadowPath's box, or e itself when there is no path, moved by the offset
// and grown: a radius of 3 grows it by 2 * 3 + 2 = 8 points. The union keeps the layer's own area
// in the result.
CGRect shadowReach(CALayer* l, CGRect e) {
    if (!hasShadow(l)) return e;
    CGRect s = P(l).shadowPath ? CGPathGetBoundingBox(P(l).shadowPath) : e;
    s = CGRectOffset(s, P(l).shadowOffset.width, P(l).shadowOffset.height);
    return CGRectUnion(e, grow(s, kShadowReachPerRadius * P(l).shadowRadius + kShadowReachMargin));
}

// The area a layer may paint, in its own coordinates, its shadow excluded.
CGRect paintExtent(CALayer* l) {
    // One point of slack around the bounds keeps a clip made from this extent from cutting into
    // antialiased edges.
    CGRect e = grow(P(l).bounds, 1);
    auto* tree = CALayer::Impl::tree(l);
    // A layer that masks to its bounds clips its sublayers too, so there is no need to walk them.
    if (P(l).masksToBounds || !tree) return e;
    CGAffineTransform inner = sublayerSpace(l);
    for (auto& s : tree->sublayers) {
        if (!shows(s)) continue;
        // The walk covers the whole subtree below the layer. A sublayer's extent is grown by its
        // shadow while still in the sublayer's coordinates, and only then mapped, first to this
        // layer and then through the sublayer space, as drawBody does when it draws.
        CGRect se = shadowReach(s, paintExtent(s));
        CGAffineTransform m = CGAffineTransformConcat(CALayer::Impl::transformToSuperlayer(s), inner);
        e = CGRectUnion(e, CGRectApplyAffineTransform(se, m));
    }
    return e;
}

// Beginning a new path drops whatever path the context still had. The fill color stays set
// afterwards; the state renderLayer saves around drawBody puts it back.
void fillPath(CGContextRef ctx, const Ref<CGPath>& path, const Ref<CGColor>& color) {
    CGContextSetFillColorWithColor(ctx, color);
    CGContextBeginPath(ctx);
    CGContextAddPath(ctx, path);
    CGContextFillPath(ctx);
}

// Draws an image upright (its top row at the top of the rectangle) in a top-left user space; an
// image window as the whole image it stands for.
void drawUpright(CGContextRef ctx, CGRect r, CGImage* image) {
    if (r.size.width <= 0 || r.size.height <= 0) return;
    CGContextSaveGState(ctx);
    // Image drawing puts the top row at the high-y end of its rectangle, so the origin moves to
    // the bottom edge and y is turned over. For a rectangle at y 10 with height 50, the image's
    // upper end at 50 lands at 60 - 50 = 10, the top.
    CGContextTranslateCTM(ctx, r.origin.x, r.origin.y + r.size.height);
    CGContextScaleCTM(ctx, 1, -1);
    CGContextDrawImageWindow(ctx, CGRectMake(0, 0, r.size.width, r.size.height), image);
    CGContextRestoreGState(ctx);
}

// Where the contents go inside the bounds for the layer's gravity.
CGRect gravityRect(CALayer* l, CGSize natural) {
    CGRect b = P(l).bounds;
    std::string g = P(l).contentsGravity ? P(l).contentsGravity->utf8() : "resize";
    // An unset gravity counts as "resize". An empty natural size also takes the bounds here, which
    // keeps the divisions below from dividing by zero.
    if (g == "resize" || natural.width <= 0 || natural.height <= 0) return b;
    if (g == "resizeAspect" || g == "resizeAspectFill") {
        double sx = b.size.width / natural.width, sy = b.size.height / natural.height;
        // The smaller factor fits the whole image inside, the larger covers the bounds. A 200 by
        // 100 image in 100 by 100 bounds has factors 0.5 and 1: "resizeAspect" gives 100 by 50,
        // placed 25 down, and "resizeAspectFill" gives 200 by 100, starting 50 to the left of the
        // bounds.
        double s = g == "resizeAspect" ? std::min(sx, sy) : std::max(sx, sy);
        CGSize sz{natural.width * s, natural.height * s};
        return {{b.origin.x + (b.size.width - sz.width) / 2, b.origin.y + (b.size.height - sz.height) / 2}, sz};
    }
    // hx and vy say what share of the free space goes before the image: 0 puts it at the near
    // edge, 1 at the far edge, and the starting 0.5 centers it, also for a name not known here. An
    // image larger than the bounds makes the free space negative and hangs over the edges by the
    // same rule.
    double hx = 0.5, vy = 0.5;
    if (g.find("Left") != std::string::npos || g == "left") hx = 0;
    if (g.find("Right") != std::string::npos || g == "right") hx = 1;
    bool top = g.starts_with("top"), bottom = g.starts_with("bottom");
    // The names are in the platform's y-up layer space: "top" is the far edge of a top-left layer
    // unless the layer is geometry-flipped.
    bool flipped = P(l).geometryFlipped;
    // With bounds 100 high and an image 20 high, "top" gives y = 80 in an unflipped layer and y =
    // 0 in a flipped one.
    if (top) vy = flipped ? 0 : 1;
    if (bottom) vy = flipped ? 1 : 0;
    return {{b.origin.x + (b.size.width - natural.width) * hx, b.origin.y + (b.size.height - natural.height) * vy},
            natural};
}

// Draws contents that are an image and ignores any other object. The order is fixed: the
// contentsRect part is cut out first, the gravity then places that part by its size, and
// contentsCenter is read as fractions of the part, not of the whole image.
void drawContents(CALayer* l, CGContextRef ctx) {
    auto* image = objc::dyn<CGImage>(P(l).contents.get());
    if (!image) return;
    Ref<CGImage> img(image);
    CGRect cr = P(l).contentsRect;
    CGRect cc = P(l).contentsCenter;
    CGImageWindowPlacement window;
    bool windowed = CGImageGetWindowPlacement(image, &window);
    // A window (a view's drawing, CGRecordingContext.h) is drawn as itself when it stands for the whole
    // image drawn once; a part of the image or nine parts are cut from the whole image.
    if (windowed && (cr != CGRectMake(0, 0, 1, 1) || !(cc == CGRectMake(0, 0, 1, 1) || cc.size.width < 0 || cc.size.height < 0))) {
        // From here on image and img both mean the whole image, so that the pixel sizes used for
        // cutting are those of the full picture and not those of the window.
        img = CGImageCreateFromWindow(image);
        if (!img) return;
        image = img.get();
        windowed = false;
    }
    if (cr != CGRectMake(0, 0, 1, 1)) {
        // contentsRect is in fractions of the image, so it is turned into pixels and limited to
        // the image: (0.5, 0, 0.5, 1) of a 200 by 100 image is the right half, (100, 0, 100, 100).
        // A part wholly outside the image draws nothing.
        CGRect px = CGRectIntersection(CGRectMake(cr.origin.x * double(image->width()), cr.origin.y * double(image->height()),
                                                  cr.size.width * double(image->width()), cr.size.height * double(image->height())),
                                       CGRectMake(0, 0, double(image->width()), double(image->height())));
        if (CGRectIsNull(px) || CGRectIsEmpty(px)) return;
        img = CGImageCreateWithImageInRect(image, px);
        if (!img) return;
    }
    // The scale turns pixels into points: 200 pixels at a contentsScale of 2 are 100 points wide.
    // Zero or a negative scale counts as 1, so the division below stays valid.
    CGFloat scale = P(l).contentsScale > 0 ? P(l).contentsScale : 1;
    // A window is measured by the full image it stands for, or the gravity would place it as a
    // smaller picture.
    double pixelsWide = double(windowed ? window.fullWidth : img->width());
    double pixelsHigh = double(windowed ? window.fullHeight : img->height());
    CGSize natural{pixelsWide / scale, pixelsHigh / scale};
    CGRect dest = gravityRect(l, natural);
    CGContextSaveGState(ctx);
    // The width alone decides whether the image is being enlarged. The comparison is in device
    // pixels, so the context's scale counts: an image of 100 pixels drawn 60 points wide at scale
    // 2 covers 120 pixels and takes the magnification filter.
    bool up = dest.size.width * deviceScale(ctx) > pixelsWide;
    NSString* filter = up ? P(l).magnificationFilter.get() : P(l).minificationFilter.get();
    // Only "nearest" changes the context; other filters leave the interpolation as it was set. The
    // saved state ends the change with this image.
    if (filter && filter->isEqualToString("nearest")) CGContextSetInterpolationQuality(ctx, kCGInterpolationNone);
    if (cc == CGRectMake(0, 0, 1, 1) || cc.size.width < 0 || cc.size.height < 0) {
        drawUpright(ctx, dest, img);
    } else {
        // Nine parts: the edges keep their size, the middle stretches.
        double W = double(img->width()), H = double(img->height());
        // The four cut lines along each axis, in image pixels: an image 30 wide whose center
        // starts at 1/3 and is 1/3 wide is cut at 0, 10, 20 and 30. They are clamped below so that
        // a center reaching past the image cannot ask for pixels outside it.
        double sx[4] = {0, cc.origin.x * W, (cc.origin.x + cc.size.width) * W, W};
        double sy[4] = {0, cc.origin.y * H, (cc.origin.y + cc.size.height) * H, H};
        for (double& v : sx) v = std::clamp(v, 0.0, W);
        for (double& v : sy) v = std::clamp(v, 0.0, H);
        double left = sx[1] / scale, right = (W - sx[2]) / scale, top = sy[1] / scale, bottom = (H - sy[2]) / scale;
        // When the two outer parts together are larger than the destination, both shrink by one
        // factor and the middle vanishes: 10 and 30 points in a destination of 20 become 5 and 15.
        double fx = left + right > dest.size.width && left + right > 0 ? dest.size.width / (left + right) : 1;
        double fy = top + bottom > dest.size.height && top + bottom > 0 ? dest.size.height / (top + bottom) : 1;
        double dx[4] = {dest.origin.x, dest.origin.x + left * fx, CGRectGetMaxX(dest) - right * fx, CGRectGetMaxX(dest)};
        double dy[4] = {dest.origin.y, dest.origin.y + top * fy, CGRectGetMaxY(dest) - bottom * fy, CGRectGetMaxY(dest)};
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i) {
                // Strips of less than half a source pixel, and strips with no room in the
                // destination, are left out; this is how the middle disappears when the edges fill
                // everything.
                if (sx[i + 1] - sx[i] < 0.5 || sy[j + 1] - sy[j] < 0.5 || dx[i + 1] - dx[i] <= 0 || dy[j + 1] - dy[j] <= 0)
                    continue;
                Ref<CGImage> part = CGImageCreateWithImageInRect(img, CGRectMake(sx[i], sy[j], sx[i + 1] - sx[i], sy[j + 1] - sy[j]));
                if (part) drawUpright(ctx, CGRectMake(dx[i], dy[j], dx[i + 1] - dx[i], dy[j + 1] - dy[j]), part);
            }
    }
    CGContextRestoreGState(ctx);
}

// Three box blurs approximating a Gaussian of deviation sigma, on an 8-bit alpha surface.
void blurAlpha(cairo_surface_t* s, double sigma) {
    if (sigma < kSmallestBlurDeviation) return;
    int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    int stride = cairo_image_surface_get_stride(s);
    cairo_surface_flush(s);
    unsigned char* d = cairo_image_surface_get_data(s);
    // The passes work in floats, so rounding to 8 bits happens once at the end instead of in each
    // of the six sweeps.
    std::vector<float> a(size_t(w) * size_t(h)), tmp(a.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) a[size_t(y) * size_t(w) + size_t(x)] = d[y * stride + x];
    // A box 2r + 1 wide has a variance of ((2r + 1)^2 - 1) / 12, and three of them must add up to
    // sigma squared; solved for r, this is the line below. A sigma of 5 gives (sqrt(101) - 1) / 2
    // = 4.52, rounded to r = 5, a box of 11 pixels. At least 1 keeps the blur from doing nothing.
    int r = std::max(1, int(std::lround((std::sqrt(12 * sigma * sigma / 3 + 1) - 1) / 2)));
    float scale = 1.0f / float(2 * r + 1);
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < h; ++y) {
            // acc is the sum under the box. Moving one pixel adds the value entering and drops the
            // one leaving, so the cost does not grow with the radius. Pixels outside the surface
            // count as 0, so the shape needs empty space around it to fade into; drawPathShadow's
            // margin provides it.
            float acc = 0;
            float* row = &a[size_t(y) * size_t(w)];
            for (int x = -r; x <= r; ++x) acc += (x >= 0 && x < w) ? row[x] : 0;
            for (int x = 0; x < w; ++x) {
                tmp[size_t(y) * size_t(w) + size_t(x)] = acc * scale;
                int add = x + r + 1, sub = x - r;
                if (add < w) acc += row[add];
                if (sub >= 0) acc -= row[sub];
            }
        }
        // The rows went from a into tmp, and the columns go from tmp back into a, so neither sweep
        // reads values it has already written and each pass ends in a.
        for (int x = 0; x < w; ++x) {
            float acc = 0;
            for (int y = -r; y <= r; ++y) acc += (y >= 0 && y < h) ? tmp[size_t(y) * size_t(w) + size_t(x)] : 0;
            for (int y = 0; y < h; ++y) {
                a[size_t(y) * size_t(w) + size_t(x)] = acc * scale;
                int add = y + r + 1, sub = y - r;
                if (add < h) acc += tmp[size_t(add) * size_t(w) + size_t(x)];
                if (sub >= 0) acc -= tmp[size_t(sub) * size_t(w) + size_t(x)];
            }
        }
    }
    // The running float sums can drift a little past either end, so values are clamped before they
    // are narrowed to a byte.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            d[y * stride + x] = static_cast<unsigned char>(std::lround(std::clamp(a[size_t(y) * size_t(w) + size_t(x)], 0.0f, 255.0f)));
    cairo_surface_mark_dirty(s);
}

// The shadow of a path alone (the path itself is not painted).
void drawPathShadow(CGContextRef ctx, CGPath* path, CGSize offset, CGFloat radius, CGColorRGBA col) {
    // Blurs the path's shape in a bitmap of its own and then paints the color through it. The work
    // is done in device pixels, so the radius and the offset are carried through the context's
    // matrix.
    if (CGPathIsEmpty(path)) return;
    CGContextDrawWithCairo(ctx, [&](cairo_t* cr, CGFloat alpha) {
        cairo_matrix_t um;
        cairo_get_matrix(cr, &um);
        double scale = std::sqrt(std::fabs(um.xx * um.yy - um.xy * um.yx));
        // The deviation is half the radius, in device pixels: a radius of 6 at scale 2 gives 6,
        // and the margin on the next line is then 3 * 6 + 2 = 20 pixels.
        double sigma = radius / 2 * scale;
        int margin = int(std::ceil(3 * sigma)) + kBlurMarginPixels;
        cairo_save(cr);
        cairo_new_path(cr);
        cairo_translate(cr, offset.width, offset.height);
        ca::appendPathToCairo(cr, path);
        // Cairo transforms points as they are added to a path, so going back to the identity
        // matrix now leaves the shape alone and makes both extents below come out in device
        // pixels.
        cairo_identity_matrix(cr);
        double x1, y1, x2, y2, cx1, cy1, cx2, cy2;
        cairo_path_extents(cr, &x1, &y1, &x2, &y2);
        cairo_clip_extents(cr, &cx1, &cy1, &cx2, &cy2);
        // Saving and restoring does not cover the current path in cairo, so the measured path has
        // to be cleared by hand.
        cairo_new_path(cr);
        cairo_restore(cr);
        // The bitmap covers the shape only where it can matter. Parts further than one margin
        // outside the clip cannot blur into it and are cut off; the second margin leaves room for
        // the blur itself. A shape far from the clip ends with an empty box and no shadow.
        int ox = int(std::floor(std::max(x1, cx1 - margin) - margin));
        int oy = int(std::floor(std::max(y1, cy1 - margin) - margin));
        int ex = int(std::ceil(std::min(x2, cx2 + margin) + margin));
        int ey = int(std::ceil(std::min(y2, cy2 + margin) + margin));
        if (ex <= ox || ey <= oy) return;
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A8, ex - ox, ey - oy);
        // A surface that could not be made, for instance because it is too large, means no shadow
        // is drawn; the rest of the layer still is.
        if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(s);
            return;
        }
        cairo_t* m = cairo_create(s);
        // The same matrix moved by the bitmap's origin, so that the bitmap's pixel (0, 0) is the
        // device pixel (ox, oy) and the blurred shape can be put back without resampling.
        cairo_matrix_t mm = um;
        mm.x0 -= ox;
        mm.y0 -= oy;
        cairo_set_matrix(m, &mm);
        cairo_translate(m, offset.width, offset.height);
        ca::appendPathToCairo(m, path);
        cairo_set_source_rgba(m, 0, 0, 0, 1);
        cairo_fill(m);
        cairo_destroy(m);
        blurAlpha(s, sigma);
        cairo_save(cr);
        cairo_identity_matrix(cr);
        // The bitmap holds coverage only. The color comes in here, with the context's alpha
        // multiplied in, so a translucent layer's shadow fades with it.
        cairo_set_source_rgba(cr, col.r, col.g, col.b, col.a * alpha);
        cairo_mask_surface(cr, s, ox, oy);
        cairo_restore(cr);
        cairo_surface_destroy(s);
    });
}

// A backdrop's blur is taken on pixels averaged in blocks of this many device pixels a side, at
// most, so that the blur itself stays a few pixels wide whatever the radius and the scale.
constexpr double kBackdropDeviationPerBlock = 3;

// Three box blurs, approximating a Gaussian of deviation sigma, of four-channel pixels; the edges
// repeat (what lies beyond the blurred area is not read).
void boxBlurExtended(std::vector<float>& px, int w, int h, double sigma) {
    // The same half-width as in blurAlpha, but sigma is counted in averaged blocks here.
    int r = std::max(1, int(std::lround((std::sqrt(12 * sigma * sigma / 3 + 1) - 1) / 2)));
    float scale = 1.0f / float(2 * r + 1);
    // Each row or column is copied here before it is blurred, so px can be overwritten in place
    // while the sums still read the old values. The longer side sets the size, since both
    // directions share it.
    std::vector<float> line(size_t(std::max(w, h)) * 4);
    // at turns a line's number and a position on it into the index of a pixel's first channel, so
    // the same code serves rows and columns.
    auto pass = [&](int count, int length, auto at) {
        for (int i = 0; i < count; ++i) {
            for (int j = 0; j < length; ++j)
                for (int c = 0; c < 4; ++c) line[size_t(j) * 4 + size_t(c)] = px[at(i, j) + size_t(c)];
            float acc[4] = {0, 0, 0, 0};
            // Positions beyond the ends read the end pixel: with r = 2 the first sum takes pixels
            // 0, 0, 0, 1 and 2. Reading zeros instead would darken the rim of the material.
            for (int j = -r; j <= r; ++j)
                for (int c = 0; c < 4; ++c) acc[c] += line[size_t(std::clamp(j, 0, length - 1)) * 4 + size_t(c)];
            for (int j = 0; j < length; ++j) {
                size_t add = size_t(std::min(j + r + 1, length - 1)) * 4, sub = size_t(std::max(j - r, 0)) * 4;
                for (int c = 0; c < 4; ++c) {
                    px[at(i, j) + size_t(c)] = acc[c] * scale;
                    acc[c] += line[add + size_t(c)] - line[sub + size_t(c)];
                }
            }
        }
    };
    for (int n = 0; n < 3; ++n) {
        pass(h, w, [&](int y, int x) { return (size_t(y) * size_t(w) + size_t(x)) * 4; });
        pass(w, h, [&](int x, int y) { return (size_t(y) * size_t(w) + size_t(x)) * 4; });
    }
}

// The material under a layer: what was drawn under its bounds before it (at most within the clip),
// blurred, drawn back through the clip with the context's alpha. The area is read once and averaged
// in blocks, blurred at that size and drawn back enlarged with smoothing: about one pass over the
// area's pixels, whatever the radius. Only a bitmap's own pixels are read (a recording, or drawing
// gathered apart for a shadow or a mask, has none to blur), and nothing is kept between frames, so
// content that changes every frame is blurred as it stands.
void drawBackdropBlur(CALayer* l, CGContextRef ctx) {
    CGFloat radius = P(l).backdropBlurRadius;
    if (!(radius > 0)) return;
    // A background that covers the layer leaves nothing of the blur to see.
    if (P(l).backgroundColor && CGColorGetAlpha(P(l).backgroundColor) >= 1 && P(l).cornerRadius <= 0) return;
    CGContextDrawWithCairo(ctx, [&](cairo_t* cr, CGFloat alpha) {
        cairo_surface_t* target = cairo_get_group_target(cr);
        // Zero alpha would paint nothing, so the reading and blurring are left out as well.
        if (!target || cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE || !(alpha > 0)) return;
        cairo_format_t format = cairo_image_surface_get_format(target);
        // The loops below read one 32-bit word per pixel, which holds for these two formats.
        if (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24) return;
        double offsetX = 0, offsetY = 0;
        // The offset separates device coordinates from the surface's own pixels; it is added when
        // pixels are read and taken off again when the result is drawn.
        cairo_surface_get_device_offset(target, &offsetX, &offsetY);
        // The bounds' box in the target's pixels, within the clip and the surface.
        CGRect b = P(l).bounds;
        // All four corners are mapped, because under a rotation or flip two opposite ones would
        // not give the box.
        double bx0 = INFINITY, by0 = INFINITY, bx1 = -INFINITY, by1 = -INFINITY;
        for (CGPoint p : {b.origin, CGPointMake(CGRectGetMaxX(b), b.origin.y), CGPointMake(b.origin.x, CGRectGetMaxY(b)),
                          CGPointMake(CGRectGetMaxX(b), CGRectGetMaxY(b))}) {
            double x = p.x, y = p.y;
            cairo_user_to_device(cr, &x, &y);
            bx0 = std::min(bx0, x), by0 = std::min(by0, y), bx1 = std::max(bx1, x), by1 = std::max(by1, y);
        }
        // The matrix is changed without saving the context, so each way out below this point has
        // to set it back; a new early return must do the same.
        cairo_matrix_t user;
        cairo_get_matrix(cr, &user);
        double cx0, cy0, cx1, cy1;
        cairo_identity_matrix(cr);
        cairo_clip_extents(cr, &cx0, &cy0, &cx1, &cy1);
        int x0 = std::max(0, int(std::floor(std::max(bx0, cx0) + offsetX)));
        int y0 = std::max(0, int(std::floor(std::max(by0, cy0) + offsetY)));
        int x1 = std::min(cairo_image_surface_get_width(target), int(std::ceil(std::min(bx1, cx1) + offsetX)));
        int y1 = std::min(cairo_image_surface_get_height(target), int(std::ceil(std::min(by1, cy1) + offsetY)));
        if (x1 <= x0 || y1 <= y0) {
            cairo_set_matrix(cr, &user);
            return;
        }
        double sigma = radius / 2 * std::sqrt(std::fabs(user.xx * user.yy - user.xy * user.yx));
        // A sigma of 20 gives int(6.67) = 6, so blocks of 6 pixels are blurred with a sigma of
        // 3.33. Below a sigma of 6 the block is a single pixel and nothing is averaged.
        int block = std::max(1, int(sigma / kBackdropDeviationPerBlock));
        // Rounded up, so that pixels left over at the right and bottom get a block of their own.
        int w = (x1 - x0 + block - 1) / block, h = (y1 - y0 + block - 1) / block;
        // The blocks' averages (premultiplied, as the pixels are).
        cairo_surface_flush(target);
        const unsigned char* data = cairo_image_surface_get_data(target);
        int stride = cairo_image_surface_get_stride(target);
        // In this format the top byte is not defined, so alpha is taken as full instead of being
        // read.
        bool opaque = format == CAIRO_FORMAT_RGB24;
        std::vector<float> px(size_t(w) * size_t(h) * 4, 0.0f);
        for (int y = y0; y < y1; ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(data + size_t(y) * size_t(stride));
            float* out = &px[size_t((y - y0) / block) * size_t(w) * 4];
            for (int x = x0; x < x1; ++x) {
                uint32_t v = row[x];
                float* o = out + size_t((x - x0) / block) * 4;
                o[0] += float(opaque ? 255u : v >> 24);
                o[1] += float((v >> 16) & 255u);
                o[2] += float((v >> 8) & 255u);
                o[3] += float(v & 255u);
            }
        }
        for (int by = 0; by < h; ++by)
            for (int bx = 0; bx < w; ++bx) {
                // The last block of a row or column may hold fewer pixels: 10 pixels in blocks of
                // 4 make three blocks, the last 2 wide. Dividing by the real count keeps it from
                // coming out darker.
                int count = (std::min(block, y1 - y0 - by * block)) * (std::min(block, x1 - x0 - bx * block));
                float* o = &px[(size_t(by) * size_t(w) + size_t(bx)) * 4];
                for (int c = 0; c < 4; ++c) o[c] /= float(count);
            }
        boxBlurExtended(px, w, h, sigma / block);
        cairo_surface_t* blurred = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        if (cairo_surface_status(blurred) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(blurred);
            cairo_set_matrix(cr, &user);
            return;
        }
        unsigned char* bd = cairo_image_surface_get_data(blurred);
        int bstride = cairo_image_surface_get_stride(blurred);
        for (int y = 0; y < h; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(bd + size_t(y) * size_t(bstride));
            for (int x = 0; x < w; ++x) {
                const float* o = &px[(size_t(y) * size_t(w) + size_t(x)) * 4];
                // The colors are premultiplied and may not exceed their alpha. Float error in the
                // blur could push one just above it, so alpha is rounded first and then caps the
                // other three.
                auto byte = [](float v, float most) { return uint32_t(std::lround(std::clamp(v, 0.0f, most))); };
                uint32_t a = byte(o[0], 255);
                row[x] = a << 24 | byte(o[1], float(a)) << 16 | byte(o[2], float(a)) << 8 | byte(o[3], float(a));
            }
        }
        cairo_surface_mark_dirty(blurred);
        // Drawn back over the area, enlarged: device point d shows the block at (d + offset - origin) / block.
        cairo_pattern_t* pattern = cairo_pattern_create_for_surface(blurred);
        // A pattern's matrix leads from the drawing to the pattern, and the translation added last
        // is applied first. With an area starting at 40 and blocks of 4, device point 48 reads the
        // block position 2.
        cairo_matrix_t m;
        cairo_matrix_init_scale(&m, 1.0 / block, 1.0 / block);
        cairo_matrix_translate(&m, offsetX - x0, offsetY - y0);
        cairo_pattern_set_matrix(pattern, &m);
        cairo_pattern_set_filter(pattern, block > 1 ? CAIRO_FILTER_BILINEAR : CAIRO_FILTER_NEAREST);
        // Smoothing near the rim samples beyond the small bitmap; repeating its edge keeps
        // transparency from mixing in there.
        cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
        cairo_save(cr);
        cairo_new_path(cr);
        cairo_rectangle(cr, x0 - offsetX, y0 - offsetY, x1 - x0, y1 - y0);
        cairo_clip(cr);
        cairo_set_source(cr, pattern);
        cairo_paint_with_alpha(cr, alpha);
        cairo_restore(cr);
        cairo_pattern_destroy(pattern);
        cairo_surface_destroy(blurred);
        cairo_set_matrix(cr, &user);
    });
}

// The mask layer drawn into a bitmap covering the layer's bounds at the context's scale.
Ref<CGImage> renderMask(CALayer* layer, CALayer* mask, CGContextRef ctx) {
    CGRect b = P(layer).bounds;
    CGFloat scale = deviceScale(ctx);
    // Rounded up to whole pixels; the scale set below is then taken from w and h and not from the
    // context, so the bitmap spans the bounds exactly. A width of 10.3 at scale 2 makes 21 pixels,
    // each point 21 / 10.3 of them wide.
    long w = long(std::ceil(b.size.width * scale)), h = long(std::ceil(b.size.height * scale));
    if (!CGImageSizeIsAcceptable(w, h)) return nullptr;
    Ref<CGColorSpace> space = CGColorSpaceCreateDeviceRGB();
    Ref<CGContext> bm = CGBitmapContextCreate(nullptr, size_t(w), size_t(h), 8, 0, space,
                                              kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Host);
    if (!bm) return nullptr;
    // Turns the bitmap into a top-left space whose corner is the bounds' origin, the space the
    // mask's own position is given in.
    CGContextTranslateCTM(bm, 0, double(h));
    CGContextScaleCTM(bm, double(w) / b.size.width, -double(h) / b.size.height);
    CGContextTranslateCTM(bm, -b.origin.x, -b.origin.y);
    // The mask is placed by its own geometry, as a sublayer would be. What it covers counts
    // through its alpha once renderLayer clips to the image.
    ca::renderLayer(mask, bm, true);
    return CGBitmapContextCreateImage(bm);
}

// Paints from back to front: background, contents, what the layer's class draws, sublayers, and
// the border last so that it lies over the sublayers. It relies on renderLayer having set the
// geometry, clip and alpha, and on its saved state to undo what is set here.
void drawBody(CALayer* l, CGContextRef ctx) {
    CGRect b = P(l).bounds;
    if (visibleColor(P(l).backgroundColor)) fillPath(ctx, roundedPath(b, P(l).cornerRadius, P(l).maskedCorners), P(l).backgroundColor);
    auto* tree = CALayer::Impl::tree(l);
    // Must come before drawContents, which draws whatever contents the display has just put in
    // place.
    if (tree && tree->needsDisplay) objc::send(l, CALayer::sel::displayIfNeeded);
    drawContents(l, ctx);
    if (auto* shape = objc::dyn<CAShapeLayer>(l)) ca::drawShapeContent(shape, ctx);
    else if (auto* gradient = objc::dyn<CAGradientLayer>(l)) ca::drawGradientContent(gradient, ctx);
    else if (auto* text = objc::dyn<CATextLayer>(l)) ca::drawTextContent(text, ctx);
    if (tree && !tree->sublayers.empty()) {
        // A copy, both because it is sorted here and because drawing sends messages that may
        // change the tree; its references keep the sublayers alive until the loop ends.
        std::vector<Ref<CALayer>> order = tree->sublayers;
        // Stable, so that layers of equal zPosition keep their order in the tree: positions 0, 5,
        // 0 are drawn first, third, second. hitTest sorts the same way and walks backwards.
        std::stable_sort(order.begin(), order.end(),
                         [](const Ref<CALayer>& a, const Ref<CALayer>& c) { return P(a).zPosition < P(c).zPosition; });
        // The sublayer space applies to the sublayers alone; restoring it puts the border back
        // into the layer's own coordinates.
        CGContextSaveGState(ctx);
        CGAffineTransform inner = sublayerSpace(l);
        if (!CGAffineTransformIsIdentity(inner)) CGContextConcatCTM(ctx, inner);
        for (auto& s : order) ca::renderLayer(s, ctx, true);
        CGContextRestoreGState(ctx);
    }
    if (P(l).borderWidth > 0 && visibleColor(P(l).borderColor)) {
        CGFloat bw = P(l).borderWidth;
        // A stroke lies half on each side of its path, so the path moves in by half the width to
        // keep the border within the bounds. A width of 4 with a corner radius of 10 strokes a
        // path 2 points in with radius 8. A border too wide for the bounds makes the inset null
        // and is not drawn.
        CGRect inner = CGRectInset(b, bw / 2, bw / 2);
        if (!CGRectIsNull(inner)) {
            CGContextSaveGState(ctx);
            CGContextSetStrokeColorWithColor(ctx, P(l).borderColor);
            CGContextSetLineWidth(ctx, bw);
            CGContextBeginPath(ctx);
            Ref path = roundedPath(inner, std::max(0.0, P(l).cornerRadius - bw / 2), P(l).maskedCorners);
            CGContextAddPath(ctx, path);
            CGContextStrokePath(ctx);
            CGContextRestoreGState(ctx);
        }
    }
}

}  // namespace

namespace ca {

// Draws one layer and, through drawBody, everything below it. The steps build on each other:
// geometry, clip to the bounds, alpha, backdrop, mask, shadow, group, body. With applyGeometry
// false the layer is drawn in its own coordinates, ignoring its position and transform, which is
// how the top layer of a rendering starts. The context's state is saved at the start and restored
// on both ways out.
void renderLayer(CALayer* l, CGContextRef ctx, bool applyGeometry) {
    if (!l || !ctx || !shows(l)) return;
    // Messages sent while drawing, such as display, may drop the last other reference to the
    // layer.
    Ref<CALayer> keep(l);
    CGContextSaveGState(ctx);
    if (applyGeometry) CGContextConcatCTM(ctx, CALayer::Impl::transformToSuperlayer(l));
    CGRect b = P(l).bounds;
    // Set before the shadow, so a layer that masks to its bounds also cuts off its own shadow
    // outside them.
    if (P(l).masksToBounds) {
        CGContextBeginPath(ctx);
        Ref path = roundedPath(b, P(l).cornerRadius, P(l).maskedCorners);
        CGContextAddPath(ctx, path);
        CGContextClip(ctx);
    }
    if (P(l).opacity < 1) CGContextSetAlpha(ctx, P(l).opacity);
    // The material under the layer: before its mask and its shadow, which gather the drawing apart.
    drawBackdropBlur(l, ctx);
    if (CALayer* mask = P(l).mask) {
        Ref<CGImage> m = renderMask(l, mask, ctx);
        // Without a mask image nothing more of the layer is drawn, rather than drawing it
        // unmasked; the saved state still has to be restored.
        if (!m) {
            CGContextRestoreGState(ctx);
            return;
        }
        // The mask bitmap's top row belongs at the top of the bounds: flip about them while clipping.
        CGAffineTransform flip = CGAffineTransformMake(1, 0, 0, -1, 0, 2 * b.origin.y + b.size.height);
        // The flip is its own inverse, so applying it a second time after the clip returns the
        // context to where it was.
        CGContextConcatCTM(ctx, flip);
        CGContextClipToMask(ctx, b, m);
        CGContextConcatCTM(ctx, flip);
    }
    bool alphaShadow = false;
    if (hasShadow(l)) {
        CGColorRGBA c = CGColorGetRGBA(P(l).shadowColor);
        c.a *= std::clamp(double(P(l).shadowOpacity), 0.0, 1.0);
        // With a path the shadow's shape is known, so it is painted now, under a body that is
        // drawn afterwards. Without one it has to follow what the body paints, so the context's
        // shadow is set and the body is gathered into a group that casts it as one shape.
        if (P(l).shadowPath) {
            drawPathShadow(ctx, P(l).shadowPath, P(l).shadowOffset, P(l).shadowRadius, c);
        } else {
            alphaShadow = true;
            CGContextClipToRect(ctx, shadowReach(l, paintExtent(l)));
            // A context's shadow offset and blur are not affected by its matrix, so both are
            // converted to device units here: an offset of (0, 3) under a scale of (2, -2) becomes
            // (0, -6).
            CGSize off = CGSizeApplyAffineTransform(P(l).shadowOffset, CGContextGetCTM(ctx));
            Ref<CGColor> color = CGColorCreateGenericRGB(c.r, c.g, c.b, c.a);
            CGContextSetShadowWithColor(ctx, off, P(l).shadowRadius * deviceScale(ctx), color);
        }
    }
    // A translucent layer needs the group too: if its parts were each drawn with the alpha, the
    // background would show through the sublayers. The clip keeps the group no larger than what
    // the layer may paint; for a shadow it was already set above.
    bool group = alphaShadow || P(l).opacity < 1;
    if (group) {
        if (!alphaShadow) CGContextClipToRect(ctx, paintExtent(l));
        CGContextBeginTransparencyLayer(ctx, nullptr);
    }
    drawBody(l, ctx);
    // The group has to end before the state is restored, since ending it is what composes it with
    // the alpha, shadow and clip set above.
    if (group) CGContextEndTransparencyLayer(ctx);
    CGContextRestoreGState(ctx);
}

}  // namespace ca

// Makes a bitmap of size times scale pixels, rounded up, in a top-left space measured in points,
// and asks the layer to draw into it by message, so a class's own renderInContext: is used. The
// layer's position is not applied, and its bounds' origin is not taken off. A null layer gives an
// empty image; a refused size gives null.
Ref<CGImage> CALayerRenderToImage(CALayer* layer, CGSize size, CGFloat scale) {
    long w = long(std::ceil(size.width * scale)), h = long(std::ceil(size.height * scale));
    if (!CGImageSizeIsAcceptable(w, h)) return nullptr;
    Ref<CGColorSpace> space = CGColorSpaceCreateDeviceRGB();
    Ref<CGContext> ctx = CGBitmapContextCreate(nullptr, size_t(w), size_t(h), 8, 0, space,
                                               kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Host);
    if (!ctx) return nullptr;
    CGContextTranslateCTM(ctx, 0, double(h));
    CGContextScaleCTM(ctx, scale, -scale);
    if (layer) objc::send(layer, CALayer::sel::renderInContext, ctx.get());
    return CGBitmapContextCreateImage(ctx);
}
