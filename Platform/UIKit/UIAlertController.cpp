// UIAlertController and UIAlertAction: actions, the presentation with dimming, the alert's views and
// their layout, taps on actions (see UIAlertController.h).
#include "UIKit/UIAlertController.h"

#include <algorithm>
#include <cmath>

#include "CoreGraphics/CGGeometry+Functions.h"
#include "Foundation/NSError.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIControl.h"
#include "UIKit/UIFont.h"
#include "UIKit/UIKit_internal.h"
#include "UIKit/UILabel.h"
#include "UIKit/UIPresentationController.h"
#include "UIKit/UIScrollView.h"
#include "UIKit/UITextField.h"
#include "UIKit/UIWindow.h"

namespace uikit {
Ref<UIView> makeDimmingView(CGRect frame);
}  // namespace uikit

namespace {

using AC = UIAlertController;
using AA = UIAlertAction;

// The layout constants are in points, except the alpha. The kAlert values apply to the alert style
// and the kSheet values to the action sheet, but kAlertCornerRadius and kAlertSideMargin serve
// both.
constexpr CGFloat kAlertWidth = 270;
constexpr CGFloat kAlertCornerRadius = 14;
constexpr CGFloat kAlertSideMargin = 16;
constexpr CGFloat kAlertHeaderMargin = 20;
constexpr CGFloat kAlertTitleMessageGap = 2;
constexpr CGFloat kAlertTextFieldHeight = 24;
constexpr CGFloat kAlertTextFieldGap = 8;
constexpr CGFloat kAlertActionHeight = 44;
constexpr CGFloat kSheetActionHeight = 57;
// Serves three purposes in a sheet: the inset at each side, the least distance from the bottom
// edge, and the gap between the main box and the cancel box.
constexpr CGFloat kSheetMargin = 8;
constexpr CGFloat kSheetHeaderMargin = 14;
constexpr CGFloat kDimmingAlpha = 0.2;
// Thickness of the separator lines. It also takes up layout height, so a row under a separator
// starts half a point lower.
constexpr CGFloat kHairline = 0.5;

// Any style value other than UIAlertControllerStyleAlert is therefore laid out as an action sheet.
bool isAlert(AC* a) { return a->preferredStyle() == UIAlertControllerStyleAlert; }

}  // namespace

// The controls of the actions.
class _UIAlertControllerActionView : public UIControl {
    OBJC_CLASS(_UIAlertControllerActionView, UIControl)
public:
    struct sel : UIControl::sel {
        static inline const objc::Sel<Ref<UIAlertAction>()> action{"action"};
    };
    void setAction(UIAlertAction* a, const uikit::Key&) { action_ = a; }

private:
    // A strong reference: the row keeps its action alive, and the controller reads it back through
    // the `action` selector when the row is tapped.
    Ref<UIAlertAction> action_;
};

struct _UIAlertControllerActionView::Impl {
    static Ref<UIAlertAction> action(_UIAlertControllerActionView* self) { return self->action_; }
    // Calls the superclass first so that the control's own highlight state stays right, then shows
    // it as a grey row background. Passing null on release removes the background, so the box's
    // colour shows through again.
    static void setHighlighted(_UIAlertControllerActionView* self, bool h) {
        objc::sendSuper(self, _UIAlertControllerActionView::class_(), UIControl::sel::setHighlighted, h);
        self->setBackgroundColor(h ? UIColor::systemGray4Color() : nullptr);
    }
};

OBJC_IMPLEMENTATION(_UIAlertControllerActionView) {
    objc::methods(cls, {
        OBJC_METHOD(action),
        objc::method<&Impl::setHighlighted>(UIControl::sel::setHighlighted),
    });
}

// The scrolling parts of an alert: the header and the actions.
class _UIInterfaceActionGroupHeaderScrollView : public UIScrollView {
    OBJC_CLASS(_UIInterfaceActionGroupHeaderScrollView, UIScrollView)
};
OBJC_IMPLEMENTATION(_UIInterfaceActionGroupHeaderScrollView) {}

