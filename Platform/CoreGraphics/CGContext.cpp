/*
 * Draws paths, images, gradients and shadows through cairo into bitmaps or recordings. A context
 * holds its own graphics state beside cairo's: fills, strokes, images and gradients go through
 * perform, which applies that state, and then through commit, which copies the result to the
 * caller's memory where cairo cannot draw in place. Callers work in user space with y up, while
 * the current path and the clips are kept in device pixels with y down. Images may share a
 * bitmap's memory, so ownPixels has to run before those pixels are written. The saved states move
 * in step with cairo's own saves, and a transparency layer sends drawing to a separate surface
 * until it ends.
 */
#include "CoreGraphics/CGContext.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "CoreGraphics/CGGeometry+Functions.h"
#include "CoreGraphics/CGPixels_internal.h"
#include "CoreGraphics/CGRecordingContext.h"
#include "Foundation/NSData.h"

namespace {

// cairo's curve tolerance (device pixels) for a flatness: a sixth of it, within these bounds.
constexpr double kFlatnessPerTolerance = 6, kMinTolerance = 0.01, kMaxTolerance = 1;
// Blurs of a smaller deviation (device pixels) are not drawn as blurs.
constexpr double kSmallestBlurDeviation = 0.3;
// How far a shadow reaches beyond its offset: this many blur radii, plus a margin in pixels.
constexpr double kShadowReachPerBlur = 1.5, kShadowReachMargin = 2;
// The largest shadow blur accepted; the alpha of CGContextSetShadow's black.
constexpr CGFloat kMaxShadowBlur = 500, kDefaultShadowAlpha = 1.0 / 3;
// The most padding a bitmap context accepts at the end of each row, in bytes.
constexpr size_t kMaxRowPadding = 4096;

// How the caller's memory relates to the cairo surface.
enum class Layout {
    Native,      // ARGB32 (premultiplied or skipped alpha first, host order): cairo draws in place
    NativeA8,    // alpha only, stride acceptable to cairo: in place
    // With the mirror layouts cairo draws on a surface of its own. The caller's memory is read
    // once, when the context is made, and after that it is written by commit.
    Mirror32,    // other 32-bit RGB layouts: converted after every drawing call
    MirrorA8,    // alpha only with an odd stride
    MirrorGray,  // 8-bit grey
};

// Held through a shared_ptr by the states that use it, so the surface is destroyed once, with the
// last of them. A new mask replaces the old one instead of being drawn into it, which leaves the
// masks of saved states as they were.
struct Mask {
    cairo_surface_t* surface = nullptr;  // A8, device size
    ~Mask() { if (surface) cairo_surface_destroy(surface); }
};

// A clip in force: a device path and its fill rule, after the clips it was added to. The cairo
// context holds the clips for drawing; these say which they are, so that a cairo context made anew
// (on memory of its own, see ownPixels) can be given the same.
struct ClipNode {
    Ref<CGPath> path;  // device pixels, never changed afterwards
    bool evenOdd = false;
    // Points to the clip that was in force before this one. The region in force is the
    // intersection of the paths along this chain, and since nodes do not change, saved states can
    // share the outer part of it.
    std::shared_ptr<const ClipNode> inside;
};

// Copied whole when a state is saved or a layer begins, so a field added here is saved and
// restored without further code. A changed setting reaches cairo at the next drawing call, in
// prepare or perform; the clip is the exception, as clipInternal gives it to cairo at once.
struct GState {
    CGAffineTransform ctm = CGAffineTransformIdentity;
    Ref<CGColor> fill, stroke;
    // The flatness of 0.6 becomes a tolerance of 0.6 / 6 = 0.1 in prepare, which is cairo's own
    // default.
    CGFloat lineWidth = 1, miterLimit = 10, flatness = 0.6, alpha = 1;
    CGLineJoin join = kCGLineJoinMiter;
    CGLineCap cap = kCGLineCapButt;
    std::vector<double> dash;
    double dashPhase = 0;
    CGBlendMode blend = kCGBlendModeNormal;
    bool shouldAntialias = true, allowsAntialiasing = true;
    CGColorRenderingIntent intent = kCGRenderingIntentDefault;
    CGInterpolationQuality interpolation = kCGInterpolationDefault;
    CGSize shadowOffset{};
    CGFloat shadowBlur = 0;
    Ref<CGColor> shadowColor;
    std::shared_ptr<Mask> mask;
    std::shared_ptr<const ClipNode> clip;
    // Held text state.
    bool smoothFonts = true, allowsFontSmoothing = true;
    CGFloat characterSpacing = 0, fontSize = 12;
    CGTextDrawingMode textMode = kCGTextFill;
    CGAffineTransform textMatrix = CGAffineTransformIdentity;
    CGPoint textPosition{};
};

// What is needed to return from a transparency layer: the cairo context drawn into before, the
// layer's surface, the state at its start and the number of saved states then. The cairo pointers
// are bare, so copying an entry adds no reference, and CGContextEndTransparencyLayer or ~State has
// to destroy them.
struct LayerEntry {
    cairo_t* outer;
    cairo_surface_t* surface;
    GState saved;
    size_t stackDepth;
};

}  // namespace

struct CGContext::State {
    int width = 0, height = 0;
    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;  // the cairo context being drawn into (a layer's while one is open)
    Layout layout = Layout::Native;
    // The caller's memory or the start of `memory`; null for a recording. In the native layouts
    // the cairo surface draws straight into it, so the surface has to go before the memory does.
    uint8_t* data = nullptr;
    // The memory the context made for itself (data nil at creation): the pixels for the native
    // layouts, which images may share, else the mirror of the surface in the caller's layout.
    cg::PixelMemory memory;
    // Not cleared again, because the caller may hold on to the pointer and write through it later.
    bool dataHandedOut = false;  // CGBitmapContextGetData gave the memory away: images copy it
    bool recording = false;      // the surface is a recording surface (CGRecordingContext.h)
    bool inkOnly = false;        // a recording that measures its ink alone and makes no image
    CGRect addedInk = CGRectNull;  // device pixels, the rectangles CGRecordingContextAddInk counted
    size_t bytesPerRow = 0, bitsPerPixel = 32;
    uint32_t bitmapInfo = 0;
    Ref<CGColorSpace> space;
    GState gs;
    // Has one entry for each cairo_save left open between calls. ownPixels rebuilds cairo's saved
    // states from these entries, so pushing and popping must stay paired with cairo_save and
    // cairo_restore.
    std::vector<GState> stack;
    std::vector<LayerEntry> layers;
    // Points are transformed as they are added, so a later change of the CTM does not move them.
    // The path is not part of GState: saving and restoring leave it alone.
    Ref<CGMutablePath> path = CGPathCreateMutable();  // device pixels, y down

    // User space to device pixels (y down).
    CGAffineTransform base() const { return {1, 0, 0, -1, 0, double(height)}; }
    // The CTM comes first and the flip second. With a height of 100 and an identity CTM, the user
    // point (10, 20) becomes the device point (10, 80).
    CGAffineTransform full() const { return CGAffineTransformConcat(gs.ctm, base()); }

    // While layers are open, cr belongs to the innermost one and each entry holds the context
    // outside it. Walking from the innermost outwards destroys each layer's context and surface
    // and ends with the bitmap's own context in cr. The memory member is released after this body,
    // so a native surface is gone before its pixels.
    ~State() {
        for (auto it = layers.rbegin(); it != layers.rend(); ++it) {
            cairo_destroy(cr);
            cairo_surface_destroy(it->surface);
            cr = it->outer;
        }
        if (cr) cairo_destroy(cr);
        if (surface) cairo_surface_destroy(surface);
    }
};

// Defaulted here, after State is complete, so that destroying the state runs ~State and frees the
// cairo objects.
CGContext::~CGContext() = default;

// The door of this file's functions to a context's state.
struct CGContext::Impl {
    static State* state(CGContextRef c) { return c ? c->state_.get() : nullptr; }
    static Ref<CGContext> make(std::unique_ptr<State> state) {
        Ref<CGContext> ctx = CGContext::alloc();
        ctx->state_ = std::move(state);
        return ctx;
    }
};

OBJC_IMPLEMENTATION(CGContext) { CFRegisterTypeIDForClass(cls); }

namespace {

using State = CGContext::State;

// Gives null for a nil context, which the public functions test before they touch the state.
State* I(CGContextRef c) { return CGContext::Impl::state(c); }

// The fields of cairo_matrix_t run xx, yx, xy, yy, x0, y0, the same order as a, b, c, d, tx, ty,
// so the values go over unchanged.
cairo_matrix_t toCairo(CGAffineTransform t) { return {t.a, t.b, t.c, t.d, t.tx, t.ty}; }

// Modes without a case of their own, the normal one among them, become OVER. The in, out,
// destination-in and destination-atop operators are unbounded in cairo: they also change pixels
// the shape does not cover, as far as the clip reaches.
cairo_operator_t blendOperator(CGBlendMode m) {
    switch (m) {
        case kCGBlendModeMultiply: return CAIRO_OPERATOR_MULTIPLY;
        case kCGBlendModeScreen: return CAIRO_OPERATOR_SCREEN;
        case kCGBlendModeOverlay: return CAIRO_OPERATOR_OVERLAY;
        case kCGBlendModeDarken: return CAIRO_OPERATOR_DARKEN;
        case kCGBlendModeLighten: return CAIRO_OPERATOR_LIGHTEN;
        case kCGBlendModeColorDodge: return CAIRO_OPERATOR_COLOR_DODGE;
        case kCGBlendModeColorBurn: return CAIRO_OPERATOR_COLOR_BURN;
        case kCGBlendModeSoftLight: return CAIRO_OPERATOR_SOFT_LIGHT;
        case kCGBlendModeHardLight: return CAIRO_OPERATOR_HARD_LIGHT;
        case kCGBlendModeDifference: return CAIRO_OPERATOR_DIFFERENCE;
        case kCGBlendModeExclusion: return CAIRO_OPERATOR_EXCLUSION;
        case kCGBlendModeHue: return CAIRO_OPERATOR_HSL_HUE;
        case kCGBlendModeSaturation: return CAIRO_OPERATOR_HSL_SATURATION;
        case kCGBlendModeColor: return CAIRO_OPERATOR_HSL_COLOR;
        case kCGBlendModeLuminosity: return CAIRO_OPERATOR_HSL_LUMINOSITY;
        case kCGBlendModeClear: return CAIRO_OPERATOR_CLEAR;
        case kCGBlendModeCopy: return CAIRO_OPERATOR_SOURCE;
        case kCGBlendModeSourceIn: return CAIRO_OPERATOR_IN;
        case kCGBlendModeSourceOut: return CAIRO_OPERATOR_OUT;
        case kCGBlendModeSourceAtop: return CAIRO_OPERATOR_ATOP;
        case kCGBlendModeDestinationOver: return CAIRO_OPERATOR_DEST_OVER;
        case kCGBlendModeDestinationIn: return CAIRO_OPERATOR_DEST_IN;
        case kCGBlendModeDestinationOut: return CAIRO_OPERATOR_DEST_OUT;
        case kCGBlendModeDestinationAtop: return CAIRO_OPERATOR_DEST_ATOP;
        case kCGBlendModeXOR: return CAIRO_OPERATOR_XOR;
        case kCGBlendModePlusDarker: return CAIRO_OPERATOR_DARKEN;
        case kCGBlendModePlusLighter: return CAIRO_OPERATOR_ADD;
        default: return CAIRO_OPERATOR_OVER;
    }
}

// A cairo surface over an image's pixels (which are never written through it).
cairo_surface_t* surfaceForImage(CGImage* img) {
    // Cairo neither copies nor frees these pixels, so the image has to outlive the surface. The
    // const is cast away to suit cairo's signature.
    return cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(img->pixelData())),
                                               CAIRO_FORMAT_ARGB32, int(img->width()), int(img->height()),
                                               int(img->width() * 4));
}

