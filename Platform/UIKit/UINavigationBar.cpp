// UINavigationBar: items, appearances, the parts (prompt, back button, items, title, large title,
// search area) and their layout.
#include "UIKit/UINavigationBar.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "Foundation/NSKeyedArchiver.h"
#include "Foundation/NSValue.h"
#include "UIKit/UIAccessibility.h"
#include "UIKit/UIAppearance.h"
#include "UIKit/UIBarItem.h"
#include "UIKit/UIBars_internal.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIFont.h"
#include "UIKit/UIImage.h"
#include "UIKit/UILabel.h"
#include "UIKit/UINavigationItem.h"
#include "UIKit/UISearchController.h"
#include "UIKit/UIView_internal.h"

namespace {

using NB = UINavigationBar;
namespace bars = uikit::bars;

using uikit::kBarItemSpacing;
using uikit::kBarSideMargin;

// The last item of the stack is the one shown. The pointer is borrowed from the bar's list, so it
// holds only while the item stays there; an empty stack gives null, which callers must check.
UINavigationItem* top(const NB* bar) { return bar->itemsValue().empty() ? nullptr : bar->itemsValue().back().get(); }
// With items A, B, C this answers B, the item a tap on the back button returns to. One item or
// none leaves nothing to go back to, hence null.
UINavigationItem* back(const NB* bar) {
    const auto& items = bar->itemsValue();
    return items.size() < 2 ? nullptr : items[items.size() - 2].get();
}

// Picks the back button's text by precedence: the display mode first, then what the item below
// says about itself, then "Back". Null means that the button shows its indicator alone;
// showBackTitle accepts it.
Ref<NSString> backTitle(UINavigationItem* below, long mode) {
    if (!below || mode == UINavigationItemBackButtonDisplayModeMinimal) return nullptr;
    if (mode == UINavigationItemBackButtonDisplayModeGeneric) return NSStr("Back");
    // Here and for the back button title just below, being set is enough, so an empty string is
    // returned as it is. The item's plain title must also have a length, else "Back" stands in.
    if (below->backBarButtonItemValue() && below->backBarButtonItemValue()->titleValue())
        return below->backBarButtonItemValue()->titleValue();
    if (below->backButtonTitleValue()) return below->backButtonTitleValue();
    if (below->titleValue() && below->titleValue()->length()) return below->titleValue();
    return NSStr("Back");
}

// Null stays null, which for the optional appearances means "none set" and lets `effective` fall
// through to the next candidate.
Ref<UINavigationBarAppearance> copyOf(UINavigationBarAppearance* a) { return a ? ref_cast<UINavigationBarAppearance>(objc::send(a, NSObject::sel::copy)) : nullptr; }

// The label starts with no size and in no view: showTitles adds it when it has something to show,
// and the layout gives it its frame.
Ref<UILabel> makeLabel() {
    Ref<UILabel> l = ref_cast<UILabel>(UILabel::alloc()->initWithFrame(CGRectZero));
    l->setTextAlignment(1);
    return l;
}

// Shows `text` in `label` with the attributes (font and colour defaults under them).
void showText(UILabel* label, NSString* text, UIFont* font, NSDictionary* attributes) {
    // Null clears the label and skips the attributes. An empty string does go on to become an
    // attributed text.
    if (!text) {
        label->setText(nullptr);
        return;
    }
    Ref<NSDictionary> base = NSDictionary::dictionaryWithPairs(
        {{NSFontAttributeName, Ref<UIFont>(font)}, {NSForegroundColorAttributeName, UIColor::labelColor()}});
    Ref<NSDictionary> attrs = bars::mergedAttributes(base, attributes);
    Ref<NSAttributedString> shown = NSAttributedString::attributedString(Ref<NSString>(text), attrs);
    objc::send(label, UILabel::sel::setAttributedText, shown.get());
}

// Whether every value of the attributes is one that cannot change in place (a font, a colour, a
// number): a text made with them measures the same for as long as it is shown.
bool valuesStay(NSDictionary* attributes) {
    // Starts true, so an empty dictionary counts as unchanging; one value of another kind, such as
    // a paragraph style, makes the answer false for good. The dictionary must not be null:
    // showTitles tests for that before it calls.
    bool stay = true;
    attributes->forEach([&](id, id value) {
        stay = stay && (objc::isKindOf(value, UIFont::class_()) || objc::isKindOf(value, UIColor::class_()) ||
                        objc::isKindOf(value, NSNumber::class_()));
    });
    return stay;
}

}  // namespace

// Swaps the whole stack in one go and refreshes once. The items get their bar before the refresh,
// which reads them.
void UINavigationBar::replaceItems(std::vector<Ref<UINavigationItem>> items, const uikit::Key&) {
    items_ = std::move(items);
    for (auto& i : items_) i->setBar(this, uikit::key);
    itemsChanged();
}

void UINavigationBar::setContentState(bool atTopEdge, CGFloat topExtension, const uikit::Key&) {
    // The first call passes even when both values equal the stored ones, because `managed_` is
    // still false and `effective` looks at the scroll-edge appearances only once it is true. Later
    // calls with the same values stop here, which spares a full rebuild of the parts.
    if (managed_ && atTopEdge_ == atTopEdge && topExtension_ == topExtension) return;
    managed_ = true;
    atTopEdge_ = atTopEdge;
    topExtension_ = topExtension;
    itemsChanged();
}

void UINavigationBar::setContentScrolled(CGFloat distance, const uikit::Key&) {
    // Only the large title's row can stretch, so without one a pull past the top counts as rest.
    // The clamp comes before the comparison, so that such a pull causes no layout at all.
    if (!largeTitleWanted()) distance = std::max<CGFloat>(0, distance);
    if (distance == scrolled_) return;
    // Both answers are worked out from `scrolled_`, so they have to be read before the new
    // distance is stored; read afterwards, the comparison would never see a part open or close.
    bool large = showsLargeTitleValue(), search = showsSearchValue();
    scrolled_ = distance;
    // A part that opens or closes whole is made or taken away; one that moves is laid out again.
    if (large != showsLargeTitleValue() || search != showsSearchValue()) itemsChanged();
    else setNeedsLayout();
}