class _UIInterfaceActionRepresentationsSequenceView : public UIScrollView {
    OBJC_CLASS(_UIInterfaceActionRepresentationsSequenceView, UIScrollView)
};
OBJC_IMPLEMENTATION(_UIInterfaceActionRepresentationsSequenceView) {}

// The alert's view: its boxes, header and actions.
class _UIAlertControllerView : public UIView {
    OBJC_CLASS(_UIAlertControllerView, UIView)
public:
    struct sel : UIView::sel {
        static inline const objc::Sel<void()> _reload{"_reload"};
    };
    void setController(UIAlertController* c, const uikit::Key&) { controller_ = c; }

private:
    // Weak because the controller holds this view as its own view; a strong reference back would
    // keep both alive for good. The methods that use it lock it first and do nothing once it is
    // gone.
    Weak<UIAlertController> controller_;
    // box_ holds the header and the action rows. cancelBox_ is created only for an action sheet
    // with a cancel action and otherwise stays null.
    Ref<UIView> box_, cancelBox_;
    Ref<UIScrollView> header_, actionsView_;
    Ref<UILabel> titleLabel_, messageLabel_;
    // One row per action, in the order of the controller's actions array, with the cancel row
    // included wherever it was added. layoutSubviews decides the order on screen.
    std::vector<Ref<_UIAlertControllerActionView>> actionViews_;
    // The separators made by the last layout pass, kept so that the next pass can remove them
    // before adding new ones.
    std::vector<Ref<UIView>> separators_;
};

namespace {

// Masking to the bounds clips the square-cornered scroll views and the highlighted rows to the
// rounded corners.
Ref<UIView> makeBox() {
    Ref<UIView> box = UIView::alloc()->initWithFrame(CGRectZero);
    box->setBackgroundColor(UIColor::secondarySystemBackgroundColor());
    box->layer()->setCornerRadius(kAlertCornerRadius);
    box->layer()->setMasksToBounds(true);
    return box;
}

Ref<UIView> makeSeparator() {
    Ref<UIView> line = UIView::alloc()->initWithFrame(CGRectZero);
    line->setBackgroundColor(UIColor::separatorColor());
    return line;
}

}  // namespace