// An A8 surface of how much each pixel of a mask image lets through (see CGContextClipToMask).
cairo_surface_t* coverageForImage(CGImage* img) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A8, int(img->width()), int(img->height()));
    // Cairo asks for a flush before its pixels are touched directly and for a dirty mark
    // afterwards; the mark is set once the loop is done.
    cairo_surface_flush(s);
    unsigned char* d = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s);
    bool grey = img->isMask() || (img->alphaInfo() == kCGImageAlphaNone || img->alphaInfo() == kCGImageAlphaNoneSkipFirst ||
                                img->alphaInfo() == kCGImageAlphaNoneSkipLast);
    for (size_t y = 0; y < img->height(); ++y)
        for (size_t x = 0; x < img->width(); ++x) {
            uint32_t p = img->pixel(x, y);
            uint32_t v;
            // A mask image's sample says how much to hold back, so it is inverted: 0 lets the
            // paint through fully (255), 0x40 gives 191 and 0xFF gives nothing. Other images count
            // by their grey level when they have no alpha, and by their alpha alone when they do.
            if (img->isMask()) v = 255 - (p & 0xFF);
            else if (grey) v = cg::greyLevelOfARGB(p);
            else v = p >> 24;
            d[y * stride + x] = static_cast<unsigned char>(v);
        }
    cairo_surface_mark_dirty(s);
    return s;
}

// Either the context or the image can ask for hard pixel edges, and that wins over the quality
// setting. The settings other than none and high share the good filter.
cairo_filter_t filterFor(const GState& g, CGImage* img) {
    if (g.interpolation == kCGInterpolationNone || (img && !img->shouldInterpolate())) return CAIRO_FILTER_NEAREST;
    if (g.interpolation == kCGInterpolationHigh) return CAIRO_FILTER_BEST;
    return CAIRO_FILTER_GOOD;
}

