// UIButton: per-state values, the title label and image views, layout and intrinsic size.
#include "UIKit/UIButton.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "CoreGraphics/CGGeometry+Functions.h"
#include "Foundation/NSError.h"
#include "Foundation/NSKeyedArchiver.h"
#include "UIKit/UIAccessibility.h"
#include "UIKit/UIButtonConfiguration.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIFont.h"
#include "UIKit/UIImage.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UIKit_internal.h"
#include "UIKit/UILabel.h"
#include "UIKit/UIMenu.h"

// The background a configuration draws behind the button's content.
class _UIButtonConfigurationBackgroundView : public UIView {
    OBJC_CLASS(_UIButtonConfigurationBackgroundView, UIView)
};
// Adds nothing to UIView. The button gives it its colour in updateForState and its frame and
// corner radius in configurationLayout.
OBJC_IMPLEMENTATION(_UIButtonConfigurationBackgroundView) {}

namespace {

using BCS = UIButtonConfiguration::sel;
constexpr CGFloat kConfigurationSubtitleFontSize = 15;
// Used both when the title block is measured and when its labels are placed; the two must agree,
// or the subtitle's frame would not fill what was measured for it.
constexpr CGFloat kConfigurationTitleSubtitleGap = 2;

// Borrowed: the button keeps its configuration.
UIButtonConfiguration* configurationOf(UIButton* b) {
    // The local reference ends with this function, so the pointer returned stays valid because the
    // button holds the object. Do not keep it across a setConfiguration. An object of another
    // class gives null, and the button then shows its per-state values.
    Ref<NSObject> c = objc::send(b, UIButton::sel::configuration);
    return objc::dyn<UIButtonConfiguration>(c.get());
}

using B = UIButton;

CGRect inset(CGRect r, UIEdgeInsets i) { return UIEdgeInsetsInsetRect(r, i); }

// The state whose values show: highlighted and disabled take precedence over selected.
unsigned long shownState(B* self) { return objc::send(self, UIControl::sel::state); }

// Goes through currentImage, so a configuration's image is counted as well as a per-state one.
// Without an image the size is zero and the title's offset beside it vanishes.
CGSize imageSize(B* self) {
    Ref<UIImage> image = objc::send(self, UIButton::sel::currentImage);
    return image ? image->size() : CGSizeZero;
}

// Places a part of `size` in the content rectangle, after `offset` (the parts are side by side).
CGRect place(B* self, CGRect content, CGSize size, CGFloat offset, CGFloat total) {
    // `total` is the width of image and title together. Both parts pass the same total, so they
    // compute the same starting x and differ by `offset` alone. In content 100 wide with a 20 wide
    // image and a 40 wide title, total is 60 and x is 20: the image lands at 20 and the title at
    // 40.
    long h = objc::send(self, UIControl::sel::effectiveContentHorizontalAlignment);
    long v = objc::send(self, UIControl::sel::contentVerticalAlignment);
    CGFloat x;
    switch (h) {
        case UIControlContentHorizontalAlignmentLeft:
        case UIControlContentHorizontalAlignmentFill: x = content.origin.x; break;
        case UIControlContentHorizontalAlignmentRight: x = content.origin.x + content.size.width - total; break;
        // Rounding keeps a centred part on whole points relative to the content's origin.
        default: x = content.origin.x + std::round((content.size.width - total) / 2);
    }
    CGFloat y, height = size.height;
    switch (v) {
        case UIControlContentVerticalAlignmentTop: y = content.origin.y; break;
        case UIControlContentVerticalAlignmentBottom: y = content.origin.y + content.size.height - size.height; break;
        // Filling stretches the part to the content's full height. The horizontal fill case above
        // just starts at the left edge; the extra width is given to the title in fittedTitleSize.
        case UIControlContentVerticalAlignmentFill:
            y = content.origin.y;
            height = content.size.height;
            break;
        default: y = content.origin.y + std::round((content.size.height - size.height) / 2);
    }
    return CGRectMake(x + offset, y, size.width, height);
}

// The one colour a disabled system button gives its image view (known again by its identity).
UIColor* disabledImageTint() {
    // Held in a static so that repeated calls return the same object. updateForState compares
    // pointers, and a fresh colour for each call would leave the grey on a button that has been
    // enabled again.
    static Ref<UIColor> grey = UIColor::systemGrayColor();
    return grey.get();
}

// True for a part whose frame the button may set itself. A view that an app placed with
// constraints answers false and is left to Auto Layout; null is false too.
bool managed(UIView* v) { return v && objc::send(v, UIView::sel::translatesAutoresizingMaskIntoConstraints); }

}  // namespace

// Finds the entry whose state matches exactly; combined states are entries of their own and are
// not split into their bits. With `create` a missing entry is appended and the result is not null.
// Use the pointer at once, since adding another state may move the entries.
B::StateValues* UIButton::valuesFor(unsigned long state, bool create) {
    for (auto& [s, v] : states_)
        if (s == state) return &v;
    if (!create) return nullptr;
    states_.emplace_back(state, StateValues{});
    return &states_.back().second;
}

Ref<UIImage> UIButton::imageForState(unsigned long state) { return objc::send(this, sel::imageForState, state); }

void UIButton::setTitleDimsWithTint(bool on, const uikit::Key&) {
    if (titleDimsWithTint_ == on) return;
    titleDimsWithTint_ = on;
    // The flag is read in updateForState, so the title has to be refreshed for the change to show.
    updateForState();
}

Ref<UIButton> UIButton::buttonWithType(long type) { return objc::send(static_cast<id>(class_()), sel::buttonWithType, type); }

