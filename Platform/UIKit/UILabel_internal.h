// What the toolkit's other files ask of labels (UILabel.cpp).
#pragma once

#include "CoreGraphics/CGImage.h"
#include "UIKit/UIFont.h"
#include "UIKit/UIView.h"

namespace uikit {

// Whether the view is a label that draws with UILabel's own drawRect: and drawTextInRect: (neither
// overridden by its class nor replaced since the class was made): it draws its text and nothing else.
bool drawsOwnLabelText(UIView* view);

// What a label that draws its plain text with UILabel's own messages draws from: its text and the
// attributes it sets on it, its bounds and scale. Two equal keys draw the same pixels, so that a
// label marked for display with nothing changed (the whole tree marked at once, say) keeps the
// image it shows. `image` is the image drawn for the key, as the layer's contents.
struct LabelDrawing {
    Ref<NSString> text;
    Ref<UIFont> font;  // nil: the label's default font
    Ref<UIColor> color, highlightedColor, shadowColor;
    CGSize shadowOffset{};
    long alignment = 0, lines = 0, lineBreak = 0;
    CGFloat minimumScale = 0;
    bool adjustsToFit = false, enabled = true, highlighted = false;
    CGRect bounds{};
    CGFloat scale = 0;
    Weak<CGImage> image;
};
// The key of the view's drawing at `bounds` and `scale`, or false where its drawing depends on more:
// a view that is no such label, a label with an attributed text (its attributes may be objects that
// change in place), or one whose class answers its font, colour, lines or text rectangle itself.
bool labelDrawingKey(UIView* view, CGRect bounds, CGFloat scale, LabelDrawing* key);
// Whether two keys draw the same (their images left aside).
bool sameLabelDrawing(const LabelDrawing& a, const LabelDrawing& b);
// A label's last text rectangle: the key it was measured under (as bounds, the width and, for several
// lines, the height the text was measured in; scale 0), the lines asked, and the answer.
struct LabelMeasure {
    LabelDrawing key;
    long lines = 0;
    CGRect rect{};
};

}  // namespace uikit