// Asks the items from the top one down. The first that says always or never decides, and an item
// of another mode passes the question to the one below: over an item that says never, two
// undecided items show no large title. If none decides, the bar's preference stands. A compact bar
// has no large title whatever the items say.
bool UINavigationBar::largeTitleWanted() const {
    if (!prefersLargeTitles_ || bars::isCompactHeight(const_cast<NB*>(this))) return false;
    for (auto it = items_.rbegin(); it != items_.rend(); ++it) {
        long mode = (*it)->largeTitleDisplayModeValue();
        if (mode == UINavigationItemLargeTitleDisplayModeAlways) return true;
        if (mode == UINavigationItemLargeTitleDisplayModeNever) return false;
    }
    return true;
}

// The search area: the search field's row, and the scope bar under it while the search bar shows one.
CGFloat UINavigationBar::searchAreaValue() const {
    // The full height of the area, whatever the scroll distance; searchRowValue subtracts what has
    // closed. Without a top item or a search controller it is 0.
    UINavigationItem* item = top(this);
    if (!item || !item->searchControllerValue()) return 0;
    Ref<UISearchBar> searchBar = objc::send(item->searchControllerValue().get(), UISearchController::sel::searchBar);
    return bars::kSearchAreaHeight + (searchBar && searchBar->showsScopeBarValue() ? bars::kScopeBarHeight : 0);
}

CGFloat UINavigationBar::searchGivesWayValue() const {
    // All or nothing: either the whole area, scope bar included, can scroll away, or none of it.
    // The large title starts to close only after this distance.
    UINavigationItem* item = top(this);
    return item && item->hidesSearchBarWhenScrollingValue() ? searchAreaValue() : 0;
}

// The search area closes first (when it gives way), then the large title's row.
CGFloat UINavigationBar::searchRowValue() const {
    // With an area of 50 that gives way, a distance of 20 leaves 30 and one of 50 or more leaves
    // 0. A negative distance is clamped to 0, so a pull does not stretch this row. An area that
    // does not give way has a clamp range of 0 to 0 and keeps its full height.
    return searchAreaValue() - std::clamp<CGFloat>(scrolled_, 0, searchGivesWayValue());
}

// A pull past the rest (a negative distance) stretches the row: the large title rides down with the
// content under it.
CGFloat UINavigationBar::largeTitleRowValue() const {
    if (!largeTitleWanted()) return 0;
    // If 50 points of search give way, a distance of 70 has taken 20 from the title's row, while
    // 30 has taken none yet. A negative distance is used as it is: at -30 the row is 30 points
    // taller than at rest.
    CGFloat past = scrolled_ < 0 ? scrolled_ : std::max<CGFloat>(0, scrolled_ - searchGivesWayValue());
    return std::max<CGFloat>(0, bars::kLargeTitleHeight - past);
}

// The parts close one after the other as the content moves up: the search area over [0, gives way],
// then the large title's row over the next kLargeTitleHeight points.
CGFloat UINavigationBar::settledDistanceValue(CGFloat distance, CGFloat most) const {
    // Moves a distance that would leave a part half open to the nearer end of that part's stretch.
    // Say the search takes 50 and the large title 52: 20 settles at 0, 25 at 50, 60 at 50, and 76
    // at 102. A distance on a boundary, below 0 or past the last stretch comes back unchanged.
    CGFloat search = searchGivesWayValue(), large = largeTitleWanted() ? bars::kLargeTitleHeight : 0;
    for (auto [open, closed] : {std::pair{CGFloat(0), search}, std::pair{search, search + large}}) {
        if (!(distance > open && distance < closed)) continue;
        // Exactly half way counts as closing. A stretch whose closed end lies beyond `most` opens
        // instead, since that end may not be chosen: with `most` at 90, the 76 of the example goes
        // back to 50.
        bool closes = distance - open >= (closed - open) / 2 && closed <= most;
        return closes ? closed : open;
    }
    return distance;
}

// The distance over which the bar shrinks from expandedHeightValue to its smallest height; a
// search area that does not give way is no part of it.
CGFloat UINavigationBar::closableValue() const {
    return searchGivesWayValue() + (largeTitleWanted() ? bars::kLargeTitleHeight : 0);
}

bool UINavigationBar::showsLargeTitleValue() const { return largeTitleRowValue() > 0; }

// True only when the top item exists and has a search controller, since the area is 0 otherwise.
// showSearch relies on this when it reads the item without a check.
bool UINavigationBar::showsSearchValue() const { return searchRowValue() > 0; }

bool UINavigationBar::showsPromptValue() const {
    UINavigationItem* item = top(this);
    // An empty prompt counts as none and takes no row. A true answer also means that there is a
    // top item, which showTitles counts on when it reads the prompt.
    return item && item->promptValue() && item->promptValue()->length();
}

CGFloat UINavigationBar::heightValue() const {
    // The height at the present scroll distance. It adds up the same rows that layoutSubviews
    // stacks, so a row added or changed in one must be changed in the other, or the parts no
    // longer fill the bar.
    CGFloat h = bars::isCompactHeight(const_cast<NB*>(this)) ? bars::kCompactBarHeight : uikit::kNavigationBarHeight;
    if (showsPromptValue()) h += bars::kPromptHeight;
    return h + largeTitleRowValue() + searchRowValue();
}

CGFloat UINavigationBar::expandedHeightValue() const {
    // The height at rest: the same sum with the large title and the search area whole, so it does
    // not follow `scrolled_`.
    CGFloat h = bars::isCompactHeight(const_cast<NB*>(this)) ? bars::kCompactBarHeight : uikit::kNavigationBarHeight;
    if (showsPromptValue()) h += bars::kPromptHeight;
    return h + (largeTitleWanted() ? bars::kLargeTitleHeight : 0) + searchAreaValue();
}

UINavigationBar::~UINavigationBar() = default;