// Copies the values for the present state into the labels and image views; the setters of values
// and states in this file end here. A configuration, when set, supplies everything and the
// function returns early; otherwise the per-state values are looked up by message. Both ways end
// by invalidating the intrinsic size and asking for layout, because new text or images can change
// the button's size. Frames are not touched here.
void UIButton::updateForState() {
    unsigned long state = shownState(this);
    if (UIButtonConfiguration* config = configurationOf(this)) {
        // A configuration's colours are worked out from the state and the tint together, so they
        // are asked for again at each refresh.
        Ref<UIColor> tint = objc::send(this, UIView::sel::tintColor);
        Ref<UIColor> fg = objc::send(config, BCS::_foregroundColorForState_tintColor, state, tint.get());
        Ref<UIColor> bg = objc::send(config, BCS::_backgroundColorForState_tintColor, state, tint.get());
        titleLabel_->setText(config->title());
        titleLabel_->setTextColor(fg);
        titleLabel_->setFont(UIFont::systemFontOfSize(uikit::kSystemFontSize));
        Ref<NSString> subtitle = config->subtitle();
        // The label is made for the first subtitle and then kept. When the subtitle goes away it
        // is hidden, and configurationTitleSize leaves a hidden subtitle label out of the
        // measurement.
        if (subtitle && !subtitleLabel_) {
            subtitleLabel_ = ref_cast<UILabel>(UILabel::alloc()->initWithFrame(CGRectZero));
            subtitleLabel_->setFont(UIFont::systemFontOfSize(kConfigurationSubtitleFontSize));
            subtitleLabel_->setTextAlignment(1);
            subtitleLabel_->setNumberOfLines(0);
            addSubview(subtitleLabel_);
        }
        if (subtitleLabel_) {
            subtitleLabel_->setText(subtitle);
            subtitleLabel_->setTextColor(fg);
            subtitleLabel_->setHidden(!subtitle);
        }
        Ref<UIImage> image = config->image();
        if (image) makeImageView();
        // Not tied to having an image: a view left from an earlier image must be emptied and
        // hidden too.
        if (imageView_) {
            imageView_->setImage(image);
            imageView_->setTintColor(fg);
            imageView_->setHidden(!image);
        }
        // A per-state background image does not show while a configuration is in force.
        if (backgroundView_) backgroundView_->setHidden(true);
        // This block runs once, when the background view is first made. Setting the line limit at
        // each refresh would undo a limit the app chose later.
        if (!configurationBackground_) {
            // A configuration's title takes as many lines as it needs (an app may limit it after).
            titleLabel_->setNumberOfLines(0);
            configurationBackground_ = _UIButtonConfigurationBackgroundView::alloc()->initWithFrame(CGRectZero);
            // The background spans the whole button, so it must not take the touches meant for the
            // button.
            configurationBackground_->setUserInteractionEnabled(false);
            insertSubviewAtIndex(configurationBackground_, 0);
        }
        configurationBackground_->setBackgroundColor(bg);
        configurationBackground_->setHidden(!bg);
        objc::send(this, UIView::sel::invalidateIntrinsicContentSize);
        setNeedsLayout();
        return;
    }
    // Reached when there is no configuration, perhaps because one was removed. Its background and
    // subtitle are hidden rather than destroyed, ready for the next configuration.
    if (configurationBackground_) configurationBackground_->setHidden(true);
    if (subtitleLabel_) subtitleLabel_->setHidden(true);
    // The label does not exist until setUp has run, which is after the superclass's initialiser.
    if (titleLabel_) {
        Ref<NSAttributedString> at = objc::send(this, sel::attributedTitleForState, state);
        // A bar item's title dimmed with its tint: the dimmed tint over every colour it was given.
        Ref<UIColor> dimmed;
        // A disabled title is left out of the dimming and keeps the colour of its disabled state.
        if (titleDimsWithTint_ && !(state & UIControlStateDisabled) && tintAdjustmentMode() == UIViewTintAdjustmentModeDimmed)
            dimmed = objc::send(this, UIView::sel::tintColor);
        if (at && dimmed && at->length()) {
            // The colour goes onto a copy, so the stored title keeps its own colours and shows
            // them again once the tint is no longer dimmed.
            Ref<NSMutableAttributedString> grey = ref_cast<NSMutableAttributedString>(at->mutableCopy());
            grey->addAttribute(NSForegroundColorAttributeName, dimmed.get(), NSMakeRange(0, grey->length()));
            titleLabel_->setAttributedText(grey);
        } else if (at) {
            // An attributed title wins over a plain one and brings its own colours;
            // titleColorForState is not asked.
            titleLabel_->setAttributedText(at);
        } else {
            titleLabel_->setText(objc::send(this, sel::titleForState, state));
            titleLabel_->setTextColor(dimmed ? dimmed : Ref<UIColor>(objc::send(this, sel::titleColorForState, state)));
        }
    }
    // Runs when there is an image to show or a view left to clear. A button that has had neither
    // gets no image view.
    if (Ref<UIImage> image = objc::send(this, sel::imageForState, state); image || imageView_) {
        makeImageView();
        imageView_->setImage(image);
        imageView_->setHidden(!image);
        // A system button shows a template image in the grey of its disabled title while disabled,
        // and in its tint again once enabled.
        if (buttonType_ == UIButtonTypeSystem) {
            UIColor* grey = disabledImageTint();
            // A tint is taken back when it is still the shared grey object. Any other tint found
            // on the image view of an enabled button is the app's and stays.
            if (state & UIControlStateDisabled) imageView_->setTintColor(grey);
            else if (Ref<UIColor> own = imageView_->tintColor(); own.get() == grey) imageView_->setTintColor(nullptr);
        }
    }
    // Same rule as for the image: the view is made for the first background image and afterwards
    // emptied and hidden when the state has none.
    if (Ref<UIImage> bg = objc::send(this, sel::backgroundImageForState, state); bg || backgroundView_) {
        makeBackgroundView();
        backgroundView_->setImage(bg);
        backgroundView_->setHidden(!bg);
    }
    objc::send(this, UIView::sel::invalidateIntrinsicContentSize);
    setNeedsLayout();
}

// The image views are made when first needed, as the platform's button makes them: a button that never
// shows an image has none. Each goes where it would have been made from the start: the image view
// below the title label, the background image view below both (and above a configuration's
// background). Hidden while they have no image.
void UIButton::makeImageView() {
    if (imageView_) return;
    imageView_ = UIImageView::alloc()->initWithImage(nullptr);
    imageView_->setHidden(true);
    // Inserting below the title works if the label is still a direct subview of this button; if it
    // has been moved elsewhere, the image view simply goes on top.
    if (titleLabel_ && titleLabel_->superviewValue() == this) insertSubviewBelowSubview(imageView_, titleLabel_);
    else addSubview(imageView_);
}

