// The text engine: lays out and draws attributed strings with Pango (on the catalogue's fonts)
// into Core Graphics contexts. The toolkit's string drawing and text layers call it.
//
// Coordinates: the engine works in the context's user space and takes y to grow downwards, as in
// the toolkit's contexts (image contexts and view drawing flip the bitmap once). A caller drawing
// into an unflipped context flips around the text rectangle first.
//
// Attributes read (the values are read through runtime messages, so any class answering them will
// do): NSFont (a CTFont or subclass; a font name string is looked up), NSColor, NSBackgroundColor,
// NSUnderlineColor, NSStrikethroughColor, NSStrokeColor (a CGColor, or an object answering
// "CGColor"), NSKern (a number; other values such as NSNull count as 0), NSUnderline and
// NSStrikethrough (style numbers: single, thick and double are drawn), NSStrokeWidth (percent of
// the font size; positive draws the outline alone, negative fills and outlines), NSShadow (an
// object answering shadowOffset, shadowBlurRadius and shadowColor: the shadow is drawn offset,
// without blur), NSParagraphStyle (an object answering alignment, lineBreakMode, lineSpacing,
// headIndent, firstLineHeadIndent, lineHeightMultiple; the style of the first character applies to
// the whole text), NSBaselineOffset, NSAttachment on U+FFFC (an object answering image and bounds;
// the image, an object answering CGImage and size, is drawn inline; one whose renderingMode is 2, a
// template, is drawn as a silhouette in the text's colour there). NSObliqueness, NSExpansion,
// NSLigature and NSLink are carried but change nothing in the drawing; shadows have no blur.
//
// Missing attributes take the defaults: the system font (Inter) at 12 points, black text.
#pragma once

#include "CoreGraphics/CGContext.h"
#include "CoreText/CTFont.h"

class NSAttributedString;
class NSDictionary;

// The platform's string-drawing options.
enum NSStringDrawingOptions : long {
    NSStringDrawingUsesLineFragmentOrigin = 1 << 0,
    NSStringDrawingUsesFontLeading = 1 << 1,
    NSStringDrawingUsesDeviceMetrics = 1 << 3,
    NSStringDrawingTruncatesLastVisibleLine = 1 << 5,
};

// Text alignment and line break modes (the platform's values).
enum NSTextAlignment : long {
    NSTextAlignmentLeft = 0,
    NSTextAlignmentCenter = 1,
    NSTextAlignmentRight = 2,
    NSTextAlignmentJustified = 3,
    NSTextAlignmentNatural = 4,
};
enum NSLineBreakMode : long {
    NSLineBreakByWordWrapping = 0,
    NSLineBreakByCharWrapping = 1,
    NSLineBreakByClipping = 2,
    NSLineBreakByTruncatingHead = 3,
    NSLineBreakByTruncatingTail = 4,
    NSLineBreakByTruncatingMiddle = 5,
};

struct CTTextLayoutParams {
    // Lines wrap at this width when > 0 and wrapping is on; 0 means unlimited.
    CGFloat width = 0;
    // Lines that do not fit wholly within this height are dropped (at least one line is kept)
    // when > 0; 0 means unlimited.
    CGFloat height = 0;
    bool wraps = true;
    // At most this many lines when > 0.
    long numberOfLines = 0;
    // Truncate the last visible line with an ellipsis when lines were dropped, even when the
    // paragraph style's line break mode is not a truncating one.
    bool truncatesLastVisibleLine = false;
    // Overrides of the paragraph style when >= 0.
    long alignment = -1;
    long lineBreakMode = -1;
    // Every font size is multiplied by this (the shrinking of text to fit a width).
    CGFloat fontScale = 1;
    // Default font (nil: system font at 12) and colour (nil: black) for runs without one.
    CTFont* defaultFont = nullptr;
    CGColor* defaultColor = nullptr;
};

struct CTTextMetrics {
    CGSize size;                 // the used width and height of the laid-out lines
    CGFloat firstBaseline = 0;   // distance from the top to the first line's baseline
    CGFloat lastBaseline = 0;
    long lineCount = 0;
    bool truncated = false;      // lines were dropped or a line was ellipsised
};

// Measures the text as it would be drawn.
OBJC_EXPORT CTTextMetrics CTTextMeasure(NSAttributedString* text, const CTTextLayoutParams& params);
// Draws the text with its top-left corner at origin, in a box of params.width (for alignment).
OBJC_EXPORT CTTextMetrics CTTextDraw(CGContextRef context, NSAttributedString* text, CGPoint origin,
                                    const CTTextLayoutParams& params);

// Where the text is edited, in the coordinates of CTTextDraw's origin (0, 0), for the same text and
// settings. The insertion point before the character at a UTF-16 offset (the text's length: after the
// last one): its x, the top of its line and the line's height, with a width of 0. An empty text
// gives CGRectNull.
OBJC_EXPORT CGRect CTTextCaretRect(NSAttributedString* text, const CTTextLayoutParams& params, long offset);
// The UTF-16 offset of the insertion point nearest to a point: on the line at that height (the
// first or the last line beyond the text), between the characters nearest to it across. 0 for an
// empty text.
OBJC_EXPORT long CTTextOffsetAtPoint(NSAttributedString* text, const CTTextLayoutParams& params, CGPoint point);

// The font and colour that the engine uses for an attribute value (nil when it cannot be used).
OBJC_EXPORT Ref<CTFont> CTTextFontFromValue(id value);
OBJC_EXPORT Ref<CGColor> CTTextColorFromValue(id value);

// For the platform's other text renderers (the web view's document): a new Pango context on the
// catalogue's fonts, set up as the engine's own (one point per unit of user space, no hinting). The
// caller owns it (g_object_unref) and may change it as it draws: the engine's own context, which its
// kept layouts use, is never handed out.
typedef struct _PangoContext PangoContext;
typedef struct _PangoFontDescription PangoFontDescription;
OBJC_EXPORT PangoContext* CTTextEngineCreatePangoContext();
// A new description of the face at the size (points); the caller frees it.
OBJC_EXPORT PangoFontDescription* CTTextEngineCreateFontDescription(const CTFontFace* face, CGFloat size);
