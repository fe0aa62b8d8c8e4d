// The toolkit's small value types and constants: edge-insets helpers, autoresizing masks, content
// modes, layout priorities and axes, orientations, idioms and the named window levels.
#pragma once

#include "CoreGraphics/CGGeometry.h"

// Defines plain values that are copied freely and own nothing, together with the numbers that
// views, layout and windows share. Most of it is usable from the header alone; only the text
// conversions are implemented elsewhere, and they are why NSString is declared here without its
// header. Field order ties the pieces together: the structs, their make functions, their type
// encodings and their text forms all list the fields in the same order, so a change to one must be
// made in the others.
class NSString;

// Distances by which each edge moves inward; negative ones move it outward. Equality compares the
// fields exactly, with no tolerance for rounding.
struct UIEdgeInsets {
    CGFloat top = 0, left = 0, bottom = 0, right = 0;
    friend bool operator==(const UIEdgeInsets&, const UIEdgeInsets&) = default;
};
// Leading and trailing depend on the reading direction: in left-to-right layout leading is the
// left side, in right-to-left the right. It is a type of its own, so it can't be passed as
// UIEdgeInsets by mistake.
struct NSDirectionalEdgeInsets {
    CGFloat top = 0, leading = 0, bottom = 0, trailing = 0;
    friend bool operator==(const NSDirectionalEdgeInsets&, const NSDirectionalEdgeInsets&) = default;
};
struct UIOffset {
    CGFloat horizontal = 0, vertical = 0;
    friend bool operator==(const UIOffset&, const UIOffset&) = default;
};

inline constexpr UIEdgeInsets UIEdgeInsetsMake(CGFloat t, CGFloat l, CGFloat b, CGFloat r) { return {t, l, b, r}; }
inline constexpr UIOffset UIOffsetMake(CGFloat h, CGFloat v) { return {h, v}; }
inline constexpr UIEdgeInsets UIEdgeInsetsZero{};
inline constexpr UIOffset UIOffsetZero{};

// Each "d" stands for one double field, in order. The runtime describes the struct by this string,
// so a field added to the struct needs its letter here.
OBJC_ENCODE_STRUCT(UIEdgeInsets, "{UIEdgeInsets=dddd}")
OBJC_ENCODE_STRUCT(NSDirectionalEdgeInsets, "{NSDirectionalEdgeInsets=dddd}")
OBJC_ENCODE_STRUCT(UIOffset, "{UIOffset=dd}")

// Text forms, in the number style of CGFloatText: "{top, left, bottom, right}" and
// "{horizontal, vertical}". Parsing reads the numbers in order wherever they stand; missing or
// unreadable ones are 0.
OBJC_EXPORT Ref<NSString> NSStringFromUIEdgeInsets(UIEdgeInsets i);
OBJC_EXPORT Ref<NSString> NSStringFromUIOffset(UIOffset o);
OBJC_EXPORT UIEdgeInsets UIEdgeInsetsFromString(NSString* s);
OBJC_EXPORT UIOffset UIOffsetFromString(NSString* s);

using UILayoutPriority = float;
// A constraint at 1000 must hold; those below it are optional, and the higher priority is
// satisfied first.
inline constexpr UILayoutPriority UILayoutPriorityRequired = 1000;
inline constexpr UILayoutPriority UILayoutPriorityDefaultHigh = 750;
inline constexpr UILayoutPriority UILayoutPriorityDragThatCanResizeScene = 510;
inline constexpr UILayoutPriority UILayoutPriorityDefaultLow = 250;
inline constexpr UILayoutPriority UILayoutPriorityFittingSizeLevel = 50;

// The value of an axis of intrinsicContentSize that has no intrinsic metric.
inline constexpr CGFloat UIViewNoIntrinsicMetric = -1;
// Targets of systemLayoutSizeFittingSize:.
inline constexpr CGSize UILayoutFittingCompressedSize{0, 0};
// Very large but finite, so subtracting margins from it still gives an ordinary number.
inline constexpr CGSize UILayoutFittingExpandedSize{10000000, 10000000};

enum UILayoutConstraintAxis : long { UILayoutConstraintAxisHorizontal = 0, UILayoutConstraintAxisVertical = 1 };

// Bits to be combined: flexible width and height together are 2 | 16 = 18. Since this is an
// unscoped enum, the result of | is an integer and needs a cast to become the enum again.
enum UIViewAutoresizing : unsigned long {
    UIViewAutoresizingNone = 0,
    UIViewAutoresizingFlexibleLeftMargin = 1 << 0,
    UIViewAutoresizingFlexibleWidth = 1 << 1,
    UIViewAutoresizingFlexibleRightMargin = 1 << 2,
    UIViewAutoresizingFlexibleTopMargin = 1 << 3,
    UIViewAutoresizingFlexibleHeight = 1 << 4,
    UIViewAutoresizingFlexibleBottomMargin = 1 << 5,
};

enum UIViewContentMode : long {
    UIViewContentModeScaleToFill = 0,
    UIViewContentModeScaleAspectFit = 1,
    UIViewContentModeScaleAspectFill = 2,
    UIViewContentModeRedraw = 3,
    UIViewContentModeCenter = 4,
    UIViewContentModeTop = 5,
    UIViewContentModeBottom = 6,
    UIViewContentModeLeft = 7,
    UIViewContentModeRight = 8,
    UIViewContentModeTopLeft = 9,
    UIViewContentModeTopRight = 10,
    UIViewContentModeBottomLeft = 11,
    UIViewContentModeBottomRight = 12,
};