void UIButton::makeBackgroundView() {
    if (backgroundView_) return;
    backgroundView_ = UIImageView::alloc()->initWithImage(nullptr);
    backgroundView_->setHidden(true);
    // Looks for the lowest content view still in the button and goes under it: the image view,
    // since it lies below the title, else the title label. With neither, it goes just above the
    // configuration's background, else to the very bottom.
    if (imageView_ && imageView_->superviewValue() == this) insertSubviewBelowSubview(backgroundView_, imageView_);
    else if (titleLabel_ && titleLabel_->superviewValue() == this) insertSubviewBelowSubview(backgroundView_, titleLabel_);
    else if (configurationBackground_ && configurationBackground_->superviewValue() == this)
        insertSubviewAboveSubview(backgroundView_, configurationBackground_);
    else insertSubviewAtIndex(backgroundView_, 0);
}

UIButton::~UIButton() = default;

// Bodies of the button's messages. They mostly reach one another by sending selectors, so a
// subclass that overrides, say, titleRectForContentRect or currentImage changes the layout too.
// The measuring helpers, such as titleSize and the configuration functions, have no selector and
// are called directly.
struct UIButton::Impl {
    // The order of the tests matters. A custom button is white in all states; otherwise disabled
    // comes before highlighted, so a button that is both is grey. A highlighted title is the tint
    // at an alpha of 0.2, and a missing tint is replaced by system blue.
    static Ref<UIColor> defaultTitleColor(B* self, unsigned long state) {
        if (self->buttonType_ == UIButtonTypeCustom) return UIColor::whiteColor();
        if (state & UIControlStateDisabled) return UIColor::systemGrayColor();
        Ref<UIColor> tint = objc::send(self, UIView::sel::tintColor);
        if (!tint) tint = UIColor::systemBlueColor();
        if (state & UIControlStateHighlighted) return tint->colorWithAlphaComponent(0.2);
        return tint;
    }
    // The value of a state, falling back to the normal state's.
    template <class F>
    static auto lookup(B* self, unsigned long state, F field) -> decltype(field(std::declval<B::StateValues&>())) {
        // An entry that exists but lacks this one value falls through as well: a highlighted state
        // with just a title set still shows the normal state's image. States are not mixed, so
        // highlighted plus selected without an entry of its own uses the normal value, even if
        // selected alone has one.
        if (B::StateValues* v = self->valuesFor(state, false))
            if (auto r = field(*v)) return r;
        if (state != UIControlStateNormal)
            if (B::StateValues* v = self->valuesFor(UIControlStateNormal, false)) return field(*v);
        return nullptr;
    }
    // Measures the label, not the string, so the label must already hold the current text;
    // updateForState sees to that. Without a title the label is not asked and the size is zero,
    // which the callers read as no title.
    static CGSize titleSize(B* self) {
        Ref<NSString> t = objc::send(self, UIButton::sel::currentTitle);
        Ref<NSAttributedString> at = objc::send(self, UIButton::sel::currentAttributedTitle);
        if ((!t || t->length() == 0) && !at) return CGSizeZero;
        return objc::send(static_cast<UIView*>(self->titleLabel_.get()), UIView::sel::sizeThatFits, CGSizeMake(0, 0));
    }
    static Ref<B> buttonWithType(id self, long type) {
        Ref<B> b = ref_cast<B>(objc::allocInstance(static_cast<Class>(self)));
        // The type must be set before the initialiser runs, because setUp reads it to choose the
        // built-in image and the default colours. Allocating from `self` gives a subclass an
        // instance of its own class.
        b->buttonType_ = type;
        b = ref_cast<B>(objc::send(static_cast<UIView*>(b.get()), UIView::sel::initWithFrame, CGRectZero));
        return b;
    }
    // Builds the button by message, then takes the normal state's title and image from the action.
    // A missing image is not set, since that would wipe the icon setUp gave to types such as
    // contact add.
    static Ref<B> buttonWithType_primaryAction(id self, long type, id action) {
        Ref<B> b = objc::send(self, UIButton::sel::buttonWithType, type);
        if (!b || !action) return b;
        if (auto* a = objc::dyn<UIAction>(static_cast<NSObject*>(action))) {
            b->setTitle(a->title(), UIControlStateNormal);
            if (Ref<UIImage> image = a->image()) b->setImage(image, UIControlStateNormal);
        }
        objc::send(b.get(), UIControl::sel::addAction_forControlEvents, action,
                   static_cast<unsigned long>(UIControlEventPrimaryActionTriggered));
        return b;
    }
    // The action's title and image are not copied here, unlike in the method above: the content
    // comes from the configuration. A null configuration leaves an ordinary system button.
    static Ref<B> buttonWithConfiguration_primaryAction(id self, id configuration, id action) {
        Ref<B> b = objc::send(self, UIButton::sel::buttonWithType, static_cast<long>(UIButtonTypeSystem));
        if (!b) return b;
        objc::send(b.get(), UIButton::sel::setConfiguration, configuration);
        if (action)
            objc::send(b.get(), UIControl::sel::addAction_forControlEvents, action,
                       static_cast<unsigned long>(UIControlEventPrimaryActionTriggered));
        return b;
    }
    static Ref<B> systemButtonWithImage_target_action(id self, UIImage* image, id target, SEL action) {
        Ref<B> b = objc::send(self, UIButton::sel::buttonWithType, static_cast<long>(UIButtonTypeSystem));
        if (!b) return b;
        b->setImage(image, UIControlStateNormal);
        // Nothing is registered when both target and action are null.
        if (target || action) b->addTarget(target, action, UIControlEventTouchUpInside);
        return b;
    }
    static UILabel* subtitleLabel(B* self) { return self->subtitleLabel_.get(); }
    // A configuration's label: its lines (explicit line breaks, and wrapping when it is wider than
    // `room`; a room of 0 leaves it unbounded), at most `room` wide.
    static CGSize configurationLabelSize(UILabel* label, CGFloat room) {
        CGSize s = label->sizeThatFits(CGSizeMake(0, 0));
        if (room > 0 && s.width > room) {
            CGSize wrapped = label->sizeThatFits(CGSizeMake(room, uikit::kUnboundedLength));
            s = CGSizeMake(std::min(room, wrapped.width), std::max(s.height, wrapped.height));
        }
        return s;
    }
    // The content of a configuration: sizes of the image and of the title block (title over subtitle),
    // the block at most `room` wide (0: unbounded).
    static CGSize configurationTitleSize(B* self, CGFloat room = 0) {
        CGSize t = CGSizeZero;
        Ref<NSString> title = self->titleLabel_->text();
        if (title && title->length()) t = configurationLabelSize(self->titleLabel_.get(), room);
        if (self->subtitleLabel_ && !self->subtitleLabel_->isHidden()) {
            CGSize st = configurationLabelSize(self->subtitleLabel_.get(), room);
            t.width = std::max(t.width, st.width);
            t.height += (t.height > 0 ? kConfigurationTitleSubtitleGap : 0) + st.height;
        }
        return t;
    }
    // Top and bottom stack image and title; any other placement puts them side by side.
    static bool stacksVertically(UIButtonConfiguration* c) {
        unsigned long p = objc::send(c, BCS::imagePlacement);
        return p == NSDirectionalRectEdgeTop || p == NSDirectionalRectEdgeBottom;
    }
    static CGFloat configurationImagePadding(B* self, UIButtonConfiguration* c, CGSize is) {
        // Measured without a limit, since only the presence of a title matters here. The room
        // cannot be used: configurationTitleRoom needs this padding to work it out.
        bool titled = configurationTitleSize(self).width > 0;
        return (is.width > 0 && titled) ? CGFloat(objc::send(c, BCS::imagePadding)) : 0;
    }
    // The room the title block has in content `width` wide (0: unbounded): beside the image, or all
    // of it when they are stacked.
    static CGFloat configurationTitleRoom(B* self, UIButtonConfiguration* c, CGFloat width) {
        if (width <= 0 || stacksVertically(c)) return width;
        CGSize is = imageSize(self);
        // The lower limit is 1 and not 0, because 0 means unbounded to the measuring functions: a
        // button too narrow for its image would otherwise get a one-line title of full width. With
        // a width of 200, an image 24 wide and a padding of 8, the title has 168.
        return std::max<CGFloat>(1, width - is.width - configurationImagePadding(self, c, is));
    }
    // Along the stacking direction the sizes and the padding add up; across it the larger one
    // counts. An image of 24 by 24, a title of 80 by 20 and a padding of 8 give 112 by 24 side by
    // side and 80 by 52 stacked.
    static CGSize configurationContentSize(B* self, UIButtonConfiguration* c, CGFloat width = 0) {
        CGSize is = imageSize(self), ts = configurationTitleSize(self, configurationTitleRoom(self, c, width));
        CGFloat pad = (is.width > 0 && ts.width > 0) ? CGFloat(objc::send(c, BCS::imagePadding)) : 0;
        if (stacksVertically(c)) return CGSizeMake(std::max(is.width, ts.width), is.height + pad + ts.height);
        return CGSizeMake(is.width + pad + ts.width, std::max(is.height, ts.height));
    }
    // The size a configuration asks for; with a `width` (the button's), its title wraps in what the
    // insets and the image leave of it.
    static CGSize configurationIntrinsicSize(B* self, UIButtonConfiguration* c, CGFloat width = 0) {
        NSDirectionalEdgeInsets in = c->contentInsets();
        // Kept at 1 or more for the same reason as in configurationTitleRoom; 0 is passed on
        // purpose when no width is given.
        CGFloat inner = width > 0 ? std::max<CGFloat>(1, width - in.leading - in.trailing) : 0;
        CGSize content = configurationContentSize(self, c, inner);
        // Rounded up, so the button is not a fraction of a point too small for its content.
        // Content 80.3 wide with 12 on both sides asks for 105.
        return CGSizeMake(std::ceil(content.width + in.leading + in.trailing), std::ceil(content.height + in.top + in.bottom));
    }
    // Whether the configuration's title block is wider than one line may be: it then wraps.
    static bool configurationTitleWraps(B* self) {
        // Tests the line limit and whether there is text, not any width. The callers that care
        // compare the offered width with the natural one themselves.
        return self->titleLabel_ && self->titleLabel_->numberOfLines() != 1 && configurationTitleSize(self).width > 0;
    }
    // Measures the content with the room the present bounds leave, centres it as one block inside
    // the insets, and then splits the block into image, title and subtitle. The measuring
    // functions are the ones behind the intrinsic size, so a button given the size it asked for
    // has room for its content.
    static void configurationLayout(B* self, UIButtonConfiguration* c) {
        CGRect b = self->bounds();
        NSDirectionalEdgeInsets in = c->contentInsets();
        CGRect area = CGRectMake(in.leading, in.top, std::max<CGFloat>(0, b.size.width - in.leading - in.trailing),
                                 std::max<CGFloat>(0, b.size.height - in.top - in.bottom));
        CGFloat room = configurationTitleRoom(self, c, std::max<CGFloat>(1, area.size.width));
        CGSize content = configurationContentSize(self, c, std::max<CGFloat>(1, area.size.width));
        // Insets of 10 in a button of 200 by 50 leave an area of 180 by 30. Content of 112 by 24
        // then starts at x 44 and y 13. With the image first, 24 wide, and a padding of 8, the
        // title starts at x 76.
        CGFloat x0 = area.origin.x + std::round((area.size.width - content.width) / 2);
        CGFloat y0 = area.origin.y + std::round((area.size.height - content.height) / 2);
        CGSize is = imageSize(self), ts = configurationTitleSize(self, room);
        CGFloat pad = (is.width > 0 && ts.width > 0) ? CGFloat(objc::send(c, BCS::imagePadding)) : 0;
        unsigned long placement = objc::send(c, BCS::imagePlacement);
        CGRect imageRect, titleRect;
        if (stacksVertically(c)) {
            bool top = placement == NSDirectionalRectEdgeTop;
            // Whichever part comes first stands at y0; the other follows after its height and the
            // padding. Across the stack each part is centred on its own.
            CGFloat iy = top ? y0 : y0 + ts.height + pad, ty = top ? y0 + is.height + pad : y0;
            imageRect = CGRectMake(x0 + std::round((content.width - is.width) / 2), iy, is.width, is.height);
            titleRect = CGRectMake(x0 + std::round((content.width - ts.width) / 2), ty, ts.width, ts.height);
        } else {
            // Anything but trailing puts the image first, so an unexpected placement value still
            // gives a usable layout.
            bool leading = placement != NSDirectionalRectEdgeTrailing;
            CGFloat ix = leading ? x0 : x0 + ts.width + pad, tx = leading ? x0 + is.width + pad : x0;
            imageRect = CGRectMake(ix, y0 + std::round((content.height - is.height) / 2), is.width, is.height);
            titleRect = CGRectMake(tx, y0 + std::round((content.height - ts.height) / 2), ts.width, ts.height);
        }
        if (self->imageView_) self->imageView_->setFrame(imageRect);
        // titleRect covers title and subtitle together, so the title label needs its own height.
        // An empty title counts as 0, which moves the subtitle up to the top of the block.
        CGFloat titleHeight = configurationLabelSize(self->titleLabel_.get(), room).height;
        Ref<NSString> title = self->titleLabel_->text();
        if (!title || !title->length()) titleHeight = 0;
        self->titleLabel_->setFrame(CGRectMake(titleRect.origin.x, titleRect.origin.y, titleRect.size.width, titleHeight));
        if (self->subtitleLabel_ && !self->subtitleLabel_->isHidden()) {
            // The subtitle takes what is left of the block. In a block 40 high with a title of 20,
            // it starts 22 below the top and is 18 high.
            CGFloat sy = titleRect.origin.y + titleHeight + (titleHeight > 0 ? kConfigurationTitleSubtitleGap : 0);
            self->subtitleLabel_->setFrame(
                CGRectMake(titleRect.origin.x, sy, titleRect.size.width, titleRect.origin.y + titleRect.size.height - sy));
        }
        if (self->configurationBackground_) {
            self->configurationBackground_->setFrame(b);
            // The radius may depend on the height, which is known at layout, so it is set here and
            // not with the colour in updateForState.
            self->configurationBackground_->layer()->setCornerRadius(objc::send(c, BCS::_cornerRadiusForHeight, b.size.height));
        }
    }
    static Ref<NSObject> _menuForPresentation(B* self) { return objc::send(self, UIButton::sel::menu); }
    static Ref<UIView> initWithFrame(B* self, CGRect frame) {
        Ref<UIView> me = objc::sendSuper(self, B::class_(), UIView::sel::initWithFrame, frame);
        if (!me) return nullptr;
        // Runs after the superclass has initialised the view, because it adds a subview and
        // refreshes the state. buttonType_ must already hold its final value by then.
        setUp(self);
        return me;
    }
    // A storyboard's button: its "buttonType" (custom, system, ...; system when absent) and its
    // normal state's "title", "image" and "titleColor".
    static Ref<UIView> initWithCoder(B* self, NSCoder* coder) {
        // Read before setUp for the same reason as in buttonWithType. A null coder also gives a
        // system button.
        self->buttonType_ = coder && coder->containsValueForKey("buttonType"_ns) ? coder->decodeIntegerForKey("buttonType"_ns)
                                                                                : long(UIButtonTypeSystem);
        Ref<UIView> me = objc::sendSuper(self, B::class_(), UIView::sel::initWithCoder, coder);
        if (!me) return nullptr;
        setUp(self);
        // The archived values go in after setUp, so an archived image replaces the built-in one of
        // the type. A value of an unexpected class is ignored.
        Ref<NSObject> title = coder ? coder->decodeObjectForKey("title"_ns) : nullptr;
        if (auto* text = objc::dyn<NSString>(title.get())) self->setTitle(Ref<NSString>(text), UIControlStateNormal);
        Ref<NSObject> image = coder ? coder->decodeObjectForKey("image"_ns) : nullptr;
        if (auto* i = objc::dyn<UIImage>(image.get())) self->setImage(Ref<UIImage>(i), UIControlStateNormal);
        Ref<NSObject> color = coder ? coder->decodeObjectForKey("titleColor"_ns) : nullptr;
        if (auto* c = objc::dyn<UIColor>(color.get())) self->setTitleColor(Ref<UIColor>(c), UIControlStateNormal);
        return me;
    }
    // Shared by both initialisers. It makes the title label and leaves the image views to be made
    // on demand.
    static void setUp(B* self) {
        self->setOpaque(false);
        self->titleLabel_ = ref_cast<UILabel>(UILabel::alloc()->initWithFrame(CGRectZero));
        self->titleLabel_->setFont(UIFont::systemFontOfSize(uikit::kButtonTitleFontSize));
        self->titleLabel_->setTextAlignment(1);
        self->addSubview(self->titleLabel_);
        // The built-in icons are stored as ordinary values of the normal state, so an app's own
        // setImage for that state replaces them.
        switch (self->buttonType_) {
            case UIButtonTypeDetailDisclosure:
            case UIButtonTypeInfoLight:
            case UIButtonTypeInfoDark: self->setImage(UIImage::systemImageNamed("info.circle"_ns), UIControlStateNormal); break;
            case UIButtonTypeContactAdd: self->setImage(UIImage::systemImageNamed("plus"_ns), UIControlStateNormal); break;
            case UIButtonTypeClose: self->setImage(UIImage::systemImageNamed("xmark"_ns), UIControlStateNormal); break;
            default: break;
        }
        // Gives the label its first colour, which the switch above does not do for the types
        // without an icon.
        self->updateForState();
    }
    static long buttonType(B* self) { return self->buttonType_; }
    static void setTitle_forState(B* self, NSString* t, unsigned long state) {
        // The title the state already has changes nothing (a bar sets its back button's title on every
        // layout pass).
        if (B::StateValues* v = self->valuesFor(state, false); v && (t ? v->title && v->title->isEqualToString(t) : !v->title)) return;
        // The string is copied, so later changes to a mutable one do not show. Null clears the
        // state's title, and the state then falls back to the normal one.
        self->valuesFor(state, true)->title = t ? NSString::stringWithString(t) : nullptr;
        self->updateForState();
    }
    static Ref<NSString> titleForState(B* self, unsigned long state) {
        return lookup(self, state, [](B::StateValues& v) { return v.title; });
    }
    static void setTitleColor_forState(B* self, UIColor* c, unsigned long state) {
        self->valuesFor(state, true)->titleColor = c;
        self->updateForState();
    }
    static Ref<UIColor> titleColorForState(B* self, unsigned long state) {
        // The default colour is used when neither this state nor the normal one has a colour. A
        // system button whose normal title colour is red therefore stays red while disabled,
        // instead of turning grey.
        if (Ref<UIColor> c = lookup(self, state, [](B::StateValues& v) { return v.titleColor; })) return c;
        return defaultTitleColor(self, state);
    }
    static void setImage_forState(B* self, UIImage* i, unsigned long state) {
        self->valuesFor(state, true)->image = i;
        // Made as soon as any state gets an image, even one that is not showing. The view stays
        // hidden until updateForState finds an image for the present state.
        if (i) self->makeImageView();
        self->updateForState();
    }
    static Ref<UIImage> imageForState(B* self, unsigned long state) {
        return lookup(self, state, [](B::StateValues& v) { return v.image; });
    }
    static void setBackgroundImage_forState(B* self, UIImage* i, unsigned long state) {
        // Null removes the state's own image; the lookup then gives the normal state's image for
        // it.
        self->valuesFor(state, true)->backgroundImage = i;
        if (i) self->makeBackgroundView();
        self->updateForState();
    }
    static Ref<UIImage> backgroundImageForState(B* self, unsigned long state) {
        return lookup(self, state, [](B::StateValues& v) { return v.backgroundImage; });
    }
    static void setAttributedTitle_forState(B* self, NSAttributedString* t, unsigned long state) {
        // Clearing a title that is already absent changes nothing and so starts no layout. A title
        // that is not null is stored and shown without comparing.
        if (B::StateValues* v = self->valuesFor(state, false); v && !t && !v->attributedTitle) return;
        self->valuesFor(state, true)->attributedTitle = t;
        self->updateForState();
    }
    static Ref<NSAttributedString> attributedTitleForState(B* self, unsigned long state) {
        return lookup(self, state, [](B::StateValues& v) { return v.attributedTitle; });
    }
    // Follows the same order of precedence as updateForState: configuration, attributed title,
    // plain title. The result is therefore the text on show, also for an attributed title, whose
    // plain string is returned.
    static Ref<NSString> currentTitle(B* self) {
        if (UIButtonConfiguration* c = configurationOf(self)) return c->title();
        if (Ref<NSAttributedString> at = objc::send(self, UIButton::sel::currentAttributedTitle)) return Ref<NSString>(at->string());
        return objc::send(self, UIButton::sel::titleForState, shownState(self));
    }
    // The accessibility label: the one set, else the title shown, else "Close" for the close button.
    static Ref<NSString> accessibilityLabel(B* self) {
        Ref<NSString> shown = objc::send(self, UIButton::sel::currentTitle);
        if ((!shown || !shown->length()) && self->buttonType_ == UIButtonTypeClose) shown = "Close"_ns;
        return UIAccessibilityLabelOrShown(self, shown);
    }
    static Ref<UIColor> currentTitleColor(B* self) { return objc::send(self, UIButton::sel::titleColorForState, shownState(self)); }
    static Ref<UIImage> currentImage(B* self) {
        if (UIButtonConfiguration* c = configurationOf(self)) return c->image();
        return objc::send(self, UIButton::sel::imageForState, shownState(self));
    }
    static Ref<UIImage> currentBackgroundImage(B* self) {
        return objc::send(self, UIButton::sel::backgroundImageForState, shownState(self));
    }
    static Ref<NSAttributedString> currentAttributedTitle(B* self) {
        return objc::send(self, UIButton::sel::attributedTitleForState, shownState(self));
    }
    static UILabel* titleLabel(B* self) { return self->titleLabel_.get(); }
    // Asking for the image view makes it (hidden while there is no image).
    static UIImageView* imageView(B* self) {
        self->makeImageView();
        return self->imageView_.get();
    }
    static void setHighlighted(B* self, bool h) {
        // The superclass goes first: updateForState reads the state back from the control and
        // would otherwise show the values of the old one. The selected and enabled setters below
        // rely on the same order.
        objc::sendSuper(self, B::class_(), UIControl::sel::setHighlighted, h);
        self->updateForState();
    }
    static void setSelected(B* self, bool s) {
        objc::sendSuper(self, B::class_(), UIControl::sel::setSelected, s);
        self->updateForState();
    }
    static void setEnabled(B* self, bool e) {
        objc::sendSuper(self, B::class_(), UIControl::sel::setEnabled, e);
        self->updateForState();
    }
    static void tintColorDidChange(B* self) {
        objc::sendSuper(self, B::class_(), UIView::sel::tintColorDidChange);
        // The default title colours of the other types and a configuration's colours come from the
        // tint; a custom button's default white does not.
        if (self->buttonType_ != UIButtonTypeCustom || configurationOf(self)) self->updateForState();
    }
    static UIEdgeInsets contentEdgeInsets(B* self) { return self->contentEdgeInsets_; }
    static void setContentEdgeInsets(B* self, UIEdgeInsets i) {
        self->contentEdgeInsets_ = i;
        // These insets are added into the intrinsic size by contentFittingSize, hence the
        // invalidation as well as the layout. The title's and image's own insets are not added
        // there and just ask for layout.
        objc::send(self, UIView::sel::invalidateIntrinsicContentSize);
        self->setNeedsLayout();
    }
    static UIEdgeInsets titleEdgeInsets(B* self) { return self->titleEdgeInsets_; }
    static void setTitleEdgeInsets(B* self, UIEdgeInsets i) {
        if (self->titleEdgeInsets_ == i) return;
        self->titleEdgeInsets_ = i;
        self->setNeedsLayout();
    }
    static UIEdgeInsets imageEdgeInsets(B* self) { return self->imageEdgeInsets_; }
    static void setImageEdgeInsets(B* self, UIEdgeInsets i) {
        if (self->imageEdgeInsets_ == i) return;
        self->imageEdgeInsets_ = i;
        self->setNeedsLayout();
    }
    static CGRect contentRectForBounds(B* self, CGRect bounds) {
        // Asks for the insets by message, so a subclass that overrides the getter moves the
        // content as well.
        return inset(bounds, objc::send(self, UIButton::sel::contentEdgeInsets));
    }
    static CGRect backgroundRectForBounds(B*, CGRect bounds) { return bounds; }
    // The title's size beside the image in the content rectangle: at most the width the image leaves
    // (the whole of it when the alignment fills), as tall as its lines at that width when the label
    // wraps (more than one line).
    static CGSize fittedTitleSize(B* self, CGRect content, CGSize is) {
        // For content 100 wide with an image of 20 the room is 80. A title 120 wide is cut to 80
        // and, if its label takes several lines, measured again for its height at that width. A
        // label limited to one line keeps its height. When the alignment fills, a shorter title is
        // widened to 80.
        CGSize ts = titleSize(self);
        CGFloat room = std::max<CGFloat>(0, content.size.width - is.width);
        long h = objc::send(self, UIControl::sel::effectiveContentHorizontalAlignment);
        CGFloat width = h == UIControlContentHorizontalAlignmentFill ? room : std::min(ts.width, room);
        if (width < ts.width && ts.width > 0 && self->titleLabel_ && self->titleLabel_->numberOfLines() != 1) {
            CGSize wrapped = self->titleLabel_->sizeThatFits(CGSizeMake(width, std::numeric_limits<CGFloat>::max()));
            ts.height = std::max(ts.height, wrapped.height);
        }
        ts.width = width;
        return ts;
    }
    // An edge inset moves and bounds the space a part is placed in (a left inset moves a left-aligned
    // part by as much, a centred one by half); the part keeps its size, so insets an app computes from
    // the parts' frames settle instead of feeding on themselves.
    static CGRect imageRectForContentRect(B* self, CGRect content) {
        // The fitted title's width goes into the total, so the image starts where the pair starts.
        // In content 100 wide holding a pair 60 wide, a left inset of 10 moves the centred start
        // from 20 to 25, half the inset.
        CGSize is = imageSize(self), ts = fittedTitleSize(self, content, is);
        UIEdgeInsets insets = objc::send(self, UIButton::sel::imageEdgeInsets);
        // In this mode the insets are cut from the placed image instead of from the space around
        // it: an image of 20 by 20 with insets of 2 on all sides becomes 16 by 16.
        if (self->imageInsetsSizeImage_) return inset(place(self, content, is, 0, is.width + ts.width), insets);
        return place(self, inset(content, insets), is, 0, is.width + ts.width);
    }
    static CGRect titleRectForContentRect(B* self, CGRect content) {
        CGRect area = inset(content, objc::send(self, UIButton::sel::titleEdgeInsets));
        // Measured inside the title's own insets, so they also reduce the width at which the title
        // wraps. The image's width then serves as the offset that puts the title after it.
        CGSize is = imageSize(self), ts = fittedTitleSize(self, area, is);
        return place(self, area, ts, is.width, is.width + ts.width);
    }
    static void layoutSubviews(B* self) {
        objc::sendSuper(self, B::class_(), UIView::sel::layoutSubviews);
        if (UIButtonConfiguration* c = configurationOf(self)) {
            configurationLayout(self, c);
            return;
        }
        CGRect b = self->bounds();
        // The rectangles are asked for by message, so a subclass can override any of them. A
        // configuration has returned before this point and does not use them.
        CGRect content = objc::send(self, UIButton::sel::contentRectForBounds, b);
        auto setIfChanged = [](UIView* v, CGRect r) {
            // A frame that is already right is not set again, so repeated passes settle. Views
            // under constraints and a missing label are skipped.
            if (managed(v) && !CGRectEqualToRect(v->frame(), r)) v->setFrame(r);
        };
        if (self->backgroundView_) setIfChanged(self->backgroundView_, objc::send(self, UIButton::sel::backgroundRectForBounds, b));
        if (self->imageView_) setIfChanged(self->imageView_, objc::send(self, UIButton::sel::imageRectForContentRect, content));
        setIfChanged(self->titleLabel_, objc::send(self, UIButton::sel::titleRectForContentRect, content));
    }
    // Whether the title may take several lines (its label's line limit is not one) and has text.
    static bool titleWraps(B* self) {
        return self->titleLabel_ && self->titleLabel_->numberOfLines() != 1 && titleSize(self).width > 0;
    }
    // The image's and the title's sizes side by side plus the content insets. A title that wraps is as
    // tall as its lines in the room a button `width` wide leaves it beside the image (a width of 0:
    // its label's preferredMaxLayoutWidth when set, else one line).
    static CGSize contentFittingSize(B* self, CGFloat width) {
        CGSize is = imageSize(self), ts = titleSize(self);
        Ref<UIImage> bg = objc::send(self, UIButton::sel::currentBackgroundImage);
        UIEdgeInsets ci = objc::send(self, UIButton::sel::contentEdgeInsets);
        // A button with nothing to show still gets a size, 30 by 34 plus the insets: content
        // insets of 5 all round make it 40 by 44.
        if (is.width == 0 && ts.width == 0 && !bg) return CGSizeMake(30 + ci.left + ci.right, 34 + ci.top + ci.bottom);
        if (titleWraps(self)) {
            if (width > 0) {
                // The height is left unbounded so that the width alone decides the wrapping. Going
                // through the same rectangles and fittedTitleSize as the layout gives the line
                // breaks the layout will have.
                CGRect content = objc::send(self, UIButton::sel::contentRectForBounds, CGRectMake(0, 0, width, uikit::kUnboundedLength));
                CGRect area = inset(content, objc::send(self, UIButton::sel::titleEdgeInsets));
                ts = fittedTitleSize(self, area, is);
            } else if (CGFloat preferred = self->titleLabel_->preferredMaxLayoutWidth(); preferred > 0 && preferred < ts.width) {
                CGSize wrapped = self->titleLabel_->sizeThatFits(CGSizeMake(preferred, uikit::kUnboundedLength));
                ts = CGSizeMake(preferred, std::max(ts.height, wrapped.height));
            }
        }
        // An image of 20 by 20 beside a title of 60 by 18, with insets of 10 all round, gives 100
        // by 40.
        CGSize s{is.width + ts.width + ci.left + ci.right, std::max(is.height, ts.height) + ci.top + ci.bottom};
        // The background spans the whole button, so its image sets a minimum for the size with the
        // insets already included; they are not added to it again.
        if (bg) {
            s.width = std::max(s.width, bg->size().width);
            s.height = std::max(s.height, bg->size().height);
        }
        // A system button is at least 30 high, again counted with the insets.
        if (self->buttonType_ == UIButtonTypeSystem) s.height = std::max<CGFloat>(s.height, 30);
        return s;
    }
    static CGSize intrinsicContentSize(B* self) {
        // No width is known here, so the size is that of the unwrapped content, apart from a plain
        // title with a preferred width set on its label.
        if (UIButtonConfiguration* c = configurationOf(self)) return configurationIntrinsicSize(self, c);
        return contentFittingSize(self, 0);
    }
    // A title that wraps fits a width narrower than its one line in more lines; otherwise the button
    // wants its intrinsic size whatever it is offered.
    static CGSize sizeThatFits(B* self, CGSize size) {
        CGSize natural = objc::send(self, UIView::sel::intrinsicContentSize);
        if (UIButtonConfiguration* c = configurationOf(self)) {
            // The width alone decides; the offered height is ignored. The natural size is the
            // answer when no width is offered, when the offer is wide enough, or when the title
            // cannot wrap.
            if (size.width <= 0 || size.width >= natural.width || !configurationTitleWraps(self)) return natural;
            CGSize wrapped = configurationIntrinsicSize(self, c, size.width);
            return CGSizeMake(std::min(size.width, wrapped.width), wrapped.height);
        }
        if (size.width <= 0 || size.width >= natural.width || !titleWraps(self)) return natural;
        CGSize wrapped = contentFittingSize(self, size.width);
        // The wrapped content may still be wider than the offer, for instance through the image
        // and insets; the result is held to the offered width.
        return CGSizeMake(std::min(size.width, wrapped.width), wrapped.height);
    }
    // Auto Layout's second pass: a wrapping title makes the button's height follow the width it is given.
    static bool _needsDoubleUpdateConstraintsPass(B* self) {
        if (configurationOf(self)) return configurationTitleWraps(self);
        // With a preferred width on the label, the intrinsic size already holds the wrapped
        // height, so no second pass is needed. The configuration's measurement does not look at
        // that value, so it is not tested above.
        return titleWraps(self) && self->titleLabel_->preferredMaxLayoutWidth() <= 0;
    }
    static CGFloat _intrinsicHeightForWidth(B* self, CGFloat width) {
        if (UIButtonConfiguration* c = configurationOf(self))
            return configurationIntrinsicSize(self, c, configurationTitleWraps(self) ? width : 0).height;
        return contentFittingSize(self, titleWraps(self) ? width : 0).height;
    }
    static Ref<NSObject> configuration(B* self) { return self->configuration_; }
    // The button keeps a copy: later changes to the caller's configuration do not show.
    static void setConfiguration(B* self, id c) {
        self->configuration_ = c ? Ref<NSObject>(objc::send(static_cast<NSObject*>(c), NSObject::sel::copy)) : nullptr;
        // After a null the refresh hides the configuration's background and subtitle and brings
        // the per-state values back.
        self->updateForState();
    }
    static Ref<NSObject> menu(B* self) { return self->menu_; }
    static void setMenu(B* self, id m) {
        // Checked before storing, so a wrong object leaves the present menu in place. Null passes
        // and removes the menu.
        if (m && !objc::isKindOf(m, UIMenu::class_()))
            NSException::raise(NSInvalidArgumentException, "A button's menu must be a UIMenu, not %@", static_cast<id>(m));
        self->menu_ = static_cast<NSObject*>(m);
    }
    static bool adjustsImageWhenHighlighted(B* self) { return self->adjustsImageWhenHighlighted_; }
    static void setAdjustsImageWhenHighlighted(B* self, bool b) { self->adjustsImageWhenHighlighted_ = b; }
};

