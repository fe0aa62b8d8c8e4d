// UISearchBar and its own search field: the parts, their layout, typing and the delegate's messages.
#include "UIKit/UISearchBar.h"

#include "CoreGraphics/CGGeometry+Functions.h"
#include "UIKit/NSStringDrawing.h"
#include "UIKit/UIAppearance.h"
#include "UIKit/UIBars_internal.h"
#include "UIKit/UIBezierPath.h"
#include "UIKit/UIControlDrawing_internal.h"
#include "UIKit/UIFont.h"
#include "UIKit/UIGraphics.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UITextInput.h"
#include "UIKit/UIView_internal.h"

namespace {

using SB = UISearchBar;
using TF = _UISearchBarTextField;
namespace bars = uikit::bars;

// Used three ways in the bar's layout: the margin at either side, the gap between the field and
// the cancel button, and the side margins of the scope bar.
constexpr CGFloat kFieldInset = 8;
// Taken twice from bars::kScopeBarHeight to get the height of the drawn scope bar, so the height
// the search bar reserves stays larger than the track itself.
constexpr CGFloat kScopeSpacing = 4;
// The scope bar is drawn as the platform's segmented control.
constexpr CGFloat kScopeCornerRadius = 9;
// It also comes off the corner radius of the raised segment (9 - 2 = 7), so that its corners run
// parallel to the track's.
constexpr CGFloat kScopeSelectionInset = 2;
constexpr CGFloat kScopeDividerInset = 8;
constexpr CGFloat kScopeFontSize = 13;

// The field's messages that the platform's own search text field answers too.
const objc::Sel<void(id)> kSetFieldDelegate{"setDelegate:"};
// What a field's delegate answers (the search bar is its delegate).
const objc::Sel<bool(id)> kTextFieldShouldBeginEditing{"textFieldShouldBeginEditing:"};
// The search bar implements this and the selector above under these names, since a field sends
// them to its delegate by selector and not through UISearchBar's own selector table.
const objc::Sel<bool(id)> kTextFieldShouldReturn{"textFieldShouldReturn:"};

// Null answers false, so a weak reference that has just been locked can be passed without a check
// of its own.
bool answers(NSObject* o, const objc::SelBase& s) { return o && o->respondsToSelector(s.sel()); }

// The field may be a class other than _UISearchBarTextField; the message goes out by selector, so
// any field class that answers `text` works here.
Ref<NSString> fieldText(UIView* field) {
    return field ? Ref<NSString>(objc::send(static_cast<id>(field), TF::sel::text)) : nullptr;
}

}  // namespace

// The scope bar: the look of the platform's segmented control (a rounded track, the selected segment
// raised on it, a divider between two segments that are not next to the selection) behind the scope
// buttons, which show the titles (the label colour; semibold when selected) and take the taps.
class _UISearchBarScopeBar : public UIView {
    OBJC_CLASS(_UISearchBarScopeBar, UIView)
public:
    // Both values are copied in by showScope, which then asks for a redraw; writing them elsewhere
    // without setNeedsDisplay would leave the old picture on screen.
    size_t segments = 0;
    // Not checked against segments: an index that matches no segment simply raises none, and the
    // dividers are then drawn between all of them.
    long selected = 0;
};

struct _UISearchBarScopeBar::Impl {
    static void drawRect(_UISearchBarScopeBar* self, CGRect) {
        CGRect b = self->bounds();
        uikit::fillRoundedRect(b, kScopeCornerRadius, UIColor::tertiarySystemFillColor());
        // Without segments only the track is drawn, and the division below is never reached with
        // zero.
        if (!self->segments) return;
        CGFloat w = b.size.width / CGFloat(self->segments);
        // Each segment draws either its raised shape or the divider on its left edge. With 3
        // segments in 300 points and the first selected, segment 1 draws no divider because its
        // left neighbour is selected, and segment 2 draws one around x = 200.
        for (size_t i = 0; i < self->segments; ++i) {
            CGRect r = CGRectMake(w * CGFloat(i), 0, w, b.size.height);
            if (long(i) == self->selected) {
                uikit::fillRoundedRect(CGRectInset(r, kScopeSelectionInset, kScopeSelectionInset),
                                       kScopeCornerRadius - kScopeSelectionInset, UIColor::whiteColor());
            } else if (i > 0 && long(i) - 1 != self->selected) {
                // The half point shift centres the 1-point divider on the boundary between the two
                // segments.
                uikit::fillRoundedRect(CGRectMake(r.origin.x - 0.5, kScopeDividerInset, 1, b.size.height - 2 * kScopeDividerInset),
                                       0, UIColor::opaqueSeparatorColor());
            }
        }
    }
};

