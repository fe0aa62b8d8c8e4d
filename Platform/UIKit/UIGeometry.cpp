/*
 * Turns insets and offsets into text and back, with writer and reader sharing one field order.
 */
#include "UIKit/UIGeometry.h"

#include "CoreGraphics/CGGeometry+Functions.h"
#include "Foundation/NSString.h"

Ref<NSString> NSStringFromUIEdgeInsets(UIEdgeInsets i) {
    return NSStr("{" + CGFloatText(i.top) + ", " + CGFloatText(i.left) + ", " + CGFloatText(i.bottom) + ", " +
                 CGFloatText(i.right) + "}");
}

Ref<NSString> NSStringFromUIOffset(UIOffset o) {
    return NSStr("{" + CGFloatText(o.horizontal) + ", " + CGFloatText(o.vertical) + "}");
}

UIEdgeInsets UIEdgeInsetsFromString(NSString* s) {
    // The array starts unset and is used whole, so CGFloatsFromString must write all four slots,
    // zeros included.
    CGFloat v[4];
    CGFloatsFromString(s, v, 4);
    return {v[0], v[1], v[2], v[3]};
}

UIOffset UIOffsetFromString(NSString* s) {
    CGFloat v[2];
    CGFloatsFromString(s, v, 2);
    return {v[0], v[1]};
}
