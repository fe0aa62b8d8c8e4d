// Text layers drawn by the text engine: the layer's string becomes an attributed string (the
// layer's font, size and colour apply to a plain string only), laid out in the layer's bounds from
// the top, wrapped and truncated as the layer says.
#include "CoreText/CTFont.h"
#include "CoreText/CTTextEngine.h"
#include "Foundation/NSAttributedString.h"
#include "QuartzCore/QuartzCore.h"

namespace {

long alignmentFor(NSString* mode) {
    if (!mode) return NSTextAlignmentNatural;
    if (mode->isEqualToString(kCAAlignmentLeft)) return NSTextAlignmentLeft;
    if (mode->isEqualToString(kCAAlignmentRight)) return NSTextAlignmentRight;
    if (mode->isEqualToString(kCAAlignmentCenter)) return NSTextAlignmentCenter;
    if (mode->isEqualToString(kCAAlignmentJustified)) return NSTextAlignmentJustified;
    return NSTextAlignmentNatural;
}

long lineBreakFor(NSString* mode, bool wrapped) {
    if (mode && mode->isEqualToString(kCATruncationEnd)) return NSLineBreakByTruncatingTail;
    if (mode && mode->isEqualToString(kCATruncationStart)) return NSLineBreakByTruncatingHead;
    if (mode && mode->isEqualToString(kCATruncationMiddle)) return NSLineBreakByTruncatingMiddle;
    return wrapped ? NSLineBreakByWordWrapping : NSLineBreakByClipping;
}

// The layer's font at its size: a CTFont, a CGFont or a font name; the system font otherwise.
Ref<CTFont> layerFont(id font, CGFloat size) {
    if (auto* ct = dynamic_cast<CTFont*>(font)) return CTFontCreateCopyWithAttributes(ct, size, nullptr, nullptr);
    if (auto* cg = dynamic_cast<CGFont*>(font)) return CTFontCreateWithGraphicsFont(cg, size, nullptr, nullptr);
    if (auto* name = dynamic_cast<NSString*>(font)) return CTFontCreateWithName(name, size, nullptr);
    return CTFontCreateWithName(nullptr, size, nullptr);
}

// The layer's values are read through its messages, as any renderer registered from outside reads them.
void drawWithEngine(CATextLayer* layer, CGContextRef ctx, CGRect bounds) {
    id string = layer->string();
    Ref<NSAttributedString> text;
    if (auto* attributed = dynamic_cast<NSAttributedString*>(string)) {
        text = attributed;
    } else if (auto* plain = dynamic_cast<NSString*>(string)) {
        auto attributes = NSMutableDictionary::dictionary();
        attributes->setObject(layerFont(layer->font(), layer->fontSize()), NSFontAttributeName);
        if (CGColor* color = layer->foregroundColor()) attributes->setObject(color, NSForegroundColorAttributeName);
        text = NSAttributedString::attributedString(plain, attributes);
    }
    if (!text || text->length() == 0) return;
    bool wrapped = layer->isWrapped();
    NSString* truncation = layer->truncationMode();
    CTTextLayoutParams params;
    params.width = bounds.size.width;
    params.height = bounds.size.height;
    params.wraps = wrapped;
    params.alignment = alignmentFor(layer->alignmentMode());
    params.lineBreakMode = lineBreakFor(truncation, wrapped);
    params.truncatesLastVisibleLine = truncation && !truncation->isEqualToString(kCATruncationNone);
    CTTextDraw(ctx, text, bounds.origin, params);
}

const bool registered = (CATextLayerSetRenderer(&drawWithEngine), true);

}  // namespace