OBJC_IMPLEMENTATION(_UISearchBarScopeBar) {
    objc::methods(cls, {
        objc::method<&Impl::drawRect>(UIView::sel::drawRect),
    });
}

// UISearchBar ----------------------------------------------------------------------------------------

UISearchBar::~UISearchBar() = default;

// The owner's property and the search controller's wish are kept apart and either is enough, but
// without titles there is nothing to show, so the bar stays away and takes no height.
bool UISearchBar::showsScopeBarValue() const {
    return (showsScope_ || scopeByController_) && scopeTitles_ && scopeTitles_->count() > 0;
}

// The one source of the bar's height: sizeThatFits and intrinsicContentSize both answer it, so it
// must follow the same condition that showScope uses to add the scope bar.
CGFloat UISearchBar::heightValue() const { return bars::kSearchBarHeight + (showsScopeBarValue() ? bars::kScopeBarHeight : 0); }

// The controller's wishes live in their own flags, so that showsCancelButton and showsScopeBar go
// on answering what the owner set, and withdrawing the wish brings the owner's choice back.
void UISearchBar::setShownByController(bool cancel, bool scope, const uikit::Key&) {
    cancelByController_ = cancel;
    bool heightChanged = scopeByController_ != scope;
    scopeByController_ = scope;
    // Sends the unchanged property value: the setter stores it again and works out anew whether
    // the button shows, now with the controller's flag taken into account. The flag therefore has
    // to be set before this line.
    objc::send(this, UISearchBar::sel::setShowsCancelButton, showsCancel_);
    if (!heightChanged) return;
    objc::send(this, UISearchBar::sel::setShowsScopeBar, showsScope_);
    // The scope bar comes or goes: the bar holding this one, and its container, take the new height.
    setNeedsLayout();
    // Two levels are marked because the view holding this bar sizes it, and that view's own
    // container may have to give it more or less room.
    if (UIView* holder = superviewValue()) {
        holder->setNeedsLayout();
        if (UIView* container = holder->superviewValue()) container->setNeedsLayout();
    }
}

struct UISearchBar::Impl {
    // The list holds strong references to both receivers for the whole loop, so the second one
    // stays alive even if the first one's handler lets go of it. The delegate hears the message
    // before the controller.
    static void tell(SB* self, const objc::Sel<void(UISearchBar*)>& message) {
        for (Ref<NSObject> o : {self->delegate_.lock(), self->controller_.lock()})
            if (answers(o, message)) objc::send(o.get(), message, self);
    }
    // The field class is looked up by name at run time, so this code needs no link to it. When the
    // class is absent or is no UIView, which the code below relies on, the bar's own field takes
    // its place.
    static Ref<UIView> makeField() {
        Class cls = objc::objc_getClass("UISearchTextField");
        if (!cls || !objc::class_isSubclassOf(cls, UIView::class_())) cls = TF::class_();
        Ref<UIView> field = ref_cast<UIView>(objc::send(objc::allocInstance(cls), UIView::sel::initWithFrame, CGRectZero));
        return field;
    }
    // Builds all parts at once but adds only the background and the field. The cancel button and
    // the scope bar wait outside the hierarchy, and from then on their superview is the record of
    // whether they show.
    static Ref<UIView> initWithFrame(SB* self, CGRect frame) {
        Ref<UIView> me = objc::sendSuper(self, SB::class_(), UIView::sel::initWithFrame, frame);
        if (!me) return nullptr;
        // Added before the field so that it lies below it; the zero frames of all parts are
        // replaced in layoutSubviews.
        self->background_ = _UIBarBackground::alloc()->initWithFrame(CGRectZero);
        self->addSubview(self->background_);
        self->field_ = makeField();
        // Editing reaches the bar as control events. A field that is no UIControl gets no targets
        // here, and the bar then hears of its editing only through the delegate methods.
        if (auto* control = objc::dyn<UIControl>(self->field_.get())) {
            control->addTarget(self, UISearchBar::sel::_searchFieldEditingChanged, UIControlEventEditingChanged);
            control->addTarget(self, UISearchBar::sel::_searchFieldBeganEditing, UIControlEventEditingDidBegin);
            control->addTarget(self, UISearchBar::sel::_searchFieldEndedEditing, UIControlEventEditingDidEnd);
            control->addTarget(self, UISearchBar::sel::_searchFieldReturned, UIControlEventEditingDidEndOnExit);
        }
        // _UISearchBarTextField registers no setDelegate: in its own method list; it finds the bar
        // by walking up its superviews when it is about to begin editing.
        if (answers(self->field_, kSetFieldDelegate)) objc::send(self->field_.get(), kSetFieldDelegate, static_cast<id>(self));
        // A search field's return key searches: the keyboard shows "search" on it.
        if (answers(self->field_, UITextInputSels::setReturnKeyType))
            objc::send(self->field_.get(), UITextInputSels::setReturnKeyType, long(UIReturnKeySearch));
        self->addSubview(self->field_);
        self->cancelButton_ = UIButton::buttonWithType(UIButtonTypeSystem);
        self->cancelButton_->setTitle("Cancel"_ns, UIControlStateNormal);
        self->cancelButton_->addTarget(self, UISearchBar::sel::_cancelButtonTapped, UIControlEventTouchUpInside);
        // The scope bar draws a rounded track, so it is made clear and not opaque: the search
        // bar's background has to show through outside the corners.
        self->scopeBar_ = _UISearchBarScopeBar::alloc()->initWithFrame(CGRectZero);
        self->scopeBar_->setBackgroundColor(UIColor::clearColor());
        self->scopeBar_->setOpaque(false);
        uikit::applyAppearance(self, false);
        return me;
    }
    static void willMoveToWindow(SB* self, UIView* window) {
        objc::sendSuper(self, SB::class_(), UIView::sel::willMoveToWindow, window);
        // Runs again each time the bar enters a window, and is skipped when it leaves one (window
        // is null).
        if (window) uikit::applyAppearance(self, true);
    }

