// The accessibility properties every object answers (the platform's informal protocol): element
// flag, identifier, label, value, hint, traits, frame, hidden children and modality. Values are
// stored beside the object (associated objects); views answer their frame in screen coordinates
// while no frame was set.
#pragma once

#include "Foundation/NSArray.h"
#include "Foundation/NSString.h"
#include "UIKit/UIGeometry.h"

using UIAccessibilityTraits = unsigned long long;
inline constexpr UIAccessibilityTraits UIAccessibilityTraitNone = 0;
inline constexpr UIAccessibilityTraits UIAccessibilityTraitButton = 1ull << 0;
inline constexpr UIAccessibilityTraits UIAccessibilityTraitLink = 1ull << 1;
inline constexpr UIAccessibilityTraits UIAccessibilityTraitImage = 1ull << 2;
inline constexpr UIAccessibilityTraits UIAccessibilityTraitSelected = 1ull << 3;
inline constexpr UIAccessibilityTraits UIAccessibilityTraitStaticText = 1ull << 6;
inline constexpr UIAccessibilityTraits UIAccessibilityTraitHeader = 1ull << 16;

struct OBJC_EXPORT UIAccessibilitySels {
    static inline const objc::Sel<bool()> isAccessibilityElement{"isAccessibilityElement"};
    static inline const objc::Sel<void(bool)> setIsAccessibilityElement{"setIsAccessibilityElement:"};
    static inline const objc::Sel<Ref<NSString>()> accessibilityIdentifier{"accessibilityIdentifier"};
    static inline const objc::Sel<void(NSString*)> setAccessibilityIdentifier{"setAccessibilityIdentifier:"};
    static inline const objc::Sel<Ref<NSString>()> accessibilityLabel{"accessibilityLabel"};
    static inline const objc::Sel<void(NSString*)> setAccessibilityLabel{"setAccessibilityLabel:"};
    static inline const objc::Sel<Ref<NSString>()> accessibilityValue{"accessibilityValue"};
    static inline const objc::Sel<void(NSString*)> setAccessibilityValue{"setAccessibilityValue:"};
    static inline const objc::Sel<Ref<NSString>()> accessibilityHint{"accessibilityHint"};
    static inline const objc::Sel<void(NSString*)> setAccessibilityHint{"setAccessibilityHint:"};
    static inline const objc::Sel<unsigned long long()> accessibilityTraits{"accessibilityTraits"};
    static inline const objc::Sel<void(unsigned long long)> setAccessibilityTraits{"setAccessibilityTraits:"};
    static inline const objc::Sel<CGRect()> accessibilityFrame{"accessibilityFrame"};
    static inline const objc::Sel<void(CGRect)> setAccessibilityFrame{"setAccessibilityFrame:"};
    static inline const objc::Sel<bool()> accessibilityElementsHidden{"accessibilityElementsHidden"};
    static inline const objc::Sel<void(bool)> setAccessibilityElementsHidden{"setAccessibilityElementsHidden:"};
    static inline const objc::Sel<bool()> accessibilityViewIsModal{"accessibilityViewIsModal"};
    static inline const objc::Sel<void(bool)> setAccessibilityViewIsModal{"setAccessibilityViewIsModal:"};
    static inline const objc::Sel<Ref<NSArray>()> accessibilityElements{"accessibilityElements"};
    static inline const objc::Sel<void(NSArray*)> setAccessibilityElements{"setAccessibilityElements:"};
};

// Whether the frame was set explicitly on the object (setAccessibilityFrame:).
OBJC_EXPORT bool UIAccessibilityHasStoredFrame(id object);

// The label of an element whose label defaults to what it shows (a label's text, a button's title, a
// cell's texts, a bar's title, a bar item's title): the label set on it (setAccessibilityLabel:),
// else `shown` when that is not empty, else nil.
OBJC_EXPORT Ref<NSString> UIAccessibilityLabelOrShown(id object, const Ref<NSString>& shown);
