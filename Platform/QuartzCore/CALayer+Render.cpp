// Rendering of layer trees into graphics contexts (renderInContext:).
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "CoreGraphics/CGGeometry+Functions.h"
#include "CoreGraphics/CGRecordingContext.h"
#include "Foundation/NSString.h"
#include "QuartzCore/CAGradientLayer.h"
#include "QuartzCore/CALayer_internal.h"
#include "QuartzCore/CAShapeLayer.h"
#include "QuartzCore/CATextLayer.h"

namespace ca {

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

CGFloat deviceScale(CGContextRef ctx) {
    CGAffineTransform m = CGContextGetCTM(ctx);
    double s = std::sqrt(std::fabs(m.a * m.d - m.b * m.c));
    return s > 0 ? s : 1;
}

// The bounds with rounded corners (only the corners named in `corners`).
Ref<CGPath> roundedPath(CGRect b, CGFloat radius, CACornerMask corners) {
    b = CGRectStandardize(b);
    CGFloat r = std::min({radius, b.size.width / 2, b.size.height / 2});
    if (!(r > 0) || (corners & kCALayerAllCorners) == 0) return CGPathCreateWithRect(b, nullptr);
    CGFloat tl = corners & kCALayerMinXMinYCorner ? r : 0, tr = corners & kCALayerMaxXMinYCorner ? r : 0;
    CGFloat bl = corners & kCALayerMinXMaxYCorner ? r : 0, br = corners & kCALayerMaxXMaxYCorner ? r : 0;
    double x0 = b.origin.x, y0 = b.origin.y, x1 = x0 + b.size.width, y1 = y0 + b.size.height;
    Ref<CGMutablePath> p = CGPathCreateMutable();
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

bool visibleColor(CGColor* c) { return c && CGColorGetAlpha(c) > 0; }

// The mapping applied to a layer's sublayers inside it: its sublayerTransform about its anchor point,
// then its geometry flip.
CGAffineTransform sublayerSpace(CALayer* l) {
    CGAffineTransform m = CGAffineTransformIdentity;
    CGRect b = P(l).bounds;
    if (!CATransform3DIsIdentity(P(l).sublayerTransform)) {
        CGPoint a{b.origin.x + P(l).anchorPoint.x * b.size.width, b.origin.y + P(l).anchorPoint.y * b.size.height};
        m = CGAffineTransformConcat(CGAffineTransformConcat(CGAffineTransformMakeTranslation(-a.x, -a.y),
                                                            CATransform3DGetAffineTransform(P(l).sublayerTransform)),
                                    CGAffineTransformMakeTranslation(a.x, a.y));
    }
    if (P(l).geometryFlipped)
        m = CGAffineTransformConcat(m, CGAffineTransformMake(1, 0, 0, -1, 0, 2 * b.origin.y + b.size.height));
    return m;
}

bool shows(CALayer* l) { return !P(l).hidden && P(l).opacity > 0; }

bool hasShadow(CALayer* l) { return P(l).shadowOpacity > 0 && visibleColor(P(l).shadowColor); }

CGRect grow(CGRect r, CGFloat d) { return CGRectInset(r, -d, -d); }

CGRect shadowReach(CALayer* l, CGRect e) {
    if (!hasShadow(l)) return e;
    CGRect s = P(l).shadowPath ? CGPathGetBoundingBox(P(l).shadowPath) : e;
    s = CGRectOffset(s, P(l).shadowOffset.width, P(l).shadowOffset.height);
    return CGRectUnion(e, grow(s, kShadowReachPerRadius * P(l).shadowRadius + kShadowReachMargin));
}

// The area a layer may paint, in its own coordinates, its shadow excluded.
CGRect paintExtent(CALayer* l) {
    CGRect e = grow(P(l).bounds, 1);
    auto* tree = CALayer::Impl::tree(l);
    if (P(l).masksToBounds || !tree) return e;
    CGAffineTransform inner = sublayerSpace(l);
    for (auto& s : tree->sublayers) {
        if (!shows(s)) continue;
        CGRect se = shadowReach(s, paintExtent(s));
        CGAffineTransform m = CGAffineTransformConcat(CALayer::Impl::transformToSuperlayer(s), inner);
        e = CGRectUnion(e, CGRectApplyAffineTransform(se, m));
    }
    return e;
}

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
    CGContextTranslateCTM(ctx, r.origin.x, r.origin.y + r.size.height);
    CGContextScaleCTM(ctx, 1, -1);
    CGContextDrawImageWindow(ctx, CGRectMake(0, 0, r.size.width, r.size.height), image);
    CGContextRestoreGState(ctx);
}

// Where the contents go inside the bounds for the layer's gravity.
CGRect gravityRect(CALayer* l, CGSize natural) {
    CGRect b = P(l).bounds;
    std::string g = P(l).contentsGravity ? P(l).contentsGravity->utf8() : "resize";
    if (g == "resize" || natural.width <= 0 || natural.height <= 0) return b;
    if (g == "resizeAspect" || g == "resizeAspectFill") {
        double sx = b.size.width / natural.width, sy = b.size.height / natural.height;
        double s = g == "resizeAspect" ? std::min(sx, sy) : std::max(sx, sy);
        CGSize sz{natural.width * s, natural.height * s};
        return {{b.origin.x + (b.size.width - sz.width) / 2, b.origin.y + (b.size.height - sz.height) / 2}, sz};
    }
    double hx = 0.5, vy = 0.5;
    if (g.find("Left") != std::string::npos || g == "left") hx = 0;
    if (g.find("Right") != std::string::npos || g == "right") hx = 1;
    bool top = g.starts_with("top"), bottom = g.starts_with("bottom");
    // The names are in the platform's y-up layer space: "top" is the far edge of a top-left layer
    // unless the layer is geometry-flipped.
    bool flipped = P(l).geometryFlipped;
    if (top) vy = flipped ? 0 : 1;
    if (bottom) vy = flipped ? 1 : 0;
    return {{b.origin.x + (b.size.width - natural.width) * hx, b.origin.y + (b.size.height - natural.height) * vy},
            natural};
}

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
        img = CGImageCreateFromWindow(image);
        if (!img) return;
        image = img.get();
        windowed = false;
    }
    if (cr != CGRectMake(0, 0, 1, 1)) {
        CGRect px = CGRectIntersection(CGRectMake(cr.origin.x * double(image->width()), cr.origin.y * double(image->height()),
                                                  cr.size.width * double(image->width()), cr.size.height * double(image->height())),
                                       CGRectMake(0, 0, double(image->width()), double(image->height())));
        if (CGRectIsNull(px) || CGRectIsEmpty(px)) return;
        img = CGImageCreateWithImageInRect(image, px);
        if (!img) return;
    }
    CGFloat scale = P(l).contentsScale > 0 ? P(l).contentsScale : 1;
    double pixelsWide = double(windowed ? window.fullWidth : img->width());
    double pixelsHigh = double(windowed ? window.fullHeight : img->height());
    CGSize natural{pixelsWide / scale, pixelsHigh / scale};
    CGRect dest = gravityRect(l, natural);
    CGContextSaveGState(ctx);
    bool up = dest.size.width * deviceScale(ctx) > pixelsWide;
    NSString* filter = up ? P(l).magnificationFilter.get() : P(l).minificationFilter.get();
    if (filter && filter->isEqualToString("nearest")) CGContextSetInterpolationQuality(ctx, kCGInterpolationNone);
    if (cc == CGRectMake(0, 0, 1, 1) || cc.size.width < 0 || cc.size.height < 0) {
        drawUpright(ctx, dest, img);
    } else {
        // Nine parts: the edges keep their size, the middle stretches.
        double W = double(img->width()), H = double(img->height());
        double sx[4] = {0, cc.origin.x * W, (cc.origin.x + cc.size.width) * W, W};
        double sy[4] = {0, cc.origin.y * H, (cc.origin.y + cc.size.height) * H, H};
        for (double& v : sx) v = std::clamp(v, 0.0, W);
        for (double& v : sy) v = std::clamp(v, 0.0, H);
        double left = sx[1] / scale, right = (W - sx[2]) / scale, top = sy[1] / scale, bottom = (H - sy[2]) / scale;
        double fx = left + right > dest.size.width && left + right > 0 ? dest.size.width / (left + right) : 1;
        double fy = top + bottom > dest.size.height && top + bottom > 0 ? dest.size.height / (top + bottom) : 1;
        double dx[4] = {dest.origin.x, dest.origin.x + left * fx, CGRectGetMaxX(dest) - right * fx, CGRectGetMaxX(dest)};
        double dy[4] = {dest.origin.y, dest.origin.y + top * fy, CGRectGetMaxY(dest) - bottom * fy, CGRectGetMaxY(dest)};
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i) {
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
    std::vector<float> a(size_t(w) * size_t(h)), tmp(a.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) a[size_t(y) * size_t(w) + size_t(x)] = d[y * stride + x];
    int r = std::max(1, int(std::lround((std::sqrt(12 * sigma * sigma / 3 + 1) - 1) / 2)));
    float scale = 1.0f / float(2 * r + 1);
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < h; ++y) {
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
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            d[y * stride + x] = static_cast<unsigned char>(std::lround(std::clamp(a[size_t(y) * size_t(w) + size_t(x)], 0.0f, 255.0f)));
    cairo_surface_mark_dirty(s);
}