struct _UIAlertControllerView::Impl {
    using V = _UIAlertControllerView;
    // Makes a centred label that wraps onto as many lines as it needs, which place() relies on to
    // measure the height. Action rows set the line count back to 1 afterwards.
    static Ref<UILabel> label(CGFloat size, UIFontWeight weight, const Ref<UIColor>& color) {
        Ref<UILabel> l = ref_cast<UILabel>(UILabel::alloc()->initWithFrame(CGRectZero));
        l->setFont(UIFont::systemFontOfSize(size, weight));
        l->setTextColor(color);
        l->setTextAlignment(1);
        l->setNumberOfLines(0);
        return l;
    }
    // Rebuilds the whole view tree from the controller's current state instead of patching it. It
    // only creates and fills the views, with zero frames; layoutSubviews gives them their
    // positions later.
    static void _reload(V* self) {
        Ref<AC> c = self->controller_.lock();
        if (!c) return;
        // Removing the two boxes takes the old header, rows and separators off screen with them,
        // since all of those are descendants of a box. On the first call both are null.
        for (UIView* v : {self->box_.get(), self->cancelBox_.get()})
            if (v) v->removeFromSuperview();
        self->actionViews_.clear();
        self->separators_.clear();
        bool alert = isAlert(c);
        self->box_ = makeBox();
        self->addSubview(self->box_);
        self->header_ = ref_cast<UIScrollView>(_UIInterfaceActionGroupHeaderScrollView::alloc()->initWithFrame(CGRectZero));
        self->actionsView_ = ref_cast<UIScrollView>(_UIInterfaceActionRepresentationsSequenceView::alloc()->initWithFrame(CGRectZero));
        self->box_->addSubview(self->header_);
        self->box_->addSubview(self->actionsView_);
        // A null title or message gets no label at all, and layoutHeader then leaves out its
        // height and the gap between the two. An empty but non-null string still gets a label.
        Ref<NSString> title = c->title(), message = objc::send(c.get(), UIAlertController::sel::message);
        self->titleLabel_ = title ? label(alert ? 17 : 13, UIFontWeightSemibold, alert ? UIColor::labelColor() : UIColor::secondaryLabelColor())
                                  : nullptr;
        if (self->titleLabel_) {
            self->titleLabel_->setText(title);
            self->header_->addSubview(self->titleLabel_);
        }
        self->messageLabel_ = message ? label(13, UIFontWeightRegular, alert ? UIColor::labelColor() : UIColor::secondaryLabelColor())
                                      : nullptr;
        if (self->messageLabel_) {
            self->messageLabel_->setText(message);
            self->header_->addSubview(self->messageLabel_);
        }
        // The text fields belong to the controller and outlive a reload. Adding them to the new
        // header moves them out of the old one, so text already typed is kept.
        if (alert)
            for (auto* f : c->textFields()->of<UITextField>())
                if (f) self->header_->addSubview(f);
        Ref<UIAlertAction> preferred = objc::send(c.get(), UIAlertController::sel::preferredAction);
        bool anyCancel = false;
        for (auto* a : c->actions()->of<UIAlertAction>()) anyCancel = anyCancel || a->style() == UIAlertActionStyleCancel;
        for (auto* a : c->actions()->of<UIAlertAction>()) {
            Ref<_UIAlertControllerActionView> v =
                ref_cast<_UIAlertControllerActionView>(_UIAlertControllerActionView::alloc()->initWithFrame(CGRectZero));
            v->setAction(a, uikit::key);
            // In an alert the preferred action takes the emphasis away from the cancel action:
            // with "OK" preferred, "OK" is semibold and "Cancel" regular; with none preferred,
            // "Cancel" is semibold.
            bool emphasised = preferred ? preferred.get() == a : (alert && a->style() == UIAlertActionStyleCancel);
            // In a sheet this replaces the result above, so the cancel action is the emphasised
            // one whatever the preferred action is.
            if (!alert) emphasised = a->style() == UIAlertActionStyleCancel;
            // The disabled state is tested first, so a disabled destructive action is grey and not
            // red. The tint is read from this view, and the colour is fixed in the label until the
            // next reload.
            Ref<UIColor> color = !a->isEnabled() ? UIColor::tertiaryLabelColor()
                                 : a->style() == UIAlertActionStyleDestructive ? UIColor::systemRedColor()
                                                                                : Ref<UIColor>(objc::send(self, UIView::sel::tintColor));
            Ref<UILabel> l = label(alert ? 17 : 20, emphasised ? UIFontWeightSemibold : UIFontWeightRegular, color);
            l->setText(a->title());
            l->setNumberOfLines(1);
            // The row and its label both start at zero size, so when layoutSubviews sizes the row,
            // for example to 270 x 44, the flexible width and height stretch the label to fill it.
            l->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
            v->addSubview(l);
            v->setEnabled(a->isEnabled());
            // The row stands as one accessibility element that speaks the action's title.
            v->setIsAccessibilityElement(true);
            Ref<NSString> t = a->title();
            v->setAccessibilityLabel(t);
            // Touches go to the controller and not to the action itself, because the alert has to
            // be dismissed before the handler may run.
            v->addTarget(c.get(), UIAlertController::sel::_actionViewTapped.sel(), UIControlEventTouchUpInside);
            // Only a sheet moves the cancel row to a box of its own; in an alert it sits among the
            // other rows in actionsView_.
            bool separateCancel = !alert && a->style() == UIAlertActionStyleCancel;
            if (separateCancel) {
                self->cancelBox_ = makeBox();
                self->addSubview(self->cancelBox_);
                self->cancelBox_->addSubview(v);
            } else {
                self->actionsView_->addSubview(v);
            }
            self->actionViews_.push_back(v);
        }
        (void)anyCancel;
        // The new views have no frames yet, so a layout pass must follow each reload.
        self->setNeedsLayout();
    }
    // Sizes a label to the width (height of its wrapped text).
    static CGFloat place(UILabel* l, CGFloat x, CGFloat y, CGFloat width) {
        // The height is rounded up so that a fractional text height cannot cut off the last line:
        // a measured 20.3 gives a frame 21 high. The same rounded value is returned, so the
        // caller's running y matches the frame.
        CGSize s = l->sizeThatFits(CGSizeMake(width, 0));
        l->setFrame(CGRectMake(x, y, width, std::ceil(s.height)));
        return std::ceil(s.height);
    }
    // Stacks the title, message and fields downwards and returns the header's height. In an alert
    // with a title 21 high and a message 16 high, y runs 20 + 21 + 2 + 16 = 59, and the bottom
    // margin makes 79. The inner width is 270 - 2 * 16 = 238.
    static CGFloat layoutHeader(V* self, AC* c, CGFloat width, bool alert) {
        CGFloat y = (self->titleLabel_ || self->messageLabel_) ? (alert ? kAlertHeaderMargin : kSheetHeaderMargin) : 0;
        CGFloat side = kAlertSideMargin, inner = width - 2 * side;
        if (self->titleLabel_) y += place(self->titleLabel_, side, y, inner);
        if (self->messageLabel_) {
            if (self->titleLabel_) y += kAlertTitleMessageGap;
            y += place(self->messageLabel_, side, y, inner);
        }
        Ref<NSArray> fields = alert ? c->textFields() : NSArray::array();
        // This margin separates the fields from the text, and serves as the top margin when there
        // is no title or message, since y is still 0 then.
        if (fields->count()) y += kAlertHeaderMargin;
        for (auto* f : fields->of<UITextField>()) {
            f->setFrame(CGRectMake(side, y, inner, kAlertTextFieldHeight));
            y += kAlertTextFieldHeight + kAlertTextFieldGap;
        }
        // The loop adds a gap after each field, so the one after the last field is taken back. One
        // field below text ending at 59 gives 59 + 20 + 24 + 8 - 8 = 103, and 123 with the bottom
        // margin.
        if (fields->count()) y -= kAlertTextFieldGap;
        // A header with no content keeps height 0 instead of two bare margins; the row layout
        // tests for that 0 to leave out the first separator.
        if (y > 0) y += alert ? kAlertHeaderMargin : kSheetHeaderMargin;
        self->header_->setFrame(CGRectMake(0, 0, width, y));
        objc::send(self->header_.get(), UIScrollView::sel::setContentSize, CGSizeMake(width, y));
        return y;
    }
    // Every separator must be made through here, since layoutSubviews removes only those recorded
    // in separators_. The rectangle is in the coordinates of `into`.
    static void addSeparator(V* self, UIView* into, CGRect r) {
        Ref<UIView> line = makeSeparator();
        line->setFrame(r);
        into->addSubview(line);
        self->separators_.push_back(line);
    }
    // Places everything from the current bounds and safe area. It may run many times between
    // reloads, so it moves the existing rows but discards and remakes the separators, whose number
    // and position depend on the arrangement chosen.
    static void layoutSubviews(V* self) {
        objc::sendSuper(self, V::class_(), UIView::sel::layoutSubviews);
        Ref<AC> c = self->controller_.lock();
        if (!c || !self->box_) return;
        for (auto& s : self->separators_) s->removeFromSuperview();
        self->separators_.clear();
        CGRect b = self->bounds();
        UIEdgeInsets safe = self->safeAreaInsets();
        bool alert = isAlert(c);
        // The view is created with a zero frame, for which a sheet's width would come out as -16;
        // the lower limit turns that into 0. With bounds 390 wide and no side insets the width is
        // 374.
        CGFloat width = alert ? kAlertWidth : std::max<CGFloat>(0, b.size.width - 2 * kSheetMargin - safe.left - safe.right);
        CGFloat headerHeight = layoutHeader(self, c, width, alert);
        // Splits the rows into cancel and other actions, keeping the order within each group.
        // addAction allows one cancel action, so `cancel` holds at most one row.
        std::vector<_UIAlertControllerActionView*> main, cancel;
        for (auto& v : self->actionViews_) {
            Ref<UIAlertAction> a = objc::send(v.get(), _UIAlertControllerActionView::sel::action);
            bool isCancel = a && a->style() == UIAlertActionStyleCancel;
            (isCancel ? cancel : main).push_back(v.get());
        }
        CGFloat rowHeight = alert ? kAlertActionHeight : kSheetActionHeight;
        CGFloat actionsHeight = 0;
        // The count includes the cancel action, and two ordinary actions are also put side by
        // side, in the order they were added.
        if (alert && self->actionViews_.size() == 2) {
            // Side by side, the cancel action on the left.
            std::vector<_UIAlertControllerActionView*> order = cancel;
            order.insert(order.end(), main.begin(), main.end());
            CGFloat half = width / 2;
            // With a width of 270 the rows start at x = 0 and x = 135, each 135 wide, just below
            // the top hairline. The vertical line is centred on the seam, from 134.75 to 135.25.
            for (size_t i = 0; i < order.size(); ++i) order[i]->setFrame(CGRectMake(i * half, kHairline, half, rowHeight));
            addSeparator(self, self->actionsView_, CGRectMake(half - kHairline / 2, 0, kHairline, rowHeight + kHairline));
            addSeparator(self, self->actionsView_, CGRectMake(0, 0, width, kHairline));
            actionsHeight = rowHeight + kHairline;
        } else {
            // For a sheet the cancel row is left out of this stack, because it is placed in
            // cancelBox_ further down.
            std::vector<_UIAlertControllerActionView*> order = main;
            if (alert) order.insert(order.end(), cancel.begin(), cancel.end());
            CGFloat y = 0;
            for (auto* v : order) {
                // The first row gets a line above it only when there is a header to separate it
                // from. Two 57-point rows take 0.5 + 57 + 0.5 + 57 = 115 points under a header,
                // and 114.5 without one.
                if (y > 0 || headerHeight > 0) addSeparator(self, self->actionsView_, CGRectMake(0, y, width, kHairline));
                y += (y > 0 || headerHeight > 0) ? kHairline : 0;
                v->setFrame(CGRectMake(0, y, width, rowHeight));
                y += rowHeight;
            }
            actionsHeight = y;
        }
        self->actionsView_->setFrame(CGRectMake(0, headerHeight, width, actionsHeight));
        objc::send(self->actionsView_.get(), UIScrollView::sel::setContentSize, CGSizeMake(width, actionsHeight));
        CGFloat boxHeight = headerHeight + actionsHeight;
        if (alert) {
            // Rounding to whole points keeps the box's edges off fractional positions: bounds 393
            // wide give 61.5, which becomes 62.
            CGFloat x = std::round((b.size.width - width) / 2);
            // Centres the box in the height between the safe area's top and bottom, not in the
            // full bounds, so unequal insets shift it.
            CGFloat y = std::round(safe.top + (b.size.height - safe.top - safe.bottom - boxHeight) / 2);
            self->box_->setFrame(CGRectMake(x, y, width, boxHeight));
            return;
        }
        // The larger of the two is used, not their sum: with a bottom inset of 34 the sheet ends
        // 34 points above the edge, and with no inset 8 points above it.
        CGFloat bottom = b.size.height - std::max(safe.bottom, kSheetMargin);
        // A sheet is built from the bottom up, so the cancel box comes first and raises `bottom`
        // for the main box. From a bottom of 766 the cancel box spans 709 to 766, and the main box
        // then ends at 766 - 57 - 8 = 701.
        if (self->cancelBox_ && !cancel.empty()) {
            cancel[0]->setFrame(CGRectMake(0, 0, width, rowHeight));
            self->cancelBox_->setFrame(CGRectMake(kSheetMargin + safe.left, bottom - rowHeight, width, rowHeight));
            bottom -= rowHeight + kSheetMargin;
        }
        self->box_->setFrame(CGRectMake(kSheetMargin + safe.left, bottom - boxHeight, width, boxHeight));
        // A sheet with just a cancel action and no title or message has nothing to show in the
        // main box.
        self->box_->setHidden(boxHeight <= 0);
    }
};

