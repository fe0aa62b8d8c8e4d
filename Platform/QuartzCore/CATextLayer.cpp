/*
 * Keeps a text layer's values in text_ and routes its drawing. drawTextContent passes the layer,
 * the context and the layer's bounds to the renderer held in gRenderer, or to the cairo fallback
 * while that pointer is null. The property bodies and the method rows are generated from one macro
 * list, so a stored property needs a single entry there. The fallback reads text_ directly,
 * whereas a registered renderer is handed just the layer.
 */
#include "QuartzCore/CATextLayer.h"

#include <cairo.h>

#include <atomic>

#include "Foundation/NSObject+Foundation.h"
#include "Foundation/NSString.h"
#include "Foundation/NSValue.h"
#include "QuartzCore/CALayer_internal.h"

// The drawing code compares these by content with isEqualToString, so a caller's own string
// "right" works as well as the constant.
NSString* const kCAAlignmentNatural = NSString::literal("natural");
NSString* const kCAAlignmentLeft = NSString::literal("left");
NSString* const kCAAlignmentRight = NSString::literal("right");
NSString* const kCAAlignmentCenter = NSString::literal("center");
NSString* const kCAAlignmentJustified = NSString::literal("justified");
NSString* const kCATruncationNone = NSString::literal("none");
NSString* const kCATruncationStart = NSString::literal("start");
NSString* const kCATruncationEnd = NSString::literal("end");
NSString* const kCATruncationMiddle = NSString::literal("middle");

CATextLayer::CATextLayer() {
    text_.foregroundColor = CGColorGetConstantColor(kCGColorWhite);
    text_.alignmentMode = kCAAlignmentNatural;
    text_.truncationMode = kCATruncationNone;
}

Ref<CATextLayer> CATextLayer::layer() {
    return objc::ref_cast<CATextLayer>(objc::send(static_cast<id>(class_()), CALayer::sel::layer));
}

// The text layer's stored properties: X(type, getter, Setter, member of TextProps); the member's
// name is the key of the property's action.
#define CA_TEXT_STORED_PROPERTIES(X)                                                            \
    X(id, string, String, string)                                                               \
    X(id, font, Font, font)                                                                     \
    X(CGFloat, fontSize, FontSize, fontSize)                                                    \
    X(CGColor*, foregroundColor, ForegroundColor, foregroundColor)                              \
    X(bool, isWrapped, Wrapped, wrapped)                                                        \
    X(NSString*, alignmentMode, AlignmentMode, alignmentMode)                                   \
    X(NSString*, truncationMode, TruncationMode, truncationMode)                                \
    X(bool, allowsFontSubpixelQuantization, AllowsFontSubpixelQuantization, allowsFontSubpixelQuantization)

struct CATextLayer::Impl {
#define CA_TEXT_STORED_BODY(T, get, Set, member) CA_STORED_PROPERTY_BODIES(CATextLayer, self->text_, T, get, Set, member)
    CA_TEXT_STORED_PROPERTIES(CA_TEXT_STORED_BODY)
#undef CA_TEXT_STORED_BODY

    static Ref<CALayer> initWithLayer(CATextLayer* self, id other) {
        // Super builds the layer first, then the whole text_ struct is assigned at once, so a
        // field added to TextProps is carried over without a change here. Strings, font and colour
        // are shared by reference. If other is not a text layer, the constructor's defaults stay.
        Ref<CALayer> me = objc::sendSuper(self, CATextLayer::class_(), CALayer::sel::initWithLayer, other);
        auto* mine = objc::dyn<CATextLayer>(me.get());
        if (auto* o = objc::dyn<CATextLayer>(other); o && mine && o != mine) mine->text_ = o->text_;
        return me;
    }

    static void drawFallback(CATextLayer* layer, CGContextRef ctx, CGRect bounds);
};

OBJC_IMPLEMENTATION(CATextLayer) {
    objc::methods(cls, {
        CA_TEXT_STORED_PROPERTIES(CA_STORED_PROPERTY_ROWS)
        OBJC_METHOD(initWithLayer),
    });
}

namespace {
// Constant-initialised, so it is already null before any dynamic initialiser runs; an engine that
// registers itself from a static initialiser in another file is not overwritten later.
std::atomic<CATextLayerRenderer> gRenderer{nullptr};
}

