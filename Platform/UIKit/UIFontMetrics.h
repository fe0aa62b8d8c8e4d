// UIFontMetrics: scales fonts and values of a text style for the content size category. The toolkit
// has one content size category, the default ("UICTContentSizeCategoryL"), at which every text
// style's scale is 1: scaledFontForFont: answers a font of the same face and size and
// scaledValueForValue: the value itself. A nil font gives nil. The metrics keep their text style
// (body for defaultMetrics).
#pragma once

#include "UIKit/UIFont.h"

class OBJC_EXPORT UIFontMetrics : public NSObject {
    OBJC_CLASS(UIFontMetrics, NSObject)
public:
    struct sel : NSObject::sel {
        static inline const objc::Sel<Ref<UIFontMetrics>(NSString*)> initForTextStyle{"initForTextStyle:"};
        static inline const objc::Sel<Ref<UIFontMetrics>(NSString*)> metricsForTextStyle{"metricsForTextStyle:"};
        static inline const objc::Sel<Ref<UIFontMetrics>()> defaultMetrics{"defaultMetrics"};
        static inline const objc::Sel<Ref<UIFont>(UIFont*)> scaledFontForFont{"scaledFontForFont:"};
        static inline const objc::Sel<CGFloat(CGFloat)> scaledValueForValue{"scaledValueForValue:"};
        static inline const objc::Sel<Ref<NSString>()> _textStyle{"_textStyle"};
    };
    static Ref<UIFontMetrics> metricsForTextStyle(NSString* style) { return objc::send(class_(), sel::metricsForTextStyle, style); }
    static Ref<UIFontMetrics> defaultMetrics() { return objc::send(class_(), sel::defaultMetrics); }
    Ref<UIFont> scaledFontForFont(const Ref<UIFont>& font) { return objc::send(this, sel::scaledFontForFont, font); }
    CGFloat scaledValueForValue(CGFloat value) { return objc::send(this, sel::scaledValueForValue, value); }

private:
    Ref<NSString> textStyle_;
};
