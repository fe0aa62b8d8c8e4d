// UICollectionViewCell(KZT): the cell's content view (only when the cell has made it: reading it
// never makes one), background view and selected background view, after the reusable view's list.
#pragma once

#include "Encoders/Protocol/KZTObjectProtocol.h"
#include "UIKit/UIView.h"

extern OBJC_EXPORT NSString* const KZTCollectionViewCellContentViewPropertyName;             // "kztCollectionViewCellContentView"
extern OBJC_EXPORT NSString* const KZTCollectionViewCellBackgroundViewPropertyName;          // "kztCollectionViewCellBackgroundView"
extern OBJC_EXPORT NSString* const KZTCollectionViewCellSelectedBackgroundViewPropertyName;  // "kztCollectionViewCellSelectedBackgroundView"

struct UICollectionViewCell_KZT {
    struct sel {
        static inline const objc::Sel<UIView*()> kzt_existingContentView{"kzt_existingContentView"};
    };
    struct Impl;
};
