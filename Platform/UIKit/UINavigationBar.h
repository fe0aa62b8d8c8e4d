// UINavigationBar: the bar of a navigation controller (or a bar on its own), showing its top item.
//
// Rows, top to bottom: the top item's prompt (a 30-point row, when it has one); the bar's row (44
// points, 32 in compact height) with the back button or the left items from the leading edge, the
// right items from the trailing edge (first = outermost) and the title (or the item's title view)
// centred; the large title's row (52 points, the title in bold 34-point type at the leading margin)
// while a large title shows; the search area (52 points) holding the top item's search controller's
// search bar while it shows. sizeThatFits: answers the height of the parts that show, which a
// navigation controller gives the bar. The back button carries the back indicator image and the title
// of the item below (its backBarButtonItem's title, else its backButtonTitle, else its title, else
// "Back"; "Back" in the generic back button display mode and no title in the minimal one), unless
// the top item hides it or its left items replace it (leftItemsSupplementBackButton keeps it). The
// bar lays its parts out in layoutSubviews (a runtime method subclasses override). Tapping the back
// button asks the delegate (navigationBar:shouldPopItem:, sent when it answers) and pops.
//
// Large titles show while prefersLargeTitles is on, the bar is not in compact height and the top
// item's largeTitleDisplayMode says so: always shows, never hides, automatic follows the nearest item
// below that is not automatic (shows when there is none). The search area shows while the top item
// has a search controller. Both give way to the content as it scrolls up (a bar whose container
// tells it how far its content has moved under the bar with every part shown: a navigation
// controller's): the search area first, when the item hides it while scrolling
// (hidesSearchBarWhenScrolling), then the large title's row, each by the distance scrolled, so that
// the bar's height follows the content's offset between its large and its small height and the
// content stays against the bar's bottom until the bar is small. The large title rides up with its
// row, fading as the row closes; the title in the bar's row shows once the row has closed. The search
// bar stays under the large title's row and moves with it. Content that comes to rest with a part
// between open and closed settles it to the nearer state (settledDistanceValue). Content pulled
// down past its rest stretches the large title's row, the title riding down at its bottom.
//
// Appearances. standardAppearance (a new UINavigationBarAppearance at first), compactAppearance,
// scrollEdgeAppearance and compactScrollEdgeAppearance (iOS 15 and later: the bar answers
// respondsToSelector: for it only on those systems) are stored as copies. The appearance in force
// (_effectiveAppearance) comes from the top item first, then the bar: at the content's top edge (for a
// bar whose container tells it where its content is: a navigation controller's) the scroll-edge one (compact scroll-edge, then scroll-edge, in compact height), else the compact one in
// compact height, else the standard one; where none is set, the standard (or compact) one, drawn
// with a transparent background at the top edge from iOS 15 on (_usesTransparentBackground). The
// appearance gives the background and shadow (drawn by a _UIBarBackground subview that reaches up
// under the status bar when the bar is attached to the top), the title's and large title's text
// attributes (on top of the bar's own titleTextAttributes and largeTitleTextAttributes), the title's
// offset, the back indicator image and the button appearances of the item views. A bar tint colour
// fills the background where the appearance has no colour of its own. The bar replays its class's
// appearance proxies when made (UIAppearance.h).
//
// Private: "locked" (key-value coding; NO: the bar is never locked by a transition here).
#pragma once

#include "UIKit/UIBarAppearance.h"
#include "UIKit/UIButton.h"
#include "UIKit/UILabel.h"
#include "UIKit/UINavigationItem.h"
#include "UIKit/UIView.h"

namespace uikit {
struct Key;  // the toolkit's key (UIKit_internal.h)
}
class _UIBarBackground;

class OBJC_EXPORT UINavigationBar : public UIView {
    OBJC_CLASS(UINavigationBar, UIView)
public:
    ~UINavigationBar() override;