OBJC_IMPLEMENTATION(_UIAlertControllerView) {
    objc::methods(cls, {
        OBJC_METHOD(_reload),
        objc::method<&Impl::layoutSubviews>(UIView::sel::layoutSubviews),
    });
}

// The alert's presentation: dimming behind it, the presenting window's tint dimmed meanwhile.
class _UIAlertControllerPresentationController : public UIPresentationController {
    OBJC_CLASS(_UIAlertControllerPresentationController, UIPresentationController)

private:
    Ref<UIView> dimming_;
    // Weak, so that an alert does not keep a window alive; the window may be gone by the time the
    // dismissal ends.
    Weak<UIWindow> dimmedWindow_;
    // What dismissalTransitionDidEnd writes back to the window. It means something only while
    // dimmedWindow_ is set.
    long previousTintMode_ = UIViewTintAdjustmentModeAutomatic;
};

struct _UIAlertControllerPresentationController::Impl {
    using P = _UIAlertControllerPresentationController;
    // Sets up the dimming before the alert appears; dismissalTransitionDidEnd undoes it. Without a
    // container nothing is changed, and the clean-up then finds null members and does nothing.
    static void presentationTransitionWillBegin(P* self) {
        UIView* container = self->containerView();
        if (!container) return;
        self->dimming_ = uikit::makeDimmingView(container->bounds());
        self->dimming_->setBackgroundColor(UIColor::colorWithWhite(0, kDimmingAlpha));
        // Index 0 puts the dimming behind the other views in the container, so the alert is drawn
        // above it.
        container->insertSubviewAtIndex(self->dimming_, 0);
        if (UIWindow* window = container->windowValue()) {
            // The mode must be read before the window is dimmed below, or the dimmed mode itself
            // would be saved as the one to restore. A window that another alert has already dimmed
            // reads as dimmed and is put back to that.
            long mode = window->tintAdjustmentMode();
            // A window's automatic mode reads as normal.
            self->previousTintMode_ = mode == UIViewTintAdjustmentModeNormal ? UIViewTintAdjustmentModeAutomatic : mode;
            self->dimmedWindow_ = window;
            window->setTintAdjustmentMode(UIViewTintAdjustmentModeDimmed);
        }
    }
    static void dismissalTransitionDidEnd(P* self, bool completed) {
        // A dismissal that was cancelled leaves the alert on screen, so its dimming view and the
        // window's dimmed tint must stay.
        if (!completed) return;
        if (Ref<UIWindow> window = self->dimmedWindow_.lock()) window->setTintAdjustmentMode(self->previousTintMode_);
        self->dimmedWindow_ = nullptr;
        if (self->dimming_) self->dimming_->removeFromSuperview();
        self->dimming_ = nullptr;
    }
    // The presenter's view has to remain in place, because it is seen through the translucent
    // dimming.
    static bool shouldRemovePresentersView(P*) { return NO; }
    // The alert's view fills the whole container; its own layoutSubviews places the visible boxes
    // inside it.
    static CGRect frameOfPresentedViewInContainerView(P* self) {
        UIView* container = self->containerView();
        return container ? container->bounds() : CGRectZero;
    }
};

