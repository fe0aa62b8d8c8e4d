// Drawing helpers shared by the toolkit's controls.
#include "UIKit/UIControlDrawing_internal.h"

#include <cmath>

#include "CoreGraphics/CGContext.h"
#include "CoreGraphics/CGGeometry+Functions.h"
#include "UIKit/NSParagraphStyle.h"
#include "UIKit/NSStringDrawing.h"
#include "UIKit/UIBezierPath.h"
#include "UIKit/UIGraphics.h"
#include "UIKit/UIKit_internal.h"

namespace {

// These three values shape drawThumb: the blur of its shadow, the opacity of that black shadow,
// and the opacity of the thin black rim.
constexpr CGFloat kThumbShadowBlur = 4;
constexpr CGFloat kThumbShadowAlpha = 0.25;
constexpr CGFloat kThumbEdgeAlpha = 0.06;

}  // namespace

namespace uikit {

void fillRoundedRect(CGRect rect, CGFloat radius, const Ref<UIColor>& color) {
    // Without a color or a current context there is nothing to draw, so a call outside a drawing
    // pass has no effect.
    if (!color || !UIGraphicsGetCurrentContext()) return;
    color->setFill();
    UIBezierPath::bezierPathWithRoundedRect(rect, radius)->fill();
}

void strokeRoundedRect(CGRect rect, CGFloat radius, const Ref<UIColor>& color, CGFloat lineWidth) {
    if (!color || !UIGraphicsGetCurrentContext()) return;
    color->setStroke();
    // A stroke is centred on its path, so the path is inset by half the line width to keep the
    // line within the rect. For a 100 by 40 rect and a width of 2, the path is 98 by 38, offset by
    // 1, and the outer edge meets the rect.
    CGFloat h = lineWidth / 2;
    Ref<UIBezierPath> path = UIBezierPath::bezierPathWithRoundedRect(
        CGRectMake(rect.origin.x + h, rect.origin.y + h, rect.size.width - lineWidth, rect.size.height - lineWidth), radius);
    path->setLineWidth(lineWidth);
    path->stroke();
}

void drawThumb(CGRect rect, const Ref<UIColor>& color) {
    CGContextRef ctx = UIGraphicsGetCurrentContext();
    if (!ctx) return;
    // The saved state confines the shadow to the fill. Without the restore before the rim, the rim
    // and later drawing would cast a shadow too.
    CGContextSaveGState(ctx);
    Ref<UIColor> shadow = UIColor::colorWithWhite(0, kThumbShadowAlpha);
    Ref<::CGColor> shadowCG = shadow->CGColor();
    CGContextSetShadowWithColor(ctx, CGSizeMake(0, 2), kThumbShadowBlur, shadowCG);
    // A null color falls back to white.
    Ref<UIColor> fill = color ? Ref<UIColor>(color) : UIColor::whiteColor();
    fill->setFill();
    CGContextFillEllipseInRect(ctx, rect);
    CGContextRestoreGState(ctx);
    UIColor::colorWithWhite(0, kThumbEdgeAlpha)->setStroke();
    CGContextSetLineWidth(ctx, 0.5);
    // The inset is half the 0.5 line width, so the rim ends exactly at the edge of the thumb.
    CGContextStrokeEllipseInRect(ctx, CGRectInset(rect, 0.25, 0.25));
}

bool isTemplateImage(UIImage* image) {
    if (!image) return false;
    long mode = image->renderingMode();
    // In automatic mode only symbol images count as templates. An explicit template mode applies
    // to any image, and every other mode keeps the image's own colors.
    return mode == UIImageRenderingModeAlwaysTemplate || (mode == UIImageRenderingModeAutomatic && image->isSymbolImage());
}

void drawImage(const Ref<UIImage>& image, CGRect rect, const Ref<UIColor>& tint) {
    if (!image || !UIGraphicsGetCurrentContext()) return;
    // Tinting needs both a tint and a template image; otherwise the image is drawn as it is.
    if (tint && isTemplateImage(image)) {
        Ref<UIImage> tinted = image->imageWithTintColor(tint);
        if (tinted) tinted->drawInRect(rect);
        return;
    }
    image->drawInRect(rect);
}

Ref<UIColor> fadedColor(const Ref<UIColor>& color, CGFloat factor) {
    if (!color || factor == 1) return color;
    // The factor scales the alpha the color already has: 0.5 faded by 0.4 gives 0.2. A factor of 1
    // returns the same color object, and a null color stays null.
    CGFloat a = objc::send(color.get(), UIColor::sel::alphaComponent);
    return color->colorWithAlphaComponent(a * factor);
}

CGSize textSize(const Ref<NSString>& text, const Ref<UIFont>& font) {
    if (!text || !font) return CGSizeZero;
    Ref<NSDictionary> attrs = NSDictionary::dictionaryWithPairs({{NSFontAttributeName, Ref<objc_object>(font)}});
    CGSize s = UIStringDrawing::sizeWithAttributes(text, attrs);
    // Rounded up so that a box of this size holds the whole text: 41.2 by 16.1 becomes 42 by 17.
    return CGSizeMake(std::ceil(s.width), std::ceil(s.height));
}

void drawAttributedText(const Ref<NSAttributedString>& text, CGRect rect, long alignment) {
    if (!text || !UIGraphicsGetCurrentContext()) return;
    CGSize s = UIStringDrawing::size(text);
    CGFloat x = rect.origin.x;
    // Alignment 1 centres, 2 aligns right and any other value starts at the left edge. Centred
    // offsets are rounded to whole units: a text 41 wide in a rect of 100 starts at 30, from 29.5.
    // A text wider than the rect gets a negative offset and spills over both sides.
    if (alignment == 1) x += std::round((rect.size.width - s.width) / 2);
    else if (alignment == 2) x += rect.size.width - s.width;
    // Vertical centring applies whatever the alignment.
    CGFloat y = rect.origin.y + std::round((rect.size.height - s.height) / 2);
    UIStringDrawing::drawAtPoint(text, CGPointMake(x, y));
}

void drawText(const Ref<NSString>& text, CGRect rect, const Ref<UIFont>& font, const Ref<UIColor>& color, long alignment) {
    if (!text || !font) return;
    Ref<NSMutableDictionary> attrs = NSMutableDictionary::dictionary();
    attrs->setObject(font, NSFontAttributeName);
    // With no color the attribute is left out, and string drawing uses its default. The check for
    // a current context is left to drawAttributedText.
    if (color) attrs->setObject(color, NSForegroundColorAttributeName);
    Ref<NSAttributedString> a = NSAttributedString::attributedString(Ref<NSString>(text), attrs);
    drawAttributedText(a, rect, alignment);
}

}  // namespace uikit
