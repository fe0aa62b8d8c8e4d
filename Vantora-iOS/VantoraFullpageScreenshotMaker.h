// VantoraFullpageScreenshotMaker: the full-page screenshot a capture asks for before it scrolls.
//
// This is the plain form the step-by-step capture needs until scroll and stitch replaces it: after
// the wait before capture (milliseconds, on the main queue), the whole-application screenshot as the
// screen shows it, cut to the maximum height when that is positive and smaller. The completion runs
// once, on the main queue.
#pragma once

#include "KZTMetaDataProvider.h"

class OBJC_EXPORT VantoraFullpageScreenshotMaker : public NSObject {
    OBJC_CLASS(VantoraFullpageScreenshotMaker, NSObject)
public:
    using sel = VantoraFullpageScreenshotMakerSel;
};