// The bodies of the bar's methods, as static functions that take the bar as their first argument.
// Being nested in the class gives them its private fields; the register functions at the end tie
// them to their selectors.
struct UINavigationBar::Impl {
    // The accessibility label: the one set, else the title of the top item.
    static Ref<NSString> accessibilityLabel(NB* self) {
        UINavigationItem* item = top(self);
        return UIAccessibilityLabelOrShown(self, item ? objc::send(item, UINavigationItem::sel::title) : nullptr);
    }
    // The appearance in force, and whether its background is drawn transparent.
    static Ref<UINavigationBarAppearance> effective(NB* self, bool* transparent) {
        return effective(self, transparent, bars::isCompactHeight(self));
    }
    // Chooses the appearance by falling through candidates, the top item's before the bar's at
    // each step. The compact one falls back to the standard one. At the top edge a scroll-edge
    // appearance replaces both if one is set; if none is, the ordinary appearance is still
    // returned, and `transparent` tells the caller to leave out its background.
    static Ref<UINavigationBarAppearance> effective(NB* self, bool* transparent, bool compact) {
        UINavigationItem* item = top(self);
        auto first = [](std::initializer_list<UINavigationBarAppearance*> candidates) -> Ref<UINavigationBarAppearance> {
            for (UINavigationBarAppearance* a : candidates)
                if (a) return Ref<UINavigationBarAppearance>(a);
            return nullptr;
        };
        UINavigationBarAppearance* itemStandard = item ? item->standardAppearanceValue() : nullptr;
        Ref<UINavigationBarAppearance> standard = first({itemStandard, self->standard_.get()});
        Ref<UINavigationBarAppearance> base = compact ? first({item ? item->compactAppearanceValue() : nullptr, self->compact_.get(), standard.get()}) : standard;
        *transparent = false;
        // A bar that was never given a content state does not know where its content stands, so it
        // keeps to the standard or compact appearance.
        if (self->managed_ && self->atTopEdge_) {
            bool gated = bars::systemIsAtLeast(15);
            Ref<UINavigationBarAppearance> edge;
            if (compact && gated)
                edge = first({item ? item->compactScrollEdgeAppearanceValue() : nullptr, self->compactScrollEdge_.get()});
            // A compact bar without a compact scroll-edge appearance, or on a system before 15,
            // takes the ordinary scroll-edge one.
            if (!edge) edge = first({item ? item->scrollEdgeAppearanceValue() : nullptr, self->scrollEdge_.get()});
            // An appearance set for the edge draws its own background, so `transparent` stays
            // false. Only where none is set does the background go, and only from system 15 on.
            if (edge) return edge;
            *transparent = gated;
        }
        return base;
    }

    static Ref<UIButton> backButtonFor(NB* self, UINavigationBarAppearance* appearance) {
        // The button is made once and kept for the bar's life, so its target is added once. What
        // depends on the items or the appearance is set again at each refresh below.
        if (!self->backButton_) {
            self->backButton_ = UIButton::buttonWithType(UIButtonTypeSystem);
            self->backButton_->setTitleDimsWithTint(true, uikit::key);
            self->backButton_->titleLabel()->setFont(UIFont::systemFontOfSize(uikit::kSystemFontSize));
            self->backButton_->addTarget(self, UINavigationBar::sel::_backButtonTapped, UIControlEventTouchUpInside);
        }
        // The bar's own image wins over the appearance's, and the system chevron serves when
        // neither has one.
        Ref<UIImage> indicator = self->backIndicatorImage_;
        if (!indicator && appearance) indicator = appearance->backIndicatorImageValue();
        if (!indicator) indicator = UIImage::systemImageNamed("chevron.left"_ns);
        self->backButton_->setImage(indicator, UIControlStateNormal);
        UINavigationItem* item = top(self);
        Ref<NSString> title = backTitle(back(self), item ? item->backButtonDisplayModeValue() : 0);
        // Found by its full title, or as "Back" when it shows none (the minimal display mode).
        self->backButton_->setAccessibilityLabel(title && title->length() ? title.get() : static_cast<NSString*>("Back"_ns));
        UIBarButtonItemAppearance* backAppearance = appearance ? appearance->backButtonAppearanceValue() : nullptr;
        // Of the appearance's attributes only the normal state's foreground colour is used here;
        // the button's font and other attributes come through showBackTitle.
        if (backAppearance && backAppearance->normal()->titleTextAttributes()->count()) {
            if (auto* color = backAppearance->normal()->titleTextAttributes()->get<UIColor>(NSForegroundColorAttributeName))
                self->backButton_->setTitleColor(Ref<UIColor>(color), UIControlStateNormal);
        }
        // Starts from the full title at each refresh. The layout may shorten what is shown, but it
        // leaves the accessibility label alone, so the button is still found by its full title
        // when it reads "Back" or shows only the indicator.
        showBackTitle(self, title.get());
        return self->backButton_;
    }
    // The item whose title attributes the back button takes: the back item of the item below, else a
    // plain item, which answers what the bar button item proxies hold.
    static UIBarButtonItem* backAttributesItem(NB* self) {
        UINavigationItem* below = back(self);
        if (below && below->backBarButtonItemValue()) return below->backBarButtonItemValue().get();
        // Made on first use and shared by every bar. `release` gives up the reference without
        // dropping it, so the item is never freed and the raw pointer stays good.
        static UIBarButtonItem* const plain = [] {
            Ref<UIBarButtonItem> i = UIBarButtonItem::new_();
            return i.release();  // kept for the process
        }();
        return plain;
    }
    // Shows `title` on the back button, with the bar button items' title attributes (the back item's
    // own, else its proxies') over the back button's font.
    static void showBackTitle(NB* self, NSString* title) {
        UIButton* b = self->backButton_.get();
        Ref<NSDictionary> attrs = uikit::UIAppearanceValues::titleTextAttributes(backAttributesItem(self), self, UIControlStateNormal);
        // Without a title or attributes the button goes back to a plain title. The attributed one
        // has to be cleared, because a button prefers it over the plain title and would go on
        // showing the old text.
        if (!title || !attrs || !attrs->count()) {
            objc::send(b, UIButton::sel::setAttributedTitle_forState, static_cast<NSAttributedString*>(nullptr),
                       static_cast<unsigned long>(UIControlStateNormal));
            b->setTitle(title, UIControlStateNormal);
            return;
        }
        Ref<NSDictionary> base = NSDictionary::dictionaryWithPairs({{NSFontAttributeName, UIFont::systemFontOfSize(uikit::kSystemFontSize)}});
        Ref<NSDictionary> merged = bars::mergedAttributes(base, attrs);
        Ref<NSAttributedString> text = NSAttributedString::attributedString(Ref<NSString>(title), merged);
        // The plain title is set along with the attributed one, so that asking the button for its
        // title gives the text it shows.
        b->setTitle(title, UIControlStateNormal);
        objc::send(b, UIButton::sel::setAttributedTitle_forState, text.get(), static_cast<unsigned long>(UIControlStateNormal));
    }
    // A part's size in the bar's row (bars::fittingSize), kept while it cannot have changed: neither the
    // part nor one of its subviews invalidated its intrinsic content size since it was measured, and no
    // method was replaced. `keep`: what the part shows is the bar's own, of values that cannot change
    // in place.
    static CGSize keptFittingSize(UIView* v, NB::KeptSize& kept, bool keep) {
        uint64_t epoch = objc::sendEpoch.load(std::memory_order_acquire);
        // A tick of 0 means that nothing is kept. The kept size is used only if the caller vouches
        // for the content, no method was replaced since, and the view's content is unchanged; any
        // one of these failing leads to a new measurement.
        if (keep && kept.tick && kept.epoch == epoch && uikit::contentUnchangedSince(v, kept.tick)) return kept.size;
        // Dropped before measuring, so that a size that turns out not to be keepable leaves no old
        // one behind.
        kept = {};
        // Taken before the view is asked for its size, so that a change made during the measuring
        // counts as newer than the result.
        uint64_t tick = uikit::contentTickFrom(v);
        CGSize s = objc::send(v, UIView::sel::intrinsicContentSize);
        // Kept only when the view gave both dimensions. A negative one means no intrinsic size and
        // is filled in from the frame below, and a frame can change without any content being
        // invalidated.
        if (keep && s.width >= 0 && s.height >= 0) kept = {tick, epoch, s};
        CGRect f = v->frame();
        // A view that answers (-1, 30) with a frame of 120 by 44 measures 120 by 30.
        if (s.width < 0) s.width = f.size.width;
        if (s.height < 0) s.height = f.size.height;
        return s;
    }
    // The title label shows the text the bar last gave it (nothing else changed it since), of
    // attributes that cannot change in place.
    static bool titleKept(NB* self, UIView* title) {
        // An item's own title view fails the first test and is measured each time, as the bar
        // cannot know what changes inside it.
        return title == self->titleLabel_.get() && self->titleKeepable_ &&
               uikit::contentTickOf(self->titleLabel_) < self->titleSetTick_;
    }
    // The back button shows a plain title that its label took from it (nothing changed the label since
    // the button last updated it).
    static bool backKept(UIButton* b) {
        // An attributed title is never kept, as its values may change in place. A button that has
        // no label yet has nothing that could differ from its title.
        Ref<NSAttributedString> attributed = objc::send(b, UIButton::sel::currentAttributedTitle);
        UILabel* label = b->titleLabel();
        return !attributed && (!label || uikit::contentTickOf(label) <= uikit::contentTickOf(b));
    }