// Applies the drawing state to a cairo context whose device origin is (ox, oy) in bitmap pixels.
void prepare(const State& c, cairo_t* t, double ox, double oy) {
    const GState& g = c.gs;
    // The last translation moves the offscreen's corner to its own origin: for one that starts at
    // (30, 40), the device point (35, 50) is drawn at (5, 10). Drawing straight into the bitmap
    // passes (0, 0).
    cairo_matrix_t m = toCairo(CGAffineTransformConcat(c.full(), CGAffineTransformMakeTranslation(-ox, -oy)));
    cairo_set_matrix(t, &m);
    // Width and dashes are in user units and are shaped by the matrix in force when cairo strokes,
    // so a scale of 2 draws a width of 1 as 2 pixels. This is why emitPath has to put the matrix
    // back.
    cairo_set_line_width(t, g.lineWidth);
    cairo_set_line_join(t, g.join == kCGLineJoinRound ? CAIRO_LINE_JOIN_ROUND
                           : g.join == kCGLineJoinBevel ? CAIRO_LINE_JOIN_BEVEL
                                                        : CAIRO_LINE_JOIN_MITER);
    cairo_set_line_cap(t, g.cap == kCGLineCapRound ? CAIRO_LINE_CAP_ROUND
                          : g.cap == kCGLineCapSquare ? CAIRO_LINE_CAP_SQUARE
                                                      : CAIRO_LINE_CAP_BUTT);
    cairo_set_miter_limit(t, g.miterLimit);
    cairo_set_dash(t, g.dash.empty() ? nullptr : g.dash.data(), int(g.dash.size()), g.dashPhase);
    // Either switch can turn smoothing off; both must be on for smooth edges.
    cairo_set_antialias(t, g.shouldAntialias && g.allowsAntialiasing ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
    // The default flatness 0.6 gives 0.1; 0.03 would give 0.005 and is raised to 0.01, and 12
    // would give 2 and is lowered to 1.
    cairo_set_tolerance(t, std::clamp(g.flatness / kFlatnessPerTolerance, kMinTolerance, kMaxTolerance));
}

// Emits a device-space path into t, whose matrix is kept.
void emitPath(cairo_t* t, const Ref<CGPath>& path, double ox, double oy) {
    cairo_matrix_t m;
    cairo_get_matrix(t, &m);
    // The points are already device pixels, so they go in under the identity matrix. Cairo
    // transforms a point when it is added, so setting the old matrix again at the end does not
    // move the path; it does give a following stroke its pen shape.
    cairo_identity_matrix(t);
    cairo_new_path(t);
    // The current point in bitmap pixels, before the offset is taken off. It is tracked here
    // because turning a quadratic curve into a cubic one needs the curve's start.
    CGPoint cur{};
    for (auto& e : path->elements()) {
        const CGPoint* p = e.points;
        switch (e.type) {
            case kCGPathElementMoveToPoint: cairo_move_to(t, p[0].x - ox, p[0].y - oy); cur = p[0]; break;
            case kCGPathElementAddLineToPoint: cairo_line_to(t, p[0].x - ox, p[0].y - oy); cur = p[0]; break;
            case kCGPathElementAddQuadCurveToPoint: {
                // Cairo has cubic curves only. Both new control points lie two thirds of the way
                // from an end to the quadratic control point: with x going from 0 over control 30
                // to 60, they are at 20 and 40, and the curve is the same.
                CGPoint c1{cur.x + 2.0 / 3 * (p[0].x - cur.x), cur.y + 2.0 / 3 * (p[0].y - cur.y)};
                CGPoint c2{p[1].x + 2.0 / 3 * (p[0].x - p[1].x), p[1].y + 2.0 / 3 * (p[0].y - p[1].y)};
                cairo_curve_to(t, c1.x - ox, c1.y - oy, c2.x - ox, c2.y - oy, p[1].x - ox, p[1].y - oy);
                cur = p[1];
                break;
            }
            case kCGPathElementAddCurveToPoint:
                cairo_curve_to(t, p[0].x - ox, p[0].y - oy, p[1].x - ox, p[1].y - oy, p[2].x - ox, p[2].y - oy);
                cur = p[2];
                break;
            case kCGPathElementCloseSubpath: {
                cairo_close_path(t);
                double x, y;
                // Closing moves the current point back to the start of the subpath. A quadratic
                // curve that follows without a move starts there, so the point is read back from
                // cairo and the offset added again.
                if (cairo_has_current_point(t)) {
                    cairo_get_current_point(t, &x, &y);
                    cur = {x + ox, y + oy};
                }
                break;
            }
        }
    }
    cairo_set_matrix(t, &m);
}

// Sets a colour as the source; returns false when the source is not a plain colour (a pattern),
// in which case alpha was not folded in.
bool setSource(cairo_t* t, CGColor* color, double alpha) {
    if (CGPattern* pat = CGColorGetPattern(color); pat && pat->image()) {
        cairo_surface_t* s = surfaceForImage(pat->image());
        cairo_pattern_t* p = cairo_pattern_create_for_surface(s);
        cairo_pattern_set_extend(p, CAIRO_EXTEND_REPEAT);
        cairo_matrix_t m;
        cairo_get_matrix(t, &m);  // tiles aligned with the device
        // A pattern's matrix leads from user space to pattern space. Setting it to the current
        // matrix makes pattern coordinates equal to the device pixels of this cairo context, so
        // tiles are neither scaled nor turned by the CTM.
        cairo_pattern_set_matrix(p, &m);
        cairo_set_source(t, p);
        // The source keeps the pattern and the pattern keeps the surface, so both local references
        // can be dropped here. The pixels still belong to the image, which must live until the
        // drawing is done.
        cairo_pattern_destroy(p);
        cairo_surface_destroy(s);
        return false;
    }
    // A missing colour paints opaque black. The components are straight RGBA, as cairo expects; it
    // multiplies by alpha itself.
    CGColorRGBA c = color ? CGColorGetRGBA(color) : CGColorRGBA{0, 0, 0, 1};
    cairo_set_source_rgba(t, c.r, c.g, c.b, c.a * alpha);
    return true;
}

// Fills the current cairo path with the source, applying alpha when the source did not take it.
void fillWith(cairo_t* t, CGColor* color, double alpha, bool eo) {
    cairo_set_fill_rule(t, eo ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    // setSource stands first because it must run in either case. A plain colour already carries
    // the alpha, and an alpha of 1 needs no extra step. Otherwise the shape becomes a clip and the
    // pattern is painted through it once with the alpha; the save and restore keep that clip from
    // staying.
    if (setSource(t, color, alpha) || alpha >= 1) {
        cairo_fill(t);
    } else {
        cairo_save(t);
        cairo_clip(t);
        cairo_paint_with_alpha(t, alpha);
        cairo_restore(t);
    }
}

void strokeWith(cairo_t* t, CGColor* color, double alpha) {
    if (setSource(t, color, alpha) || alpha >= 1) {
        cairo_stroke(t);
    } else {
        // cairo_stroke takes no alpha of its own. The pattern stroke is therefore drawn at full
        // strength into a group, and the group is painted once with the alpha.
        cairo_push_group(t);
        setSource(t, color, 1);
        cairo_stroke(t);
        cairo_pop_group_to_source(t);
        cairo_paint_with_alpha(t, alpha);
    }
}

// Sizes of three box blurs approximating a Gaussian of deviation sigma.
void boxesForGauss(double sigma, int out[3]) {
    // The widths must be odd so that a box has a centre pixel. For sigma 5 the ideal width is
    // sqrt(101), about 10.05, which gives wl = 9 and wu = 11; mIdeal is -60 / -40 = 1.5, rounded
    // to 2, so the boxes are 9, 9 and 11.
    double wIdeal = std::sqrt(12 * sigma * sigma / 3 + 1);
    int wl = int(std::floor(wIdeal));
    if (wl % 2 == 0) --wl;
    int wu = wl + 2;
    double mIdeal = (12 * sigma * sigma - 3 * wl * wl - 12 * wl - 9) / (-4.0 * wl - 4);
    int m = int(std::round(mIdeal));
    for (int i = 0; i < 3; ++i) out[i] = i < m ? wl : wu;
}

// Averages over 2r + 1 pixels, first along rows into tmp and then along columns back into a, so
// both buffers must hold w * h values. Pixels outside count as 0, which fades the edges: with r =
// 1 the row 0, 9, 0 becomes 3, 3, 3. A radius of 0 leaves the picture as it is.
void boxBlur(std::vector<float>& a, std::vector<float>& tmp, int w, int h, int r) {
    if (r <= 0) return;
    float scale = 1.0f / float(2 * r + 1);
    for (int y = 0; y < h; ++y) {  // horizontal, a -> tmp
        float* src = &a[size_t(y) * w];
        float* dst = &tmp[size_t(y) * w];
        float acc = 0;
        for (int x = -r; x <= r; ++x) acc += (x >= 0 && x < w) ? src[x] : 0;
        for (int x = 0; x < w; ++x) {
            dst[x] = acc * scale;
            // acc holds the sum of the window around x. Moving on by one pixel adds the one that
            // enters and drops the one that leaves, so the cost does not grow with the radius. The
            // bounds tests skip the pixels that were counted as 0.
            int add = x + r + 1, sub = x - r;
            if (add < w) acc += src[add];
            if (sub >= 0) acc -= src[sub];
        }
    }
    for (int x = 0; x < w; ++x) {  // vertical, tmp -> a
        float acc = 0;
        for (int y = -r; y <= r; ++y) acc += (y >= 0 && y < h) ? tmp[size_t(y) * w + x] : 0;
        for (int y = 0; y < h; ++y) {
            a[size_t(y) * w + x] = acc * scale;
            int add = y + r + 1, sub = y - r;
            if (add < h) acc += tmp[size_t(add) * w + x];
            if (sub >= 0) acc -= tmp[size_t(sub) * w + x];
        }
    }
}

// Draws the shadow of `content` (ARGB32, w x h) underneath it, shifted by (dx, dy) device pixels.
void drawShadowUnder(cairo_surface_t* content, const GState& g) {
    int w = cairo_image_surface_get_width(content), h = cairo_image_surface_get_height(content);
    int stride = cairo_image_surface_get_stride(content);
    cairo_surface_flush(content);
    const unsigned char* d = cairo_image_surface_get_data(content);
    std::vector<float> a(size_t(w) * h), tmp(size_t(w) * h);
    // The offset is taken in device pixels, untouched by the CTM, and rounded to whole ones. Its
    // height points up while rows run down, so the sign is turned: an offset of (3, -2) moves the
    // shadow 3 right and 2 down.
    int dx = int(std::lround(g.shadowOffset.width)), dy = int(std::lround(-g.shadowOffset.height));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Looks back from a shadow pixel to the content pixel that casts it. Only the
            // content's alpha is taken, so its colours have no part in the shadow; beyond the
            // surface nothing is cast.
            int sx = x - dx, sy = y - dy;
            a[size_t(y) * w + x] = (sx >= 0 && sy >= 0 && sx < w && sy < h)
                                       ? float(reinterpret_cast<const uint32_t*>(d + sy * stride)[sx] >> 24)
                                       : 0.0f;
        }
    // The deviation is half the blur. A blur of 10 gives sigma 5 and boxes of 9, 9 and 11, which
    // boxBlur takes as radii 4, 4 and 5. At 0.3 or below the shadow keeps its hard edge.
    double sigma = g.shadowBlur / 2;
    if (sigma > kSmallestBlurDeviation) {
        int boxes[3];
        boxesForGauss(sigma, boxes);
        for (int b : boxes) boxBlur(a, tmp, w, h, (b - 1) / 2);
    }
    CGColorRGBA col = CGColorGetRGBA(g.shadowColor);
    cairo_surface_t* shadow = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_surface_flush(shadow);
    unsigned char* sd = cairo_image_surface_get_data(shadow);
    int sstride = cairo_image_surface_get_stride(shadow);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(sd + y * sstride);
        for (int x = 0; x < w; ++x) {
            // ARGB32 pixels are premultiplied, so the colour channels are scaled by the same alpha
            // that goes into the top byte. Fully covered content with a black shadow of alpha 1/3
            // gives 0.333 * 255 = 85, that is 0x55000000.
            double al = std::clamp(a[size_t(y) * w + x] / 255.0, 0.0, 1.0) * col.a;
            auto ch = [al](double v) { return uint32_t(std::lround(v * al * 255)); };
            row[x] = ch(1) << 24 | ch(col.r) << 16 | ch(col.g) << 8 | ch(col.b);
        }
    }
    cairo_surface_mark_dirty(shadow);
    // Content over shadow, written back into content.
    cairo_t* t = cairo_create(shadow);
    cairo_set_source_surface(t, content, 0, 0);
    cairo_paint(t);
    cairo_destroy(t);
    t = cairo_create(content);
    // The shadow surface now holds the content over its shadow. SOURCE replaces the old content
    // with it; blending it on top would count the content twice.
    cairo_set_operator(t, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(t, shadow, 0, 0);
    cairo_paint(t);
    cairo_destroy(t);
    cairo_surface_destroy(shadow);
}

// A nil or fully transparent shadow colour means no shadow, which lets perform take its short way.
bool hasShadow(const GState& g) { return g.shadowColor && CGColorGetAlpha(g.shadowColor) > 0; }

// cairo_clip intersects with the clip already set, so this can narrow the clip but not widen it.
// It uses the current fill rule, which therefore has to be set before it.
void applyClip(cairo_t* t, const Ref<CGPath>& devPath, bool eo) {
    emitPath(t, devPath, 0, 0);
    cairo_set_fill_rule(t, eo ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    cairo_clip(t);
}

// Gives t the clips of the node and of those it was added to, outermost first.
void applyClips(cairo_t* t, const ClipNode* node) {
    if (!node) return;
    applyClips(t, node->inside.get());
    applyClip(t, node->path, node->evenOdd);
}

// Whether images take the context's own memory as their pixels instead of a copy: native ARGB rows
// of exactly the image's width, in memory the context made and nobody else writes.
bool imagesShareMemory(const State& c) {
    // Images keep rows of exactly width * 4 bytes, so a bitmap with padded rows has to be copied.
    // So does memory that came from the caller, for which `memory` is empty.
    return c.layout == Layout::Native && c.memory && !c.dataHandedOut && c.bytesPerRow == size_t(c.width) * 4;
}

// Before the context's pixels are written: when images share the memory, the context moves to a copy
// of it, with a cairo context made anew that holds the same saved states and clips. With `drawing`,
// only when the drawing reaches the bitmap (not a transparency layer's surface). false without memory.
bool ownPixels(State& c, bool drawing) {
    // Nothing has to move when the context owns no memory (the caller's pixels, or a recording),
    // when no image holds the memory as well, or when the drawing goes to a layer's surface and
    // leaves the bitmap alone for now.
    if (!c.memory || c.memory.use_count() == 1 || (drawing && !c.layers.empty())) return true;
    size_t bytes = c.bytesPerRow * size_t(c.height);
    cg::PixelMemory copy = cg::allocatePixels((bytes + 3) / 4, false);
    if (!copy) return false;
    // Cairo may still hold drawing back; the flush brings it into memory before the bytes are
    // copied.
    cairo_surface_flush(c.surface);
    std::memcpy(copy.get(), c.data, bytes);
    auto* data = reinterpret_cast<uint8_t*>(copy.get());
    cairo_surface_t* surface = cairo_image_surface_create_for_data(data, cairo_image_surface_get_format(c.surface), c.width,
                                                                   c.height, int(c.bytesPerRow));
    cairo_t* cr = cairo_create(surface);
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
        return false;
    }
    // The bitmap's cairo context is the outermost one: the current one, or the one a transparency
    // layer was begun in, with the states saved before it and the state it saved.
    bool inLayer = !c.layers.empty();
    size_t saved = inLayer ? c.layers.front().stackDepth : c.stack.size();
    // Replays the history of saves on the new context. The clip is the one thing to carry over,
    // since matrix, line settings, operator and source are set anew for each drawing. The reset is
    // needed because a state begins with the clip of the one saved before it, while stack[i].clip
    // already lists the whole chain.
    for (size_t i = 0; i < saved; ++i) {
        cairo_reset_clip(cr);
        applyClips(cr, c.stack[i].clip.get());
        cairo_save(cr);
    }
    cairo_reset_clip(cr);
    applyClips(cr, (inLayer ? c.layers.front().saved : c.gs).clip.get());
    // A reference, so that the new context is stored where the old one was kept: in cr, or in the
    // first layer's entry while a layer is open.
    cairo_t*& bitmapContext = inLayer ? c.layers.front().outer : c.cr;
    // The old context and surface go before the old memory is let go, because the surface points
    // into it. The images hold references of their own, so their pixels live on unchanged.
    cairo_destroy(bitmapContext);
    bitmapContext = cr;
    cairo_surface_destroy(c.surface);
    c.surface = surface;
    c.memory = std::move(copy);
    c.data = data;
    return true;
}

// Copies the cairo surface into the caller's memory for the layouts cairo cannot draw in place.
void commit(State& c) {
    // Needed in the native layouts too: after the flush the finished pixels are in the memory that
    // the caller or an image reads.
    cairo_surface_flush(c.surface);
    if (c.layout == Layout::Native || c.layout == Layout::NativeA8) return;
    const unsigned char* src = cairo_image_surface_get_data(c.surface);
    int sstride = cairo_image_surface_get_stride(c.surface);
    uint32_t alpha = c.bitmapInfo & kCGBitmapAlphaInfoMask;
    bool little = (c.bitmapInfo & kCGBitmapByteOrderMask) == kCGBitmapByteOrder32Little;
    bool first = alpha == kCGImageAlphaPremultipliedFirst || alpha == kCGImageAlphaNoneSkipFirst;
    bool skip = alpha == kCGImageAlphaNoneSkipFirst || alpha == kCGImageAlphaNoneSkipLast;
    for (int y = 0; y < c.height; ++y) {
        uint8_t* dst = c.data + size_t(y) * c.bytesPerRow;
        if (c.layout == Layout::MirrorA8) {
            // Copies width bytes and not the full row, so the caller's padding keeps its contents.
            std::memcpy(dst, src + y * sstride, size_t(c.width));
            continue;
        }
        auto* row = reinterpret_cast<const uint32_t*>(src + y * sstride);
        for (int x = 0; x < c.width; ++x) {
            uint32_t p = row[x];
            // With skipped alpha the surface is RGB24, whose top byte has no meaning, so 255 is
            // written in its place.
            uint8_t a = skip ? 255 : uint8_t(p >> 24), r = uint8_t(p >> 16), g = uint8_t(p >> 8), b = uint8_t(p);
            if (c.layout == Layout::MirrorGray) {
                dst[x] = uint8_t(cg::greyLevel(r, g, b));
                continue;
            }
            // Puts the channels in the caller's order as one 32-bit number, which is then written
            // byte by byte, whatever the host's byte order. The pixel 0x80102030 with alpha last
            // becomes 0x10203080, stored as the bytes 10 20 30 80, or as 80 30 20 10 in
            // little-endian order.
            uint32_t w = first ? (uint32_t(a) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | b)
                               : (uint32_t(r) << 24 | uint32_t(g) << 16 | uint32_t(b) << 8 | a);
            uint8_t* o = dst + x * 4;
            if (little) { o[0] = uint8_t(w); o[1] = uint8_t(w >> 8); o[2] = uint8_t(w >> 16); o[3] = uint8_t(w >> 24); }
            else { o[0] = uint8_t(w >> 24); o[1] = uint8_t(w >> 16); o[2] = uint8_t(w >> 8); o[3] = uint8_t(w); }
        }
    }
}

// Runs one drawing operation through alpha, shadow, blend mode and mask. `op` draws into the given
// cairo context (prepared with the state) using the given alpha for its source.
void perform(State& c, const std::function<void(cairo_t*, double ox, double oy, double alpha)>& op) {
    GState& g = c.gs;
    // Comes before c.cr or c.surface is used, because it may replace both. When no memory can be
    // had for the copy the drawing is dropped, which keeps the pixels of existing images intact.
    if (!ownPixels(c, true)) return;
    // The caller may have written to the bitmap's memory since the last call, and cairo must be
    // told so that it does not work from stale contents.
    cairo_surface_mark_dirty(c.surface);
    bool shadow = hasShadow(g);
    // Without a shadow or mask the operation draws straight into the target, with the context's
    // alpha folded into its source. The clip already sits in c.cr, and the save and restore keep
    // the settings of this drawing out of the next one.
    if (!shadow && !g.mask) {
        cairo_save(c.cr);
        prepare(c, c.cr, 0, 0);
        cairo_set_operator(c.cr, blendOperator(g.blend));
        op(c.cr, 0, 0, g.alpha);
        cairo_restore(c.cr);
        commit(c);
        return;
    }
    // Offscreen over the clip's extents, grown by the shadow's reach.
    double reach = shadow ? std::fabs(g.shadowOffset.width) + std::fabs(g.shadowOffset.height) +
                               kShadowReachPerBlur * g.shadowBlur + kShadowReachMargin
                         : 0;
    double x1, y1, x2, y2;
    cairo_save(c.cr);
    cairo_identity_matrix(c.cr);
    // Read under the identity matrix, so the extents are device pixels. Content outside the clip
    // can still cast a shadow into it, which is why the area is widened: an offset of (0, -3) with
    // blur 5 gives 3 + 7.5 + 2 = 12.5, so a clip starting at x = 10 needs an offscreen from
    // floor(-2.5) = -3.
    cairo_clip_extents(c.cr, &x1, &y1, &x2, &y2);
    cairo_restore(c.cr);
    int ox = int(std::floor(x1 - reach)), oy = int(std::floor(y1 - reach));
    int w = int(std::ceil(x2 + reach)) - ox, h = int(std::ceil(y2 + reach)) - oy;
    if (w <= 0 || h <= 0) return;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return;
    }
    cairo_t* t = cairo_create(s);
    prepare(c, t, ox, oy);
    // Draws at full strength. The shadow is made from this content, and the context's alpha then
    // fades content and shadow together; folding it in here as well would apply it twice.
    op(t, ox, oy, 1.0);
    cairo_destroy(t);
    if (shadow) drawShadowUnder(s, g);
    if (g.alpha < 1) {
        t = cairo_create(s);
        // DEST_IN keeps the destination multiplied by the source's alpha, so painting an opaque
        // source at alpha 0.5 halves the pixels, their shadow included.
        cairo_set_operator(t, CAIRO_OPERATOR_DEST_IN);
        cairo_set_source_rgba(t, 0, 0, 0, 1);
        cairo_paint_with_alpha(t, g.alpha);
        cairo_destroy(t);
    }
    cairo_save(c.cr);
    cairo_identity_matrix(c.cr);
    cairo_set_operator(c.cr, blendOperator(g.blend));
    // Puts the offscreen back where it was taken from, now with the blend mode. The clip of c.cr
    // still applies and cuts off the widened border. The mask has the size of the device, so it is
    // laid at (0, 0).
    cairo_set_source_surface(c.cr, s, ox, oy);
    if (g.mask) cairo_mask_surface(c.cr, g.mask->surface, 0, 0);
    else cairo_paint(c.cr);
    cairo_restore(c.cr);
    cairo_surface_destroy(s);
    commit(c);
}