OBJC_IMPLEMENTATION(_UIAlertControllerPresentationController) {
    using PS = UIPresentationController::sel;
    objc::methods(cls, {
        objc::method<&Impl::presentationTransitionWillBegin>(PS::presentationTransitionWillBegin),
        objc::method<&Impl::dismissalTransitionDidEnd>(PS::dismissalTransitionDidEnd),
        objc::method<&Impl::shouldRemovePresentersView>(PS::shouldRemovePresentersView),
        objc::method<&Impl::frameOfPresentedViewInContainerView>(PS::frameOfPresentedViewInContainerView),
    });
}

// UIAlertAction ------------------------------------------------------------------------------------

struct UIAlertAction::Impl {
    // `self` is the class that received the message, so a subclass gets an instance of itself. The
    // title is taken through stringWithString, so later changes to a mutable string do not reach
    // the action.
    static Ref<AA> actionWithTitle_style_handler(id self, NSString* title, long style, UIAlertActionHandler handler) {
        Ref<AA> a = objc::ref_cast<AA>(objc::newInstance(static_cast<Class>(self)));
        a->title_ = title ? NSString::stringWithString(title) : nullptr;
        a->style_ = style;
        a->handler_ = std::move(handler);
        return a;
    }
    static Ref<NSString> title(AA* self) { return self->title_; }
    static long style(AA* self) { return self->style_; }
    static bool isEnabled(AA* self) { return self->enabled_; }
    static void setEnabled(AA* self, bool e) { self->enabled_ = e; }
    // The local reference and the copied function keep the action and its closure alive until the
    // handler returns, even if the handler drops the last other reference to the alert.
    static void _performHandler(AA* self) {
        Ref<AA> keep(self);
        if (self->handler_) {
            UIAlertActionHandler h = self->handler_;
            h(self);
        }
    }
};