    // A back title that leaves the bar's title too little room to show whole gives way: first to
    // "Back", then to none (the back indicator alone), as the platform shows it. `titleWidth` is the
    // shown title's width (0 when none shows) and `others` the room the margins and the items take
    // from the row. Answers the back button's size when the title it ends with was measured.
    static std::optional<CGSize> fitBackTitle(NB* self, CGRect row, CGFloat titleWidth, CGFloat others) {
        UIButton* b = self->backButton_.get();
        // A button that was never made, or that showItems took out of the bar, has no title to
        // fit.
        if (!b || b->superviewValue() != self) return std::nullopt;
        UINavigationItem* item = top(self);
        // Worked out afresh from the items, not read from the button, which may still show a title
        // shortened by an earlier layout. This is how the full title comes back when the bar grows
        // wider.
        Ref<NSString> full = backTitle(back(self), item ? item->backButtonDisplayModeValue() : 0);
        // The title shows whole in the room the row leaves between the back button and the items.
        CGSize measured{};
        // The candidate has to be put on the button to be measured, so a failed try leaves it
        // showing; the next candidate, or the clearing at the end, replaces it.
        auto fits = [&](NSString* candidate) {
            showBackTitle(self, candidate);
            measured = keptFittingSize(b, self->backSize_, backKept(b));
            // In a row of 320 with 32 for the margins and a spacing of 8, a back button 80 wide
            // leaves 200, too little for a title of 210. With "Back" at 50 wide it leaves 230, and
            // the title fits.
            CGFloat room = row.size.width - others - (measured.width + kBarItemSpacing);
            return titleWidth <= room;
        };
        // With no text there is nothing to shorten. The empty answer makes layoutRow measure the
        // button itself.
        if (!full || !full->length()) return std::nullopt;
        if (fits(full)) return measured;
        // A full title that already reads "Back" has just failed, so it is not tried a second
        // time.
        if (!full->isEqualToString("Back"_ns) && fits("Back"_ns)) return measured;
        // The indicator alone is the last resort, used even if the title still lacks room;
        // layoutRow then narrows the title. No size is returned, because the last one measured was
        // taken with a text.
        showBackTitle(self, nullptr);
        return std::nullopt;
    }

    // Takes away the parts that belong to one item: its button views and its own title view. The
    // bar's labels and back button are reused, so showTitles and showItems add or remove those as
    // needed.
    static void clearParts(NB* self) {
        for (auto& v : self->leftViews_) v->removeFromSuperview();
        for (auto& v : self->rightViews_) v->removeFromSuperview();
        if (self->shownTitleView_) self->shownTitleView_->removeFromSuperview();
        self->leftViews_.clear();
        self->rightViews_.clear();
        self->shownTitleView_ = nullptr;
        // The search bar stays while it is still shown (so that its field keeps the keyboard): showSearch.
    }

    // Fills the title, large title and prompt for the top item. Labels already in the bar are not
    // added again; the large title and prompt labels leave the bar when they have nothing to show,
    // so their superview tells whether they are in use.
    static void showTitles(NB* self, UINavigationItem* item, UINavigationBarAppearance* appearance) {
        NSString* title = item ? item->titleValue().get() : nullptr;
        bool large = self->showsLargeTitleValue();
        Ref<NSDictionary> attrs = bars::mergedAttributes(self->titleTextAttributes_, appearance ? appearance->titleTextAttributesValue().get() : nullptr);
        // The item's own view takes the label's place in the row. It stays visible beside a large
        // title, whereas the label is hidden then.
        if (item && item->titleViewValue()) {
            self->titleLabel_->removeFromSuperview();
            self->addSubview(item->titleViewValue());
            self->shownTitleView_ = item->titleViewValue();
        } else {
            Ref<UIFont> bold = UIFont::boldSystemFontOfSize(uikit::kSystemFontSize);
            showText(self->titleLabel_, title, bold, attrs);
            // Must follow showText: titleKept takes a label whose own tick is not below this one
            // as changed by someone else, and setting the text changes the label.
            self->titleSetTick_ = uikit::contentTickFrom(self->titleLabel_);
            // Without attributes the text has just showText's default font and colour, which
            // cannot change in place.
            self->titleKeepable_ = !attrs || valuesStay(attrs);
            // Hidden, not removed: the small title stays laid out under a large one and appears
            // once the large title has closed. While it is hidden, layoutRow counts its width as 0
            // when it fits the back title.
            self->titleLabel_->setHidden(large);
            if (self->titleLabel_->superviewValue() != self) self->addSubview(self->titleLabel_);
        }
        if (large) {
            Ref<NSDictionary> largeAttrs = bars::mergedAttributes(
                self->largeTitleTextAttributes_, appearance ? appearance->largeTitleTextAttributesValue().get() : nullptr);
            Ref<UIFont> font = UIFont::boldSystemFontOfSize(bars::kLargeTitleFontSize);
            showText(self->largeTitleLabel_, title, font, largeAttrs);
            // Left-aligned, in place of the centring that makeLabel gives.
            self->largeTitleLabel_->setTextAlignment(0);
            if (self->largeTitleLabel_->superviewValue() != self) self->addSubview(self->largeTitleLabel_);
        } else {
            self->largeTitleLabel_->removeFromSuperview();
        }
        if (self->showsPromptValue()) {
            Ref<UIFont> font = UIFont::systemFontOfSize(bars::kPromptFontSize);
            showText(self->promptLabel_, item->promptValue(), font, nullptr);
            if (self->promptLabel_->superviewValue() != self) self->addSubview(self->promptLabel_);
        } else {
            self->promptLabel_->removeFromSuperview();
        }
    }