void drawPathInternal(State& c, const Ref<CGPath>& devPath, CGPathDrawingMode mode) {
    // Nothing is drawn for an empty path, even under blend modes that would change pixels outside
    // the shape.
    if (CGPathIsEmpty(devPath)) return;
    bool fill = mode == kCGPathFill || mode == kCGPathEOFill || mode == kCGPathFillStroke || mode == kCGPathEOFillStroke;
    bool eo = mode == kCGPathEOFill || mode == kCGPathEOFillStroke;
    bool stroke = mode == kCGPathStroke || mode == kCGPathFillStroke || mode == kCGPathEOFillStroke;
    // References of their own keep the colours alive while the operation runs.
    Ref<CGColor> fillColor = c.gs.fill, strokeColor = c.gs.stroke;
    perform(c, [&](cairo_t* t, double ox, double oy, double alpha) {
        // The fill comes first, so the inner half of the stroke lies over it. Filling uses up
        // cairo's path, so it is emitted again for the stroke. With a shadow both land in the same
        // offscreen and cast one shadow together.
        if (fill) {
            emitPath(t, devPath, ox, oy);
            fillWith(t, fillColor, alpha, eo);
        }
        if (stroke) {
            emitPath(t, devPath, ox, oy);
            strokeWith(t, strokeColor, alpha);
        }
        // Cairo's path is not part of what cairo_restore brings back, so it is emptied here and
        // cannot leak into a later drawing.
        cairo_new_path(t);
    });
}

// Consumes the current path.
void drawCurrentPath(CGContextRef ctx, CGPathDrawingMode mode) {
    State* c = I(ctx);
    if (!c) return;
    Ref<CGMutablePath> path = c->path;
    // The context gets a fresh path before the drawing starts, so the old one is used up even when
    // nothing gets painted. The local reference keeps it alive until then.
    c->path = CGPathCreateMutable();
    drawPathInternal(*c, path, mode);
}

void clipInternal(State& c, const Ref<CGPath>& devPath, bool eo) {
    // The clip goes to cairo at once, so that the next cairo_save records it together with the
    // GState.
    applyClip(c.cr, devPath, eo);
    cairo_matrix_t m = toCairo(c.full());
    cairo_set_matrix(c.cr, &m);
    // Records the same clip in the state. The two records must agree, since ownPixels rebuilds
    // cairo's clips from this chain. The right side reads the old head of the chain before the new
    // node takes its place.
    c.gs.clip = std::make_shared<const ClipNode>(ClipNode{devPath, eo, c.gs.clip});
}

Ref<CGMutablePath> deviceRects(const State& c, const CGRect* rects, size_t count) {
    auto p = CGPathCreateMutable();
    CGAffineTransform t = c.full();
    // A null array or a count of 0 gives an empty path, which paints nothing as a fill and shuts
    // everything out as a clip. The current path is not touched.
    for (size_t i = 0; rects && i < count; ++i) CGPathAddRect(p, &t, rects[i]);
    return p;
}

// Paints image pixels into rect (user space) with the current cairo matrix.
// Draws the image into rect, upright in the default space. With a window's placement, the image is
// that window and stands for the whole image (transparent outside it); the caller makes sure that
// drawing the window alone paints the same pixels (see CGContextDrawImageWindow).
void paintImage(cairo_t* t, CGImage* img, CGRect rect, const GState& g, double alpha, CGColor* maskColor,
                const CGImageWindowPlacement* window = nullptr) {
    double fullWidth = double(window ? window->fullWidth : img->width());
    double fullHeight = double(window ? window->fullHeight : img->height());
    cairo_save(t);
    cairo_translate(t, rect.origin.x, rect.origin.y + rect.size.height);
    // Image rows run down while user space runs up, so the origin moves to the rectangle's top
    // left and y is turned round. A 100 x 50 image in the rectangle (10, 20, 200, 100) is scaled
    // by 2 and -2: its first pixel starts at (10, 120) and its far corner falls on (210, 20).
    cairo_scale(t, rect.size.width / fullWidth, -rect.size.height / fullHeight);
    // cairo_mask and cairo_paint cover the whole clip, so the rectangle has to be clipped to
    // first. The restore at the end lifts that clip again.
    cairo_rectangle(t, 0, 0, fullWidth, fullHeight);
    cairo_clip(t);

    if (img->isMask()) {
        cairo_surface_t* cov = coverageForImage(img);
        // A mask image has no colours of its own: the fill colour is painted through its coverage.
        setSource(t, maskColor, alpha);
        cairo_pattern_t* mp = cairo_pattern_create_for_surface(cov);
        cairo_pattern_set_filter(mp, filterFor(g, img));
        // With padding, a filter that reads across the border finds the edge pixels repeated;
        // without it transparency would be mixed in and the edges would fade.
        cairo_pattern_set_extend(mp, CAIRO_EXTEND_PAD);
        cairo_mask(t, mp);
        cairo_pattern_destroy(mp);
        cairo_surface_destroy(cov);
    } else {
        cairo_surface_t* s = surfaceForImage(img);
        cairo_set_source_surface(t, s, window ? double(window->x) : 0, window ? double(window->y) : 0);
        cairo_pattern_set_filter(cairo_get_source(t), filterFor(g, img));
        cairo_pattern_set_extend(cairo_get_source(t), CAIRO_EXTEND_PAD);
        cairo_paint_with_alpha(t, alpha);
        cairo_surface_destroy(s);
    }
    cairo_restore(t);
}

void addStops(cairo_pattern_t* p, CGGradient* g) {
    // Stop colours are handed over as straight RGBA, the form cairo takes.
    for (auto& s : g->stops()) cairo_pattern_add_color_stop_rgba(p, s.location, s.color.r, s.color.g, s.color.b, s.color.a);
}

// Recording contexts --------------------------------------------------------------------------------

// The key of an image window's placement (an NSData holding a CGImageWindowPlacement).
const char kWindowPlacementKey = 0;

// The recording replayed into the whole image a bitmap context of its size would hold.
Ref<CGImage> recordedImage(State& c) {
    int width = c.width, height = c.height;
    if (!CGImageSizeIsAcceptable(width, height)) return nil;
    cg::PixelMemory px = cg::allocatePixels(size_t(width) * size_t(height), true);
    if (!px) return nil;
    cairo_surface_t* s = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(px.get()), CAIRO_FORMAT_ARGB32,
                                                             width, height, width * 4);
    cairo_t* t = cairo_create(s);
    cairo_surface_flush(c.surface);
    cairo_set_source_surface(t, c.surface, 0, 0);
    cairo_paint(t);
    cairo_destroy(t);
    // The drawing is finished and the surface gone before the pixels pass to the image, so nothing
    // writes to them afterwards.
    cairo_surface_flush(s);
    cairo_surface_destroy(s);
    auto alpha = static_cast<CGImageAlphaInfo>(c.bitmapInfo & kCGBitmapAlphaInfoMask);
    return cg::imageWithPixels(size_t(width), size_t(height), std::move(px), alpha, c.space);
}

}  // namespace

Ref<CGContext> CGRecordingContextCreate(size_t width, size_t height) {
    if (!CGImageSizeIsAcceptable(long(width), long(height))) return nil;
    auto impl = std::make_unique<State>();
    impl->width = int(width);
    impl->height = int(height);
    // There are no pixels behind a recording. The native layout makes commit stop after its flush,
    // and the empty memory makes ownPixels agree at once, so the drawing functions need no case of
    // their own for recordings. The row size is the one a bitmap of this width would report.
    impl->layout = Layout::Native;
    impl->bytesPerRow = width * 4;
    impl->bitsPerPixel = 32;
    impl->bitmapInfo = kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Host;
    impl->space = CGColorSpaceCreateDeviceRGB();
    impl->recording = true;
    cairo_rectangle_t extents{0, 0, double(width), double(height)};
    impl->surface = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, &extents);
    // Returning here frees what was made so far, because impl destroys the cairo objects in
    // ~State.
    if (cairo_surface_status(impl->surface) != CAIRO_STATUS_SUCCESS) return nil;
    impl->cr = cairo_create(impl->surface);
    if (cairo_status(impl->cr) != CAIRO_STATUS_SUCCESS) return nil;
    impl->gs.fill = CGColorCreateGenericRGB(0, 0, 0, 1);
    impl->gs.stroke = impl->gs.fill;
    return CGContext::Impl::make(std::move(impl));
}

Ref<CGContext> CGRecordingContextCreateForInk(size_t width, size_t height) {
    Ref<CGContext> c = CGRecordingContextCreate(width, height);
    // From here on rectangles may be counted through CGRecordingContextAddInk instead of being
    // drawn, so the recording may lack content; that is why CGBitmapContextCreateImage returns nil
    // for such a context.
    if (c) I(c)->inkOnly = true;
    return c;
}

CGRect CGRecordingContextGetInkBounds(CGContextRef ctx) {
    State* c = I(ctx);
    if (!c || !c->recording) return CGRectNull;
    cairo_surface_flush(c->surface);
    double x = 0, y = 0, w = 0, h = 0;
    cairo_recording_surface_ink_extents(c->surface, &x, &y, &w, &h);
    // Nothing recorded leaves the counted rectangles alone, which is CGRectNull when there are
    // none. Otherwise both sources are joined. The result is in device pixels with y down, not in
    // user space.
    if (!(w > 0) || !(h > 0)) return c->addedInk;
    return CGRectUnion(CGRectMake(x, y, w, h), c->addedInk);
}

bool CGRecordingContextTakesInk(CGContextRef ctx) {
    State* c = I(ctx);
    // A layer, a shadow or a mask changes where ink ends up, so a plain rectangle would no longer
    // describe it and the drawing has to be recorded for real.
    return c && c->inkOnly && c->layers.empty() && !hasShadow(c->gs) && !c->gs.mask;
}

bool CGRecordingContextAddInk(CGContextRef ctx, CGRect rect, CGFloat strokeWidth) {
    // False tells the caller to draw as usual. True means the rectangle is dealt with, also when
    // it was empty or fully transparent and added nothing.
    if (!CGRecordingContextTakesInk(ctx)) return false;
    State* c = I(ctx);
    if (CGRectIsNull(rect) || CGRectIsEmpty(rect) || c->gs.alpha <= 0) return true;
    if (strokeWidth > 0) {
        // Half the width lies outside the outline, and a mitred corner can reach out by the miter
        // limit times that. A width of 2 with the limit 10 widens the rectangle by 10 on each
        // side, which may be more than the real ink but not less.
        CGFloat grow = strokeWidth / 2 * std::max<CGFloat>(1, c->gs.miterLimit);
        rect = CGRectInset(rect, -grow, -grow);
    }
    // As far as drawing would reach: within the clip and the context's pixels.
    CGRect reach = CGRectIntersection(CGRectApplyAffineTransform(rect, c->full()), CGRectMake(0, 0, c->width, c->height));
    // Uses the bounding box of each clip path, so for a clip that is not a rectangle the counted
    // area can be larger than what would be painted. An empty intersection ends the walk early.
    for (const ClipNode* n = c->gs.clip.get(); n && !CGRectIsNull(reach); n = n->inside.get())
        reach = CGRectIntersection(reach, CGPathGetBoundingBox(n->path));
    if (!CGRectIsNull(reach) && !CGRectIsEmpty(reach)) c->addedInk = CGRectUnion(c->addedInk, reach);
    return true;
}