enum UIViewTintAdjustmentMode : long {
    UIViewTintAdjustmentModeAutomatic = 0,
    UIViewTintAdjustmentModeNormal = 1,
    UIViewTintAdjustmentModeDimmed = 2,
};

enum UISemanticContentAttribute : long {
    UISemanticContentAttributeUnspecified = 0,
    UISemanticContentAttributePlayback = 1,
    UISemanticContentAttributeSpatial = 2,
    UISemanticContentAttributeForceLeftToRight = 3,
    UISemanticContentAttributeForceRightToLeft = 4,
};

// The landscape values are crossed with those of UIDeviceOrientation: left is 4 here and 3 there.
// The interface turns against the device, so casting a device's landscape left gives the
// interface's landscape right.
enum UIInterfaceOrientation : long {
    UIInterfaceOrientationUnknown = 0,
    UIInterfaceOrientationPortrait = 1,
    UIInterfaceOrientationPortraitUpsideDown = 2,
    UIInterfaceOrientationLandscapeLeft = 4,
    UIInterfaceOrientationLandscapeRight = 3,
};

// Each bit is 1 shifted by the orientation's value: portrait 2, upside down 4, landscape right 8,
// landscape left 16. Landscape is therefore 24, all but upside down 26, and all 30. Bit 0, which
// would be the unknown orientation, belongs to no mask.
enum UIInterfaceOrientationMask : unsigned long {
    UIInterfaceOrientationMaskPortrait = 1ul << UIInterfaceOrientationPortrait,
    UIInterfaceOrientationMaskLandscapeLeft = 1ul << UIInterfaceOrientationLandscapeLeft,
    UIInterfaceOrientationMaskLandscapeRight = 1ul << UIInterfaceOrientationLandscapeRight,
    UIInterfaceOrientationMaskPortraitUpsideDown = 1ul << UIInterfaceOrientationPortraitUpsideDown,
    UIInterfaceOrientationMaskLandscape = UIInterfaceOrientationMaskLandscapeLeft | UIInterfaceOrientationMaskLandscapeRight,
    UIInterfaceOrientationMaskAll = UIInterfaceOrientationMaskPortrait | UIInterfaceOrientationMaskLandscape |
                                    UIInterfaceOrientationMaskPortraitUpsideDown,
    UIInterfaceOrientationMaskAllButUpsideDown = UIInterfaceOrientationMaskPortrait | UIInterfaceOrientationMaskLandscape,
};

enum UIDeviceOrientation : long {
    UIDeviceOrientationUnknown = 0,
    UIDeviceOrientationPortrait = 1,
    UIDeviceOrientationPortraitUpsideDown = 2,
    UIDeviceOrientationLandscapeLeft = 3,
    UIDeviceOrientationLandscapeRight = 4,
    // Face up and face down have no counterpart in UIInterfaceOrientation, so these two must not
    // be cast to it.
    UIDeviceOrientationFaceUp = 5,
    UIDeviceOrientationFaceDown = 6,
};

enum UIUserInterfaceIdiom : long {
    // Unspecified is -1 because 0 is the phone; a zeroed variable therefore means phone, not
    // unspecified.
    UIUserInterfaceIdiomUnspecified = -1,
    UIUserInterfaceIdiomPhone = 0,
    UIUserInterfaceIdiomPad = 1,
    UIUserInterfaceIdiomTV = 2,
    UIUserInterfaceIdiomCarPlay = 3,
    UIUserInterfaceIdiomMac = 5,
};

using UIWindowLevel = double;
// Windows with a higher level lie in front. The levels are doubles with wide gaps, so 1500 puts a
// window above the status bar and below alerts.
inline constexpr UIWindowLevel UIWindowLevelNormal = 0;
inline constexpr UIWindowLevel UIWindowLevelStatusBar = 1000;
inline constexpr UIWindowLevel UIWindowLevelAlert = 2000;

// Edge-insets helpers.
inline CGRect UIEdgeInsetsInsetRect(CGRect r, UIEdgeInsets i) {
    // Insets of top 10, left 5, bottom 10, right 5 turn (0, 0, 100, 50) into (5, 10, 90, 30).
    // Nothing is clamped: insets wider than the rectangle leave a negative width.
    return CGRectMake(r.origin.x + i.left, r.origin.y + i.top, r.size.width - i.left - i.right,
                      r.size.height - i.top - i.bottom);
}
inline bool UIEdgeInsetsEqualToEdgeInsets(UIEdgeInsets a, UIEdgeInsets b) { return a == b; }
// The second and fourth arguments are leading and trailing, whatever the reading direction,
// although they are named l and r.
inline constexpr NSDirectionalEdgeInsets NSDirectionalEdgeInsetsMake(CGFloat t, CGFloat l, CGFloat b, CGFloat r) {
    return {t, l, b, r};
}
inline constexpr NSDirectionalEdgeInsets NSDirectionalEdgeInsetsZero{};