    static void showItems(NB* self, UINavigationItem* item, UINavigationBarAppearance* appearance, bool compact) {
        // An empty list of left items counts as none, so it does not push the back button out.
        bool hasLeft = item && item->leftItemsValue() && item->leftItemsValue()->count();
        // The back button needs an item below the top one and a top item that does not hide it.
        // Left items take its place unless the item says that they supplement it, in which case
        // both show, the back button outermost.
        bool showBack = item && back(self) && !item->hidesBackButtonValue() && (!hasLeft || item->leftItemsSupplementBackButtonValue());
        if (showBack) {
            Ref<UIButton> b = backButtonFor(self, appearance);
            if (b->superviewValue() != self) self->addSubview(b);
        } else if (self->backButton_) {
            // Only taken out of the bar; the button keeps its set-up for the next time there is
            // something to go back to.
            self->backButton_->removeFromSuperview();
        }
        // This return comes after the back button's handling, so that a bar whose last item is
        // gone still loses its button.
        if (!item) return;
        long metrics = compact ? UIBarMetricsCompact : UIBarMetricsDefault;
        UIBarButtonItemAppearance* plain = appearance ? appearance->buttonAppearanceValue() : nullptr;
        UIBarButtonItemAppearance* done = appearance ? appearance->doneButtonAppearanceValue() : nullptr;
        // Entries that are not bar button items, and items for which no view is made, are skipped,
        // so there can be fewer views than items. The order is kept, since layoutRow places the
        // first one outermost.
        auto add = [&](NSArray* list, std::vector<Ref<UIView>>& views) {
            if (!list) return;
            for (auto& o : *list)
                if (auto* barItem = objc::dyn<UIBarButtonItem>(o.get()))
                    if (Ref<UIView> v = bars::makeItemView(barItem, self, plain, done, metrics)) {
                        self->addSubview(v);
                        views.push_back(v);
                    }
        };
        add(item->leftItemsValue(), self->leftViews_);
        add(item->rightItemsValue(), self->rightViews_);
    }

    static void showSearch(NB* self, UINavigationItem* item) {
        Ref<UISearchBar> searchBar;
        // Stays null when the search area has closed completely, which takes the shown search bar
        // away below.
        if (self->showsSearchValue()) searchBar = objc::send(item->searchControllerValue().get(), UISearchController::sel::searchBar);
        Ref<UIView> previous = self->shownSearchBar_;
        // Removed only if it is no longer the one to show and is still in this bar; a search bar
        // that has since moved to another view is left there.
        if (previous && previous.get() != static_cast<UIView*>(searchBar.get()) && previous->superviewValue() == self) previous->removeFromSuperview();
        self->shownSearchBar_ = searchBar;
        if (searchBar && searchBar->superviewValue() != self) self->addSubview(searchBar);
    }

    // Rebuilds everything shown from the present items, appearances and scroll distance. The old
    // item views go first, while the lists still name them, then each part is shown again, and the
    // frames are left to the next layout.
    static void refresh(NB* self) {
        bool compact = bars::isCompactHeight(self);
        // Remembered so that layoutSubviews can tell when the bar has become compact or regular
        // since the parts were made.
        self->refreshedCompact_ = compact;
        clearParts(self);
        UINavigationItem* item = top(self);
        bool transparent = false;
        Ref<UINavigationBarAppearance> appearance = effective(self, &transparent, compact);
        // Transparency concerns the background alone: it gets no appearance then, while the titles
        // and items below still take their attributes from the one chosen.
        static_cast<_UIBarBackground*>(self->background_.get())->setAppearance(transparent ? nullptr : appearance.get(), false, self->barTintColor_, uikit::key);
        showTitles(self, item, appearance);
        showItems(self, item, appearance, compact);
        showSearch(self, item);
        self->setNeedsLayout();
    }