    // Values.
    static Ref<NSString> text(SB* self) { return fieldText(self->field_); }
    static void setText(SB* self, NSString* t) {
        objc::send(self->field_.get(), TF::sel::setText, t);  // the field tells the bar (editing changed)
        // _UISearchBarTextField sends its editing-changed event from setText:, which already
        // brings the bar to this handler. For another field class the bar calls it directly;
        // without the check the delegate would hear of one change twice.
        if (!objc::dyn<TF>(self->field_.get())) _searchFieldEditingChanged(self, nullptr);
    }
    static Ref<NSString> placeholder(SB* self) {
        return objc::send(self->field_.get(), TF::sel::placeholder);
    }
    static void setPlaceholder(SB* self, NSString* p) { objc::send(self->field_.get(), TF::sel::setPlaceholder, p); }
    static Ref<NSString> prompt(SB* self) { return self->prompt_; }
    static void setPrompt(SB* self, NSString* p) { self->prompt_ = p; }
    static Ref<NSObject> delegate(SB* self) { return self->delegate_.lock(); }
    // The reference is weak: the bar does not keep its delegate alive, and messages to one that is
    // gone are skipped.
    static void setDelegate(SB* self, id d) { self->delegate_ = static_cast<NSObject*>(d); }
    static bool showsCancelButton(SB* self) { return self->showsCancel_; }
    static void setShowsCancelButton(SB* self, bool shows) { objc::send(self, UISearchBar::sel::setShowsCancelButton_animated, shows, false); }
    // The animated flag is ignored, the button comes and goes at once. Passing false does not hide
    // it while the search controller still asks for it. All ways of showing the button end here,
    // so this is the place to change the rule.
    static void setShowsCancelButton_animated(SB* self, bool shows, bool) {
        self->showsCancel_ = shows;
        bool shown = shows || self->cancelByController_;
        if (shown && self->cancelButton_->superviewValue() != self) self->addSubview(self->cancelButton_);
        if (!shown) self->cancelButton_->removeFromSuperview();
        self->setNeedsLayout();
    }
    static Ref<NSArray> scopeButtonTitles(SB* self) { return self->scopeTitles_; }
    // Replaces all buttons instead of reusing them. The selected index is left as it was, so with
    // fewer titles it can point past the end, and then no segment is raised.
    static void setScopeButtonTitles(SB* self, NSArray* titles) {
        // The bar takes an array of its own, so that a caller who later changes a mutable array
        // cannot make the titles disagree with the buttons made from them.
        self->scopeTitles_ = titles ? NSArray::arrayWithArray(Ref<NSArray>(titles)) : nullptr;
        for (auto& b : self->scopeButtons_) b->removeFromSuperview();
        self->scopeButtons_.clear();
        if (self->scopeTitles_)
            for (auto* title : self->scopeTitles_->of<NSString>()) {
                Ref<UIButton> b = UIButton::buttonWithType(UIButtonTypeCustom);
                b->setTitle(Ref<NSString>(title), UIControlStateNormal);
                b->setTitleColor(UIColor::labelColor(), UIControlStateNormal);
                b->addTarget(self, UISearchBar::sel::_scopeButtonTapped, UIControlEventTouchUpInside);
                self->scopeBar_->addSubview(b);
                // The position in this vector is the scope index that taps report and layout uses,
                // so the order has to stay that of the titles.
                self->scopeButtons_.push_back(b);
            }
        // Called only after the buttons are rebuilt, because it reads their number and sets the
        // font and selection of each.
        showScope(self);
    }
    static long selectedScopeButtonIndex(SB* self) { return self->selectedScope_; }
    // Setting the index by code updates the look but sends the delegate nothing; only a tap on a
    // scope button does.
    static void setSelectedScopeButtonIndex(SB* self, long i) {
        self->selectedScope_ = i;
        showScope(self);
    }
    static bool showsScopeBar(SB* self) { return self->showsScope_; }
    static void setShowsScopeBar(SB* self, bool s) {
        self->showsScope_ = s;
        showScope(self);
    }
    // The scope bar shows under the field, its selected segment raised, its title semibold.
    static void showScope(SB* self) {
        // Every change to the titles, the selection or the visibility passes through here. It
        // brings three things in line with the stored values: whether the scope bar is in the
        // hierarchy, the state of each button, and the numbers that the track draws from.
        bool shown = self->showsScopeBarValue();
        if (shown && self->scopeBar_->superviewValue() != self) self->addSubview(self->scopeBar_);
        if (!shown) self->scopeBar_->removeFromSuperview();
        for (size_t i = 0; i < self->scopeButtons_.size(); ++i) {
            bool selected = long(i) == self->selectedScope_;
            self->scopeButtons_[i]->setSelected(selected);
            self->scopeButtons_[i]->titleLabel()->setFont(selected ? UIFont::systemFontOfSize(kScopeFontSize, UIFontWeightSemibold)
                                                                   : UIFont::systemFontOfSize(kScopeFontSize));
        }
        // The cast holds because initWithFrame creates scopeBar_ as this class and nothing else
        // assigns it here.
        auto* bar = static_cast<_UISearchBarScopeBar*>(self->scopeBar_.get());
        bar->segments = self->scopeButtons_.size();
        bar->selected = self->selectedScope_;
        bar->setNeedsDisplay();
        self->setNeedsLayout();
        // The bar's height may just have changed, and only the view that holds it can give it the
        // new one.
        if (UIView* s = self->superviewValue()) s->setNeedsLayout();
    }
    static long searchBarStyle(SB* self) { return self->style_; }
    static void setSearchBarStyle(SB* self, long s) { self->style_ = s; }
    static Ref<UIColor> barTintColor(SB* self) { return self->barTint_; }
    static void setBarTintColor(SB* self, UIColor* c) {
        self->barTint_ = c;
        self->setNeedsDisplay();
    }
    static long autocapitalizationType(SB* self) { return self->autocapitalization_; }
    static void setAutocapitalizationType(SB* self, long t) { self->autocapitalization_ = t; }
    static UIView* searchTextField(SB* self) { return self->field_.get(); }
    // Looks for exactly the given state: a state without an image of its own answers null and does
    // not fall back to the normal one.
    static Ref<UIImage> searchFieldBackgroundImageForState(SB* self, unsigned long state) {
        auto it = self->fieldImages_.find(state);
        return it == self->fieldImages_.end() ? nullptr : it->second;
    }
    static void setSearchFieldBackgroundImage_forState(SB* self, UIImage* image, unsigned long state) {
        if (image) self->fieldImages_[state] = image;
        else self->fieldImages_.erase(state);
        // Only the normal state's image is handed to the field; the others are kept to be read
        // back. A null image is passed on too, which makes _UISearchBarTextField draw its plain
        // rounded fill again.
        if (state == UIControlStateNormal && answers(self->field_, TF::sel::setBackground))
            objc::send(self->field_.get(), TF::sel::setBackground, image);
    }
    // Answers the button only while it is in the bar, although the object exists all along; null
    // therefore means that it is not shown.
    static UIButton* _cancelButton(SB* self) {
        return self->cancelButton_->superviewValue() == self ? self->cancelButton_.get() : nullptr;
    }
    static Ref<NSArray> _scopeButtons(SB* self) {
        return NSArray::arrayWithVector(NSArray::Items(self->scopeButtons_.begin(), self->scopeButtons_.end()));
    }