// Ties the Impl functions to their selectors. Those listed with a UIView, UIControl or
// accessibility selector override the inherited behaviour, so code that knows the button just as a
// view or control reaches them. A new message needs an entry here; without one, sending it would
// not find its function.
OBJC_IMPLEMENTATION(UIButton) {
    objc::methods(cls, {
        OBJC_CLASS_METHOD(buttonWithType),
        OBJC_CLASS_METHOD(buttonWithType_primaryAction),
        OBJC_CLASS_METHOD(buttonWithConfiguration_primaryAction),
        OBJC_CLASS_METHOD(systemButtonWithImage_target_action),
        OBJC_METHOD(subtitleLabel),
        objc::method<&Impl::initWithFrame>(UIView::sel::initWithFrame),
        objc::method<&Impl::initWithCoder>(UIView::sel::initWithCoder),
        OBJC_METHOD(buttonType),
        objc::method<&Impl::accessibilityLabel>(UIAccessibilitySels::accessibilityLabel),
        // Per-state values.
        OBJC_METHOD(setTitle_forState),
        OBJC_METHOD(titleForState),
        OBJC_METHOD(setTitleColor_forState),
        OBJC_METHOD(titleColorForState),
        OBJC_METHOD(setImage_forState),
        OBJC_METHOD(imageForState),
        OBJC_METHOD(setBackgroundImage_forState),
        OBJC_METHOD(backgroundImageForState),
        OBJC_METHOD(setAttributedTitle_forState),
        OBJC_METHOD(attributedTitleForState),
        OBJC_METHOD(currentTitle),
        OBJC_METHOD(currentTitleColor),
        OBJC_METHOD(currentImage),
        OBJC_METHOD(currentBackgroundImage),
        OBJC_METHOD(currentAttributedTitle),
        OBJC_METHOD(titleLabel),
        OBJC_METHOD(imageView),
        // State changes refresh the shown values.
        objc::method<&Impl::setHighlighted>(UIControl::sel::setHighlighted),
        objc::method<&Impl::setSelected>(UIControl::sel::setSelected),
        objc::method<&Impl::setEnabled>(UIControl::sel::setEnabled),
        objc::method<&Impl::tintColorDidChange>(UIView::sel::tintColorDidChange),
        // Insets and rectangles.
        OBJC_METHOD(contentEdgeInsets),
        OBJC_METHOD(setContentEdgeInsets),
        // Edge insets set from layoutSubviews must not start another pass: equal values change nothing.
        OBJC_METHOD(titleEdgeInsets),
        OBJC_METHOD(setTitleEdgeInsets),
        OBJC_METHOD(imageEdgeInsets),
        OBJC_METHOD(setImageEdgeInsets),
        OBJC_METHOD(contentRectForBounds),
        OBJC_METHOD(backgroundRectForBounds),
        OBJC_METHOD(imageRectForContentRect),
        OBJC_METHOD(titleRectForContentRect),
        objc::method<&Impl::layoutSubviews>(UIView::sel::layoutSubviews),
        objc::method<&Impl::intrinsicContentSize>(UIView::sel::intrinsicContentSize),
        objc::method<&Impl::sizeThatFits>(UIView::sel::sizeThatFits),
        objc::method<&Impl::_needsDoubleUpdateConstraintsPass>(UIView::sel::_needsDoubleUpdateConstraintsPass),
        objc::method<&Impl::_intrinsicHeightForWidth>(UIView::sel::_intrinsicHeightForWidth),
        OBJC_METHOD(configuration),
        OBJC_METHOD(setConfiguration),
        OBJC_METHOD(menu),
        OBJC_METHOD(setMenu),
        objc::method<&Impl::_menuForPresentation>(UIControl::sel::_menuForPresentation),
        OBJC_METHOD(adjustsImageWhenHighlighted),
        OBJC_METHOD(setAdjustsImageWhenHighlighted),
    });
}