    // The bar's own set-up, for both initialisers.
    static void setUpBar(NB* self) {
        self->setBackgroundColor(UIColor::clearColor());
        self->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
        self->background_ = _UIBarBackground::alloc()->initWithFrame(self->bounds());
        // Added first, so that it lies under the parts that follow.
        self->addSubview(self->background_);
        self->titleLabel_ = makeLabel();
        self->largeTitleLabel_ = makeLabel();
        self->promptLabel_ = makeLabel();
        self->standard_ = UINavigationBarAppearance::new_();
        // The first refresh uses the background and the three labels without checking them, so
        // they have to exist by now. It comes before the proxies' values, whose setters may
        // refresh the bar again.
        self->itemsChanged();
        uikit::applyAppearance(self, false);
    }
    static void willMoveToWindow(NB* self, UIView* window) {
        objc::sendSuper(self, NB::class_(), UIView::sel::willMoveToWindow, window);
        uikit::applyContainedAppearanceOnce(self, window, self->containedAppearanceApplied_);
    }
    static void didMoveToWindow(NB* self) {
        objc::sendSuper(self, NB::class_(), UIView::sel::didMoveToWindow);
        // The refresh can change the height too, since a compact bar has a lower row and no large
        // title.
        self->itemsChanged();  // compact height follows the window's traits
    }
    // A new array at each call: the caller can keep it, and later pushes and pops do not show in
    // it.
    static Ref<NSArray> items(NB* self) {
        return NSArray::arrayWithVector(NSArray::Items(self->items_.begin(), self->items_.end()));
    }
    // Sent as a message, so that a subclass that replaces the animated form sees this one as well.
    static void setItems(NB* self, NSArray* items) { objc::send(self, UINavigationBar::sel::setItems_animated, items, false); }
    static void setItems_animated(NB* self, NSArray* items, bool) {
        // The list is replaced, not added to, and null empties the bar. Entries that are not
        // navigation items are left out. The change takes effect at once, whatever the animation
        // flag says.
        self->items_.clear();
        if (items)
            for (auto& o : *items)
                if (auto* i = dynamic_cast<UINavigationItem*>(o.get())) {
                    self->items_.emplace_back(i);
                    i->setBar(self, uikit::key);
                }
        self->itemsChanged();
    }
    static void pushNavigationItem_animated(NB* self, UINavigationItem* item, bool) {
        if (!item) return;
        self->items_.emplace_back(item);
        item->setBar(self, uikit::key);
        self->itemsChanged();
    }
    static Ref<UINavigationItem> popNavigationItemAnimated(NB* self, bool) {
        if (self->items_.empty()) return nullptr;
        // Held before it leaves the list, which may own the last reference; the caller gets it
        // alive. The delegate is not asked here, only in _backButtonTapped, and the last item can
        // be popped too.
        Ref<UINavigationItem> popped = self->items_.back();
        self->items_.pop_back();
        self->itemsChanged();
        return popped;
    }
    static UINavigationItem* topItem(NB* self) { return top(self); }
    static UINavigationItem* backItem(NB* self) { return back(self); }
    static Ref<NSObject> delegate(NB* self) { return self->delegate_.lock(); }
    static void setDelegate(NB* self, id d) { self->delegate_ = static_cast<NSObject*>(d); }
    static long barPosition(NB* self) {
        // The strong reference keeps the delegate alive for the whole call. A delegate that is
        // gone or does not answer the selector gives the default position.
        Ref<NSObject> d = self->delegate_.lock();
        if (d && d->respondsToSelector(UINavigationBar::sel::positionForBar.sel())) return objc::send(d.get(), UINavigationBar::sel::positionForBar, static_cast<id>(self));
        return UIBarPositionAny;
    }

    // Stored values: the bar refreshes when one is set.
    template <auto Field>
    static auto value(NB* self) {
        // One template serves all the plain fields: registerValues names the field, and the getter
        // and setter for it are made from that.
        return self->*Field;
    }
    template <auto Field, class T>
    static void setValue(NB* self, T v) {
        // There is no test for an equal value, so each set rebuilds the parts. Object fields take
        // hold of the pointer they are given, without a copy.
        self->*Field = v;
        self->itemsChanged();
    }
    // Appearances: stored as copies (a new default standard appearance for nil).
    template <Ref<UINavigationBarAppearance> NB::*Field>
    static Ref<UINavigationBarAppearance> appearance(NB* self) {
        return self->*Field;
    }
    template <Ref<UINavigationBarAppearance> NB::*Field>
    static void setAppearance(NB* self, UINavigationBarAppearance* a) {
        // Because a copy is stored, changes made later to the caller's object do not reach the bar
        // until it is set again.
        self->*Field = copyOf(a);
        // Only the standard appearance must exist; the others may be null, which sends `effective`
        // to the next candidate.
        if (!self->standard_) self->standard_ = UINavigationBarAppearance::new_();
        self->itemsChanged();
    }
    // The compact scroll-edge appearance exists from iOS 15 on.
    static bool respondsToSelector(NB* self, SEL s) {
        // Getter and setter are hidden together, at the same system version from which `effective`
        // starts to use the appearance. Callers that probe before use then see the bar of the
        // older system.
        if ((s == UINavigationBar::sel::compactScrollEdgeAppearance.sel() || s == UINavigationBar::sel::setCompactScrollEdgeAppearance.sel()) &&
            !bars::systemIsAtLeast(15))
            return false;
        return objc::sendSuper(self, NB::class_(), NSObject::sel::respondsToSelector, s);
    }
    static bool isLocked(NB*) { return false; }
    static Ref<UINavigationBarAppearance> _effectiveAppearance(NB* self) {
        bool transparent = false;
        // The transparency is dropped here, so this can answer an appearance whose background is
        // not being drawn; _usesTransparentBackground tells the two cases apart.
        return effective(self, &transparent);
    }
    static bool _usesTransparentBackground(NB* self) {
        bool transparent = false;
        effective(self, &transparent);
        return transparent;
    }

    // The pieces of the bar and their layout.
    static UILabel* _titleLabel(NB* self) { return self->titleLabel_.get(); }
    static UIButton* _backButton(NB* self) {
        // The button outlives its time on screen, so it is answered only while it is in the bar.
        return self->backButton_ && self->backButton_->superviewValue() == self ? self->backButton_.get() : nullptr;
    }
    static UILabel* _largeTitleLabel(NB* self) {
        return self->largeTitleLabel_->superviewValue() == self ? self->largeTitleLabel_.get() : nullptr;
    }
    static void _backButtonTapped(NB* self, id) {
        UINavigationItem* item = top(self);
        Ref<NSObject> d = self->delegate_.lock();
        if (d && objc::send(d.get(), NSObject::sel::respondsToSelector, UINavigationBar::sel::navigationBar_shouldPopItem.sel())) {
            // A delegate that answers no stops the bar here, and the items stay as they are. A
            // delegate without this method, or none at all, lets the pop go ahead.
            if (!objc::send(d.get(), UINavigationBar::sel::navigationBar_shouldPopItem, self, item)) return;
        }
        // Goes through the message so that a subclass's own pop is the one that runs.
        objc::send(self, UINavigationBar::sel::popNavigationItemAnimated, true);
    }
    static void layoutRow(NB* self, CGRect row, bool compact);
    static void layoutSubviews(NB* self);
    // The bar has no width of its own. Its height follows the scroll distance, through the large
    // title and search rows.
    static CGSize intrinsicContentSize(NB* self) { return CGSizeMake(UIViewNoIntrinsicMetric, self->heightValue()); }
    static CGSize sizeThatFits(NB* self, CGSize s) { return CGSizeMake(s.width, self->heightValue()); }

    static void registerItems(Class cls);
    static void registerValues(Class cls);
    static void registerAppearances(Class cls);
    static void registerLayout(Class cls);
};

void UINavigationBar::itemsChanged() { Impl::refresh(this); }

