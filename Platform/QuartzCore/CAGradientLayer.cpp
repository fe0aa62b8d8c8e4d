/*
 * Stores a gradient's colours, locations, end points and type, and paints them into the layer's
 * bounds. Drawing starts by pairing the colours with their locations as a list of stops and
 * turning the unit start and end points into user-space points. Axial and radial gradients go
 * through a CGGradient clipped to the bounds, while a conic one is computed pixel by pixel into a
 * bitmap and drawn as an image. Without colours, or with empty bounds, nothing is drawn.
 */
#include "QuartzCore/CAGradientLayer.h"

#include <cmath>

#include "Foundation/NSArray.h"
#include "Foundation/NSValue.h"
#include "QuartzCore/CALayer_internal.h"

NSString* const kCAGradientLayerAxial = NSString::literal("axial");
NSString* const kCAGradientLayerRadial = NSString::literal("radial");
NSString* const kCAGradientLayerConic = NSString::literal("conic");

CAGradientLayer::CAGradientLayer() { gradient_.type = kCAGradientLayerAxial; }

Ref<CAGradientLayer> CAGradientLayer::layer() {
    return objc::ref_cast<CAGradientLayer>(objc::send(static_cast<id>(class_()), CALayer::sel::layer));
}

struct CAGradientLayer::Impl {
// The last argument repeats the getter name, which is also the field's name in GradientProps, so
// the two must stay in step.
#define CA_GRADIENT_STORED_BODY(T, get, Set) CA_STORED_PROPERTY_BODIES(CAGradientLayer, self->gradient_, T, get, Set, get)
    CA_GRADIENT_PROPERTIES(CA_GRADIENT_STORED_BODY)
#undef CA_GRADIENT_STORED_BODY

    static Ref<CALayer> initWithLayer(CAGradientLayer* self, id other) {
        Ref<CALayer> me = objc::sendSuper(self, CAGradientLayer::class_(), CALayer::sel::initWithLayer, other);
        auto* mine = objc::dyn<CAGradientLayer>(me.get());
        // The copy goes into the object the superclass returned, and only when the source is a
        // gradient layer too; otherwise that object keeps its own gradient values.
        if (auto* o = objc::dyn<CAGradientLayer>(other); o && mine && o != mine) mine->gradient_ = o->gradient_;
        return me;
    }

    static void drawContent(CAGradientLayer* layer, CGContextRef ctx);
};

OBJC_IMPLEMENTATION(CAGradientLayer) {
#define CA_GRADIENT_ROWS(T, get, Set) CA_STORED_PROPERTY_ROWS(T, get, Set, get)
    objc::methods(cls, {
        CA_GRADIENT_PROPERTIES(CA_GRADIENT_ROWS)
        OBJC_METHOD(initWithLayer),
    });
#undef CA_GRADIENT_ROWS
}

namespace {

// Angles at which a conic gradient's colours are sampled: a fixed number, so that the result does
// not depend on the size.
constexpr int kConicColorSteps = 1024;

struct Stop {
    double at;
    CGColorRGBA c;
};

// The colours at their locations (evenly spread without as many locations as colours).
std::vector<Stop> stopsOf(NSArray* colorList, NSArray* locations) {
    std::vector<Stop> stops;
    if (!colorList) return stops;
    std::vector<CGColorRGBA> colors;
    for (id o : *colorList)
        if (auto* c = objc::dyn<CGColor>(o)) colors.push_back(CGColorGetRGBA(c));
    if (colors.empty()) return stops;
    // The locations are matched against the colours that were kept: with three entries of which
    // one is no CGColor, three locations are ignored and the two colours sit at 0 and 1.
    bool useLocations = locations && locations->count() == colors.size();
    for (size_t i = 0; i < colors.size(); ++i) {
        // Three colours land at 0, 0.5 and 1; a single one is placed at 0, which avoids dividing
        // by zero. A location that is not an NSNumber leaves this even position in place.
        double at = colors.size() == 1 ? 0 : double(i) / double(colors.size() - 1);
        if (useLocations)
            if (auto* n = objc::dyn<NSNumber>(locations->objectAtIndex(i))) at = n->doubleValue();
        stops.push_back({at, colors[i]});
    }
    return stops;
}

CGColorRGBA colorAt(const std::vector<Stop>& stops, double t) {
    if (t <= stops.front().at) return stops.front().c;
    for (size_t i = 1; i < stops.size(); ++i) {
        if (t <= stops[i].at) {
            const Stop &a = stops[i - 1], &b = stops[i];
            double f = b.at > a.at ? (t - a.at) / (b.at - a.at) : 1;
            return {a.c.r + (b.c.r - a.c.r) * f, a.c.g + (b.c.g - a.c.g) * f, a.c.b + (b.c.b - a.c.b) * f,
                    a.c.a + (b.c.a - a.c.a) * f};
        }
    }
    return stops.back().c;
}

// Draws an image upright (its top row at the top of the rectangle) in a top-left user space.
void drawUpright(CGContextRef ctx, CGRect r, CGImage* image) {
    CGContextSaveGState(ctx);
    // Moves the origin to the rectangle's bottom edge and turns y upwards, the direction in which
    // CGContextDrawImage expects to place the image's top row.
    CGContextTranslateCTM(ctx, r.origin.x, r.origin.y + r.size.height);
    CGContextScaleCTM(ctx, 1, -1);
    CGContextDrawImage(ctx, CGRectMake(0, 0, r.size.width, r.size.height), image);
    CGContextRestoreGState(ctx);
}

void drawConic(CGContextRef ctx, CGRect b, CGPoint center, double base, const std::vector<Stop>& stops) {
    CGAffineTransform ctm = CGContextGetCTM(ctx);
    // The square root of the determinant is the CTM's mean scale, whatever its rotation or
    // mirroring: at 2x, bounds of 100 by 50 points get 200 by 100 pixels.
    double scale = std::sqrt(std::fabs(ctm.a * ctm.d - ctm.b * ctm.c));
    if (!(scale > 0)) scale = 1;
    long w = long(std::ceil(b.size.width * scale)), h = long(std::ceil(b.size.height * scale));
    if (!CGImageSizeIsAcceptable(w, h)) return;
    Ref<CGColorSpace> space = CGColorSpaceCreateDeviceRGB();
    Ref<CGContext> bm = CGBitmapContextCreate(nullptr, size_t(w), size_t(h), 8, 0, space,
                                              kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Host);
    if (!bm) return;
    auto* data = static_cast<uint8_t*>(CGBitmapContextGetData(bm));
    size_t stride = CGBitmapContextGetBytesPerRow(bm);
    // One entry more than there are steps, because a t close to 1 rounds to the index
    // kConicColorSteps itself.
    std::vector<uint32_t> table(kConicColorSteps + 1);
    for (int i = 0; i <= kConicColorSteps; ++i) {
        CGColorRGBA c = colorAt(stops, double(i) / kConicColorSteps);
        // Channels are multiplied by alpha to suit the premultiplied bitmap: pure red at alpha 0.5
        // becomes 0x80800000.
        auto ch = [&](double v) { return uint32_t(std::lround(std::clamp(v * c.a, 0.0, 1.0) * 255)); };
        table[size_t(i)] = uint32_t(std::lround(std::clamp(c.a, 0.0, 1.0) * 255)) << 24 | ch(c.r) << 16 | ch(c.g) << 8 | ch(c.b);
    }
    for (long y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(data + size_t(y) * stride);
        // Samples at the pixel's centre, converted back to points.
        double py = b.origin.y + (double(y) + 0.5) / scale;
        for (long x = 0; x < w; ++x) {
            double px = b.origin.x + (double(x) + 0.5) / scale;
            // With y pointing down, the angle grows clockwise on the screen.
            double a = std::atan2(py - center.y, px - center.x) - base;
            double t = a / (2 * M_PI);
            // Wraps the turn into one positive revolution, so -0.25 becomes 0.75.
            t -= std::floor(t);
            row[x] = table[size_t(std::lround(t * kConicColorSteps))];
        }
    }
    Ref<CGImage> img = CGBitmapContextCreateImage(bm);
    drawUpright(ctx, b, img);
}

}  // namespace

