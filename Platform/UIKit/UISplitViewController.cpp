// UISplitViewController: columns, collapsing in compact width and expanding again, the layout.
#include "UIKit/UISplitViewController.h"
#include "UIKit/UIViewController_internal.h"

#include <algorithm>

#include "CoreGraphics/CGGeometry+Functions.h"
#include "Foundation/NSKeyedArchiver.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UIWindow.h"

// The view of a split view controller: it arranges the columns on every pass.
class _UISplitViewControllerView : public UIView {
    // Its layoutSubviews, registered further down, is what starts arranging the columns, so
    // loadView has to install this class and not a plain UIView.
    OBJC_CLASS(_UISplitViewControllerView, UIView)
};

namespace {

using N = UINavigationController;

// The default column width is the smaller of this and the fraction below: a view 1000 points wide
// gives min(320, 400) = 320, one 700 wide gives min(320, 280) = 280.
constexpr CGFloat kPrimaryColumnWidth = 320;
constexpr CGFloat kPrimaryColumnMaxFraction = 0.4;

// Guards the optional delegate methods: a null or already released delegate answers false, so
// callers can test and send in one condition.
bool answers(NSObject* o, const objc::SelBase& s) { return o && o->respondsToSelector(s.sel()); }

Ref<NSArray> arrayOf(const std::vector<Ref<UIViewController>>& list) { return NSArray::arrayWithVector(NSArray::Items(list.begin(), list.end())); }

}  // namespace

UISplitViewController::~UISplitViewController() = default;

// The functions take the controller as self; some are registered as methods at the end, the rest
// are helpers. They share collapsed_ (-1 not decided yet, 0 expanded, 1 collapsed), filling_ (the
// one controller laid out while collapsed) and moved_ (the stacks collapsing pushed onto the
// primary, needed to expand again).
struct UISplitViewController::Impl {
    static bool compactWidth(UISplitViewController* self) {
        // viewIfLoaded keeps a mere question about the width from loading the view. Without a
        // window the main screen's traits decide, and missing traits count as not compact.
        Ref<UIView> view = objc::send(self, UIViewController::sel::viewIfLoaded);
        UIWindow* window = view ? view->windowValue() : nullptr;
        Ref<UITraitCollection> traits = window ? objc::send(static_cast<UIView*>(window), UIView::sel::traitCollection)
                                               : UIScreen::mainScreen()->traitCollection();
        return traits && traits->horizontalSizeClass() == UIUserInterfaceSizeClassCompact;
    }
    // Does nothing for null or for a controller that is already a child, so expand and the setters
    // can call it on every column without adding one twice.
    static void adopt(UISplitViewController* self, UIViewController* child) {
        if (!child || VCState::parent_(child).lock() == self) return;
        objc::send(self, UIViewController::sel::addChildViewController, child);
        objc::send(child, UIViewController::sel::didMoveToParentViewController, static_cast<UIViewController*>(self));
    }
    // The reverse of adopt. It ignores a controller whose parent is someone else, such as one now
    // in the primary's stack, and follows the containment order: announce the null parent, take
    // the view out, then drop the child. The view is read from its field so that an unloaded one
    // stays unloaded.
    static void release(UISplitViewController* self, UIViewController* child) {
        if (!child || VCState::parent_(child).lock() != self) return;
        objc::send(child, UIViewController::sel::willMoveToParentViewController, static_cast<UIViewController*>(nullptr));
        if (VCState::view_(child)) VCState::view_(child)->removeFromSuperview();
        objc::send(child, UIViewController::sel::removeFromParentViewController);
    }
    // The shown controllers, in column order (classic: primary, secondary).
    static std::vector<Ref<UIViewController>> shownColumns(UISplitViewController* self) {
        // With the unspecified style the controllers are the plain list given to
        // setViewControllers; the other styles read columns_, where an absent column is skipped
        // and the compact one is not listed.
        if (self->style_ == UISplitViewControllerStyleUnspecified) return self->classic_;
        std::vector<Ref<UIViewController>> out;
        for (long c : {long(UISplitViewControllerColumnPrimary), long(UISplitViewControllerColumnSupplementary),
                       long(UISplitViewControllerColumnSecondary)})
            if (auto it = self->columns_.find(c); it != self->columns_.end() && it->second.shown) out.push_back(it->second.shown);
        return out;
    }
    // Null when there are no columns or the first is not a navigation controller, which can happen
    // with the unspecified style; callers must test for it.
    static N* primaryNavigation(UISplitViewController* self) {
        std::vector<Ref<UIViewController>> shown = shownColumns(self);
        return shown.empty() ? nullptr : objc::dyn<N>(shown.front().get());
    }

