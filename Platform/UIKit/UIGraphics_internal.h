// The toolkit's own image contexts (UIGraphics.cpp).
#pragma once

#include "CoreGraphics/CGRecordingContext.h"
#include "UIKit/UIGraphics.h"

namespace uikit {

// Makes a recording context that measures its ink alone (CGRecordingContextCreateForInk) of the
// size at the scale the current image context, as UIGraphicsBeginImageContextWithOptions(size, NO,
// scale) makes a bitmap one; UIGraphicsEndImageContext ends it. False (nothing pushed) where that
// would make no context.
bool beginInkImageContext(CGSize size, CGFloat scale);
// Makes the context the current image context at that scale; UIGraphicsEndImageContext ends it.
void pushImageContext(CGContextRef context, CGFloat scale);

}  // namespace uikit