void UINavigationBar::Impl::registerItems(Class cls) {
    // OBJC_METHOD pairs a function with the bar's selector of the same name. Entries that replace
    // an inherited method name the function and the selector separately.
    objc::methods(cls, {
        objc::method<&Impl::accessibilityLabel>(UIAccessibilitySels::accessibilityLabel),
        objc::method<&uikit::bars::initBarWithFrame<NB, &Impl::setUpBar>>(UIView::sel::initWithFrame),
        objc::method<&uikit::bars::initBarWithCoder<NB, &Impl::setUpBar>>(UIView::sel::initWithCoder),
        objc::method<&Impl::willMoveToWindow>(UIView::sel::willMoveToWindow),
        objc::method<&Impl::didMoveToWindow>(UIView::sel::didMoveToWindow),
        OBJC_METHOD(items),
        OBJC_METHOD(setItems),
        OBJC_METHOD(setItems_animated),
        OBJC_METHOD(pushNavigationItem_animated),
        OBJC_METHOD(popNavigationItemAnimated),
        OBJC_METHOD(topItem),
        OBJC_METHOD(backItem),
        OBJC_METHOD(delegate),
        OBJC_METHOD(setDelegate),
        OBJC_METHOD(barPosition),
    });
}

void UINavigationBar::Impl::registerValues(Class cls) {
    // The setters spell out their argument type because it differs from the field's: object fields
    // hold a reference, while the method receives a plain pointer.
    objc::methods(cls, {
        objc::method<&value<&NB::prefersLargeTitles_>>(UINavigationBar::sel::prefersLargeTitles),
        objc::method<&setValue<&NB::prefersLargeTitles_, bool>>(UINavigationBar::sel::setPrefersLargeTitles),
        objc::method<&value<&NB::translucent_>>(UINavigationBar::sel::isTranslucent),
        objc::method<&setValue<&NB::translucent_, bool>>(UINavigationBar::sel::setTranslucent),
        objc::method<&value<&NB::barTintColor_>>(UINavigationBar::sel::barTintColor),
        objc::method<&setValue<&NB::barTintColor_, UIColor*>>(UINavigationBar::sel::setBarTintColor),
        objc::method<&value<&NB::barStyle_>>(UINavigationBar::sel::barStyle),
        objc::method<&setValue<&NB::barStyle_, long>>(UINavigationBar::sel::setBarStyle),
        objc::method<&value<&NB::titleTextAttributes_>>(UINavigationBar::sel::titleTextAttributes),
        objc::method<&setValue<&NB::titleTextAttributes_, NSDictionary*>>(UINavigationBar::sel::setTitleTextAttributes),
        objc::method<&value<&NB::largeTitleTextAttributes_>>(UINavigationBar::sel::largeTitleTextAttributes),
        objc::method<&setValue<&NB::largeTitleTextAttributes_, NSDictionary*>>(UINavigationBar::sel::setLargeTitleTextAttributes),
        objc::method<&value<&NB::backIndicatorImage_>>(UINavigationBar::sel::backIndicatorImage),
        objc::method<&setValue<&NB::backIndicatorImage_, UIImage*>>(UINavigationBar::sel::setBackIndicatorImage),
        objc::method<&value<&NB::backIndicatorTransitionMaskImage_>>(UINavigationBar::sel::backIndicatorTransitionMaskImage),
        objc::method<&setValue<&NB::backIndicatorTransitionMaskImage_, UIImage*>>(UINavigationBar::sel::setBackIndicatorTransitionMaskImage),
        objc::method<&value<&NB::shadowImage_>>(UINavigationBar::sel::shadowImage),
        objc::method<&setValue<&NB::shadowImage_, UIImage*>>(UINavigationBar::sel::setShadowImage),
    });
}

void UINavigationBar::Impl::registerAppearances(Class cls) {
    objc::methods(cls, {
        objc::method<&appearance<&NB::standard_>>(UINavigationBar::sel::standardAppearance),
        objc::method<&setAppearance<&NB::standard_>>(UINavigationBar::sel::setStandardAppearance),
        objc::method<&appearance<&NB::compact_>>(UINavigationBar::sel::compactAppearance),
        objc::method<&setAppearance<&NB::compact_>>(UINavigationBar::sel::setCompactAppearance),
        objc::method<&appearance<&NB::scrollEdge_>>(UINavigationBar::sel::scrollEdgeAppearance),
        objc::method<&setAppearance<&NB::scrollEdge_>>(UINavigationBar::sel::setScrollEdgeAppearance),
        objc::method<&appearance<&NB::compactScrollEdge_>>(UINavigationBar::sel::compactScrollEdgeAppearance),
        objc::method<&setAppearance<&NB::compactScrollEdge_>>(UINavigationBar::sel::setCompactScrollEdgeAppearance),
        objc::method<&respondsToSelector>(NSObject::sel::respondsToSelector),
        objc::method<&isLocked>(UINavigationBar::sel::isLocked),
        OBJC_METHOD(_effectiveAppearance),
        OBJC_METHOD(_usesTransparentBackground),
    });
}