bool CGImageSetWindowPlacement(CGImageRef image, const CGImageWindowPlacement& placement) {
    // The window must lie inside the whole image, and the whole must be a size an image can have,
    // since CGImageCreateFromWindow may later build it.
    if (!image || placement.x + image->width() > placement.fullWidth || placement.y + image->height() > placement.fullHeight ||
        !CGImageSizeIsAcceptable(long(placement.fullWidth), long(placement.fullHeight)))
        return false;
    Ref<NSData> data = NSData::dataWithBytes(&placement, sizeof placement);
    // The address of kWindowPlacementKey is the key, and its value does not matter. The placement
    // travels with the image as a copy of its bytes, and setting it again replaces the earlier
    // one.
    objc::objc_setAssociatedObject(image, &kWindowPlacementKey, data.get(), objc::OBJC_ASSOCIATION_RETAIN_NONATOMIC);
    return true;
}

bool CGImageGetWindowPlacement(CGImageRef image, CGImageWindowPlacement* placement) {
    if (!image) return false;
    Ref<NSData> data = objc::ref_cast<NSData>(objc::objc_getAssociatedObject(image, &kWindowPlacementKey));
    // The bytes are copied into a struct, so their length is checked before anything is read. A
    // null `placement` asks just whether there is one.
    if (!data || data->length() != sizeof(CGImageWindowPlacement)) return false;
    if (placement) std::memcpy(placement, data->bytes(), sizeof(CGImageWindowPlacement));
    return true;
}

