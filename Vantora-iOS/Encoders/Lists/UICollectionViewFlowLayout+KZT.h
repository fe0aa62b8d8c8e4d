// UICollectionViewFlowLayout(KZT): records what the platform's flow layout and its subclasses answer,
// and compares the two, and describes the flow layout's eleven settings.
//
// At load the four attribute queries (elements in a rectangle, an item, a supplementary view, a
// decoration view) are replaced on UICollectionViewFlowLayout (the side "original") and then on
// each of its subclasses known then (the side "subclass"); each replacement asks the previous
// implementation and keeps a copy of every answer in the layout's dictionary of its side and of the
// answer's element category (an answer of the rectangle query goes by its own category), keyed by
// index path. A subclass that does not override a query inherits the recorder of its base, so each
// answer of the platform's layout lands on the original side before the subclass's answer lands on
// the subclass side. The dictionaries start again at each prepareLayout, so an index path that a
// reload removed is not reported.
//
// kzt_layoutAttributesWithCategory: compares the sides per index path ("section-item" to an entry of
// "frame", "size", "center", "transform", "transform3D", "alpha", "zIndex", "isHidden" texts
// "original-subclass", and "kind"); an index path the subclass side never answered is left out.
// kzt_allLayoutAttributes merges cells, then decoration views, then supplementary views.
#pragma once

#include "Encoders/Protocol/KZTObjectProtocol.h"
#include "Foundation/NSDictionary.h"
#include "QuartzCore/CATransform3D.h"

// The sixteen entries of a 3-D transform, row by row, "%f, %f, ..." (the library's own function).
OBJC_EXPORT Ref<NSString> NSStringFromCATransform3D(CATransform3D t);

struct UICollectionViewFlowLayout_KZT {
    struct sel {
        static inline const objc::Sel<Ref<NSMutableDictionary>()> kzt_originalCellAttributes{"kzt_originalCellAttributes"};
        static inline const objc::Sel<void(NSMutableDictionary*)> setKzt_originalCellAttributes{"setKzt_originalCellAttributes:"};
        static inline const objc::Sel<Ref<NSMutableDictionary>()> kzt_subclassCellAttributes{"kzt_subclassCellAttributes"};
        static inline const objc::Sel<void(NSMutableDictionary*)> setKzt_subclassCellAttributes{"setKzt_subclassCellAttributes:"};
        static inline const objc::Sel<Ref<NSMutableDictionary>()> kzt_originalSupplementaryViewsAttributes{
            "kzt_originalSupplementaryViewsAttributes"};
        static inline const objc::Sel<void(NSMutableDictionary*)> setKzt_originalSupplementaryViewsAttributes{
            "setKzt_originalSupplementaryViewsAttributes:"};
        static inline const objc::Sel<Ref<NSMutableDictionary>()> kzt_subclassSupplementaryViewsAttributes{
            "kzt_subclassSupplementaryViewsAttributes"};
        static inline const objc::Sel<void(NSMutableDictionary*)> setKzt_subclassSupplementaryViewsAttributes{
            "setKzt_subclassSupplementaryViewsAttributes:"};
        static inline const objc::Sel<Ref<NSMutableDictionary>()> kzt_originalDecorationViewsAttributes{
            "kzt_originalDecorationViewsAttributes"};
        static inline const objc::Sel<void(NSMutableDictionary*)> setKzt_originalDecorationViewsAttributes{
            "setKzt_originalDecorationViewsAttributes:"};
        static inline const objc::Sel<Ref<NSMutableDictionary>()> kzt_subclassDecorationViewsAttributes{
            "kzt_subclassDecorationViewsAttributes"};
        static inline const objc::Sel<void(NSMutableDictionary*)> setKzt_subclassDecorationViewsAttributes{
            "setKzt_subclassDecorationViewsAttributes:"};
        static inline const objc::Sel<Ref<NSDictionary>(unsigned long)> kzt_layoutAttributesWithCategory{"kzt_layoutAttributesWithCategory:"};
        static inline const objc::Sel<Ref<NSDictionary>()> kzt_allLayoutAttributes{"kzt_allLayoutAttributes"};
    };
    struct Impl;
};