    // Moves a column's stack onto the primary navigation controller (kept to be given back).
    static void moveOnto(UISplitViewController* self, N* primary, UIViewController* column) {
        if (!primary || !column || column == primary) return;
        // These strong references keep the controllers alive between leaving their old stack and
        // being pushed onto the primary.
        std::vector<Ref<UIViewController>> taken;
        Ref<N> origin;
        if (auto* nav = objc::dyn<N>(column)) {
            origin = nav;
            if (Ref<NSArray> stack = nav->viewControllers())
                for (auto* vc : stack->of<UIViewController>()) taken.emplace_back(vc);
            // The old stack is emptied before the pushes so that no controller sits in two
            // navigation controllers at once.
            objc::send(nav, N::sel::setViewControllers_animated, NSArray::array(), false);
            // A shown navigation controller lets go of its controllers when its transition ends;
            // they are no longer its children, and go on to the primary now.
            for (auto& vc : taken)
                if (VCState::parent_(vc).lock() == static_cast<UIViewController*>(nav)) VCState::parent_(vc) = nullptr;
        } else {
            // The column must stop being a child here before the primary takes it. If the caller
            // has released it already, the parent test makes this a no-op.
            release(self, column);
            taken.emplace_back(column);
        }
        // Pushed from the bottom up, so the order survives: primary [A] and a secondary holding
        // [B, C] become [A, B, C].
        for (auto& vc : taken) primary->pushViewController(vc, false);
        // A null origin marks a column that was not a navigation controller; expand then makes it
        // a child again instead of refilling a stack.
        self->moved_.emplace_back(origin, taken);
    }
    static void collapse(UISplitViewController* self) {
        N* primary = primaryNavigation(self);
        self->filling_ = nullptr;
        if (self->style_ == UISplitViewControllerStyleUnspecified) {
            UIViewController* secondary = self->classic_.size() > 1 ? self->classic_[1].get() : nullptr;
            Ref<NSObject> d = self->delegate_.lock();
            const auto& ask = UISplitViewController::sel::splitViewController_collapseSecondaryViewController_ontoPrimaryViewController;
            // A delegate that returns true has dealt with the secondary itself, so it is neither
            // released nor pushed. No delegate, or one without the method, means the secondary is
            // moved.
            bool taken = secondary && answers(d, ask) && objc::send(d.get(), ask, self, secondary, self->classic_[0].get());
            if (secondary && !taken) {
                release(self, secondary);
                moveOnto(self, primary, secondary);
            }
            self->filling_ = self->classic_.empty() ? nullptr : self->classic_[0];
            return;
        }
        // A controller set for the compact column replaces the others while collapsed. Nothing is
        // pushed, so moved_ stays empty and expanding has no stacks to give back.
        if (auto it = self->columns_.find(UISplitViewControllerColumnCompact); it != self->columns_.end()) {
            self->filling_ = it->second.shown;
            return;
        }
        // By default everything up to the secondary is stacked, leaving the secondary's
        // controllers on top; the delegate may choose a lower column.
        long top = UISplitViewControllerColumnSecondary;
        Ref<NSObject> d = self->delegate_.lock();
        const auto& ask = UISplitViewController::sel::splitViewController_topColumnForCollapsingToProposedTopColumn;
        if (answers(d, ask)) top = objc::send(d.get(), ask, self, top);
        if (top != UISplitViewControllerColumnPrimary)
            for (long c : {long(UISplitViewControllerColumnSupplementary), long(UISplitViewControllerColumnSecondary)}) {
                // Relies on the column constants rising from primary through supplementary to
                // secondary. With the supplementary as top, only that column is pushed and the
                // secondary keeps its own stack.
                if (c > top) break;
                auto it = self->columns_.find(c);
                if (it == self->columns_.end()) continue;
                moveOnto(self, primary, it->second.shown);
            }
        std::vector<Ref<UIViewController>> shown = shownColumns(self);
        self->filling_ = shown.empty() ? nullptr : shown.front();
    }
    // Gives back what collapsing moved, and the columns their places.
    static void expand(UISplitViewController* self) {
        N* primary = primaryNavigation(self);
        // Walks backwards because the column pushed last lies on top. With [A, B, C] built from a
        // supplementary [B] and a secondary [C], C is popped and returned first, then B.
        for (auto it = self->moved_.rbegin(); it != self->moved_.rend(); ++it) {
            if (primary)
                for (size_t i = 0; i < it->second.size(); ++i) primary->popViewControllerAnimated(false);
            // Runs after the pops, so the controllers have left the primary before their own
            // navigation controller gets them back in the original order.
            if (it->first) objc::send(it->first.get(), N::sel::setViewControllers_animated, arrayOf(it->second), false);
            else
                for (auto& vc : it->second) adopt(self, vc);
        }
        self->moved_.clear();
        self->filling_ = nullptr;
        // Restores columns that were released without being recorded, as happens when the primary
        // is not a navigation controller; for those still children it changes nothing.
        for (auto& vc : shownColumns(self)) adopt(self, vc);
    }
    // Runs on each layout pass of the view, but collapses or expands only when the width class no
    // longer matches collapsed_. The undecided -1 matches neither, so the first pass after a
    // setter always decides again.
    static void arrange(UISplitViewController* self) {
        UIView* view = VCState::view_(self).get();
        if (!view) return;
        bool compact = compactWidth(self);
        if (self->collapsed_ != int(compact)) {
            // Remembered before collapsed_ changes: settling an undecided state is not a
            // transition, and the delegate is told only about real ones.
            bool had = self->collapsed_ >= 0;
            if (self->collapsed_ == 1) expand(self);
            // Set between the two steps: expand undoes the old state, while a delegate asked
            // during collapse already sees isCollapsed as true.
            self->collapsed_ = compact;
            if (compact) collapse(self);
            Ref<NSObject> d = self->delegate_.lock();
            const auto& tell = compact ? UISplitViewController::sel::splitViewControllerDidCollapse : UISplitViewController::sel::splitViewControllerDidExpand;
            if (had && answers(d, tell)) objc::send(d.get(), tell, self);
        }
        layoutColumns(self);
    }
    // Needs a loaded view, which arrange has checked.
    static void layoutColumns(UISplitViewController* self) {
        UIView* view = VCState::view_(self).get();
        CGRect b = view->bounds();
        std::vector<Ref<UIViewController>> shown = self->collapsed_ == 1 ? std::vector<Ref<UIViewController>>{self->filling_} : shownColumns(self);
        for (auto& child : VCState::children_(self)) {
            bool keep = std::find(shown.begin(), shown.end(), child) != shown.end();
            // Only views lying directly in this view are removed; one that has since moved into
            // another container, such as the primary's, is left alone.
            if (!keep && VCState::view_(child) && VCState::view_(child)->superviewValue() == view) VCState::view_(child)->removeFromSuperview();
        }
        // Sent as a message so that a subclass's override also decides the layout.
        CGFloat width = objc::send(self, UISplitViewController::sel::primaryColumnWidth);
        CGFloat x = b.origin.x;
        for (size_t i = 0; i < shown.size(); ++i) {
            // While collapsed the list holds just filling_, which is null when there are no
            // columns.
            if (!shown[i]) continue;
            UIView* v = shown[i]->view();
            if (v->superviewValue() != view) view->addSubview(v);
            bool last = i + 1 == shown.size();
            // The last column takes what remains, never below zero. Three columns in 1000 points
            // get 320, 320 and 360; a single one gets the full width.
            CGFloat w = last ? std::max<CGFloat>(0, b.origin.x + b.size.width - x) : width;
            CGRect frame = CGRectMake(x, b.origin.y, w, b.size.height);
            if (!CGRectEqualToRect(v->frame(), frame)) v->setFrame(frame);
            x += w;
        }
    }