void CAGradientLayer::Impl::drawContent(CAGradientLayer* layer, CGContextRef ctx) {
    const GradientProps& g = layer->gradient_;
    auto stops = stopsOf(g.colors, g.locations);
    if (stops.empty()) return;
    CGRect b = CALayer::Impl::props(layer).bounds;
    if (b.size.width <= 0 || b.size.height <= 0) return;
    CGPoint s{b.origin.x + g.startPoint.x * b.size.width, b.origin.y + g.startPoint.y * b.size.height};
    CGPoint e{b.origin.x + g.endPoint.x * b.size.width, b.origin.y + g.endPoint.y * b.size.height};
    NSString* type = g.type ? g.type.get() : kCAGradientLayerAxial;
    if (type->isEqualToString(kCAGradientLayerConic)) {
        // The angle is taken after scaling to the bounds: at 200 by 100 points, from (0.5, 0.5) to
        // (1, 1) is about 26.6 degrees, not 45.
        drawConic(ctx, b, s, std::atan2(e.y - s.y, e.x - s.x), stops);
        return;
    }
    std::vector<CGFloat> comps, locs;
    for (auto& st : stops) {
        comps.insert(comps.end(), {st.c.r, st.c.g, st.c.b, st.c.a});
        locs.push_back(st.at);
    }
    Ref<CGColorSpace> space = CGColorSpaceCreateDeviceRGB();
    Ref<CGGradient> grad = CGGradientCreateWithColorComponents(space, comps.data(), locs.data(), stops.size());
    if (!grad) return;
    CGContextSaveGState(ctx);
    // The gradients extend past their end points, so without this clip they would paint outside
    // the bounds.
    CGContextClipToRect(ctx, b);
    if (type->isEqualToString(kCAGradientLayerRadial)) {
        double rx = std::fabs(e.x - s.x), ry = std::fabs(e.y - s.y);
        if (rx > 0 || ry > 0) {
            // A zero distance on one axis borrows the other radius, giving a circle and keeping
            // the scale below invertible. With both zero nothing is drawn.
            if (rx == 0) rx = ry;
            if (ry == 0) ry = rx;
            CGContextTranslateCTM(ctx, s.x, s.y);
            // Scaling by the two radii turns the unit circle drawn next into the ellipse.
            CGContextScaleCTM(ctx, rx, ry);
            CGContextDrawRadialGradient(ctx, grad, CGPointZero, 0, CGPointZero, 1, kCGGradientDrawsAfterEndLocation);
        }
    } else {
        // Any type other than conic or radial ends up here as axial.
        CGContextDrawLinearGradient(ctx, grad, s, e, kCGGradientDrawsBeforeStartLocation | kCGGradientDrawsAfterEndLocation);
    }
    CGContextRestoreGState(ctx);
}

void ca::drawGradientContent(CAGradientLayer* layer, CGContextRef ctx) { CAGradientLayer::Impl::drawContent(layer, ctx); }