OBJC_IMPLEMENTATION(UIAlertAction) {
    objc::methods(cls, {
        OBJC_CLASS_METHOD(actionWithTitle_style_handler),
        OBJC_METHOD(title),
        OBJC_METHOD(style),
        OBJC_METHOD(isEnabled),
        OBJC_METHOD(setEnabled),
        OBJC_METHOD(_performHandler),
    });
}

// UIAlertController --------------------------------------------------------------------------------

struct UIAlertController::Impl {
    // Creates the controller with empty arrays and selects the custom modal style, through which
    // the presentation uses the controller's own presentationController and its dimming.
    static Ref<AC> alertControllerWithTitle_message_preferredStyle(id self, NSString* title, NSString* message, long style) {
        Ref<AC> a = objc::ref_cast<AC>(objc::newInstance(static_cast<Class>(self)));
        a->actions_ = NSMutableArray::array();
        a->textFields_ = NSMutableArray::array();
        a->style_ = style;
        a->message_ = message ? NSString::stringWithString(message) : nullptr;
        a->setTitle(title);
        objc::send(a.get(), UIViewController::sel::setModalPresentationStyle, static_cast<long>(UIModalPresentationCustom));
        return a;
    }
    // Brings the view up to date after a change of state. It does not force the view to load:
    // before loading there is nothing to refresh, and loadView does the first _reload from
    // whatever state has gathered by then.
    static void reloadView(AC* self) {
        if (Ref<UIView> v = self->viewIfLoaded()) objc::send(v.get(), _UIAlertControllerView::sel::_reload);
    }
    static Ref<NSString> message(AC* self) { return self->message_; }
    static void setMessage(AC* self, NSString* m) {
        self->message_ = m ? NSString::stringWithString(m) : nullptr;
        reloadView(self);
    }
    static long preferredStyle(AC* self) { return self->style_; }
    static void addAction(AC* self, UIAlertAction* a) {
        if (!a) NSException::raise(NSInvalidArgumentException, "An alert action cannot be nil");
        // The arrays are null in a controller that was not made by the factory method, so they are
        // created on first use; the getters return an empty array in that case.
        if (!self->actions_) self->actions_ = NSMutableArray::array();
        // The check runs before the action is added, so a refused second cancel action does not
        // end up in the array.
        if (a->style() == UIAlertActionStyleCancel)
            for (auto* other : self->actions_->of<UIAlertAction>())
                if (other->style() == UIAlertActionStyleCancel)
                    NSException::raise(NSInternalInconsistencyException,
                                       "UIAlertController can only have one action with a style of UIAlertActionStyleCancel");
        self->actions_->addObject(Ref<objc_object>(a));
        reloadView(self);
    }
    // Hands out a copy, so a caller can keep or walk the array while further actions are added.
    static Ref<NSArray> actions(AC* self) {
        return self->actions_ ? NSArray::arrayWithArray(Ref<NSArray>(self->actions_.get())) : NSArray::array();
    }
    static Ref<UIAlertAction> preferredAction(AC* self) { return self->preferredAction_.lock(); }
    // Accepts only an action already added, compared by identity and not by title, so addAction
    // must come first. Null clears the preference. The reference is weak; the actions array is
    // what keeps the action alive.
    static void setPreferredAction(AC* self, UIAlertAction* a) {
        if (a && (!self->actions_ || self->actions_->indexOfObjectIdenticalTo(a) == NSNotFound))
            NSException::raise(NSInternalInconsistencyException, "The preferred action must be one of the alert's actions");
        self->preferredAction_ = a;
        reloadView(self);
    }
    static void addTextFieldWithConfigurationHandler(AC* self, std::function<void(UITextField*)> configure) {
        if (self->style_ != UIAlertControllerStyleAlert)
            NSException::raise(NSInternalInconsistencyException, "Text fields can only be added to an alert controller of style UIAlertControllerStyleAlert");
        Ref<UITextField> f = ref_cast<UITextField>(UITextField::alloc()->initWithFrame(CGRectZero));
        f->setBorderStyle(UITextBorderStyleRoundedRect);
        if (!self->textFields_) self->textFields_ = NSMutableArray::array();
        // The field joins the array before the handler configures it, so the handler already finds
        // it in textFields. It enters the view only with the reload that follows.
        self->textFields_->addObject(f);
        if (configure) configure(f);
        reloadView(self);
    }
    static Ref<NSArray> textFields(AC* self) {
        return self->textFields_ ? NSArray::arrayWithArray(Ref<NSArray>(self->textFields_.get())) : NSArray::array();
    }
    // The order matters: _reload does nothing without a controller, and it reads the view's tint
    // colour for the action titles, so both the controller and the tint mode must be set before
    // it.
    static void loadView(AC* self) {
        Ref<_UIAlertControllerView> v = ref_cast<_UIAlertControllerView>(_UIAlertControllerView::alloc()->initWithFrame(CGRectZero));
        v->setController(self, uikit::key);
        // An explicit normal mode stops this view from following the window, which is dimmed while
        // the alert is up; otherwise the alert's own titles would turn grey.
        v->setTintAdjustmentMode(UIViewTintAdjustmentModeNormal);
        objc::send(self, UIViewController::sel::setView, static_cast<UIView*>(v.get()));
        objc::send(v.get(), _UIAlertControllerView::sel::_reload);
    }
    // Created on first request and then kept, because the same object must see both the beginning
    // and the end of the presentation: it carries the dimming view and the saved tint mode between
    // them. The presenting controller is not known yet, so null is passed for it.
    static Ref<UIPresentationController> presentationController(AC* self) {
        if (!self->presentationController_) {
            Ref<UIPresentationController> pc = ref_cast<UIPresentationController>(
                objc::init(_UIAlertControllerPresentationController::alloc(),
                           UIPresentationController::sel::initWithPresentedViewController_presentingViewController, self,
                           static_cast<UIViewController*>(nullptr)));
            self->presentationController_ = pc;
        }
        return ref_cast<UIPresentationController>(self->presentationController_);
    }
    static void _actionViewTapped(AC* self, id sender) {
        auto* view = objc::dyn<_UIAlertControllerActionView>(static_cast<NSObject*>(sender));
        Ref<UIAlertAction> action = view ? objc::send(view, _UIAlertControllerActionView::sel::action) : nullptr;
        // Asks the action itself, since the row's enabled flag was only copied from it at the last
        // reload. A sender that is not an action row yields no action and is ignored.
        if (!action || !action->isEnabled()) return;
        Ref<AC> keep(self);
        // The handler runs from the completion block, after the alert is gone, so it can present
        // something else. The block holds the action strongly, as the alert and its rows may be
        // released by then.
        self->dismissViewControllerAnimated(true, [action] { objc::send(action.get(), UIAlertAction::sel::_performHandler); });
    }
};

OBJC_IMPLEMENTATION(UIAlertController) {
    objc::methods(cls, {
        OBJC_CLASS_METHOD(alertControllerWithTitle_message_preferredStyle),
        OBJC_METHOD(message),
        OBJC_METHOD(setMessage),
        OBJC_METHOD(preferredStyle),
        OBJC_METHOD(addAction),
        OBJC_METHOD(actions),
        OBJC_METHOD(preferredAction),
        OBJC_METHOD(setPreferredAction),
        OBJC_METHOD(addTextFieldWithConfigurationHandler),
        OBJC_METHOD(textFields),
        OBJC_METHOD(_actionViewTapped),
        objc::method<&Impl::loadView>(UIViewController::sel::loadView),
        objc::method<&Impl::presentationController>(UIViewController::sel::presentationController),
    });
}
