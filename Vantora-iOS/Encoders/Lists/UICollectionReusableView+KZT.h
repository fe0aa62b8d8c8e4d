// UICollectionReusableView(KZT): the layout attributes the collection view last applied to a cell,
// supplementary or decoration view (its private "_layoutAttributes"), as 13 properties after the
// view list. A view never given attributes answers zero values (zero rectangles, all-zero transforms,
// alpha 0, category 0, no kind).
#pragma once

#include "Encoders/Protocol/KZTObjectProtocol.h"

extern OBJC_EXPORT NSString* const KZTLayoutAttributesFramePropertyName;  // "kztLayoutAttributesFrame", and 12 more (.cpp)

struct UICollectionReusableView_KZT {
    struct Impl;
};
