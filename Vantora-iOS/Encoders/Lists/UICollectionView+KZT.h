// UICollectionView(KZT): registration from the initialisers, six properties (which flow-layout
// questions the delegate answers), the delegate's flow-layout answers as results, two lightweight
// properties (the flow layout's recorded comparison and its content size), and the capture resize.
//
// Capture resize (kzt_resizeIfNeeded, sent by the capture core to horizontally scrolling scroll
// views): a horizontally scrolling collection view scrolled away from its start is stretched to the
// width of its content. Its own constant width constraints and its superview's trailing
// constraints to it drop to priority 1 (each view the constraint relates, or for a layout guide its
// owning view, keeps the earlier priority; a priority already kept is not overwritten) and a width
// constraint of the content width, "kzt_service_constraint", is added; without such constraints the
// frame is widened and the old frame kept for post-capture. Then the layout is invalidated, the data
// reloaded and the view laid out: as wide as its content, it shows it from its start. At
// post-capture the stretch is undone whichever way the capture ends: the added constraint goes, the
// lowered ones get their priorities back, and the view takes again the offset the capture began
// with.
#pragma once

#include "Encoders/Protocol/KZTObjectProtocol.h"
#include "Foundation/NSDictionary.h"

extern OBJC_EXPORT NSString* const KZTLayoutAttributesPropertyName;                 // "kztLayoutAttributes"
extern OBJC_EXPORT NSString* const KZTFlowLayoutCollectionViewContentSizePropertyName;  // "kztFlowLayoutCollectionViewContentSize"
extern OBJC_EXPORT NSString* const KZTServiceConstraintIdentifier;                  // "kzt_service_constraint"

struct UICollectionView_KZT {
    struct sel {
        static inline const objc::Sel<bool()> kzt_isDataSourceLoaded{"kzt_isDataSourceLoaded"};
        static inline const objc::Sel<Ref<NSDictionary>()> flowLayoutAttributes{"flowLayoutAttributes"};
        static inline const objc::Sel<CGSize()> flowLayoutCollectionViewContentSize{"flowLayoutCollectionViewContentSize"};
    };
    struct Impl;
};