// The shadow of a path alone (the path itself is not painted).
void drawPathShadow(CGContextRef ctx, CGPath* path, CGSize offset, CGFloat radius, CGColorRGBA col) {
    if (CGPathIsEmpty(path)) return;
    CGContextDrawWithCairo(ctx, [&](cairo_t* cr, CGFloat alpha) {
        cairo_matrix_t um;
        cairo_get_matrix(cr, &um);
        double scale = std::sqrt(std::fabs(um.xx * um.yy - um.xy * um.yx));
        double sigma = radius / 2 * scale;
        int margin = int(std::ceil(3 * sigma)) + kBlurMarginPixels;
        cairo_save(cr);
        cairo_new_path(cr);
        cairo_translate(cr, offset.width, offset.height);
        ca::appendPathToCairo(cr, path);
        cairo_identity_matrix(cr);
        double x1, y1, x2, y2, cx1, cy1, cx2, cy2;
        cairo_path_extents(cr, &x1, &y1, &x2, &y2);
        cairo_clip_extents(cr, &cx1, &cy1, &cx2, &cy2);
        cairo_new_path(cr);
        cairo_restore(cr);
        int ox = int(std::floor(std::max(x1, cx1 - margin) - margin));
        int oy = int(std::floor(std::max(y1, cy1 - margin) - margin));
        int ex = int(std::ceil(std::min(x2, cx2 + margin) + margin));
        int ey = int(std::ceil(std::min(y2, cy2 + margin) + margin));
        if (ex <= ox || ey <= oy) return;
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A8, ex - ox, ey - oy);
        if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(s);
            return;
        }
        cairo_t* m = cairo_create(s);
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
        cairo_set_source_rgba(cr, col.r, col.g, col.b, col.a * alpha);
        cairo_mask_surface(cr, s, ox, oy);
        cairo_restore(cr);
        cairo_surface_destroy(s);
    });
}

