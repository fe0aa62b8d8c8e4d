// UIButton(KZT): the button's own six entries first, then the control list of UIControl(KZT).
//
//   "kztCurrentAttributedTitleEncodedString"  the current attributed title, encoded
//                                              (kzt_encodedStringFromAttributedString:)
//   "kztMenuObjectID"                          kzt_id of the button's menu; nothing without one
//   "kztButtonSystemImageView"                 the image view (object reference) while there is a
//                                              current image
//   "kztButtonSystemLabel"                     the title label (object reference) while there is a
//                                              current title
//   "kztTitleEdgeInsets", "kztImageEdgeInsets" the edge insets, boxed "{UIEdgeInsets=dddd}"
//
// Names are matched by identity in the table's order; an image view or label without its content
// falls through to the base classes, which do not know the name. The lightweight list is the two
// inset entries, then the base lightweight list of UIView(KZT).
#pragma once

#include "Encoders/Protocol/KZTObjectProtocol.h"
#include "UIKit/UIButton.h"

extern OBJC_EXPORT NSString* const KZTCurrentAttributedTitleEncodedStringPropertyName;
extern OBJC_EXPORT NSString* const KZTMenuObjectIDPropertyName;
extern OBJC_EXPORT NSString* const KZTButtonSystemImageViewPropertyName;
extern OBJC_EXPORT NSString* const KZTButtonSystemLabelPropertyName;
extern OBJC_EXPORT NSString* const KZTTitleEdgeInsetsPropertyName;
extern OBJC_EXPORT NSString* const KZTImageEdgeInsetsPropertyName;

struct UIButton_KZT {
    struct Impl;
};