    // Events of the field and the buttons.
    static void _searchFieldEditingChanged(SB* self, id) {
        // The text is read back from the field rather than taken from the event, so the field must
        // store its new text before it sends the event. Receivers get an empty string in place of
        // null.
        Ref<NSString> t = fieldText(self->field_);
        Ref<NSString> shown = t ? t : NSStr("");
        for (Ref<NSObject> o : {self->delegate_.lock(), self->controller_.lock()})
            if (answers(o, UISearchBar::sel::searchBar_textDidChange)) objc::send(o.get(), UISearchBar::sel::searchBar_textDidChange, self, shown.get());
    }
    static void _searchFieldBeganEditing(SB* self, id) { tell(self, UISearchBar::sel::searchBarTextDidBeginEditing); }
    static void _searchFieldEndedEditing(SB* self, id) { tell(self, UISearchBar::sel::searchBarTextDidEndEditing); }
    static void _searchFieldReturned(SB* self, id) { tell(self, UISearchBar::sel::searchBarSearchButtonClicked); }
    static void _cancelButtonTapped(SB* self, id) { tell(self, UISearchBar::sel::searchBarCancelButtonClicked); }
    // Finds the index by comparing the sender with the buttons. A tap on the segment that is
    // already selected is reported as well.
    static void _scopeButtonTapped(SB* self, id sender) {
        for (size_t i = 0; i < self->scopeButtons_.size(); ++i)
            if (self->scopeButtons_[i].get() == sender) {
                // Stored and shown before anyone is told, so that a receiver that reads
                // selectedScopeButtonIndex in its handler gets the new value.
                self->selectedScope_ = long(i);
                showScope(self);
                for (Ref<NSObject> o : {self->delegate_.lock(), self->controller_.lock()})
                    if (answers(o, UISearchBar::sel::searchBar_selectedScopeButtonIndexDidChange))
                        objc::send(o.get(), UISearchBar::sel::searchBar_selectedScopeButtonIndexDidChange, self, long(i));
            }
    }
    // As the field's delegate.
    static bool textFieldShouldBeginEditing(SB* self, id) {
        // Only the delegate is asked, not the controller. Without a delegate, or with one that
        // does not implement the question, editing may begin.
        Ref<NSObject> d = self->delegate_.lock();
        return !answers(d, UISearchBar::sel::searchBarShouldBeginEditing) || objc::send(d.get(), UISearchBar::sel::searchBarShouldBeginEditing, self);
    }
    // The way in for a field that asks its delegate about the return key; _UISearchBarTextField
    // reports the key by a control event that leads to the same handler.
    static bool textFieldShouldReturn(SB* self, id field) {
        _searchFieldReturned(self, field);
        return true;
    }
    // The bar passes first-responder requests on to the field, which is the view that takes the
    // typing; the bar does not become first responder through this method.
    static bool becomeFirstResponder(SB* self) { return objc::send(self->field_.get(), UIResponder::sel::becomeFirstResponder); }
    static bool resignFirstResponder(SB* self) { return objc::send(self->field_.get(), UIResponder::sel::resignFirstResponder); }

