// Drawing helpers shared by the toolkit's controls (the toolkit's files only). Each draws into the
// current graphics context (UIGraphicsGetCurrentContext) and does nothing without one.
#pragma once

#include "Foundation/NSAttributedString.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIFont.h"
#include "UIKit/UIImage.h"

namespace uikit {

void fillRoundedRect(CGRect rect, CGFloat radius, const Ref<UIColor>& color);
void strokeRoundedRect(CGRect rect, CGFloat radius, const Ref<UIColor>& color, CGFloat lineWidth);
// A control's round thumb: white (or `color`) with a soft shadow and a hairline edge.
void drawThumb(CGRect rect, const Ref<UIColor>& color);
// The image in the rectangle; template images (and symbols) in `tint` when it is given.
void drawImage(const Ref<UIImage>& image, CGRect rect, const Ref<UIColor>& tint);
// A line of text centred (alignment 1), left (0) or right (2) in the rectangle, vertically centred.
void drawText(const Ref<NSString>& text, CGRect rect, const Ref<UIFont>& font, const Ref<UIColor>& color, long alignment = 1);
void drawAttributedText(const Ref<NSAttributedString>& text, CGRect rect, long alignment = 1);
CGSize textSize(const Ref<NSString>& text, const Ref<UIFont>& font);
// Whether the image is drawn in a tint colour (template mode, or a symbol in automatic mode).
bool isTemplateImage(UIImage* image);
// The colour with its alpha multiplied by `factor` (nil for nil).
Ref<UIColor> fadedColor(const Ref<UIColor>& color, CGFloat factor);

}  // namespace uikit