    static Ref<UISplitViewController> initWithStyle(UISplitViewController* self, long style) {
        Ref<UIViewController> me = objc::send(self, UIViewController::sel::initWithNibName_bundle, static_cast<NSString*>(nullptr), static_cast<NSBundle*>(nullptr));
        if (!me) return nullptr;
        self->style_ = style;
        return Ref<UISplitViewController>(self);
    }
    static Ref<UIViewController> initWithCoder(UISplitViewController* self, NSCoder* coder) {
        Ref<UIViewController> me = objc::sendSuper(self, UISplitViewController::class_(), UIViewController::sel::initWithCoder, coder);
        // A storyboard's "style" (unspecified, doubleColumn, tripleColumn) or an archive's key.
        for (NSString* key : {"UISplitViewControllerStyle"_ns, "style"_ns})
            if (me && coder && objc::send(coder, NSCoder::sel::containsValueForKey, key))
                self->style_ = objc::send(coder, NSCoder::sel::decodeIntegerForKey, key);
        return me;
    }
    static void loadView(UISplitViewController* self) {
        // Only a starting size; the autoresizing mask lets the view follow its superview
        // afterwards.
        CGRect r = UIScreen::mainScreen() ? UIScreen::mainScreen()->bounds() : CGRect{CGPointZero, uikit::kFallbackScreenSize};
        Ref<UIView> view = _UISplitViewControllerView::alloc()->initWithFrame(r);
        view->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        objc::send(self, UIViewController::sel::setView, view.get());
    }
    static long style(UISplitViewController* self) { return self->style_; }
    // For column styles this lists the navigation controllers shown, which may be wrappers;
    // viewControllerForColumn returns the controller as it was set.
    static Ref<NSArray> viewControllers(UISplitViewController* self) {
        std::vector<Ref<UIViewController>> shown = shownColumns(self);
        return arrayOf(shown);
    }
    static void setViewControllers(UISplitViewController* self, NSArray* vcs) {
        // Expanding first returns the pushed stacks to their owners while classic_ still names the
        // old controllers; after the list is replaced they could not be matched up.
        if (self->collapsed_ == 1) expand(self);
        for (auto& vc : self->classic_) release(self, vc);
        self->classic_.clear();
        if (vcs)
            for (auto* vc : vcs->of<UIViewController>())
                if (vc) self->classic_.emplace_back(vc);
        for (auto& vc : self->classic_) adopt(self, vc);
        // Back to undecided, so the next layout pass collapses the new controllers if the width is
        // compact.
        self->collapsed_ = -1;
        if (VCState::view_(self)) VCState::view_(self)->setNeedsLayout();
    }
    static void setViewController_forColumn(UISplitViewController* self, UIViewController* vc, long column) {
        if (self->style_ == UISplitViewControllerStyleUnspecified) return;
        if (self->collapsed_ == 1) expand(self);
        if (auto it = self->columns_.find(column); it != self->columns_.end()) {
            release(self, it->second.shown);
            self->columns_.erase(it);
        }
        if (vc) {
            Ref<UIViewController> shown(vc);
            // Columns other than the compact one need a navigation controller, since collapsing
            // pushes onto the primary's stack and takes the others' stacks. A plain V is stored as
            // controller V, shown inside a new navigation controller.
            if (column != UISplitViewControllerColumnCompact && !objc::dyn<N>(vc))
                shown = objc::init(N::alloc(), N::sel::initWithRootViewController, vc);
            self->columns_[column] = {Ref<UIViewController>(vc), shown};
            if (column != UISplitViewControllerColumnCompact) adopt(self, shown);
        }
        self->collapsed_ = -1;
        if (VCState::view_(self)) VCState::view_(self)->setNeedsLayout();
    }
    static UIViewController* viewControllerForColumn(UISplitViewController* self, long column) {
        auto it = self->columns_.find(column);
        return it == self->columns_.end() ? nullptr : it->second.controller.get();
    }
    static Ref<NSObject> delegate(UISplitViewController* self) { return self->delegate_.lock(); }
    static void setDelegate(UISplitViewController* self, id d) { self->delegate_ = static_cast<NSObject*>(d); }
    static bool isCollapsed(UISplitViewController* self) {
        // Before the first layout pass the answer comes from the traits, so callers get a sensible
        // result early.
        if (self->collapsed_ < 0) return compactWidth(self);
        return self->collapsed_ == 1;
    }
    static long displayMode(UISplitViewController* self) {
        if (objc::send(self, UISplitViewController::sel::isCollapsed)) return UISplitViewControllerDisplayModeSecondaryOnly;
        return self->style_ == UISplitViewControllerStyleTripleColumn ? UISplitViewControllerDisplayModeTwoBesideSecondary
                                                                       : UISplitViewControllerDisplayModeOneBesideSecondary;
    }
    static long preferredDisplayMode(UISplitViewController* self) { return self->preferredDisplayMode_; }
    static void setPreferredDisplayMode(UISplitViewController* self, long m) { self->preferredDisplayMode_ = m; }
    static CGFloat preferredPrimaryColumnWidth(UISplitViewController* self) { return self->preferredPrimaryWidth_; }
    static void setPreferredPrimaryColumnWidth(UISplitViewController* self, CGFloat w) {
        self->preferredPrimaryWidth_ = w;
        if (VCState::view_(self)) VCState::view_(self)->setNeedsLayout();
    }
    // A positive preferred width wins but is capped at the view's width: 500 in a 400-point view
    // gives 400. Zero or less selects the default, and without a view the fallback screen width
    // stands in.
    static CGFloat primaryColumnWidth(UISplitViewController* self) {
        CGFloat total = VCState::view_(self) ? VCState::view_(self)->bounds().size.width : uikit::kFallbackScreenSize.width;
        if (self->preferredPrimaryWidth_ > 0) return std::min(self->preferredPrimaryWidth_, total);
        return std::min(kPrimaryColumnWidth, total * kPrimaryColumnMaxFraction);
    }
    static void showDetailViewController_sender(UISplitViewController* self, UIViewController* vc, id) {
        if (!vc) return;
        if (objc::send(self, UISplitViewController::sel::isCollapsed)) {
            if (N* primary = primaryNavigation(self)) primary->pushViewController(vc, true);
            return;
        }
        if (self->style_ == UISplitViewControllerStyleUnspecified) {
            // Works on a copy, because the setter releases the controllers in classic_ and clears
            // it. [P, S] becomes [P, D] and [P] also becomes [P, D]; later entries are kept.
            std::vector<Ref<UIViewController>> list = self->classic_;
            if (list.size() > 1) list[1] = vc;
            else list.emplace_back(vc);
            objc::send(self, UISplitViewController::sel::setViewControllers, arrayOf(list));
        } else {
            objc::send(self, UISplitViewController::sel::setViewController_forColumn, vc, long(UISplitViewControllerColumnSecondary));
        }
    }
};