    struct sel : UIView::sel {
        // The back button's action.
        static inline const objc::Sel<void(id)> _backButtonTapped{"_backButtonTapped:"};
        static inline const objc::Sel<Ref<NSArray>()> items{"items"};
        static inline const objc::Sel<void(NSArray*, bool)> setItems_animated{"setItems:animated:"};
        static inline const objc::Sel<void(NSArray*)> setItems{"setItems:"};
        static inline const objc::Sel<void(UINavigationItem*, bool)> pushNavigationItem_animated{"pushNavigationItem:animated:"};
        static inline const objc::Sel<Ref<UINavigationItem>(bool)> popNavigationItemAnimated{"popNavigationItemAnimated:"};
        static inline const objc::Sel<UINavigationItem*()> topItem{"topItem"};
        static inline const objc::Sel<UINavigationItem*()> backItem{"backItem"};
        static inline const objc::Sel<Ref<NSObject>()> delegate{"delegate"};
        static inline const objc::Sel<void(id)> setDelegate{"setDelegate:"};
        static inline const objc::Sel<long()> barPosition{"barPosition"};
        static inline const objc::Sel<bool()> prefersLargeTitles{"prefersLargeTitles"};
        static inline const objc::Sel<void(bool)> setPrefersLargeTitles{"setPrefersLargeTitles:"};
        static inline const objc::Sel<bool()> isTranslucent{"isTranslucent"};
        static inline const objc::Sel<void(bool)> setTranslucent{"setTranslucent:"};
        static inline const objc::Sel<Ref<UIColor>()> barTintColor{"barTintColor"};
        static inline const objc::Sel<void(UIColor*)> setBarTintColor{"setBarTintColor:"};
        static inline const objc::Sel<long()> barStyle{"barStyle"};
        static inline const objc::Sel<void(long)> setBarStyle{"setBarStyle:"};
        static inline const objc::Sel<Ref<NSDictionary>()> titleTextAttributes{"titleTextAttributes"};
        static inline const objc::Sel<void(NSDictionary*)> setTitleTextAttributes{"setTitleTextAttributes:"};
        static inline const objc::Sel<Ref<NSDictionary>()> largeTitleTextAttributes{"largeTitleTextAttributes"};
        static inline const objc::Sel<void(NSDictionary*)> setLargeTitleTextAttributes{"setLargeTitleTextAttributes:"};
        static inline const objc::Sel<Ref<UIImage>()> backIndicatorImage{"backIndicatorImage"};
        static inline const objc::Sel<void(UIImage*)> setBackIndicatorImage{"setBackIndicatorImage:"};
        static inline const objc::Sel<Ref<UIImage>()> backIndicatorTransitionMaskImage{"backIndicatorTransitionMaskImage"};
        static inline const objc::Sel<void(UIImage*)> setBackIndicatorTransitionMaskImage{"setBackIndicatorTransitionMaskImage:"};
        static inline const objc::Sel<Ref<UIImage>()> shadowImage{"shadowImage"};
        static inline const objc::Sel<void(UIImage*)> setShadowImage{"setShadowImage:"};
        static inline const objc::Sel<Ref<UINavigationBarAppearance>()> standardAppearance{"standardAppearance"};
        static inline const objc::Sel<void(UINavigationBarAppearance*)> setStandardAppearance{"setStandardAppearance:"};
        static inline const objc::Sel<Ref<UINavigationBarAppearance>()> compactAppearance{"compactAppearance"};
        static inline const objc::Sel<void(UINavigationBarAppearance*)> setCompactAppearance{"setCompactAppearance:"};
        static inline const objc::Sel<Ref<UINavigationBarAppearance>()> scrollEdgeAppearance{"scrollEdgeAppearance"};
        static inline const objc::Sel<void(UINavigationBarAppearance*)> setScrollEdgeAppearance{"setScrollEdgeAppearance:"};
        static inline const objc::Sel<Ref<UINavigationBarAppearance>()> compactScrollEdgeAppearance{
            "compactScrollEdgeAppearance"};
        static inline const objc::Sel<void(UINavigationBarAppearance*)> setCompactScrollEdgeAppearance{
            "setCompactScrollEdgeAppearance:"};
        // Private: key-value coding's "locked".
        static inline const objc::Sel<bool()> isLocked{"isLocked"};
        // Private: the bar's title label, back button and large title label (nil while not shown), the
        // appearance in force and whether its background is drawn transparent.
        static inline const objc::Sel<UILabel*()> _titleLabel{"_titleLabel"};
        static inline const objc::Sel<UIButton*()> _backButton{"_backButton"};
        static inline const objc::Sel<UILabel*()> _largeTitleLabel{"_largeTitleLabel"};
        static inline const objc::Sel<Ref<UINavigationBarAppearance>()> _effectiveAppearance{"_effectiveAppearance"};
        static inline const objc::Sel<bool()> _usesTransparentBackground{"_usesTransparentBackground"};
        // The bar delegate's (sent when it answers): whether the top item may pop; the bar's position.
        static inline const objc::Sel<bool(UINavigationBar*, UINavigationItem*)> navigationBar_shouldPopItem{
            "navigationBar:shouldPopItem:"};
        static constexpr const auto& positionForBar = UIBarPositioning::sel::positionForBar;
    };