void CATextLayerSetRenderer(CATextLayerRenderer renderer) { gRenderer.store(renderer); }
CATextLayerRenderer CATextLayerGetRenderer() { return gRenderer.load(); }

void CATextLayerDrawFallback(CATextLayer* layer, CGContextRef ctx, CGRect bounds) {
    if (layer) CATextLayer::Impl::drawFallback(layer, ctx, bounds);
}

void CATextLayer::Impl::drawFallback(CATextLayer* layer, CGContextRef ctx, CGRect bounds) {
    const TextProps& tp = layer->text_;
    if (!tp.string) return;
    std::string str;
    CGColorRGBA color = CGColorGetRGBA(tp.foregroundColor);
    std::string family = "sans-serif";
    if (auto* s = objc::dyn<NSString>(tp.string.get())) {
        str = s->utf8();
        if (auto* name = objc::dyn<NSString>(tp.font.get())) family = name->utf8();
    } else {
        // An attributed string: its characters, in black (its attributes belong to the text engine).
        SEL stringSel = objc::sel_registerName("string");
        // The value may be any object, so the selector is checked before it is performed; one
        // without it draws nothing.
        if (!objc::class_respondsToSelector(objc::object_getClass(tp.string.get()), stringSel)) return;
        Ref<objc_object> plain = objc::performSelector(tp.string.get(), stringSel, {});
        auto* chars = objc::dyn<NSString>(plain.get());
        if (!chars) return;
        str = chars->utf8();
        // Opaque black replaces the layer's colour, so a transparent foregroundColor does not trip
        // the alpha test below for an attributed string.
        color = {0, 0, 0, 1};
    }
    if (str.empty() || color.a <= 0) return;
    double size = tp.fontSize > 0 ? tp.fontSize : kCATextLayerDefaultFontSize;
    NSString* align = tp.alignmentMode ? tp.alignmentMode.get() : kCAAlignmentNatural;
    CGContextDrawWithCairo(ctx, [&](cairo_t* cr, CGFloat alpha) {
        cairo_select_font_face(cr, family.c_str(), CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(cr, size);
        cairo_font_options_t* opts = cairo_font_options_create();
        // With hinting and metric rounding off, advances and line heights stay fractional instead
        // of snapping to whole device units.
        cairo_font_options_set_hint_style(opts, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_hint_metrics(opts, CAIRO_HINT_METRICS_OFF);
        cairo_set_font_options(cr, opts);
        // cairo_set_font_options keeps its own copy, so the options can be freed at once.
        cairo_font_options_destroy(opts);
        cairo_font_extents_t fe;
        cairo_font_extents(cr, &fe);
        cairo_set_source_rgba(cr, color.r, color.g, color.b, color.a * alpha);
        size_t start = 0;
        // cairo places text by its baseline, so adding the ascent puts the top of the first line
        // at the top of the bounds.
        double y = bounds.origin.y + fe.ascent;
        // The <= lets a final newline yield an empty last line: for "a\n" the second pass has
        // start 2, equal to the size, finds no newline and breaks.
        while (start <= str.size()) {
            size_t nl = str.find('\n', start);
            std::string line = str.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
            cairo_text_extents_t te;
            cairo_text_extents(cr, line.c_str(), &te);
            double x = bounds.origin.x;
            // With a width of 200 and an advance of 50, right alignment starts 150 from the left
            // edge and centre 75. Natural, left and justified keep the left edge.
            if (align->isEqualToString(kCAAlignmentRight)) x = bounds.origin.x + bounds.size.width - te.x_advance;
            else if (align->isEqualToString(kCAAlignmentCenter)) x = bounds.origin.x + (bounds.size.width - te.x_advance) / 2;
            cairo_move_to(cr, x, y);
            cairo_show_text(cr, line.c_str());
            y += fe.height;
            if (nl == std::string::npos) break;
            start = nl + 1;
        }
    });
}

namespace ca {

void drawTextContent(CATextLayer* layer, CGContextRef ctx) {
    // Loaded once, so the null test and the call see the same pointer even if another thread
    // registers a renderer in between.
    CATextLayerRenderer r = gRenderer.load();
    (r ? r : &CATextLayerDrawFallback)(layer, ctx, CALayer::Impl::props(layer).bounds);
}

}  // namespace ca
