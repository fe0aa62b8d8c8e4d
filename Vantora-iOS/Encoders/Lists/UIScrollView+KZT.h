// UIScrollView(KZT): the capture state of every scroll view (tables, collections and text views
// too) and its six properties.
//
// Registration adds the capture phases: at pre-capture the content inset is kept
// (kzt_initialContentInset) and the frame becomes kztViewportFrame; at post-capture kztViewportFrame
// goes and a frame saved by a capture resize (kzt_originalFrame) is put back when it differs, with
// the offset the capture began with (a view resized to its whole content shows it from its start,
// where it comes to rest: putBackRememberedOffset). The
// content offset remembered when the capture began (kztContentOffset) and the saved frame last for
// the whole capture, every package of a scrolled one included: kzt_forgetCaptureState, sent by the
// capture driver when the capture ends, forgets both, so that a later capture neither reports an old
// offset nor moves a view the application has moved since. The geometry tests of the capture
// core: kzt_isHorizontalScrollDirection (content wider than the inset bounds and not taller),
// kzt_hasEmptyBottomSpace (a gap of more than a point below the view in its controller's view, with
// no bottom constraint in the superview), and kzt_resizeIfNeeded, empty here (the collection view
// overrides it). With KZT_HIDE_SCROLL_INDICATORS set to "YES" at load every scroll view turns both
// indicators off whenever it draws.
#pragma once

#include "Encoders/Protocol/KZTObjectProtocol.h"
#include "Foundation/NSValue.h"
#include "UIKit/NSLayoutConstraint.h"
#include "UIKit/UIScrollView.h"

extern OBJC_EXPORT NSString* const KZTContentOffsetPropertyName;                   // "kztContentOffset"
extern OBJC_EXPORT NSString* const KZTContentInsetPropertyName;                    // "kztContentInset"
extern OBJC_EXPORT NSString* const KZTContentInsetAdjustmentBehaviorPropertyName;  // "kztContentInsetAdjustmentBehavior"
extern OBJC_EXPORT NSString* const KZTAdjustedContentInsetPropertyName;            // "kztAdjustedContentInset"
extern OBJC_EXPORT NSString* const KZTViewportFramePropertyName;                   // "kztViewportFrame"
extern OBJC_EXPORT NSString* const KZTOriginalFramePropertyName;                   // "kztOriginalFrame"

struct UIScrollView_KZT {
    struct sel {
        static inline const objc::Sel<bool()> kzt_isHorizontalScrollDirection{"kzt_isHorizontalScrollDirection"};
        static inline const objc::Sel<bool()> kzt_hasEmptyBottomSpace{"kzt_hasEmptyBottomSpace"};
        static inline const objc::Sel<Ref<NSLayoutConstraint>()> kzt_bottomConstraint{"kzt_bottomConstraint"};
        static inline const objc::Sel<void()> kzt_resizeIfNeeded{"kzt_resizeIfNeeded"};
        static inline const objc::Sel<CGRect()> kzt_originalFrame{"kzt_originalFrame"};
        static inline const objc::Sel<void(CGRect)> setKzt_originalFrame{"setKzt_originalFrame:"};
        static inline const objc::Sel<Ref<NSValue>()> kztContentOffset{"kztContentOffset"};
        static inline const objc::Sel<void(NSValue*)> setKztContentOffset{"setKztContentOffset:"};
        static inline const objc::Sel<UIEdgeInsets()> kzt_initialContentInset{"kzt_initialContentInset"};
        static inline const objc::Sel<void(UIEdgeInsets)> setKzt_initialContentInset{"setKzt_initialContentInset:"};
        static inline const objc::Sel<Ref<NSValue>()> kztViewportFrame{"kztViewportFrame"};
        static inline const objc::Sel<void(NSValue*)> setKztViewportFrame{"setKztViewportFrame:"};
        // Forgets the remembered content offset and the saved frame (the end of a capture).
        static inline const objc::Sel<void()> kzt_forgetCaptureState{"kzt_forgetCaptureState"};
    };
    // A view the capture resized and gave its frame back: laid out at that frame, it takes again the
    // offset the capture began with (when one was remembered).
    static void putBackRememberedOffset(UIScrollView* view);
    struct Impl;
};
