// What the bars share: the background view, the views of bar button items, the scroll-edge tests.
#include "UIKit/UIBars_internal.h"

#include "Foundation/NSAttributedString.h"
#include "Foundation/NSProcessInfo.h"
#include "QuartzCore/CALayer.h"
#include "UIKit/UIAccessibility.h"
#include "UIKit/UIAppearance.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIControl.h"
#include "UIKit/UIFont.h"
#include "UIKit/UIGraphics.h"
#include "UIKit/UIViewController.h"
#include "UIKit/UIWindow.h"

namespace uikit::bars {

// Minor and patch numbers are passed as zero, so each release of a major version counts: asked for
// 15, both 15.0 and 15.4 answer true, while 14.8 answers false.
bool systemIsAtLeast(long major) {
    return NSProcessInfo::processInfo()->isOperatingSystemAtLeastVersion(NSOperatingSystemVersion{major, 0, 0});
}

// The alpha below 1 matters beyond the look: _UIBarBackground::setAppearance turns on the blur
// only for a translucent fill, so an opaque colour here would switch the blur off for bars that
// fall back to it.
Ref<UIColor> chromeColor() { return UIColor::colorWithRed(0.97, 0.97, 0.97, 0.8); }

// The traits are read from the window, not from the bar itself. A null bar, or one not yet in a
// window, answers false, so the answer can change once the bar is put in a window.
bool isCompactHeight(UIView* bar) {
    UIWindow* window = bar ? bar->windowValue() : nullptr;
    if (!window) return false;
    Ref<UITraitCollection> traits = objc::send(static_cast<UIView*>(window), UIView::sel::traitCollection);
    return traits && traits->verticalSizeClass() == UIUserInterfaceSizeClassCompact;
}

namespace {
// Depth-first search in subview order. The starting view has depth 0 and views down to depth 8 are
// examined, which bounds the cost on deep trees; a scroll view nine levels below the start is not
// found.
UIScrollView* firstScrollView(UIView* view, int depth) {
    if (!view || depth > 8) return nullptr;
    // The view is tested before its subviews, so an outer scroll view wins over one nested in it.
    if (auto* s = objc::dyn<UIScrollView>(view)) return s;
    for (auto& sub : view->subviewsValue())
        if (UIScrollView* found = firstScrollView(sub.get(), depth + 1)) return found;
    return nullptr;
}
}  // namespace

// Asks for viewIfLoaded, so a mere edge test never forces the controller to load its view. A null
// result is a normal answer, which atTopEdge and atBottomEdge both take as being at the edge.
UIScrollView* contentScrollView(UIViewController* vc) {
    if (!vc) return nullptr;
    Ref<UIView> view = objc::send(vc, UIViewController::sel::viewIfLoaded);
    return view ? firstScrollView(view.get(), 0) : nullptr;
}

// At rest the offset is minus the top inset, and half a point of slack absorbs rounding. With an
// inset of 88, offsets up to -87.5 count as the top, including a pull down to -120, but -87 does
// not.
bool atTopEdge(UIScrollView* s) {
    if (!s) return true;
    CGPoint offset = objc::send(s, UIScrollView::sel::contentOffset);
    UIEdgeInsets inset = objc::send(s, UIScrollView::sel::adjustedContentInset);
    return offset.y <= -inset.top + 0.5;
}

// Compares the lower end of the visible area with the end of the content plus its inset. With
// content 2000 high, a bottom inset of 83 and bounds 800 high, the limit is 2082.5: offset 1283 is
// at the edge, 1282 is not. Content shorter than the bounds passes when at rest.
bool atBottomEdge(UIScrollView* s) {
    if (!s) return true;
    CGPoint offset = objc::send(s, UIScrollView::sel::contentOffset);
    CGSize size = objc::send(s, UIScrollView::sel::contentSize);
    UIEdgeInsets inset = objc::send(s, UIScrollView::sel::adjustedContentInset);
    CGRect b = s->bounds();
    return offset.y + b.size.height >= size.height + inset.bottom - 0.5;
}

// A negative intrinsic measure means the view has none on that axis, and the frame fills in for
// that axis alone. A view with intrinsic size (-1, 30) and a frame 120 wide yields (120, 30).
CGSize fittingSize(UIView* v) {
    CGSize s = objc::send(v, UIView::sel::intrinsicContentSize);
    CGRect f = v->frame();
    if (s.width < 0) s.width = f.size.width;
    if (s.height < 0) s.height = f.size.height;
    return s;
}

// Entries of the second dictionary replace those of the first under the same key. The result is a
// new dictionary, so neither input changes, and it is empty rather than null when both are null.
Ref<NSDictionary> mergedAttributes(const Ref<NSDictionary>& base, const Ref<NSDictionary>& over) {
    Ref<NSMutableDictionary> out = NSMutableDictionary::dictionary();
    if (base) out->addEntriesFromDictionary(base);
    if (over) out->addEntriesFromDictionary(over);
    return out;
}

namespace {

// The title attributes of an item in a control state: the button appearance's, with the item's own
// (or its proxies') on top; the font and colour defaults under both.
Ref<NSDictionary> titleAttributes(UIBarButtonItem* item, UIView* bar, UIBarButtonItemAppearance* appearance,
                                  unsigned long state, UIColor* tint) {
    Ref<UIFont> font = item->styleValue() == UIBarButtonItemStyleDone ? UIFont::boldSystemFontOfSize(uikit::kSystemFontSize)
                                                                       : UIFont::systemFontOfSize(uikit::kSystemFontSize);
    // The disabled grey is only a default: a foreground colour from the appearance or from the
    // item itself still replaces it in the merges below.
    Ref<UIColor> color = state == UIControlStateDisabled ? UIColor::systemGrayColor() : Ref<UIColor>(tint);
    Ref<NSDictionary> base = NSDictionary::dictionaryWithPairs({{NSFontAttributeName, font}, {NSForegroundColorAttributeName, color}});
    Ref<NSDictionary> fromAppearance = appearance ? appearance->stateValue(state)->titleTextAttributes() : nullptr;
    Ref<NSDictionary> withAppearance = mergedAttributes(base, fromAppearance);
    Ref<NSDictionary> own = uikit::UIAppearanceValues::titleTextAttributes(item, bar, state);
    // Attributes the item gave only for the normal state serve the other states too. They are
    // merged last, so an item made red for normal stays red when disabled, over both the grey and
    // the appearance's disabled colour.
    if (!own && state != UIControlStateNormal) own = uikit::UIAppearanceValues::titleTextAttributes(item, bar, UIControlStateNormal);
    return mergedAttributes(withAppearance, own);
}

}  // namespace

// Narrows the bounds by the left and right safe insets only, counting negative ones as zero.
// Bounds 844 wide with 47 on each side become x 47, width 750.
CGRect insideSafeSides(UIView* bar, CGRect bounds) {
    UIEdgeInsets safe = objc::send(bar, UIView::sel::safeAreaInsets);
    CGFloat left = std::max<CGFloat>(0, safe.left), right = std::max<CGFloat>(0, safe.right);
    // Insets that would leave no width are ignored altogether, so callers never get an empty or
    // negative width from the subtraction.
    if (left + right >= bounds.size.width) return bounds;
    return CGRectMake(bounds.origin.x + left, bounds.origin.y, bounds.size.width - left - right, bounds.size.height);
}

Ref<UIView> makeItemView(UIBarButtonItem* item, UIView* bar, UIBarButtonItemAppearance* plain,
                         UIBarButtonItemAppearance* done, long metrics) {
    // Comes before the early returns, so spaces and items with a custom view are told their bar as
    // well.
    item->setShownIn(bar, uikit::key);
    if (item->isSpaceValue()) return nullptr;
    // A custom view is handed back as it is: no tint, title, background, width or enabled state
    // from the item is applied to it here.
    if (UIView* custom = item->customView()) return Ref<UIView>(custom);
    UIBarButtonItemAppearance* appearance = item->styleValue() == UIBarButtonItemStyleDone ? done : plain;
    Ref<UIButton> b = UIButton::buttonWithType(UIButtonTypeSystem);
    b->setTitleDimsWithTint(true, uikit::key);
    Ref<UIColor> tint = uikit::UIAppearanceValues::tintColor(item, bar);
    if (!tint) tint = objc::send(bar, UIView::sel::tintColor);
    if (tint) b->setTintColor(tint);
    // In compact metrics (a phone on its side) the landscape image and its insets, when the item has one.
    Ref<UIImage> image = objc::send(item, UIBarItem::sel::image);
    UIEdgeInsets imageInsets = objc::send(item, UIBarItem::sel::imageInsets);
    if (metrics == UIBarMetricsCompact)
        if (Ref<UIImage> landscape = objc::send(item, UIBarItem::sel::landscapeImagePhone)) {
            image = landscape;
            // The insets change together with the image, since those of the regular image need not
            // suit the landscape one.
            imageInsets = objc::send(item, UIBarItem::sel::landscapeImagePhoneInsets);
        }
    if (image) {
        b->setImage(image, UIControlStateNormal);
        if (!(imageInsets == UIEdgeInsetsZero)) {
            b->setImageInsetsSizeImage(true, uikit::key);
            objc::send(b.get(), UIButton::sel::setImageEdgeInsets, imageInsets);
        }
    } else if (Ref<NSString> title = objc::send(item, UIBarItem::sel::title)) {
        // An attributed title carries its own font and colour, so each state needs a string of its
        // own.
        for (unsigned long state : {UIControlStateNormal, UIControlStateHighlighted, UIControlStateDisabled}) {
            Ref<NSDictionary> attrs = titleAttributes(item, bar, appearance, state, tint);
            Ref<NSAttributedString> text = NSAttributedString::attributedString(title, attrs);
            objc::send(b.get(), UIButton::sel::setAttributedTitle_forState, text.get(), state);
        }
    }
    // The title position: the appearance's, then the item's (or its proxies') for the metrics.
    UIOffset shift = appearance ? appearance->normal()->titlePositionAdjustment() : UIOffsetZero;
    // The two offsets add up instead of one replacing the other. An appearance offset of (0, 2)
    // and an item offset of (3, -1) give (3, 1), hence insets top 1, left 3, bottom -1, right -3:
    // opposite sides cancel, so the title moves without its area changing size.
    UIOffset own = uikit::UIAppearanceValues::titlePositionAdjustment(item, bar, metrics);
    shift.horizontal += own.horizontal;
    shift.vertical += own.vertical;
    if (!(shift == UIOffsetZero))
        objc::send(b.get(), UIButton::sel::setTitleEdgeInsets,
                   UIEdgeInsets{shift.vertical, shift.horizontal, -shift.vertical, -shift.horizontal});
    // The background: the item's (or its proxies') for its style and the metrics (those of the default
    // metrics where none was given for these), else the appearance's.
    for (unsigned long state : {UIControlStateNormal, UIControlStateHighlighted, UIControlStateDisabled}) {
        // Each state is looked up separately, so one state may use the item's image while another
        // falls back to the appearance's. Where no source has one, nothing is set for that state.
        Ref<UIImage> background = uikit::UIAppearanceValues::backgroundImage(item, bar, state, item->styleValue(), metrics);
        if (!background && metrics != UIBarMetricsDefault)
            background = uikit::UIAppearanceValues::backgroundImage(item, bar, state, item->styleValue(), UIBarMetricsDefault);
        if (!background && appearance) background = appearance->stateValue(state)->backgroundImage();
        if (background) b->setBackgroundImage(background, state);
    }
    b->setEnabled(item->isEnabledValue());
    if (item->accessibilityIdentifierValue()) b->setAccessibilityIdentifier(item->accessibilityIdentifierValue());
    // The button is found by what the item shows: its title also when it shows its image, or the
    // platform's name of a system item.
    if (Ref<NSString> label = objc::send(item, UIAccessibilitySels::accessibilityLabel)) b->setAccessibilityLabel(label);
    // Zero or a negative width means none was given, and the frame is then left as it is.
    if (item->widthValue() > 0) b->setFrame(CGRectMake(0, 0, item->widthValue(), uikit::kNavigationBarHeight));
    b->addTarget(item, UIBarButtonItem::sel::_sendActionFromView, UIControlEventTouchUpInside);
    return b;
}

}  // namespace uikit::bars

