// Shared by the toolkit's files only: the key of the toolkit's doors, and the toolkit's metrics.
#pragma once

#include "CoreGraphics/CGGeometry.h"

namespace uikit {

// Public members that take a `const uikit::Key&` are doors to a class's state for the toolkit's own
// files, which include this header; nothing outside the toolkit can make a key.
struct Key {
    explicit constexpr Key() = default;
};
inline constexpr Key key{};

// Metrics and defaults of the toolkit's views and controllers.
inline constexpr CGFloat kSystemFontSize = 17;         // labels, bar titles and bar buttons
inline constexpr CGFloat kButtonTitleFontSize = 15;    // a button's title label
inline constexpr CGFloat kNavigationBarHeight = 44;    // a navigation bar (portrait, no large title)
inline constexpr CGFloat kDefaultLayoutMargin = 8;     // a view's margins on each edge
inline constexpr CGFloat kBarSideMargin = 8;           // a bar's items from its edges
inline constexpr CGFloat kBarItemSpacing = 8;          // between a bar's items
inline constexpr CGSize kFallbackScreenSize = {390, 844};  // a loaded view's size without a main screen
inline constexpr CGFloat kDimmingAlpha = 0.4;          // the dimming view behind a sheet or popover
inline constexpr CGSize kFormSheetSize = {540, 620};   // a form sheet in a container wider than it
inline constexpr CGFloat kPageSheetTopGap = 10;        // a page sheet below the container's top safe inset
inline constexpr double kModalTransitionDuration = 0.35;  // an animated presentation or dismissal (seconds)
inline constexpr CGSize kPopoverDefaultSize = {320, 480};  // a popover whose controller prefers no size
inline constexpr CGFloat kUnboundedLength = 1e7;       // "no limit" when text is measured
inline constexpr int kResponderChainLimit = 10000;     // a guard against a responder chain that loops

// Touches and the gestures the toolkit makes of them.
inline constexpr double kTouchFrameSeconds = 1.0 / 60;  // between two moves of a touch the window makes
inline constexpr CGFloat kPanHysteresis = 10;          // a pan begins once its touch moved this far
inline constexpr CGFloat kScreenEdgeRegion = 20;       // an edge pan's touch begins this close to the edge
inline constexpr double kContentTouchDelay = 0.15;     // a scroll view holds its content's touches this long
inline constexpr double kStillTouchSeconds = 0.05;     // a touch held this long in place ends with no velocity
inline constexpr CGFloat kSheetCornerRadius = 10;      // a page sheet's top corners, and the card behind it
inline constexpr CGFloat kSheetCardSideInset = 16;     // the presenting screen shrinks by this much a side
inline constexpr double kSheetDismissFraction = 0.5;   // of its height, a sheet dragged this far dismisses
inline constexpr double kDismissVelocity = 1000;       // points a second: a flick this fast completes a swipe
inline constexpr double kRefusedSheetTravel = 0.15;    // a sheet that may not leave follows this part of the finger

// Size classes from an environment's size, as the platform gives them. A tablet (and any idiom but
// the phone's) is regular in both, but narrower than kRegularWidthMinimum it has a compact width (a
// window in a third or a half of a smaller tablet's screen). A phone is compact in width and regular
// in height upright; on its side (wider than high) its height is compact, and its width regular only
// where it is at least kPhoneRegularWidthMinimumHeight high (the larger phones).
inline constexpr CGFloat kRegularWidthMinimum = 678;   // half of the largest tablet's screen on its side
inline constexpr CGFloat kPhoneRegularWidthMinimumHeight = 414;
struct SizeClasses {
    long horizontal;
    long vertical;
};
SizeClasses sizeClassesFor(long idiom, CGSize size);

}  // namespace uikit