    // Works from the outside in: the background over the whole bar, then the height of the field's
    // row, then the cancel button from the right, the field in what is left, and the scope bar
    // below the row.
    static void layoutSubviews(SB* self) {
        objc::sendSuper(self, SB::class_(), UIView::sel::layoutSubviews);
        CGRect b = self->bounds();
        self->background_->setFrame(b);
        uikit::keepSubviewAtBack(self, self->background_);
        // Goes by the hierarchy, not by the flags, so that the layout fits what is really in the
        // bar.
        bool scope = self->scopeBar_->superviewValue() == self;
        // The field's row leaves the scope bar its height where the bar was sized for both (a navigation
        // bar's search area is the shorter row).
        CGFloat above = scope && b.size.height - bars::kScopeBarHeight >= bars::kSearchAreaHeight ? b.size.height - bars::kScopeBarHeight
                                                                                                 : b.size.height;
        // The cap keeps the row at the top at its normal height when the bar is taller than it
        // needs to be.
        CGFloat fieldRow = std::min(above, bars::kSearchBarHeight);
        // The field, the cancel button and the scope bar keep inside the safe area's sides (a phone on its
        // side); the background spans the bar.
        CGRect inside = bars::insideSafeSides(self, b);
        // `right` moves left as parts are placed. With 320 points inside and a cancel button 50
        // wide it starts at 312, the button sits at 262, and the field then runs from 8 to 254,
        // 246 points wide.
        CGFloat left = inside.origin.x + kFieldInset, right = inside.origin.x + inside.size.width - kFieldInset;
        if (self->cancelButton_->superviewValue() == self) {
            CGSize s = bars::fittingSize(self->cancelButton_);
            right -= s.width;
            self->cancelButton_->setFrame(CGRectMake(right, (fieldRow - s.height) / 2, s.width, s.height));
            right -= kFieldInset;
        }
        CGFloat fieldHeight = std::min(bars::kSearchFieldHeight, fieldRow);
        // The width is kept from going negative when a narrow bar has no room beside the cancel
        // button. The field is centred in its row, and its height was limited to the row so that
        // it cannot stick out.
        self->field_->setFrame(CGRectMake(left, (fieldRow - fieldHeight) / 2, std::max<CGFloat>(0, right - left), fieldHeight));
        if (self->scopeBar_->superviewValue() != self) return;
        // Uses the full inner width and not `right`, since the cancel button narrows only the
        // field's row: 320 points inside give a scope bar of 304.
        self->scopeBar_->setFrame(CGRectMake(left, fieldRow, std::max<CGFloat>(0, inside.size.width - 2 * kFieldInset),
                                             bars::kScopeBarHeight - kScopeSpacing * 2));
        size_t n = self->scopeButtons_.size();
        // The same equal division that the scope bar's drawRect makes, so each button lies exactly
        // over its drawn segment (two buttons in 304 points get 152 each). No buttons give a width
        // of 0 instead of a division by zero.
        CGFloat w = n ? self->scopeBar_->bounds().size.width / CGFloat(n) : 0;
        for (size_t i = 0; i < n; ++i)
            self->scopeButtons_[i]->setFrame(CGRectMake(w * CGFloat(i), 0, w, self->scopeBar_->bounds().size.height));
    }
    static CGSize sizeThatFits(SB* self, CGSize s) { return CGSizeMake(s.width, self->heightValue()); }
    // The bar has a natural height but no natural width, so constraints or the container have to
    // supply the width.
    static CGSize intrinsicContentSize(SB* self) { return CGSizeMake(UIViewNoIntrinsicMetric, self->heightValue()); }