struct _UISplitViewControllerView::Impl {
    static void layoutSubviews(_UISplitViewControllerView* self) {
        objc::sendSuper(self, _UISplitViewControllerView::class_(), UIView::sel::layoutSubviews);
        // The cast gives null when the view's controller is not a split view controller, and then
        // nothing is arranged.
        if (auto* split = objc::dyn<UISplitViewController>(uikit::viewControllerForView(self))) UISplitViewController::Impl::arrange(split);
    }
};

OBJC_IMPLEMENTATION(_UISplitViewControllerView) {
    objc::methods(cls, {objc::method<&Impl::layoutSubviews>(UIView::sel::layoutSubviews)});
}

// Overrides of UIViewController methods name the inherited selector explicitly; the others use
// this class's own. A function not listed here, such as arrange or adopt, cannot be reached by a
// message.
OBJC_IMPLEMENTATION(UISplitViewController) {
    objc::methods(cls, {
        OBJC_METHOD(initWithStyle),
        objc::method<&Impl::initWithCoder>(UIViewController::sel::initWithCoder),
        objc::method<&Impl::loadView>(UIViewController::sel::loadView),
        OBJC_METHOD(style),
        OBJC_METHOD(viewControllers),
        OBJC_METHOD(setViewControllers),
        OBJC_METHOD(setViewController_forColumn),
        OBJC_METHOD(viewControllerForColumn),
        OBJC_METHOD(delegate),
        OBJC_METHOD(setDelegate),
        OBJC_METHOD(isCollapsed),
        OBJC_METHOD(displayMode),
        OBJC_METHOD(preferredDisplayMode),
        OBJC_METHOD(setPreferredDisplayMode),
        OBJC_METHOD(preferredPrimaryColumnWidth),
        OBJC_METHOD(setPreferredPrimaryColumnWidth),
        OBJC_METHOD(primaryColumnWidth),
        OBJC_METHOD(showDetailViewController_sender),
    });
}

struct UIViewController_UISplitViewController::Impl {
    static UISplitViewController* splitViewController(UIViewController* self) {
        // Starts at the parent, so a split view controller does not find itself, and the nearest
        // one wins when they are nested. A controller pushed onto the primary is still found, by
        // way of that navigation controller.
        for (Ref<UIViewController> p = VCState::parent_(self).lock(); p; p = VCState::parent_(p).lock())
            if (auto* split = objc::dyn<UISplitViewController>(p.get())) return split;
        return nullptr;
    }
};

OBJC_CATEGORY(UIViewController, UISplitViewController) {
    using Impl = UIViewController_UISplitViewController::Impl;
    using sel = UIViewController_UISplitViewController::sel;
    objc::methods(cls, {OBJC_METHOD(splitViewController)});
}