    Ref<NSArray> items() { return objc::send(this, sel::items); }
    UINavigationItem* topItem() { return objc::send(this, sel::topItem); }
    UINavigationItem* backItem() { return objc::send(this, sel::backItem); }
    void setItems(const Ref<NSArray>& items, bool animated = false) { objc::send(this, sel::setItems_animated, items, animated); }
    Ref<UINavigationBarAppearance> standardAppearance() { return objc::send(this, sel::standardAppearance); }
    void setStandardAppearance(const Ref<UINavigationBarAppearance>& a) { objc::send(this, sel::setStandardAppearance, a); }
    void setScrollEdgeAppearance(const Ref<UINavigationBarAppearance>& a) { objc::send(this, sel::setScrollEdgeAppearance, a); }
    void setCompactAppearance(const Ref<UINavigationBarAppearance>& a) { objc::send(this, sel::setCompactAppearance, a); }
    void setPrefersLargeTitles(bool b) { objc::send(this, sel::setPrefersLargeTitles, b); }

    // The bar refreshes its parts from the items and appearances (title, buttons, background).
    void itemsChanged();

    // The navigation controller's door: the items of its controllers (the bar becomes their bar), the
    // bar's delegate, and the state of the content under the bar (at its top edge or scrolled) with
    // how far the background reaches up under the status bar.
    void replaceItems(std::vector<Ref<UINavigationItem>> items, const uikit::Key&);
    void setDelegateValue(NSObject* delegate, const uikit::Key&) { delegate_ = delegate; }
    void setContentState(bool atTopEdge, CGFloat topExtension, const uikit::Key&);
    // How far the content has moved up under the bar from where it rests with every part of the bar
    // shown: the parts that give way to it close by that much. Less than 0: the content is pulled
    // down past its rest, and a large title's row grows by as much (0 at rest, and for a bar without
    // a large title).
    void setContentScrolled(CGFloat distance, const uikit::Key&);
    // Where content that stopped `distance` points up under the bar rests: a part left between open
    // and closed settles to its nearer state, the content moving with it (no further than `most`, the
    // farthest it can go: then the part opens). Any other distance stays.
    CGFloat settledDistanceValue(CGFloat distance, CGFloat most) const;
    // How far content moves up before every part that gives way to it has closed (0: none does).
    CGFloat closableValue() const;

    // Direct reads for the toolkit's own code (no dispatch; nobody replaces these).
    const std::vector<Ref<UINavigationItem>>& itemsValue() const { return items_; }
    const std::vector<Ref<UIView>>& rightViewsValue() const { return rightViews_; }
    const std::vector<Ref<UIView>>& leftViewsValue() const { return leftViews_; }
    // The parts that show now.
    bool showsLargeTitleValue() const;
    bool showsSearchValue() const;
    bool showsPromptValue() const;
    CGFloat heightValue() const;  // the height of the parts that show
    // The height with every part shown as at rest (the large title's row and the search area open).
    CGFloat expandedHeightValue() const;
    // What shows of the large title's row (more than its height while the content is pulled down past
    // its rest) and of the search area (0 when closed or not shown).
    CGFloat largeTitleRowValue() const;
    CGFloat searchRowValue() const;

private:
    bool largeTitleWanted() const;  // the large title's row, at rest
    CGFloat searchAreaValue() const;  // the search area's height, open (0 without a search controller)
    CGFloat searchGivesWayValue() const;  // the part of it that closes while scrolling

    std::vector<Ref<UINavigationItem>> items_;
    Weak<NSObject> delegate_;
    Ref<UIView> background_;  // a _UIBarBackground
    Ref<UILabel> titleLabel_, largeTitleLabel_, promptLabel_;
    Ref<UIButton> backButton_;
    std::vector<Ref<UIView>> leftViews_, rightViews_;  // the views of the shown bar button items
    Ref<UIView> shownTitleView_, shownSearchBar_;      // the top item's title view and search bar
    Ref<UIColor> barTintColor_;
    Ref<UIImage> backIndicatorImage_, backIndicatorTransitionMaskImage_, shadowImage_;
    // The title label's and the back button's sizes as last measured, with the layout clock's tick
    // before the measuring and the send epoch (UINavigationBar.cpp); the tick after the bar last set
    // the title label's text, and whether that text's attributes cannot change in place.
    struct KeptSize {
        uint64_t tick = 0, epoch = 0;
        CGSize size{};
    };
    KeptSize titleSize_, backSize_;
    uint64_t titleSetTick_ = 0;
    bool titleKeepable_ = false;
    Ref<NSDictionary> titleTextAttributes_, largeTitleTextAttributes_;
    Ref<UINavigationBarAppearance> standard_, compact_, scrollEdge_, compactScrollEdge_;
    long barStyle_ = 0;
    CGFloat topExtension_ = 0, scrolled_ = 0;
    bool prefersLargeTitles_ = false, translucent_ = true, atTopEdge_ = true, managed_ = false,
         containedAppearanceApplied_ = false;
    int refreshedCompact_ = -1;  // the compactness the parts were made for
};