    static void registerValues(Class cls);
    static void registerEvents(Class cls);
};

// Binds the functions above to their selectors. A function added to Impl is reached by objc::send
// only once it is listed here or in registerEvents; helpers such as tell, makeField and showScope
// are called directly and need no entry.
void UISearchBar::Impl::registerValues(Class cls) {
    objc::methods(cls, {
        objc::method<&Impl::initWithFrame>(UIView::sel::initWithFrame),
        objc::method<&Impl::willMoveToWindow>(UIView::sel::willMoveToWindow),
        OBJC_METHOD(text),
        OBJC_METHOD(setText),
        OBJC_METHOD(placeholder),
        OBJC_METHOD(setPlaceholder),
        OBJC_METHOD(prompt),
        OBJC_METHOD(setPrompt),
        OBJC_METHOD(delegate),
        OBJC_METHOD(setDelegate),
        OBJC_METHOD(showsCancelButton),
        OBJC_METHOD(setShowsCancelButton),
        OBJC_METHOD(setShowsCancelButton_animated),
        OBJC_METHOD(scopeButtonTitles),
        OBJC_METHOD(setScopeButtonTitles),
        OBJC_METHOD(selectedScopeButtonIndex),
        OBJC_METHOD(setSelectedScopeButtonIndex),
        OBJC_METHOD(showsScopeBar),
        OBJC_METHOD(setShowsScopeBar),
        OBJC_METHOD(searchBarStyle),
        OBJC_METHOD(setSearchBarStyle),
        OBJC_METHOD(barTintColor),
        OBJC_METHOD(setBarTintColor),
        OBJC_METHOD(autocapitalizationType),
        OBJC_METHOD(setAutocapitalizationType),
        OBJC_METHOD(searchTextField),
        OBJC_METHOD(searchFieldBackgroundImageForState),
        OBJC_METHOD(setSearchFieldBackgroundImage_forState),
        OBJC_METHOD(_cancelButton),
        OBJC_METHOD(_scopeButtons),
    });
}