// The mask layer drawn into a bitmap covering the layer's bounds at the context's scale.
Ref<CGImage> renderMask(CALayer* layer, CALayer* mask, CGContextRef ctx) {
    CGRect b = P(layer).bounds;
    CGFloat scale = deviceScale(ctx);
    long w = long(std::ceil(b.size.width * scale)), h = long(std::ceil(b.size.height * scale));
    if (!CGImageSizeIsAcceptable(w, h)) return nullptr;
    Ref<CGColorSpace> space = CGColorSpaceCreateDeviceRGB();
    Ref<CGContext> bm = CGBitmapContextCreate(nullptr, size_t(w), size_t(h), 8, 0, space,
                                              kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Host);
    if (!bm) return nullptr;
    CGContextTranslateCTM(bm, 0, double(h));
    CGContextScaleCTM(bm, double(w) / b.size.width, -double(h) / b.size.height);
    CGContextTranslateCTM(bm, -b.origin.x, -b.origin.y);
    ca::renderLayer(mask, bm, true);
    return CGBitmapContextCreateImage(bm);
}

void drawBody(CALayer* l, CGContextRef ctx) {
    CGRect b = P(l).bounds;
    if (visibleColor(P(l).backgroundColor)) fillPath(ctx, roundedPath(b, P(l).cornerRadius, P(l).maskedCorners), P(l).backgroundColor);
    auto* tree = CALayer::Impl::tree(l);
    if (tree && tree->needsDisplay) objc::send(l, CALayer::sel::displayIfNeeded);
    drawContents(l, ctx);
    if (auto* shape = objc::dyn<CAShapeLayer>(l)) ca::drawShapeContent(shape, ctx);
    else if (auto* gradient = objc::dyn<CAGradientLayer>(l)) ca::drawGradientContent(gradient, ctx);
    else if (auto* text = objc::dyn<CATextLayer>(l)) ca::drawTextContent(text, ctx);
    if (tree && !tree->sublayers.empty()) {
        std::vector<Ref<CALayer>> order = tree->sublayers;
        std::stable_sort(order.begin(), order.end(),
                         [](const Ref<CALayer>& a, const Ref<CALayer>& c) { return P(a).zPosition < P(c).zPosition; });
        CGContextSaveGState(ctx);
        CGAffineTransform inner = sublayerSpace(l);
        if (!CGAffineTransformIsIdentity(inner)) CGContextConcatCTM(ctx, inner);
        for (auto& s : order) ca::renderLayer(s, ctx, true);
        CGContextRestoreGState(ctx);
    }
    if (P(l).borderWidth > 0 && visibleColor(P(l).borderColor)) {
        CGFloat bw = P(l).borderWidth;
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

void renderLayer(CALayer* l, CGContextRef ctx, bool applyGeometry) {
    if (!l || !ctx || !shows(l)) return;
    Ref<CALayer> keep(l);
    CGContextSaveGState(ctx);
    if (applyGeometry) CGContextConcatCTM(ctx, CALayer::Impl::transformToSuperlayer(l));
    CGRect b = P(l).bounds;
    if (P(l).masksToBounds) {
        CGContextBeginPath(ctx);
        Ref path = roundedPath(b, P(l).cornerRadius, P(l).maskedCorners);
        CGContextAddPath(ctx, path);
        CGContextClip(ctx);
    }
    if (CALayer* mask = P(l).mask) {
        Ref<CGImage> m = renderMask(l, mask, ctx);
        if (!m) {
            CGContextRestoreGState(ctx);
            return;
        }
        // The mask bitmap's top row belongs at the top of the bounds: flip about them while clipping.
        CGAffineTransform flip = CGAffineTransformMake(1, 0, 0, -1, 0, 2 * b.origin.y + b.size.height);
        CGContextConcatCTM(ctx, flip);
        CGContextClipToMask(ctx, b, m);
        CGContextConcatCTM(ctx, flip);
    }
    bool alphaShadow = false;
    if (P(l).opacity < 1) CGContextSetAlpha(ctx, P(l).opacity);
    if (hasShadow(l)) {
        CGColorRGBA c = CGColorGetRGBA(P(l).shadowColor);
        c.a *= std::clamp(double(P(l).shadowOpacity), 0.0, 1.0);
        if (P(l).shadowPath) {
            drawPathShadow(ctx, P(l).shadowPath, P(l).shadowOffset, P(l).shadowRadius, c);
        } else {
            alphaShadow = true;
            CGContextClipToRect(ctx, shadowReach(l, paintExtent(l)));
            CGSize off = CGSizeApplyAffineTransform(P(l).shadowOffset, CGContextGetCTM(ctx));
            Ref<CGColor> color = CGColorCreateGenericRGB(c.r, c.g, c.b, c.a);
            CGContextSetShadowWithColor(ctx, off, P(l).shadowRadius * deviceScale(ctx), color);
        }
    }
    bool group = alphaShadow || P(l).opacity < 1;
    if (group) {
        if (!alphaShadow) CGContextClipToRect(ctx, paintExtent(l));
        CGContextBeginTransparencyLayer(ctx, nullptr);
    }
    drawBody(l, ctx);
    if (group) CGContextEndTransparencyLayer(ctx);
    CGContextRestoreGState(ctx);
}

}  // namespace ca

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
