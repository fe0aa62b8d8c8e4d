// CATextLayer: draws `string` (an NSString, or an NSAttributedString whose own attributes then
// replace the layer's font, size and colour) inside its bounds, from the top. Defaults: the default
// font (font nil), size kCATextLayerDefaultFontSize, white, not wrapped, "natural" alignment, no
// truncation.
//
// The drawing itself belongs to the text engine: it registers a renderer with
// CATextLayerSetRenderer. Until one is registered, a fallback draws plain text on one line per
// paragraph with cairo's own font selection ("sans-serif" or the font-name string), honouring the
// size, colour and alignment; it draws an attributed string's characters in black at the layer's
// size.
#pragma once

#include "QuartzCore/CALayer.h"

OBJC_EXPORT extern NSString* const kCAAlignmentNatural;
OBJC_EXPORT extern NSString* const kCAAlignmentLeft;
OBJC_EXPORT extern NSString* const kCAAlignmentRight;
OBJC_EXPORT extern NSString* const kCAAlignmentCenter;
OBJC_EXPORT extern NSString* const kCAAlignmentJustified;
OBJC_EXPORT extern NSString* const kCATruncationNone;
OBJC_EXPORT extern NSString* const kCATruncationStart;
OBJC_EXPORT extern NSString* const kCATruncationEnd;
OBJC_EXPORT extern NSString* const kCATruncationMiddle;

// The font size of a text layer that was given none.
constexpr CGFloat kCATextLayerDefaultFontSize = 36;

#define CA_TEXT_PROPERTIES(X)                                             \
    X(id, string, String)                                                 \
    X(id, font, Font)                                                     \
    X(CGFloat, fontSize, FontSize)                                        \
    X(CGColor*, foregroundColor, ForegroundColor)                         \
    X(bool, isWrapped, Wrapped)                                           \
    X(NSString*, alignmentMode, AlignmentMode)                            \
    X(NSString*, truncationMode, TruncationMode)                          \
    X(bool, allowsFontSubpixelQuantization, AllowsFontSubpixelQuantization)

class OBJC_EXPORT CATextLayer : public CALayer {
    OBJC_CLASS(CATextLayer, CALayer)
public:
    struct sel : CALayer::sel {
        CA_TEXT_PROPERTIES(CA_PROPERTY_SELS)
    };
    CA_TEXT_PROPERTIES(CA_PROPERTY_FACES)
    static Ref<CATextLayer> layer();

    CATextLayer();

private:
    struct TextProps {
        Ref<objc_object> string, font;
        CGFloat fontSize = kCATextLayerDefaultFontSize;
        Ref<CGColor> foregroundColor;
        bool wrapped = false, allowsFontSubpixelQuantization = false;
        Ref<NSString> alignmentMode, truncationMode;
    };
    TextProps text_;
};

// The text engine's drawing of a text layer: draws the layer's string (read through its messages)
// into ctx (top-left convention, the layer's own coordinates) within `bounds`.
using CATextLayerRenderer = void (*)(CATextLayer* layer, CGContextRef ctx, CGRect bounds);
// Registers the engine (nil restores the fallback).
OBJC_EXPORT void CATextLayerSetRenderer(CATextLayerRenderer renderer);
OBJC_EXPORT CATextLayerRenderer CATextLayerGetRenderer();
// The fallback drawing described above.
OBJC_EXPORT void CATextLayerDrawFallback(CATextLayer* layer, CGContextRef ctx, CGRect bounds);