void UISearchBar::Impl::registerEvents(Class cls) {
    // The control events set up in initWithFrame arrive by these selectors, so an entry removed
    // here would leave its target action without a method.
    objc::methods(cls, {
        OBJC_METHOD(_searchFieldEditingChanged),
        OBJC_METHOD(_searchFieldBeganEditing),
        OBJC_METHOD(_searchFieldEndedEditing),
        OBJC_METHOD(_searchFieldReturned),
        OBJC_METHOD(_cancelButtonTapped),
        OBJC_METHOD(_scopeButtonTapped),
        objc::method<&Impl::textFieldShouldBeginEditing>(kTextFieldShouldBeginEditing),
        objc::method<&Impl::textFieldShouldReturn>(kTextFieldShouldReturn),
        objc::method<&Impl::becomeFirstResponder>(UIResponder::sel::becomeFirstResponder),
        objc::method<&Impl::resignFirstResponder>(UIResponder::sel::resignFirstResponder),
        objc::method<&Impl::layoutSubviews>(UIView::sel::layoutSubviews),
        objc::method<&Impl::sizeThatFits>(UIView::sel::sizeThatFits),
        objc::method<&Impl::intrinsicContentSize>(UIView::sel::intrinsicContentSize),
    });
}

OBJC_IMPLEMENTATION(UISearchBar) {
    Impl::registerValues(cls);
    Impl::registerEvents(cls);
}

// _UISearchBarTextField -------------------------------------------------------------------------------