// Layout: the prompt row, the bar's row, the large title's row, the search area; the background
// reaches up by the top extension.
void UINavigationBar::Impl::layoutRow(NB* self, CGRect row, bool compact) {
    // Each part is measured once: nothing the row places changes another part's size.
    UIView* title = self->shownTitleView_ ? self->shownTitleView_.get() : self->titleLabel_.get();
    // The label is out of the bar while nothing has put it there; then it is neither measured nor
    // placed.
    bool titlePlaced = title && title->superviewValue() == self;
    CGSize titleSize = titlePlaced ? keptFittingSize(title, self->titleSize_, titleKept(self, title)) : CGSizeZero;
    std::vector<CGSize> leftSizes, rightSizes;
    // Must add up to what the placing below uses, margins and spacing included, or fitBackTitle
    // would judge the title's room wrongly.
    CGFloat others = 2 * kBarSideMargin;
    // The sizes are kept in the order of the views, so that the placing can pair them by index
    // without measuring twice.
    for (auto& v : self->leftViews_) others += leftSizes.emplace_back(bars::fittingSize(v)).width + kBarItemSpacing;
    for (auto& v : self->rightViews_) others += rightSizes.emplace_back(bars::fittingSize(v)).width + kBarItemSpacing;
    // Has to come before the placing, since it can change the back button's text and so its width.
    // A hidden title counts as 0 wide and does not cost the back button its text.
    std::optional<CGSize> backSize = fitBackTitle(self, row, titlePlaced && !title->isHidden() ? titleSize.width : 0, others);

    CGFloat left = row.origin.x + kBarSideMargin, right = row.origin.x + row.size.width - kBarSideMargin;
    auto placeLeft = [&](UIView* v, CGSize s) {
        // A part taller than the row is cut to the row's height, but its width is kept.
        s.height = std::min(s.height, row.size.height);
        v->setFrame(CGRectMake(left, row.origin.y + (row.size.height - s.height) / 2, s.width, s.height));
        left += s.width + kBarItemSpacing;
    };
    auto placeRight = [&](UIView* v, CGSize s) {
        s.height = std::min(s.height, row.size.height);
        // The edge moves in by the width before the frame is set and by the spacing after it: from
        // 304, a view 40 wide starts at 264 and the next one ends at 256 with a spacing of 8.
        right -= s.width;
        v->setFrame(CGRectMake(right, row.origin.y + (row.size.height - s.height) / 2, s.width, s.height));
        right -= kBarItemSpacing;
    };
    // Placed before the left items and so outermost. fitBackTitle gives no size when it took the
    // title away or had none to fit, and the button is measured here instead.
    if (self->backButton_ && self->backButton_->superviewValue() == self)
        placeLeft(self->backButton_, backSize ? *backSize : bars::fittingSize(self->backButton_));
    for (size_t i = 0; i < self->leftViews_.size(); ++i) placeLeft(self->leftViews_[i], leftSizes[i]);
    for (size_t i = 0; i < self->rightViews_.size(); ++i) placeRight(self->rightViews_[i], rightSizes[i]);
    if (!titlePlaced) return;
    CGSize s = titleSize;
    s.height = std::min(s.height, row.size.height);
    // Negative when the parts on both sides overlap; the title then gets a width of 0.
    CGFloat avail = std::max<CGFloat>(0, right - left);
    s.width = std::min(s.width, avail);
    CGFloat x = row.origin.x + (row.size.width - s.width) / 2;
    // In a row of 320 with free space from 120 to 304, a title 160 wide would be centred at 80 and
    // is moved to 120. The inner `max` keeps the upper bound from falling below the lower one,
    // which std::clamp does not allow.
    x = std::clamp(x, left, std::max(left, right - s.width));
    bool transparent = false;
    Ref<UINavigationBarAppearance> appearance = effective(self, &transparent, compact);
    // The adjustment applies to the bar's own label, not to an item's title view. It is added
    // after the clamp, so it can move the title past the free space.
    UIOffset shift = appearance && !self->shownTitleView_ ? appearance->titlePositionAdjustmentValue() : UIOffsetZero;
    title->setFrame(CGRectMake(x + shift.horizontal, row.origin.y + (row.size.height - s.height) / 2 + shift.vertical,
                               s.width, s.height));
}

void UINavigationBar::Impl::layoutSubviews(NB* self) {
    objc::sendSuper(self, NB::class_(), UIView::sel::layoutSubviews);
    bool compact = bars::isCompactHeight(self);
    // Runs before the frames are set, because it replaces the parts they are for. The refresh
    // records the new state as it asks for another layout, so the next pass finds no difference
    // and the two do not chase each other.
    if (self->refreshedCompact_ != int(compact)) refresh(self);  // the traits changed
    CGRect b = self->bounds();
    // With an extension of 47 and a bar 44 high, the background starts at -47 and is 91 high, so
    // its bottom stays on the bar's bottom edge.
    self->background_->setFrame(CGRectMake(b.origin.x, b.origin.y - self->topExtension_, b.size.width,
                                           b.size.height + self->topExtension_));
    // Views added since the last layout must not end up behind the background.
    uikit::keepSubviewAtBack(self, self->background_);
    CGFloat y = b.origin.y;
    if (self->showsPromptValue()) {
        self->promptLabel_->setFrame(CGRectMake(b.origin.x, y, b.size.width, bars::kPromptHeight));
        y += bars::kPromptHeight;
    }
    CGFloat rowHeight = compact ? bars::kCompactBarHeight : uikit::kNavigationBarHeight;
    // The content stays inside the safe area's sides (a phone on its side), the background spans the bar.
    CGRect content = bars::insideSafeSides(self, b);
    layoutRow(self, CGRectMake(content.origin.x, y, content.size.width, rowHeight), compact);
    y += rowHeight;
    // The label keeps its full height. When half the row is left, its frame starts half a title
    // height above the row; when a pull adds 30 points to the row, it sits 30 points lower.
    if (CGFloat row = self->largeTitleRowValue(); row > 0) {
        // The title keeps to the bottom of its row: it rides up as the row closes, fading, and down
        // as a pull stretches it.
        self->largeTitleLabel_->setFrame(CGRectMake(content.origin.x + bars::kLargeTitleMargin, y + row - bars::kLargeTitleHeight,
                                                    std::max<CGFloat>(0, content.size.width - 2 * bars::kLargeTitleMargin),
                                                    bars::kLargeTitleHeight));
        // Half a row gives an alpha of 0.5. The cap matters during a pull, when the row is taller
        // than the title and the quotient exceeds 1.
        self->largeTitleLabel_->setAlpha(std::min<CGFloat>(1, row / bars::kLargeTitleHeight));
        y += row;
    }
    // Gets what is left of its row, so it becomes lower as the content scrolls. Unlike the titles
    // and items it spans the whole bar, not only the part inside the safe sides.
    if (self->shownSearchBar_) self->shownSearchBar_->setFrame(CGRectMake(b.origin.x, y, b.size.width, self->searchRowValue()));
}

void UINavigationBar::Impl::registerLayout(Class cls) {
    objc::methods(cls, {
        OBJC_METHOD(_titleLabel),
        OBJC_METHOD(_backButton),
        OBJC_METHOD(_largeTitleLabel),
        // The back button: the delegate decides (a navigation controller pops its controller); without a
        // delegate the bar pops its item.
        OBJC_METHOD(_backButtonTapped),
        // Layout: leading parts from the left, trailing from the right (first item outermost), the
        // title centred in the bar's row (moved inwards when the sides leave too little room).
        objc::method<&Impl::layoutSubviews>(UIView::sel::layoutSubviews),
        objc::method<&Impl::intrinsicContentSize>(UIView::sel::intrinsicContentSize),
        objc::method<&Impl::sizeThatFits>(UIView::sel::sizeThatFits),
    });
}

// The method tables are split by subject. A method added to Impl answers to its selector only once
// it is listed in one of them.
OBJC_IMPLEMENTATION(UINavigationBar) {
    Impl::registerItems(cls);
    Impl::registerValues(cls);
    Impl::registerAppearances(cls);
    Impl::registerLayout(cls);
}
