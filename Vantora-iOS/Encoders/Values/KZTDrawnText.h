// The texts the platform draws, as the text-drawing hooks of NSString(KZT) and NSAttributedString(KZT)
// hand them on: to the receiver that a drawing recording installs while it is in progress (the drawing
// recorder, Drawing/KZTDrawingRecorder.h), and to nobody otherwise. The hooks stand below the recorder
// and know it only through this receiver; the text itself is made only when a receiver wants it.
#pragma once

#include <functional>

#include "Foundation/NSAttributedString.h"
#include "UIKit/NSStringDrawing.h"

// Makes the drawn text (attributed, with the attributes it is recorded with).
using KZTDrawnText = std::function<Ref<NSAttributedString>()>;
using KZTDrawnTextReceiver = void (*)(CGPoint point, CGRect rect, const KZTDrawnText& text, NSStringDrawingContext* context,
                                      long options);

// Installs the receiver (nullptr: none). Any thread.
OBJC_EXPORT void KZTSetDrawnTextReceiver(KZTDrawnTextReceiver receiver);
// Hands a drawn text to the receiver, when there is one.
OBJC_EXPORT void KZTHandOverDrawnText(CGPoint point, CGRect rect, const KZTDrawnText& text, NSStringDrawingContext* context,
                                      long options);

// The attributes with a kern value that is the null object replaced by the integer 0; a dictionary
// without a null kern is returned as it is (not copied). A drawn string is recorded with them.
OBJC_EXPORT Ref<NSDictionary> kzt_correctAttributesIfNeeded(NSDictionary* attributes);