struct _UISearchBarTextField::Impl {
    static Ref<UIView> initWithFrame(TF* self, CGRect frame) {
        Ref<UIView> me = objc::sendSuper(self, TF::class_(), UIView::sel::initWithFrame, frame);
        if (!me) return nullptr;
        // drawRect fills a rounded shape, or draws an image that may have clear parts, so the view
        // itself must let what is behind it show through.
        self->setBackgroundColor(UIColor::clearColor());
        self->setOpaque(false);
        return me;
    }
    // The common end of every text change, whether by code or by typing. Callers update text_
    // first, because the search bar reads it back while handling the event.
    static void changed(TF* self) {
        self->setNeedsDisplay();
        self->sendActionsForControlEvents(UIControlEventEditingChanged);
    }
    static Ref<NSString> text(TF* self) { return self->text_; }
    // Copies the string, so later changes to a mutable one do not reach the field. The event is
    // sent even when the new text equals the old.
    static void setText(TF* self, NSString* t) {
        self->text_ = t ? NSString::stringWithString(t) : nullptr;
        changed(self);
    }
    static Ref<NSString> placeholder(TF* self) { return self->placeholder_; }
    static void setPlaceholder(TF* self, NSString* p) {
        self->placeholder_ = p ? NSString::stringWithString(p) : nullptr;
        self->setNeedsDisplay();
    }
    static Ref<UIImage> background(TF* self) { return self->background_; }
    static void setBackground(TF* self, UIImage* i) {
        self->background_ = i;
        self->setNeedsDisplay();
    }
    static bool canBecomeFirstResponder(TF* self) { return self->isEnabled(); }
    // The enclosing search bar may refuse (its delegate's searchBarShouldBeginEditing:).
    static bool becomeFirstResponder(TF* self) {
        // A field already being edited answers at once, so neither the delegate is asked nor the
        // begin event sent a second time.
        if (self->isFirstResponder()) return true;
        // The nearest ancestor that implements the question decides, and the search stops there. A
        // field with no such ancestor may begin editing freely.
        for (UIView* v = self->superviewValue(); v; v = v->superviewValue())
            if (answers(v, kTextFieldShouldBeginEditing)) {
                if (!objc::send(v, kTextFieldShouldBeginEditing, static_cast<id>(self))) return false;
                break;
            }
        // The event follows only when the superclass has accepted, so a refused request leaves no
        // trace of editing having begun.
        if (!objc::sendSuper(self, TF::class_(), UIResponder::sel::becomeFirstResponder)) return false;
        self->sendActionsForControlEvents(UIControlEventEditingDidBegin);
        return true;
    }
    static bool resignFirstResponder(TF* self) {
        // Read before the superclass gives up the status, as it could not be told afterwards. It
        // keeps a field that was not being edited from sending an end event.
        bool was = self->isFirstResponder();
        if (!objc::sendSuper(self, TF::class_(), UIResponder::sel::resignFirstResponder)) return false;
        if (was) self->sendActionsForControlEvents(UIControlEventEditingDidEnd);
        return true;
    }
    // Typing: a line break is the return key.
    static void insertText(TF* self, NSString* typed) {
        if (!typed) return;
        std::string t = typed->utf8();
        // Only a string that is a single line break counts as the return key. It leaves the text
        // and the first-responder status alone and just reports the search. A longer string that
        // contains line breaks is inserted as it is.
        if (t == "\n" || t == "\r") {
            self->sendActionsForControlEvents(UIControlEventEditingDidEndOnExit);
            return;
        }
        std::string now = self->text_ ? self->text_->utf8() : "";
        // There is no insertion point: typed text is always added at the end, as deleteBackward
        // always removes from the end.
        self->text_ = NSStr(now + t);
        changed(self);
    }
    static void deleteBackward(TF* self) {
        // With empty text nothing is sent, and the subtraction below cannot wrap around.
        if (!self->text_ || !self->text_->length()) return;
        std::string now = self->text_->utf8();
        // Starts at the last byte and steps back over UTF-8 continuation bytes (10xxxxxx) to the
        // lead byte. For "aé", bytes 61 C3 A9, cut goes from 2 to 1 and "a" is left. Cutting off
        // just one byte would leave an invalid string.
        size_t cut = now.size() - 1;
        while (cut > 0 && (static_cast<unsigned char>(now[cut]) & 0xC0) == 0x80) --cut;  // one whole character
        self->text_ = NSStr(now.substr(0, cut));
        changed(self);
    }
    static bool hasText(TF* self) { return self->text_ && self->text_->length(); }
    static long returnKeyType(TF*) { return UIReturnKeySearch; }
    static void drawRect(TF* self, CGRect) {
        CGRect b = self->bounds();
        // A background image replaces the fill together with its rounded corners, so the image has
        // to bring its own shape.
        if (self->background_) {
            self->background_->drawInRect(b);
        } else {
            UIColor::systemFillColor()->setFill();
            UIBezierPath::bezierPathWithRoundedRect(b, 10)->fill();
        }
        Ref<UIImage> glass = UIImage::systemImageNamed("magnifyingglass"_ns, 15);
        // When the symbol cannot be had the width counts as 0 and the text moves left into its
        // place, starting at 14.
        CGFloat side = glass ? glass->size().width : 0;
        Ref<UIColor> glassColor = UIColor::secondaryLabelColor();
        if (glass) glass->imageWithTintColor(glassColor)->drawInRect(CGRectMake(8, (b.size.height - side) / 2, side, side));
        // Empty text is treated like null, so the placeholder comes back once the last character
        // is deleted. If there is no placeholder either, drawing ends after the magnifying glass.
        bool placeholder = !self->text_ || !self->text_->length();
        NSString* shown = placeholder ? self->placeholder_.get() : self->text_.get();
        if (!shown) return;
        Ref<UIFont> font = UIFont::systemFontOfSize(uikit::kSystemFontSize);
        Ref<UIColor> color = placeholder ? UIColor::placeholderTextColor() : UIColor::labelColor();
        Ref<NSDictionary> attrs = NSDictionary::dictionaryWithPairs({{NSFontAttributeName, font}, {NSForegroundColorAttributeName, color}});
        // Measured only to centre the line vertically: a text 20 points high in a field of 36
        // starts at y = 8. The width is not used, so long text is not shortened here.
        CGSize size = UIStringDrawing::sizeWithAttributes(shown, attrs);
        UIStringDrawing::drawAtPoint(shown, CGPointMake(8 + side + 6, (b.size.height - size.height) / 2), attrs);
    }
};

OBJC_IMPLEMENTATION(_UISearchBarTextField) {
    // The bar reaches the field through these selectors, whichever field class it holds, so their
    // names have to stay those that a search text field answers.
    objc::methods(cls, {
        objc::method<&Impl::initWithFrame>(UIView::sel::initWithFrame),
        OBJC_METHOD(text),
        OBJC_METHOD(setText),
        OBJC_METHOD(placeholder),
        OBJC_METHOD(setPlaceholder),
        OBJC_METHOD(background),
        OBJC_METHOD(setBackground),
        objc::method<&Impl::canBecomeFirstResponder>(UIResponder::sel::canBecomeFirstResponder),
        objc::method<&Impl::becomeFirstResponder>(UIResponder::sel::becomeFirstResponder),
        objc::method<&Impl::resignFirstResponder>(UIResponder::sel::resignFirstResponder),
        OBJC_METHOD(insertText),
        OBJC_METHOD(deleteBackward),
        OBJC_METHOD(hasText),
        objc::method<&Impl::returnKeyType>(UITextInputSels::returnKeyType),
        objc::method<&Impl::drawRect>(UIView::sel::drawRect),
    });
}
