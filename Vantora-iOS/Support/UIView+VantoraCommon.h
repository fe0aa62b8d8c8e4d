// UIView(VantoraCommon): helpers of the scrolling and full-page screenshot services.
//   vantora_allScrollViews      the view's kzt_allScrollViews (UIView(KZT)) when it answers it, else
//                               qum_allScrollViews when it answers that, else an empty array
//   vantora_findViewController  the first view controller up the chain of next responders,
//                               climbing through views only; nil when a non-view comes first
//   vantora_isEngineScrollView  the view's own class is the embedded UI engine's semantics scroll
//                               view (by exact name; subclasses do not count)
#pragma once

#include "UIKit/UIView.h"

// The class name of the embedded engine's semantics-tree scroll views.
extern OBJC_EXPORT const char* const KZTEngineScrollViewClassName;

// The capture core's list of a view's scroll views (UIView(KZT) answers), which vantora_allScrollViews
// sends when the view answers it.
struct KZTViewScrollViewsSel {
    static inline const objc::Sel<Ref<NSArray>()> kzt_allScrollViews{"kzt_allScrollViews"};
};

struct UIView_VantoraCommon {
    struct sel {
        static inline const objc::Sel<Ref<NSArray>()> vantora_allScrollViews{"vantora_allScrollViews"};
        static inline const objc::Sel<Ref<NSObject>()> vantora_findViewController{"vantora_findViewController"};
        static inline const objc::Sel<bool()> vantora_isEngineScrollView{"vantora_isEngineScrollView"};
        // Answered by an outside helper module when present.
        static inline const objc::Sel<Ref<NSArray>()> qum_allScrollViews{"qum_allScrollViews"};
    };
    struct Impl;  // the bodies (in the .cpp)
};
