// UILabel(KZT): the view list of UIView(KZT), then "kztLabelTextStyle" (the
// "NSCTFontUIUsageAttribute" of the font descriptor's attributes; nothing without one) and
// "kztAttributedText" (the attributed text, encoded). Other names go to UIView(KZT).
#pragma once

#include "Encoders/Protocol/KZTObjectProtocol.h"
#include "UIKit/UILabel.h"

extern OBJC_EXPORT NSString* const KZTLabelTextStylePropertyName;     // "kztLabelTextStyle"
extern OBJC_EXPORT NSString* const KZTLabelAttributedTextPropertyName; // "kztAttributedText"

struct UILabel_KZT {
    struct Impl;
};