// _UIBarBackground --------------------------------------------------------------------------------

void _UIBarBackground::setAppearance(UIBarAppearance* appearance, bool shadowAtTop, UIColor* barTint, const uikit::Key&) {
    appearance_ = appearance;
    barTint_ = barTint;
    shadowAtTop_ = shadowAtTop;
    // The material: the default background blurs what lies under it, unless its fill hides it.
    Ref<UIColor> fill = appearance ? appearance->backgroundColorValue() : nullptr;
    // Follows the same order as drawRect: the appearance's colour, the bar tint, then the chrome
    // colour. The two must stay in step, or the blur would be decided for a different fill than
    // the one drawn.
    if (!fill) fill = barTint;
    if (!fill) fill = uikit::bars::chromeColor();
    bool material = appearance && appearance->usesChromeValue() && CGFloat(objc::send(fill.get(), UIColor::sel::alphaComponent)) < 1;
    // The radius is set in both cases, because a blur left from an earlier appearance would
    // otherwise remain after a change to an opaque or absent one.
    objc::send(layer(), CALayer::sel::_setBackdropBlurRadius, material ? uikit::bars::kMaterialBlurRadius : CGFloat(0));
    setNeedsDisplay();
}

struct _UIBarBackground::Impl {
    static Ref<UIView> initWithFrame(_UIBarBackground* self, CGRect frame) {
        Ref<UIView> me = objc::sendSuper(self, _UIBarBackground::class_(), UIView::sel::initWithFrame, frame);
        if (!me) return nullptr;
        self->setOpaque(false);
        self->setUserInteractionEnabled(false);
        self->setBackgroundColor(UIColor::clearColor());
        return me;
    }
    // A bar shown transparent (no appearance) has nothing to draw: its layer shows no contents, and
    // no bitmap of the bar's size is made and cleared for it at each change of its appearance.
    static void displayLayer(_UIBarBackground* self, CALayer* layer) {
        if (!self->appearance_ && layer == self->layer()) {
            // Contents drawn for an earlier appearance must go, or the old bar would stay visible;
            // the check spares the layer a needless change when it is already empty.
            if (objc::send(layer, CALayer::sel::contents)) objc::send(layer, CALayer::sel::setContents, static_cast<id>(nullptr));
            return;
        }
        objc::sendSuper(self, _UIBarBackground::class_(), CALayer::sel::displayLayer, layer);
    }
    // Paints from back to front: fill, background image, then the shadow line, so the line stays
    // visible over an image covering the whole bar. Without any colour, tint or chrome the fill is
    // skipped and what lies behind shows through.
    static void drawRect(_UIBarBackground* self, CGRect) {
        UIBarAppearance* a = self->appearance_.get();
        if (!a) return;
        CGRect b = self->bounds();
        CGContextRef c = UIGraphicsGetCurrentContext();
        if (!c) return;
        Ref<UIColor> fill = a->backgroundColorValue();
        if (!fill && self->barTint_) fill = self->barTint_;
        if (!fill && a->usesChromeValue()) fill = uikit::bars::chromeColor();
        if (fill) {
            fill->setFill();
            UIRectFill(b);
        }
        if (a->backgroundImageValue()) a->backgroundImageValue()->drawInRect(b);
        // The hairline: one pixel at the screen scale.
        CGFloat line = 1 / std::max<CGFloat>(1, UIGraphicsGetMainScreenScale());
        // At scale 3 the line is a third of a point high, so in a bar 44 high it starts at about
        // 43.67, or at 0 when the shadow is at the top.
        CGRect edge = self->shadowAtTop_ ? CGRectMake(b.origin.x, b.origin.y, b.size.width, line)
                                         : CGRectMake(b.origin.x, b.origin.y + b.size.height - line, b.size.width, line);
        if (a->shadowImageValue()) {
            CGSize s = a->shadowImageValue()->size();
            edge.size.height = std::max<CGFloat>(line, s.height);
            // The height has just changed, so the origin is worked out again to keep the image
            // inside the bar's lower edge: an image 4 high in a bar 44 high starts at 40. At the
            // top the origin stands and the image grows downwards.
            if (!self->shadowAtTop_) edge.origin.y = b.origin.y + b.size.height - edge.size.height;
            a->shadowImageValue()->drawInRect(edge);
        } else if (a->shadowColorValue()) {
            a->shadowColorValue()->setFill();
            UIRectFill(edge);
        }
    }
};

OBJC_IMPLEMENTATION(_UIBarBackground) {
    objc::methods(cls, {
        objc::method<&Impl::initWithFrame>(UIView::sel::initWithFrame),
        objc::method<&Impl::drawRect>(UIView::sel::drawRect),
        objc::method<&Impl::displayLayer>(CALayer::sel::displayLayer),
    });
}
