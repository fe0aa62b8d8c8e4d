// UIScrollView(KZT): what a capture keeps and asks of every scroll view (table, collection and text
// views included).
//
// State, in associated objects keyed by the getter's selector:
//   kzt_originalFrame        the frame to put back after a capture (a rectangle; zero when none; kept
//                            apart from the window's value of the same name)
//   kztContentOffset         the content offset the window's scroll-view list recorded (boxed point)
//   kzt_initialContentInset  the content inset at the pre-capture notification
//   kztViewportFrame         the frame at the pre-capture notification, cleared at the post-capture one
//
// Tests asked while a window's full content frame is computed: kzt_isHorizontalScrollDirection (the
// content is wider than the inset bounds and not taller), kzt_hasEmptyBottomSpace (a controller's view
// reaches more than a point below the scroll view and no superview constraint ties the scroll view's
// bottom), and the resize step kzt_resizeIfNeeded, which does nothing here (the collection view's
// extension overrides it).
//
// Registered scroll views (kzt_setUpObservation) answer the capture phases: the pre-capture records
// the inset and the viewport frame; the post-capture clears the viewport frame and puts
// kzt_originalFrame back when it is set and differs from the frame. The property list is the view's
// followed by six scroll-view entries.
#pragma once

#include "Foundation/NSValue.h"
#include "UIKit/UIScrollView.h"

extern OBJC_EXPORT NSString* const KZTContentOffsetPropertyName;                    // "kztContentOffset"
extern OBJC_EXPORT NSString* const KZTContentInsetPropertyName;                     // "kztContentInset"
extern OBJC_EXPORT NSString* const KZTContentInsetAdjustmentBehaviorPropertyName;   // "kztContentInsetAdjustmentBehavior"
extern OBJC_EXPORT NSString* const KZTAdjustedContentInsetPropertyName;             // "kztAdjustedContentInset"
extern OBJC_EXPORT NSString* const KZTViewportFramePropertyName;                    // "kztViewportFrame"
extern OBJC_EXPORT NSString* const KZTOriginalFramePropertyName;                    // "kztOriginalFrame"

struct UIScrollView_KZT {
    struct sel {
        static inline const objc::Sel<bool()> kzt_isHorizontalScrollDirection{"kzt_isHorizontalScrollDirection"};
        static inline const objc::Sel<bool()> kzt_hasEmptyBottomSpace{"kzt_hasEmptyBottomSpace"};
        static inline const objc::Sel<Ref<NSObject>()> kzt_bottomConstraint{"kzt_bottomConstraint"};
        static inline const objc::Sel<void()> kzt_resizeIfNeeded{"kzt_resizeIfNeeded"};
        static inline const objc::Sel<CGRect()> kzt_originalFrame{"kzt_originalFrame"};
        static inline const objc::Sel<void(CGRect)> setKzt_originalFrame{"setKzt_originalFrame:"};
        static inline const objc::Sel<Ref<NSValue>()> kztContentOffset{"kztContentOffset"};
        static inline const objc::Sel<void(NSValue*)> setKztContentOffset{"setKztContentOffset:"};
        static inline const objc::Sel<UIEdgeInsets()> kzt_initialContentInset{"kzt_initialContentInset"};
        static inline const objc::Sel<void(UIEdgeInsets)> setKzt_initialContentInset{"setKzt_initialContentInset:"};
        static inline const objc::Sel<Ref<NSValue>()> kztViewportFrame{"kztViewportFrame"};
        static inline const objc::Sel<void(NSValue*)> setKztViewportFrame{"setKztViewportFrame:"};
    };
    struct Impl;  // the bodies (in the .cpp)
};
