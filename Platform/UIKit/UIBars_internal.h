// Shared by the toolkit's bar files (navigation bar, toolbar, tab bar, search bar and their
// controllers): the bars' metrics, the background view that draws a bar appearance, the views of bar
// button items, and the scroll-edge tests. Included only by the toolkit's files.
#pragma once

#include <vector>

#include "UIKit/UIBarAppearance.h"
#include "UIKit/UIBarItem.h"
#include "UIKit/UIKit_internal.h"
#include "UIKit/UIScrollView.h"
#include "UIKit/UIView.h"

class UINavigationController;
class UIViewController;

namespace uikit::bars {

// The bars' two initialisers: the superclass's, then the bar's own set-up.
template <class Bar, void (*SetUp)(Bar*)>
Ref<UIView> initBarWithFrame(Bar* self, CGRect frame) {
    Ref<UIView> me = objc::sendSuper(self, Bar::class_(), UIView::sel::initWithFrame, frame);
    if (me) SetUp(self);
    return me;
}
template <class Bar, void (*SetUp)(Bar*)>
Ref<UIView> initBarWithCoder(Bar* self, NSCoder* coder) {
    Ref<UIView> me = objc::sendSuper(self, Bar::class_(), UIView::sel::initWithCoder, coder);
    if (me) SetUp(self);
    return me;
}

// Heights (points).
inline constexpr CGFloat kCompactBarHeight = 32;      // navigation bar and toolbar in compact height
inline constexpr CGFloat kToolbarHeight = 44;
inline constexpr CGFloat kTabBarHeight = 49;          // above the bottom safe area
inline constexpr CGFloat kTabBarCompactHeight = 32;
inline constexpr CGFloat kLargeTitleHeight = 52;      // the large title's row under the bar's row
inline constexpr CGFloat kSearchAreaHeight = 52;      // a search bar inside a navigation bar
inline constexpr CGFloat kPromptHeight = 30;          // a prompt above the bar's row
inline constexpr CGFloat kSearchBarHeight = 56;       // a search bar on its own
inline constexpr CGFloat kSearchFieldHeight = 36;
inline constexpr CGFloat kScopeBarHeight = 44;        // the scope buttons under a search field
inline constexpr CGFloat kLargeTitleMargin = 16;      // the large title and a search field from the sides
// Fonts.
inline constexpr CGFloat kLargeTitleFontSize = 34;
inline constexpr CGFloat kTabTitleFontSize = 10;
inline constexpr CGFloat kTabInlineTitleFontSize = 13;
inline constexpr CGFloat kBadgeFontSize = 13;
inline constexpr CGFloat kPromptFontSize = 13;
inline constexpr CGFloat kBadgeHeight = 18;

// The translucent material of the default background (the bars' chrome): this tint over a blur, of
// this radius in points, of what lies under the bar.
Ref<UIColor> chromeColor();
inline constexpr CGFloat kMaterialBlurRadius = 20;

// Whether a bar lays out in compact height (its window's vertical size class).
bool isCompactHeight(UIView* bar);

// The scroll view whose content runs under a controller's bars: its view when that is a scroll view,
// else the first scroll view among its view's subviews (depth first); nil when there is none.
UIScrollView* contentScrollView(UIViewController* vc);
// Whether content is at its top edge (not scrolled down) or shows its bottom edge. No scroll view:
// at both edges.
bool atTopEdge(UIScrollView* scrollView);
bool atBottomEdge(UIScrollView* scrollView);
// A scroll view moved its content or changed its size or insets: the navigation bar and the tab bar
// whose content it is take the look of the content's new edge state at once.
void contentScrollViewChanged(UIScrollView* scrollView);
// The navigation controller's part of it (its shown controller's content scroll view only).
void navigationContentChanged(UINavigationController* nav, UIScrollView* scrollView);
// How much of the navigation bar over a scroll view has closed because its content moved up (the
// large title's row, a search area that hides while scrolling): the content rests that much above
// the top of its adjusted inset, under the whole bar. 0 for any scroll view that is not the shown
// content of its nearest navigation controller, lies below the bar or is not inset by it.
CGFloat barClosedOverContent(UIScrollView* scrollView);
// Where a scroll view that comes to rest at vertical offset `y` (`most` the largest it may take)
// rests under the navigation bar whose shown content it is: a large title's row or a search area
// left between open and closed settles to the nearer state, the offset moving with it. `y` for any
// other scroll view, and, unless a finger `lifted` (the rest follows a change of geometry), for
// content below the bar, whose bar's parts settle without moving it.
CGFloat settledOffsetUnderBar(UIScrollView* scrollView, CGFloat y, CGFloat most, bool lifted);

// The view that shows a bar button item in a bar: its custom view, else a button with the item's
// title or image (its landscape image in compact metrics; moved by the image's insets), styled by the item's own values, then its appearance proxies, then the bar's button
// appearance for the item's style; a tap performs the item's action. Spaces have no view (nil).
Ref<UIView> makeItemView(UIBarButtonItem* item, UIView* bar, UIBarButtonItemAppearance* plain,
                         UIBarButtonItemAppearance* done, long metrics);
// The part of a bar's bounds between the sides of its safe area, where its items stand (its
// background spans the whole bar).
CGRect insideSafeSides(UIView* bar, CGRect bounds);
// A view's width in a bar: its intrinsic width, else its frame's.
CGSize fittingSize(UIView* view);

// Whether the simulated system is at least of that major version (the version-gated messages).
bool systemIsAtLeast(long major);

// Text attributes for a title: `base` with `over` on top (either may be nil).
Ref<NSDictionary> mergedAttributes(const Ref<NSDictionary>& base, const Ref<NSDictionary>& over);

}  // namespace uikit::bars

// The background of a bar: the appearance's colour (or the chrome), its image, and the shadow
// hairline along the edge that faces the content (the bottom of a top bar, the top of a bottom bar).
// It may reach beyond the bar (under the status bar, over the home indicator): the bar sets its
// frame. A bar tint colour fills the background where the appearance has no colour of its own; no
// appearance draws nothing (a transparent background). Under an appearance with the default
// background (the material) whose fill lets anything through, what lies under the bar is blurred
// (its layer's backdrop blur, drawn when the window is rendered; no view or property of the bar's
// documents changes).
class OBJC_EXPORT _UIBarBackground : public UIView {
    OBJC_CLASS(_UIBarBackground, UIView)
public:
    void setAppearance(UIBarAppearance* appearance, bool shadowAtTop, UIColor* barTint, const uikit::Key&);
    UIBarAppearance* appearanceValue() const { return appearance_.get(); }

private:
    Ref<UIBarAppearance> appearance_;
    Ref<UIColor> barTint_;
    bool shadowAtTop_ = false;
};