Ref<CGImage> CGImageCreateFromWindow(CGImageRef image) {
    CGImageWindowPlacement w;
    // An image without a placement is already whole and is returned itself, not as a copy.
    if (!CGImageGetWindowPlacement(image, &w)) return image;
    Ref<CGContext> full = CGBitmapContextCreate(nullptr, w.fullWidth, w.fullHeight, 8, 0, image->colorSpace(),
                                                kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Host);
    State* c = I(full);
    if (!c) return nil;
    // A cairo context of its own, with the identity matrix and no flip, so image rows and surface
    // rows both run down and the window's offset can be used as it is.
    cairo_t* t = cairo_create(c->surface);
    cairo_surface_t* s = surfaceForImage(image);
    // SOURCE copies the pixels with their alpha instead of blending them. The rectangle keeps the
    // copy to the window, and the rest stays as the new context made it.
    cairo_set_operator(t, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(t, s, double(w.x), double(w.y));
    cairo_rectangle(t, double(w.x), double(w.y), double(image->width()), double(image->height()));
    cairo_fill(t);
    cairo_destroy(t);
    cairo_surface_destroy(s);
    cairo_surface_mark_dirty(c->surface);
    Ref<CGImage> out = CGBitmapContextCreateImage(full);
    return out;
}

void CGContextDrawImageWindow(CGContextRef c, CGRect rect, CGImageRef image) {
    State* impl = I(c);
    CGImageWindowPlacement w;
    if (!impl || !image || CGRectIsEmpty(rect)) return;
    if (!CGImageGetWindowPlacement(image, &w)) return CGContextDrawImage(c, rect, image);
    rect = CGRectStandardize(rect);
    // The window alone paints what the whole image would where its transparent pixels leave the
    // destination as it is (plain blending) and where each image pixel falls on one device pixel, up
    // to a move (the filters then read the same pixels at the same fractions; scaled, the window's
    // offset changes how cairo rounds the sampling positions).
    CGAffineTransform m = impl->full();
    // Device pixels per image pixel. A whole image 400 wide in a rectangle 400 wide under an
    // identity CTM gives sx = 1, and sy is -1 because of the flip, which is why the sizes are
    // compared without their sign. A rectangle 200 wide gives 0.5 and takes the way through the
    // whole image.
    double sx = m.a * rect.size.width / double(w.fullWidth), sy = m.d * rect.size.height / double(w.fullHeight);
    if (impl->gs.blend != kCGBlendModeNormal || image->isMask() || m.b != 0 || m.c != 0 || std::fabs(sx) != 1 ||
        std::fabs(sy) != 1) {
        Ref<CGImage> whole = CGImageCreateFromWindow(image);
        if (whole) CGContextDrawImage(c, rect, whole);
        return;
    }
    Ref<CGImage> keep = image;
    Ref<CGColor> fill = impl->gs.fill;
    GState g = impl->gs;
    // The operation runs before perform returns, so it can refer to these locals. `keep` and
    // `fill` hold references, so the image and the colour last until then.
    perform(*impl, [&](cairo_t* t, double, double, double alpha) { paintImage(t, image, rect, g, alpha, fill, &w); });
}

// Bitmap contexts ----------------------------------------------------------------------------------

Ref<CGContext> CGBitmapContextCreate(void* data, size_t width, size_t height, size_t bitsPerComponent,
                                     size_t bytesPerRow, CGColorSpaceRef space, uint32_t bitmapInfo) {
    // Samples of 8 bits in whole numbers are accepted. The other combinations that can be drawn
    // are picked out below, and the rest give nil.
    if (bitsPerComponent != 8 || (bitmapInfo & kCGBitmapFloatComponents)) return nil;
    if (!CGImageSizeIsAcceptable(long(width), long(height))) return nil;
    uint32_t alpha = bitmapInfo & kCGBitmapAlphaInfoMask;
    uint32_t order = bitmapInfo & kCGBitmapByteOrderMask;
    CGColorSpaceModel model = CGColorSpaceGetModel(space);
    Layout layout;
    size_t bpp;
    if (alpha == kCGImageAlphaOnly) {
        if (space && model != kCGColorSpaceModelMonochrome && model != kCGColorSpaceModelRGB) return nil;
        bpp = 8;
        layout = Layout::NativeA8;
    } else if (model == kCGColorSpaceModelMonochrome && alpha == kCGImageAlphaNone) {
        bpp = 8;
        layout = Layout::MirrorGray;
    } else if (model == kCGColorSpaceModelRGB &&
               (alpha == kCGImageAlphaPremultipliedFirst || alpha == kCGImageAlphaPremultipliedLast ||
                alpha == kCGImageAlphaNoneSkipFirst || alpha == kCGImageAlphaNoneSkipLast) &&
               (order == kCGBitmapByteOrderDefault || order == kCGBitmapByteOrder32Little ||
                order == kCGBitmapByteOrder32Big)) {
        bpp = 32;
        bool first = alpha == kCGImageAlphaPremultipliedFirst || alpha == kCGImageAlphaNoneSkipFirst;
        // Alpha first in little-endian 32-bit words is cairo's ARGB32 on a little-endian host, so
        // this one order is drawn in place. The default order is treated as big-endian in the
        // conversions and goes through a mirror.
        layout = first && order == kCGBitmapByteOrder32Little ? Layout::Native : Layout::Mirror32;
    } else {
        return nil;
    }
    size_t minRow = width * bpp / 8;
    // A row size of 0 lets the context choose, rounding up to a multiple of 4 as cairo needs: an
    // alpha-only bitmap 5 wide gets rows of 8 bytes.
    if (bytesPerRow == 0) bytesPerRow = (minRow + 3) & ~size_t(3);
    if (bytesPerRow < minRow || bytesPerRow > minRow + kMaxRowPadding) return nil;
    // Cairo refuses strides that are not multiples of 4, so a caller's odd row size is served
    // through a mirror: 5 alpha bytes per row becomes MirrorA8.
    if (layout == Layout::NativeA8 && bytesPerRow % 4 != 0) layout = Layout::MirrorA8;
    if (layout == Layout::Native && bytesPerRow % 4 != 0) layout = Layout::Mirror32;

    auto impl = std::make_unique<State>();
    impl->width = int(width);
    impl->height = int(height);
    impl->layout = layout;
    impl->bytesPerRow = bytesPerRow;
    impl->bitsPerPixel = bpp;
    impl->bitmapInfo = bitmapInfo;
    impl->space = space;
    if (data) {
        // The memory stays the caller's and must last as long as the context. Since `memory` is
        // left empty, images made from this context copy the pixels.
        impl->data = static_cast<uint8_t*>(data);
    } else {
        // The byte count is rounded up to whole 32-bit units: 10 bytes take 3 of them.
        impl->memory = cg::allocatePixels((bytesPerRow * height + 3) / 4, true);
        if (!impl->memory) return nil;
        impl->data = reinterpret_cast<uint8_t*>(impl->memory.get());
    }
    bool skip = alpha == kCGImageAlphaNoneSkipFirst || alpha == kCGImageAlphaNoneSkipLast;
    // RGB24 is used where alpha is skipped and for grey: cairo treats such pixels as opaque and
    // ignores their top byte.
    cairo_format_t fmt = (layout == Layout::NativeA8 || layout == Layout::MirrorA8) ? CAIRO_FORMAT_A8
                         : (skip || layout == Layout::MirrorGray)                   ? CAIRO_FORMAT_RGB24
                                                                                    : CAIRO_FORMAT_ARGB32;
    if (layout == Layout::Native || layout == Layout::NativeA8) {
        impl->surface = cairo_image_surface_create_for_data(impl->data, fmt, int(width), int(height), int(bytesPerRow));
    } else {
        impl->surface = cairo_image_surface_create(fmt, int(width), int(height));
    }
    if (cairo_surface_status(impl->surface) != CAIRO_STATUS_SUCCESS) return nil;
    if (data && layout != Layout::Native && layout != Layout::NativeA8) {
        // Start from the caller's pixels.
        cairo_surface_flush(impl->surface);
        unsigned char* dst = cairo_image_surface_get_data(impl->surface);
        int dstride = cairo_image_surface_get_stride(impl->surface);
        bool little = order == kCGBitmapByteOrder32Little;
        bool first = alpha == kCGImageAlphaPremultipliedFirst || alpha == kCGImageAlphaNoneSkipFirst;
        for (size_t y = 0; y < height; ++y) {
            const uint8_t* src = impl->data + y * bytesPerRow;
            if (layout == Layout::MirrorA8) {
                std::memcpy(dst + y * dstride, src, width);
                continue;
            }
            auto* row = reinterpret_cast<uint32_t*>(dst + y * dstride);
            for (size_t x = 0; x < width; ++x) {
                if (layout == Layout::MirrorGray) {
                    // Spreads one grey byte over the three channels: 0x40 becomes 0xFF404040.
                    // commit turns the drawn pixels back into one byte.
                    row[x] = 0xFF000000u | uint32_t(src[x]) << 16 | uint32_t(src[x]) << 8 | src[x];
                    continue;
                }
                const uint8_t* s = src + x * 4;
                // The reverse of what commit writes: the bytes 10 20 30 80 in big-endian order
                // with alpha last are read as 0x10203080 and stored as 0x80102030.
                uint32_t w = little ? (uint32_t(s[3]) << 24 | uint32_t(s[2]) << 16 | uint32_t(s[1]) << 8 | s[0])
                                    : (uint32_t(s[0]) << 24 | uint32_t(s[1]) << 16 | uint32_t(s[2]) << 8 | s[3]);
                uint32_t a = first ? w >> 24 : w & 0xFF, r = first ? w >> 16 & 0xFF : w >> 24,
                         g = first ? w >> 8 & 0xFF : w >> 16 & 0xFF, b = first ? w & 0xFF : w >> 8 & 0xFF;
                if (skip) a = 255;
                // A premultiplied channel cannot exceed its alpha, and cairo relies on that, so
                // larger values in the caller's pixels are cut down: alpha 0x40 with red 0x80
                // gives red 0x40.
                row[x] = a << 24 | std::min(r, a) << 16 | std::min(g, a) << 8 | std::min(b, a);
            }
        }
        cairo_surface_mark_dirty(impl->surface);
    }
    impl->cr = cairo_create(impl->surface);
    if (cairo_status(impl->cr) != CAIRO_STATUS_SUCCESS) return nil;
    bool grey = model == kCGColorSpaceModelMonochrome;
    // Both colours start as opaque black, in grey when the bitmap is grey or has no colour space.
    impl->gs.fill = grey || !space ? CGColorCreateGenericGray(0, 1) : CGColorCreateGenericRGB(0, 0, 0, 1);
    impl->gs.stroke = impl->gs.fill;
    return CGContext::Impl::make(std::move(impl));
}

// Native contexts hand their memory to the image (RGB without alpha gets its unused byte set opaque in
// place first: cairo never reads it); a context that draws again moves to a copy first (ownPixels).
// Other layouts, and memory the caller can write, are copied a row at a time.
Ref<CGImage> CGBitmapContextCreateImage(CGContextRef ctx) {
    State* c = I(ctx);
    if (!c) return nil;
    if (c->recording) return c->inkOnly ? nil : recordedImage(*c);
    cairo_surface_flush(c->surface);
    // Reads cairo's surface and not c->data, so the mirror layouts take the same way as the native
    // ones. With a layer open this is still the bitmap, without what the layer holds so far.
    auto* src = cairo_image_surface_get_data(c->surface);
    size_t stride = size_t(cairo_image_surface_get_stride(c->surface));
    cairo_format_t fmt = cairo_image_surface_get_format(c->surface);
    size_t width = size_t(c->width), height = size_t(c->height);
    auto alpha = static_cast<CGImageAlphaInfo>(c->bitmapInfo & kCGBitmapAlphaInfoMask);
    if (imagesShareMemory(*c)) {
        // Memory already shared has not been drawn on since (drawing would have copied it first).
        if (fmt == CAIRO_FORMAT_RGB24 && c->memory.use_count() == 1) {
            uint32_t* px = c->memory.get();
            for (size_t i = 0, n = width * height; i < n; ++i) px[i] |= 0xFF000000u;
            cairo_surface_mark_dirty(c->surface);
        }
        return cg::imageWithPixels(width, height, c->memory, alpha, c->space);
    }
    // Images have no padding, so rows are copied one by one from the surface's stride to exactly
    // width pixels.
    cg::PixelMemory px = cg::allocatePixels(width * height, false);
    if (!px) return nil;
    for (size_t y = 0; y < height; ++y) {
        const unsigned char* row = src + y * stride;
        uint32_t* out = px.get() + y * width;
        if (fmt == CAIRO_FORMAT_A8) {
            // An alpha-only pixel becomes black with that alpha: 0x80 gives 0x80000000, which is a
            // valid premultiplied pixel.
            for (size_t x = 0; x < width; ++x) out[x] = uint32_t(row[x]) << 24;
        } else if (c->layout == Layout::MirrorGray) {
            auto* in = reinterpret_cast<const uint32_t*>(row);
            for (size_t x = 0; x < width; ++x) {
                // Drawing in colour on a grey bitmap leaves coloured pixels on the surface, so
                // they are reduced to grey here, as commit does for the caller's memory.
                uint32_t l = cg::greyLevelOfARGB(in[x]);
                out[x] = 0xFF000000u | l << 16 | l << 8 | l;
            }
        } else if (fmt == CAIRO_FORMAT_RGB24) {
            auto* in = reinterpret_cast<const uint32_t*>(row);
            for (size_t x = 0; x < width; ++x) out[x] = in[x] | 0xFF000000u;
        } else {
            std::memcpy(out, row, width * 4);
        }
    }
    return cg::imageWithPixels(width, height, std::move(px), alpha, c->space);
}

// The memory is the caller's to write from now on: images made later copy it, and images made before
// keep the pixels they had (the context moves to a copy first).
void* CGBitmapContextGetData(CGContextRef ctx) {
    State* c = I(ctx);
    if (!c) return nullptr;
    // Passes false because the caller writes to the bitmap itself, so shared memory has to be left
    // even while a layer is open. Null comes back when the copy fails, and also for a recording,
    // which has no memory.
    if (!ownPixels(*c, false)) return nullptr;
    c->dataHandedOut = true;
    return c->data;
}
size_t CGBitmapContextGetWidth(CGContextRef ctx) { return I(ctx) ? size_t(I(ctx)->width) : 0; }
size_t CGBitmapContextGetHeight(CGContextRef ctx) { return I(ctx) ? size_t(I(ctx)->height) : 0; }
size_t CGBitmapContextGetBytesPerRow(CGContextRef ctx) { return I(ctx) ? I(ctx)->bytesPerRow : 0; }
size_t CGBitmapContextGetBitsPerComponent(CGContextRef ctx) { return I(ctx) ? 8 : 0; }
size_t CGBitmapContextGetBitsPerPixel(CGContextRef ctx) { return I(ctx) ? I(ctx)->bitsPerPixel : 0; }
CGImageAlphaInfo CGBitmapContextGetAlphaInfo(CGContextRef ctx) {
    return I(ctx) ? static_cast<CGImageAlphaInfo>(I(ctx)->bitmapInfo & kCGBitmapAlphaInfoMask) : kCGImageAlphaNone;
}
uint32_t CGBitmapContextGetBitmapInfo(CGContextRef ctx) { return I(ctx) ? I(ctx)->bitmapInfo : 0; }
CGColorSpaceRef CGBitmapContextGetColorSpace(CGContextRef ctx) { return I(ctx) ? I(ctx)->space.get() : nullptr; }

CFTypeID CGContextGetTypeID() { return CFRegisterTypeIDForClass(CGContext::class_()); }
CGContextRef CGContextRetain(CGContextRef c) { return static_cast<CGContextRef>(objc_retain(c)); }
void CGContextRelease(CGContextRef c) { objc_release(c); }

// The rebindable functions (CoreGraphics/CGRebindable.h) ------------------------------------------

extern "C" {

void CGContextDrawPath(CGContextRef c, CGPathDrawingMode mode) { drawCurrentPath(c, mode); }
void CGContextFillPath(CGContextRef c) { drawCurrentPath(c, kCGPathFill); }
void CGContextEOFillPath(CGContextRef c) { drawCurrentPath(c, kCGPathEOFill); }
void CGContextStrokePath(CGContextRef c) { drawCurrentPath(c, kCGPathStroke); }

void CGContextSaveGState(CGContextRef ctx) {
    State* c = I(ctx);
    if (!c) return;
    // Both saves belong together: the GState is kept here and the clip that goes with it in cairo.
    c->stack.push_back(c->gs);
    cairo_save(c->cr);
}

void CGContextRestoreGState(CGContextRef ctx) {
    State* c = I(ctx);
    if (!c || c->stack.empty()) return;
    // States saved before the layer belong to the outer cairo context and must not be popped
    // inside it. If two were saved before the layer, its depth is 2: a restore with two on the
    // stack is ignored, and one with three takes the third.
    if (!c->layers.empty() && c->stack.size() <= c->layers.back().stackDepth) return;  // belongs outside the layer
    c->gs = std::move(c->stack.back());
    c->stack.pop_back();
    cairo_restore(c->cr);
}

void CGContextSetFillColorWithColor(CGContextRef c, CGColorRef color) {
    // A nil colour is accepted and later paints opaque black, as setSource does for a missing
    // colour.
    if (I(c)) I(c)->gs.fill = color;
}
void CGContextSetStrokeColorWithColor(CGContextRef c, CGColorRef color) {
    if (I(c)) I(c)->gs.stroke = color;
}
void CGContextSetLineWidth(CGContextRef c, CGFloat width) {
    // Infinite and NaN widths are ignored and the old one stays; negative ones become 0.
    if (I(c) && std::isfinite(width)) I(c)->gs.lineWidth = std::max(0.0, width);
}
void CGContextSetLineJoin(CGContextRef c, CGLineJoin join) {
    if (I(c)) I(c)->gs.join = join;
}
void CGContextSetMiterLimit(CGContextRef c, CGFloat limit) {
    if (I(c) && std::isfinite(limit)) I(c)->gs.miterLimit = limit;
}
void CGContextSetShouldAntialias(CGContextRef c, bool v) {
    if (I(c)) I(c)->gs.shouldAntialias = v;
}
void CGContextSetAllowsAntialiasing(CGContextRef c, bool v) {
    if (I(c)) I(c)->gs.allowsAntialiasing = v;
}
void CGContextSetRenderingIntent(CGContextRef c, CGColorRenderingIntent intent) {
    if (I(c)) I(c)->gs.intent = intent;
}

void CGContextClip(CGContextRef ctx) {
    State* c = I(ctx);
    if (!c) return;
    Ref<CGMutablePath> path = c->path;
    // Clipping uses up the current path in the same way as painting does.
    c->path = CGPathCreateMutable();
    clipInternal(*c, path, false);
}
void CGContextEOClip(CGContextRef ctx) {
    State* c = I(ctx);
    if (!c) return;
    Ref<CGMutablePath> path = c->path;
    c->path = CGPathCreateMutable();
    clipInternal(*c, path, true);
}
void CGContextClipToRect(CGContextRef ctx, CGRect rect) {
    State* c = I(ctx);
    if (!c) return;
    clipInternal(*c, deviceRects(*c, &rect, 1), false);
}
void CGContextClipToRects(CGContextRef ctx, const CGRect* rects, size_t count) {
    State* c = I(ctx);
    if (!c) return;
    // The rectangles form one path, so the clip is narrowed to their union; one clip per rectangle
    // would leave just the part they have in common.
    clipInternal(*c, deviceRects(*c, rects, count), false);
}
void CGContextClipToMask(CGContextRef ctx, CGRect rect, CGImageRef mask) {
    State* c = I(ctx);
    if (!c) return;
    if (!mask) return clipInternal(*c, deviceRects(*c, &rect, 1), false);
    auto m = std::make_shared<Mask>();
    // The mask has the size of the device and is rendered with today's matrix, so later changes of
    // the CTM do not move it and perform can lay it at (0, 0).
    m->surface = cairo_image_surface_create(CAIRO_FORMAT_A8, c->width, c->height);
    cairo_t* t = cairo_create(m->surface);
    cairo_matrix_t full = toCairo(c->full());
    cairo_set_matrix(t, &full);
    cairo_surface_t* cov = coverageForImage(mask);
    cairo_translate(t, rect.origin.x, rect.origin.y + rect.size.height);
    cairo_scale(t, rect.size.width / double(mask->width()), -rect.size.height / double(mask->height()));
    // The new surface starts out as zeros, so whatever lies outside the rectangle stays at 0 and
    // lets nothing through.
    cairo_rectangle(t, 0, 0, double(mask->width()), double(mask->height()));
    cairo_clip(t);
    cairo_set_source_surface(t, cov, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(t), filterFor(c->gs, mask));
    cairo_pattern_set_extend(cairo_get_source(t), CAIRO_EXTEND_PAD);
    cairo_paint(t);
    cairo_reset_clip(t);
    cairo_identity_matrix(t);
    if (c->gs.mask) {  // intersect with the mask already in force
        // Multiplies the two coverages: 128 in both gives about 64. The clip and the matrix were
        // reset just before, so this covers the whole device and not just the rectangle.
        cairo_set_operator(t, CAIRO_OPERATOR_DEST_IN);
        cairo_set_source_surface(t, c->gs.mask->surface, 0, 0);
        cairo_paint(t);
    }
    cairo_destroy(t);
    cairo_surface_destroy(cov);
    // The state gets a new mask and the old one is left untouched, because saved states may still
    // refer to it.
    c->gs.mask = std::move(m);
}

}  // extern "C"

// Drawing state ----------------------------------------------------------------------------------

void CGContextSetLineCap(CGContextRef c, CGLineCap cap) {
    if (I(c)) I(c)->gs.cap = cap;
}
void CGContextSetLineDash(CGContextRef c, CGFloat phase, const CGFloat* lengths, size_t count) {
    if (!I(c)) return;
    auto& g = I(c)->gs;
    g.dash.clear();
    double total = 0;
    for (size_t i = 0; lengths && i < count; ++i) {
        // One negative or non-finite length makes the line solid. Cairo would answer such a dash
        // with an error that sticks to its context and stops later drawing.
        if (lengths[i] < 0 || !std::isfinite(lengths[i])) { g.dash.clear(); return; }
        g.dash.push_back(lengths[i]);
        total += lengths[i];
    }
    // Lengths that add up to 0 are an error for cairo as well, so they also mean a solid line. A
    // null array or a count of 0 arrives here too.
    if (total <= 0) g.dash.clear();
    g.dashPhase = phase;
}
void CGContextSetFlatness(CGContextRef c, CGFloat flatness) {
    // Zero, negative and NaN values fail the comparison and leave the old flatness in place.
    if (I(c) && flatness > 0) I(c)->gs.flatness = flatness;
}
void CGContextSetAlpha(CGContextRef c, CGFloat alpha) {
    // NaN is refused because the clamp would let it through.
    if (I(c) && !std::isnan(alpha)) I(c)->gs.alpha = std::clamp(alpha, 0.0, 1.0);
}
void CGContextSetBlendMode(CGContextRef c, CGBlendMode mode) {
    if (I(c)) I(c)->gs.blend = mode;
}
void CGContextSetInterpolationQuality(CGContextRef c, CGInterpolationQuality q) {
    if (I(c)) I(c)->gs.interpolation = q;
}
CGInterpolationQuality CGContextGetInterpolationQuality(CGContextRef c) {
    return I(c) ? I(c)->gs.interpolation : kCGInterpolationDefault;
}
void CGContextSetRGBFillColor(CGContextRef c, CGFloat r, CGFloat g, CGFloat b, CGFloat a) {
    if (I(c)) I(c)->gs.fill = CGColorCreateGenericRGB(r, g, b, a);
}
void CGContextSetRGBStrokeColor(CGContextRef c, CGFloat r, CGFloat g, CGFloat b, CGFloat a) {
    if (I(c)) I(c)->gs.stroke = CGColorCreateGenericRGB(r, g, b, a);
}
void CGContextSetGrayFillColor(CGContextRef c, CGFloat gray, CGFloat a) {
    if (I(c)) I(c)->gs.fill = CGColorCreateGenericGray(gray, a);
}
void CGContextSetGrayStrokeColor(CGContextRef c, CGFloat gray, CGFloat a) {
    if (I(c)) I(c)->gs.stroke = CGColorCreateGenericGray(gray, a);
}
void CGContextSetCMYKFillColor(CGContextRef c, CGFloat cy, CGFloat m, CGFloat y, CGFloat k, CGFloat a) {
    if (I(c)) I(c)->gs.fill = CGColorCreateGenericCMYK(cy, m, y, k, a);
}
void CGContextSetCMYKStrokeColor(CGContextRef c, CGFloat cy, CGFloat m, CGFloat y, CGFloat k, CGFloat a) {
    if (I(c)) I(c)->gs.stroke = CGColorCreateGenericCMYK(cy, m, y, k, a);
}
CGColorRef CGContextGetFillColor(CGContextRef c) { return I(c) ? I(c)->gs.fill.get() : nullptr; }
CGColorRef CGContextGetStrokeColor(CGContextRef c) { return I(c) ? I(c)->gs.stroke.get() : nullptr; }
void CGContextSetShadow(CGContextRef c, CGSize offset, CGFloat blur) {
    Ref<CGColor> black = CGColorCreateGenericGray(0, kDefaultShadowAlpha);
    CGContextSetShadowWithColor(c, offset, blur, black);
}
void CGContextSetShadowWithColor(CGContextRef c, CGSize offset, CGFloat blur, CGColorRef color) {
    if (!I(c)) return;
    auto& g = I(c)->gs;
    // Kept as given: the offset is not run through the CTM, so scaling the context does not move
    // or enlarge the shadow. A nil colour turns the shadow off, see hasShadow.
    g.shadowOffset = offset;
    // The limit also bounds the offscreen that perform allocates, whose border grows with 1.5
    // times the blur.
    g.shadowBlur = std::isfinite(blur) ? std::clamp(blur, 0.0, kMaxShadowBlur) : 0;
    g.shadowColor = color;
}
void CGContextSetShouldSmoothFonts(CGContextRef c, bool v) {
    if (I(c)) I(c)->gs.smoothFonts = v;
}
void CGContextSetAllowsFontSmoothing(CGContextRef c, bool v) {
    if (I(c)) I(c)->gs.allowsFontSmoothing = v;
}
void CGContextSetCharacterSpacing(CGContextRef c, CGFloat spacing) {
    if (I(c)) I(c)->gs.characterSpacing = spacing;
}
void CGContextSetFontSize(CGContextRef c, CGFloat size) {
    if (I(c)) I(c)->gs.fontSize = size;
}
void CGContextSetTextDrawingMode(CGContextRef c, CGTextDrawingMode mode) {
    if (I(c)) I(c)->gs.textMode = mode;
}
void CGContextSetTextMatrix(CGContextRef c, CGAffineTransform t) {
    if (I(c)) I(c)->gs.textMatrix = t;
}
CGAffineTransform CGContextGetTextMatrix(CGContextRef c) { return I(c) ? I(c)->gs.textMatrix : CGAffineTransformIdentity; }
void CGContextSetTextPosition(CGContextRef c, CGFloat x, CGFloat y) {
    if (I(c)) I(c)->gs.textPosition = {x, y};
}
CGPoint CGContextGetTextPosition(CGContextRef c) { return I(c) ? I(c)->gs.textPosition : CGPointZero; }

CGContextStateInfo CGContextGetStateInfo(CGContextRef ctx) {
    State* c = I(ctx);
    if (!c) return {};
    const GState& g = c->gs;
    // The values are matched to the result's fields by position, so this list has to follow their
    // order.
    return {g.lineWidth, g.miterLimit, g.alpha, g.flatness, g.join, g.cap, g.blend,
            g.shouldAntialias, g.allowsAntialiasing, g.intent, c->stack.size()};
}

// Transforms -------------------------------------------------------------------------------------

void CGContextTranslateCTM(CGContextRef c, CGFloat tx, CGFloat ty) {
    // The new step acts on user points before the older ones. After a scale of 2, a translation by
    // 10 takes x = 1 to 11 and then to 22, so the move is measured in scaled units.
    if (I(c)) I(c)->gs.ctm = CGAffineTransformTranslate(I(c)->gs.ctm, tx, ty);
}
void CGContextScaleCTM(CGContextRef c, CGFloat sx, CGFloat sy) {
    if (I(c)) I(c)->gs.ctm = CGAffineTransformScale(I(c)->gs.ctm, sx, sy);
}
void CGContextRotateCTM(CGContextRef c, CGFloat angle) {
    if (I(c)) I(c)->gs.ctm = CGAffineTransformRotate(I(c)->gs.ctm, angle);
}
void CGContextConcatCTM(CGContextRef c, CGAffineTransform t) {
    // Concat applies its first argument first, so t comes before the CTM already set, as with the
    // other three functions.
    if (I(c)) I(c)->gs.ctm = CGAffineTransformConcat(t, I(c)->gs.ctm);
}
CGAffineTransform CGContextGetCTM(CGContextRef c) { return I(c) ? I(c)->gs.ctm : CGAffineTransformIdentity; }
CGAffineTransform CGContextGetUserSpaceToDeviceSpaceTransform(CGContextRef c) { return CGContextGetCTM(c); }
CGPoint CGContextConvertPointToDeviceSpace(CGContextRef c, CGPoint p) {
    // Uses the CTM without the flip of base(), so the device space seen by callers has y up,
    // unlike the points kept in the current path.
    return CGPointApplyAffineTransform(p, CGContextGetCTM(c));
}
CGPoint CGContextConvertPointToUserSpace(CGContextRef c, CGPoint p) {
    return CGPointApplyAffineTransform(p, CGAffineTransformInvert(CGContextGetCTM(c)));
}
CGRect CGContextConvertRectToDeviceSpace(CGContextRef c, CGRect r) {
    return CGRectApplyAffineTransform(r, CGContextGetCTM(c));
}
CGRect CGContextConvertRectToUserSpace(CGContextRef c, CGRect r) {
    return CGRectApplyAffineTransform(r, CGAffineTransformInvert(CGContextGetCTM(c)));
}

// The current path ---------------------------------------------------------------------------------

void CGContextBeginPath(CGContextRef c) {
    if (I(c)) I(c)->path = CGPathCreateMutable();
}
// Declares `impl` and `t` and returns for a nil context, so it suits void functions and can stand
// once in each. Points go through the matrix of this moment, which fixes them on the device.
#define WITH_PATH(c)           \
    State* impl = I(c);         \
    if (!impl) return;         \
    CGAffineTransform t = impl->full();
void CGContextMoveToPoint(CGContextRef c, CGFloat x, CGFloat y) {
    WITH_PATH(c);
    CGPathMoveToPoint(impl->path, &t, x, y);
}
void CGContextAddLineToPoint(CGContextRef c, CGFloat x, CGFloat y) {
    WITH_PATH(c);
    CGPathAddLineToPoint(impl->path, &t, x, y);
}
void CGContextAddCurveToPoint(CGContextRef c, CGFloat cp1x, CGFloat cp1y, CGFloat cp2x, CGFloat cp2y, CGFloat x, CGFloat y) {
    WITH_PATH(c);
    CGPathAddCurveToPoint(impl->path, &t, cp1x, cp1y, cp2x, cp2y, x, y);
}
void CGContextAddQuadCurveToPoint(CGContextRef c, CGFloat cpx, CGFloat cpy, CGFloat x, CGFloat y) {
    WITH_PATH(c);
    CGPathAddQuadCurveToPoint(impl->path, &t, cpx, cpy, x, y);
}
void CGContextClosePath(CGContextRef c) {
    if (I(c)) CGPathCloseSubpath(I(c)->path);
}
void CGContextAddRect(CGContextRef c, CGRect rect) {
    WITH_PATH(c);
    CGPathAddRect(impl->path, &t, rect);
}
void CGContextAddRects(CGContextRef c, const CGRect* rects, size_t count) {
    WITH_PATH(c);
    CGPathAddRects(impl->path, &t, rects, count);
}
void CGContextAddLines(CGContextRef c, const CGPoint* points, size_t count) {
    WITH_PATH(c);
    CGPathAddLines(impl->path, &t, points, count);
}
void CGContextAddEllipseInRect(CGContextRef c, CGRect rect) {
    WITH_PATH(c);
    CGPathAddEllipseInRect(impl->path, &t, rect);
}
void CGContextAddArc(CGContextRef c, CGFloat x, CGFloat y, CGFloat radius, CGFloat startAngle, CGFloat endAngle,
                     int clockwise) {
    WITH_PATH(c);
    CGPathAddArc(impl->path, &t, x, y, radius, startAngle, endAngle, clockwise != 0);
}
void CGContextAddArcToPoint(CGContextRef c, CGFloat x1, CGFloat y1, CGFloat x2, CGFloat y2, CGFloat radius) {
    WITH_PATH(c);
    CGPathAddArcToPoint(impl->path, &t, x1, y1, x2, y2, radius);
}
void CGContextAddPath(CGContextRef c, CGPathRef path) {
    WITH_PATH(c);
    CGPathAddPath(impl->path, &t, path);
}
#undef WITH_PATH

Ref<CGPath> CGContextCopyPath(CGContextRef c) {
    State* impl = I(c);
    if (!impl || impl->path->elements().empty()) return nil;
    // Goes back through the matrix in force now, not the one the points were added under. A point
    // added at x = 10 under the identity comes back as 5 after the context is scaled by 2, since
    // it still marks the same place on the device.
    CGAffineTransform inv = CGAffineTransformInvert(impl->full());
    return CGPathCreateCopyByTransformingPath(impl->path, &inv);
}
bool CGContextIsPathEmpty(CGContextRef c) { return !I(c) || I(c)->path->elements().empty(); }
CGPoint CGContextGetPathCurrentPoint(CGContextRef c) {
    State* impl = I(c);
    if (!impl || impl->path->elements().empty()) return CGPointZero;
    return CGPointApplyAffineTransform(impl->path->currentPoint(), CGAffineTransformInvert(impl->full()));
}
CGRect CGContextGetPathBoundingBox(CGContextRef c) {
    auto p = CGContextCopyPath(c);
    return p ? CGPathGetPathBoundingBox(p) : CGRectNull;
}
bool CGContextPathContainsPoint(CGContextRef c, CGPoint point, CGPathDrawingMode mode) {
    State* impl = I(c);
    if (!impl || impl->path->elements().empty()) return false;
    // The point is taken to the device, where the path already is, so the path need not be copied
    // and transformed back. The mode just picks the fill rule; stroke modes test the area by
    // winding.
    CGPoint dev = CGPointApplyAffineTransform(point, impl->full());
    bool eo = mode == kCGPathEOFill || mode == kCGPathEOFillStroke;
    return CGPathContainsPoint(impl->path, nullptr, dev, eo);
}

// Painting ---------------------------------------------------------------------------------------

void CGContextFillRect(CGContextRef c, CGRect rect) { CGContextFillRects(c, &rect, 1); }
void CGContextFillRects(CGContextRef c, const CGRect* rects, size_t count) {
    // The rectangles are filled as one shape, so where they overlap a translucent colour is
    // blended once and not once per rectangle.
    if (I(c)) drawPathInternal(*I(c), deviceRects(*I(c), rects, count), kCGPathFill);
}
void CGContextStrokeRect(CGContextRef c, CGRect rect) {
    if (I(c)) drawPathInternal(*I(c), deviceRects(*I(c), &rect, 1), kCGPathStroke);
}
void CGContextStrokeRectWithWidth(CGContextRef c, CGRect rect, CGFloat width) {
    State* impl = I(c);
    if (!impl) return;
    CGFloat saved = impl->gs.lineWidth;
    // Set on the state for one drawing, because prepare reads the width from there, and put back
    // afterwards without the cost of saving the whole state.
    impl->gs.lineWidth = std::max(0.0, width);
    drawPathInternal(*impl, deviceRects(*impl, &rect, 1), kCGPathStroke);
    impl->gs.lineWidth = saved;
}
void CGContextClearRect(CGContextRef c, CGRect rect) {
    State* impl = I(c);
    // Does not go through perform, since clearing takes no notice of alpha, shadow, blend mode or
    // mask. It therefore has to do perform's other steps itself: own the pixels first, mark the
    // surface, and commit at the end. The clip still applies, as it sits in the cairo context.
    if (!impl || !ownPixels(*impl, true)) return;
    cairo_surface_mark_dirty(impl->surface);
    cairo_save(impl->cr);
    prepare(*impl, impl->cr, 0, 0);
    emitPath(impl->cr, deviceRects(*impl, &rect, 1), 0, 0);
    cairo_set_operator(impl->cr, CAIRO_OPERATOR_CLEAR);
    cairo_fill(impl->cr);
    cairo_restore(impl->cr);
    commit(*impl);
}
void CGContextFillEllipseInRect(CGContextRef c, CGRect rect) {
    State* impl = I(c);
    if (!impl) return;
    // A path of its own, so the current path of the context survives the call.
    auto p = CGPathCreateMutable();
    CGAffineTransform t = impl->full();
    CGPathAddEllipseInRect(p, &t, rect);
    drawPathInternal(*impl, p, kCGPathFill);
}
void CGContextStrokeEllipseInRect(CGContextRef c, CGRect rect) {
    State* impl = I(c);
    if (!impl) return;
    auto p = CGPathCreateMutable();
    CGAffineTransform t = impl->full();
    CGPathAddEllipseInRect(p, &t, rect);
    drawPathInternal(*impl, p, kCGPathStroke);
}
void CGContextStrokeLineSegments(CGContextRef c, const CGPoint* points, size_t count) {
    State* impl = I(c);
    if (!impl || !points) return;
    auto p = CGPathCreateMutable();
    CGAffineTransform t = impl->full();
    // Takes the points in pairs, each a separate segment. With five points two segments are drawn
    // and the last point is left out; the bound also keeps points[i + 1] inside the array.
    for (size_t i = 0; i + 1 < count; i += 2) {
        CGPathMoveToPoint(p, &t, points[i].x, points[i].y);
        CGPathAddLineToPoint(p, &t, points[i + 1].x, points[i + 1].y);
    }
    drawPathInternal(*impl, p, kCGPathStroke);
}

void CGContextDrawImage(CGContextRef c, CGRect rect, CGImageRef image) {
    State* impl = I(c);
    if (!impl || !image || CGRectIsEmpty(rect)) return;
    // Makes width and height positive, which paintImage relies on when it takes the rectangle's
    // origin as its lower left corner.
    rect = CGRectStandardize(rect);
    Ref<CGImage> keep = image;
    Ref<CGColor> fill = impl->gs.fill;
    // A copy of the state for the choice of filter, independent of the context while the operation
    // runs.
    GState g = impl->gs;
    perform(*impl, [&](cairo_t* t, double, double, double alpha) { paintImage(t, image, rect, g, alpha, fill); });
}

void CGContextDrawTiledImage(CGContextRef c, CGRect rect, CGImageRef image) {
    State* impl = I(c);
    if (!impl || !image || CGRectIsEmpty(rect)) return;
    rect = CGRectStandardize(rect);
    GState g = impl->gs;
    perform(*impl, [&](cairo_t* t, double, double, double alpha) {
        cairo_surface_t* s = surfaceForImage(image);
        cairo_pattern_t* p = cairo_pattern_create_for_surface(s);
        cairo_pattern_set_extend(p, CAIRO_EXTEND_REPEAT);
        cairo_pattern_set_filter(p, filterFor(g, image));
        // Pattern space: tiles of rect's size, upright, the first one at rect's origin.
        cairo_matrix_t m;
        // Builds the matrix from image pixels to user space with the same flip as paintImage. A
        // cairo pattern wants the opposite direction, so it is inverted below; the empty
        // rectangles refused above would have no inverse.
        cairo_matrix_init_translate(&m, rect.origin.x, rect.origin.y + rect.size.height);
        cairo_matrix_scale(&m, rect.size.width / double(image->width()), -rect.size.height / double(image->height()));
        cairo_matrix_invert(&m);
        cairo_pattern_set_matrix(p, &m);
        cairo_set_source(t, p);
        cairo_paint_with_alpha(t, alpha);
        cairo_pattern_destroy(p);
        cairo_surface_destroy(s);
    });
}

void CGContextDrawLinearGradient(CGContextRef c, CGGradientRef g, CGPoint start, CGPoint end, uint32_t options) {
    State* impl = I(c);
    if (!impl || !g || g->stops().empty()) return;
    perform(*impl, [&](cairo_t* t, double, double, double alpha) {
        // The end points are user coordinates; the matrix set by prepare takes them to the device.
        cairo_pattern_t* p = cairo_pattern_create_linear(start.x, start.y, end.x, end.y);
        addStops(p, g);
        bool before = options & kCGGradientDrawsBeforeStartLocation, after = options & kCGGradientDrawsAfterEndLocation;
        // Padding continues the end colours on both sides, and without it nothing is painted
        // beyond the ends. When one side is wanted, the clip below removes the other.
        cairo_pattern_set_extend(p, before || after ? CAIRO_EXTEND_PAD : CAIRO_EXTEND_NONE);
        if (before != after) {  // pad one side only: clip away the other side's half-plane
            double len = std::hypot(end.x - start.x, end.y - start.y);
            const double big = 1e7;
            cairo_matrix_t m;
            cairo_get_matrix(t, &m);
            cairo_translate(t, start.x, start.y);
            // Turns the axes so that x runs along the gradient from the start point. The rectangle
            // then needs just one exact edge: at x = len, the end, when painting before the start,
            // or at x = 0, the start, when painting after the end.
            cairo_rotate(t, std::atan2(end.y - start.y, end.x - start.x));
            if (before) cairo_rectangle(t, -big, -big, big + len, 2 * big);
            else cairo_rectangle(t, 0, -big, 2 * big, 2 * big);
            // The rectangle's corners were transformed as they were added, so the matrix can be
            // put back before clipping. It must be, because the gradient's points are in user
            // space. The clip itself is lifted by perform.
            cairo_set_matrix(t, &m);
            cairo_clip(t);
        }
        cairo_set_source(t, p);
        cairo_paint_with_alpha(t, alpha);
        cairo_pattern_destroy(p);
    });
}

void CGContextDrawRadialGradient(CGContextRef c, CGGradientRef g, CGPoint startCenter, CGFloat startRadius,
                                 CGPoint endCenter, CGFloat endRadius, uint32_t options) {
    State* impl = I(c);
    if (!impl || !g || g->stops().empty()) return;
    perform(*impl, [&](cairo_t* t, double, double, double alpha) {
        // Negative radii are raised to 0.
        cairo_pattern_t* p = cairo_pattern_create_radial(startCenter.x, startCenter.y, std::max(0.0, startRadius),
                                                         endCenter.x, endCenter.y, std::max(0.0, endRadius));
        addStops(p, g);
        cairo_pattern_set_extend(p, options ? CAIRO_EXTEND_PAD : CAIRO_EXTEND_NONE);
        cairo_set_source(t, p);
        cairo_paint_with_alpha(t, alpha);
        cairo_pattern_destroy(p);
    });
}

CGRect CGContextGetClipBoundingBox(CGContextRef c) {
    State* impl = I(c);
    if (!impl) return CGRectNull;
    double x1, y1, x2, y2;
    cairo_save(impl->cr);
    // Under the identity the extents are device pixels, which the inverse matrix then takes to
    // user space. With a rotated CTM the result is the box around the turned rectangle and so
    // larger than the clip.
    cairo_identity_matrix(impl->cr);
    cairo_clip_extents(impl->cr, &x1, &y1, &x2, &y2);
    cairo_restore(impl->cr);
    if (x2 <= x1 || y2 <= y1) return CGRectNull;
    return CGRectApplyAffineTransform(CGRectMake(x1, y1, x2 - x1, y2 - y1), CGAffineTransformInvert(impl->full()));
}

void CGContextBeginTransparencyLayer(CGContextRef c, id auxiliaryInfo) {
    State* impl = I(c);
    if (!impl) return;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, impl->width, impl->height);
    // Remembers the number of saves at this point, which is the floor CGContextRestoreGState
    // respects inside the layer. The surface is as large as the device, so the same coordinates
    // hold in and outside the layer.
    impl->layers.push_back({impl->cr, s, impl->gs, impl->stack.size()});
    impl->cr = cairo_create(s);
    GState& g = impl->gs;
    // These four apply to the layer as a whole when it ends, from the saved state. Left in force
    // they would act on each drawing inside and then once more on the result. Colours, line
    // settings and the CTM carry on into the layer.
    g.alpha = 1;
    g.shadowColor = nil;
    g.blend = kCGBlendModeNormal;
    g.mask.reset();
}
void CGContextBeginTransparencyLayerWithRect(CGContextRef c, CGRect rect, id auxiliaryInfo) {
    CGContextBeginTransparencyLayer(c, auxiliaryInfo);
}
void CGContextEndTransparencyLayer(CGContextRef c) {
    State* impl = I(c);
    if (!impl || impl->layers.empty()) return;
    LayerEntry layer = impl->layers.back();
    // The entry goes before perform runs: ownPixels looks at the open layers to decide whether the
    // drawing reaches the bitmap, and with this one still listed it could skip the copy that
    // shared pixels need.
    impl->layers.pop_back();
    while (impl->stack.size() > layer.stackDepth) impl->stack.pop_back();  // unbalanced saves inside
    // Destroying the layer's context also drops the cairo saves still open in it, which matches
    // the states just popped from the stack.
    cairo_destroy(impl->cr);
    impl->cr = layer.outer;
    // Brings back the outer alpha, shadow, blend mode and mask, so that the perform below applies
    // them once to the finished layer. Changes made to the state inside the layer end here.
    impl->gs = layer.saved;
    cairo_surface_flush(layer.surface);
    perform(*impl, [&](cairo_t* t, double ox, double oy, double alpha) {
        cairo_identity_matrix(t);
        // The layer has device coordinates, so it is placed by the offscreen's offset alone, under
        // the identity matrix. The outer context's clip trims it, even though the layer's own
        // context began without that clip.
        cairo_set_source_surface(t, layer.surface, -ox, -oy);
        cairo_paint_with_alpha(t, alpha);
    });
    cairo_surface_destroy(layer.surface);
}

void CGContextFlush(CGContextRef c) {
    if (I(c)) commit(*I(c));
}
void CGContextSynchronize(CGContextRef c) { CGContextFlush(c); }

void CGContextDrawWithCairo(CGContextRef c, const std::function<void(cairo_t* cr, CGFloat alpha)>& draw) {
    State* impl = I(c);
    if (!impl || !draw) return;
    // The callback finds the CTM, line settings and clip or offscreen ready, but no source. It has
    // to work the alpha it is given into its own source; with a shadow or mask that alpha is 1, as
    // perform fades the result itself.
    perform(*impl, [&](cairo_t* t, double, double, double alpha) { draw(t, alpha); });
}
