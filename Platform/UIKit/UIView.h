// UIView: the view hierarchy, geometry, layout (autoresizing and Auto Layout), safe areas and
// margins, drawing, tint, traits, hit-testing and accessibility.
//
// Every message that an application subclass overrides or the capture library replaces is a runtime
// method, and the toolkit's own calls to it are sends: initialisers, geometry setters, the layout and
// display passes (layoutSubviews, drawRect:, updateConstraints, intrinsicContentSize, ...), hierarchy
// notifications, tint and trait changes, hit-testing.
//
// Views are backed by layers. initWithFrame: (the designated initialiser; init sends it with the zero
// rectangle, initWithCoder: runs the same set-up) makes the layer of the class's +layerClass, so an
// object that a replaced initialiser sees before calling the previous implementation has its class
// but no layer yet. Geometry lives in the layer; the view is the layer's delegate: the layer's layout
// asks it for layoutSubviews, the layer's display asks it to draw (drawRect: into an image context
// at the screen scale, the result set as the layer's contents with setContents:).
//
// Layout. setNeedsLayout marks a view; layoutIfNeeded runs the pass of the whole hierarchy (its top
// view or window): the constraint pass (updateConstraints of views that asked for it), the Auto Layout
// engine of the hierarchy solving all active constraints, then layoutSubviews, top down, of every
// view marked or whose subviews' solved frames changed. UIView's own layoutSubviews applies the solved
// frames to its subviews (an override that does not call super keeps them where they are, as on the
// platform). Safe areas come from the window (whose insets come from the scene's
// "_safeAreaInsetsForInterfaceOrientation:", the status bar manager's "defaultStatusBarHeightInOrientation:"
// and the window's "_sceneReferenceBounds"); a view inherits the part of its superview's safe area
// that it overlaps, and a view controller's root view reaches, edge by edge, at least the insets its
// container lays over it (see uikit::controllerSafeAreaAdjustments), plus the controller's additional
// insets. A view new to a window hears of its safe area (safeAreaInsetsDidChange, its controller's
// viewSafeAreaInsetsDidChange) once its superview has laid it out, before its own layoutSubviews;
// they are refreshed after each pass, sending safeAreaInsetsDidChange and laying out again when
// they change.
//
// The view's controller (its "_viewDelegate") hears, through the runtime and after the view, of the
// view's safe-area, margin and trait changes (viewSafeAreaInsetsDidChange, viewLayoutMarginsDidChange,
// traitCollectionDidChange:); a child controller's view entering or leaving a window while its parent
// shows drives the child's appearance (before the view's willMoveToWindow:).
//
// Animation blocks. There is no animation: animateWithDuration:animations: and its variants apply the
// changes at once; the completion runs once, with finished = YES, on the next turn of the main queue.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "Foundation/NSArray.h"
#include "QuartzCore/CAAnimation.h"
#include "QuartzCore/CALayer.h"
#include "UIKit/NSLayoutAnchor.h"
#include "UIKit/NSLayoutConstraint.h"
#include "UIKit/UIAccessibility.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIGeometry.h"
#include "UIKit/UILayoutGuide.h"
#include "UIKit/UIResponder.h"
#include "UIKit/UITraitCollection.h"

class NSCoder;
class UIWindow;
struct UIViewLayoutState;
namespace uikit {
struct Key;  // the toolkit's key (UIKit_internal.h): only the toolkit's files make one
}

class OBJC_EXPORT UIView : public UIResponder {
    OBJC_CLASS(UIView, UIResponder)
public:
    struct sel : UIResponder::sel, NSLayoutAnchorSels, UIAccessibilitySels {
        // Class methods.
        static inline const objc::Sel<Class()> layerClass{"layerClass"};
        static inline const objc::Sel<bool()> areAnimationsEnabled{"areAnimationsEnabled"};
        static inline const objc::Sel<void(bool)> setAnimationsEnabled{"setAnimationsEnabled:"};
        static inline const objc::Sel<void(double, std::function<void()>)> animateWithDuration_animations{
            "animateWithDuration:animations:"};
        static inline const objc::Sel<void(double, std::function<void()>, std::function<void(bool)>)>
            animateWithDuration_animations_completion{"animateWithDuration:animations:completion:"};
        static inline const objc::Sel<void(std::function<void()>)> performWithoutAnimation{"performWithoutAnimation:"};
        static inline const objc::Sel<bool()> requiresConstraintBasedLayout{"requiresConstraintBasedLayout"};

        // Initialisers.
        static inline const objc::Sel<Ref<UIView>(CGRect)> initWithFrame{"initWithFrame:"};
        static inline const objc::Sel<Ref<UIView>(NSCoder*)> initWithCoder{"initWithCoder:"};

        // The layer.
        static inline const objc::Sel<CALayer*()> layer{"layer"};

        // Hierarchy.
        static inline const objc::Sel<UIView*()> superview{"superview"};
        static inline const objc::Sel<Ref<NSArray>()> subviews{"subviews"};
        static inline const objc::Sel<UIView*()> window{"window"};  // a UIWindow
        static inline const objc::Sel<void(UIView*)> addSubview{"addSubview:"};
        static inline const objc::Sel<void(UIView*, long)> insertSubview_atIndex{"insertSubview:atIndex:"};
        static inline const objc::Sel<void(UIView*, UIView*)> insertSubview_aboveSubview{"insertSubview:aboveSubview:"};
        static inline const objc::Sel<void(UIView*, UIView*)> insertSubview_belowSubview{"insertSubview:belowSubview:"};
        static inline const objc::Sel<void(UIView*)> bringSubviewToFront{"bringSubviewToFront:"};
        static inline const objc::Sel<void(UIView*)> sendSubviewToBack{"sendSubviewToBack:"};
        static inline const objc::Sel<void(long, long)> exchangeSubviewAtIndex_withSubviewAtIndex{
            "exchangeSubviewAtIndex:withSubviewAtIndex:"};
        static inline const objc::Sel<void()> removeFromSuperview{"removeFromSuperview"};
        static inline const objc::Sel<bool(UIView*)> isDescendantOfView{"isDescendantOfView:"};
        static inline const objc::Sel<UIView*(long)> viewWithTag{"viewWithTag:"};
        static inline const objc::Sel<void(UIView*)> didAddSubview{"didAddSubview:"};
        static inline const objc::Sel<void(UIView*)> willRemoveSubview{"willRemoveSubview:"};
        static inline const objc::Sel<void(UIView*)> willMoveToSuperview{"willMoveToSuperview:"};
        static inline const objc::Sel<void()> didMoveToSuperview{"didMoveToSuperview"};
        static inline const objc::Sel<void(UIView*)> willMoveToWindow{"willMoveToWindow:"};
        static inline const objc::Sel<void()> didMoveToWindow{"didMoveToWindow"};

        // Geometry.
        static inline const objc::Sel<CGRect()> frame{"frame"};
        static inline const objc::Sel<void(CGRect)> setFrame{"setFrame:"};
        static inline const objc::Sel<CGRect()> bounds{"bounds"};
        static inline const objc::Sel<void(CGRect)> setBounds{"setBounds:"};
        static inline const objc::Sel<CGPoint()> center{"center"};
        static inline const objc::Sel<void(CGPoint)> setCenter{"setCenter:"};
        static inline const objc::Sel<CGAffineTransform()> transform{"transform"};
        static inline const objc::Sel<void(CGAffineTransform)> setTransform{"setTransform:"};
        static inline const objc::Sel<CGFloat()> contentScaleFactor{"contentScaleFactor"};
        static inline const objc::Sel<void(CGFloat)> setContentScaleFactor{"setContentScaleFactor:"};
        // The view may be nil: the window's coordinates.
        static inline const objc::Sel<CGPoint(CGPoint, UIView*)> convertPoint_toView{"convertPoint:toView:"};
        static inline const objc::Sel<CGPoint(CGPoint, UIView*)> convertPoint_fromView{"convertPoint:fromView:"};
        static inline const objc::Sel<CGRect(CGRect, UIView*)> convertRect_toView{"convertRect:toView:"};
        static inline const objc::Sel<CGRect(CGRect, UIView*)> convertRect_fromView{"convertRect:fromView:"};
        static inline const objc::Sel<CGRect(CGRect, id)> convertRect_toCoordinateSpace{"convertRect:toCoordinateSpace:"};
        static inline const objc::Sel<CGRect(CGRect, id)> convertRect_fromCoordinateSpace{"convertRect:fromCoordinateSpace:"};

        // Appearance.
        static inline const objc::Sel<bool()> isHidden{"isHidden"};
        static inline const objc::Sel<void(bool)> setHidden{"setHidden:"};
        static inline const objc::Sel<CGFloat()> alpha{"alpha"};
        static inline const objc::Sel<void(CGFloat)> setAlpha{"setAlpha:"};
        static inline const objc::Sel<bool()> isOpaque{"isOpaque"};
        static inline const objc::Sel<void(bool)> setOpaque{"setOpaque:"};
        static inline const objc::Sel<bool()> clipsToBounds{"clipsToBounds"};
        static inline const objc::Sel<void(bool)> setClipsToBounds{"setClipsToBounds:"};
        static inline const objc::Sel<Ref<UIColor>()> backgroundColor{"backgroundColor"};
        static inline const objc::Sel<void(UIColor*)> setBackgroundColor{"setBackgroundColor:"};
        static inline const objc::Sel<long()> contentMode{"contentMode"};
        static inline const objc::Sel<void(long)> setContentMode{"setContentMode:"};
        static inline const objc::Sel<long()> tag{"tag"};
        static inline const objc::Sel<void(long)> setTag{"setTag:"};
        static inline const objc::Sel<bool()> isUserInteractionEnabled{"isUserInteractionEnabled"};
        static inline const objc::Sel<void(bool)> setUserInteractionEnabled{"setUserInteractionEnabled:"};
        static inline const objc::Sel<bool()> isMultipleTouchEnabled{"isMultipleTouchEnabled"};
        static inline const objc::Sel<void(bool)> setMultipleTouchEnabled{"setMultipleTouchEnabled:"};
        static inline const objc::Sel<bool()> isExclusiveTouch{"isExclusiveTouch"};
        static inline const objc::Sel<void(bool)> setExclusiveTouch{"setExclusiveTouch:"};
        static inline const objc::Sel<Ref<UIView>()> maskView{"maskView"};
        static inline const objc::Sel<void(UIView*)> setMaskView{"setMaskView:"};
        static inline const objc::Sel<long()> semanticContentAttribute{"semanticContentAttribute"};
        static inline const objc::Sel<void(long)> setSemanticContentAttribute{"setSemanticContentAttribute:"};

        // Autoresizing and layout.
        static inline const objc::Sel<bool()> autoresizesSubviews{"autoresizesSubviews"};
        static inline const objc::Sel<void(bool)> setAutoresizesSubviews{"setAutoresizesSubviews:"};
        static inline const objc::Sel<unsigned long()> autoresizingMask{"autoresizingMask"};
        static inline const objc::Sel<void(unsigned long)> setAutoresizingMask{"setAutoresizingMask:"};
        static inline const objc::Sel<void()> setNeedsLayout{"setNeedsLayout"};
        static inline const objc::Sel<void()> layoutIfNeeded{"layoutIfNeeded"};
        static inline const objc::Sel<void()> layoutSubviews{"layoutSubviews"};
        static inline const objc::Sel<CGSize(CGSize)> sizeThatFits{"sizeThatFits:"};
        static inline const objc::Sel<void()> sizeToFit{"sizeToFit"};

        // Constraints.
        static inline const objc::Sel<Ref<NSArray>()> constraints{"constraints"};
        static inline const objc::Sel<void(NSLayoutConstraint*)> addConstraint{"addConstraint:"};
        static inline const objc::Sel<void(NSArray*)> addConstraints{"addConstraints:"};
        static inline const objc::Sel<void(NSLayoutConstraint*)> removeConstraint{"removeConstraint:"};
        static inline const objc::Sel<void(NSArray*)> removeConstraints{"removeConstraints:"};
        static inline const objc::Sel<bool()> translatesAutoresizingMaskIntoConstraints{
            "translatesAutoresizingMaskIntoConstraints"};
        static inline const objc::Sel<void(bool)> setTranslatesAutoresizingMaskIntoConstraints{
            "setTranslatesAutoresizingMaskIntoConstraints:"};
        static inline const objc::Sel<void()> updateConstraints{"updateConstraints"};
        static inline const objc::Sel<void()> updateConstraintsIfNeeded{"updateConstraintsIfNeeded"};
        static inline const objc::Sel<void()> setNeedsUpdateConstraints{"setNeedsUpdateConstraints"};
        static inline const objc::Sel<bool()> needsUpdateConstraints{"needsUpdateConstraints"};
        static inline const objc::Sel<CGSize()> intrinsicContentSize{"intrinsicContentSize"};
        static inline const objc::Sel<void()> invalidateIntrinsicContentSize{"invalidateIntrinsicContentSize"};
        static inline const objc::Sel<float(long)> contentHuggingPriorityForAxis{"contentHuggingPriorityForAxis:"};
        static inline const objc::Sel<void(float, long)> setContentHuggingPriority_forAxis{
            "setContentHuggingPriority:forAxis:"};
        static inline const objc::Sel<float(long)> contentCompressionResistancePriorityForAxis{
            "contentCompressionResistancePriorityForAxis:"};
        static inline const objc::Sel<void(float, long)> setContentCompressionResistancePriority_forAxis{
            "setContentCompressionResistancePriority:forAxis:"};
        static inline const objc::Sel<CGSize(CGSize)> systemLayoutSizeFittingSize{"systemLayoutSizeFittingSize:"};
        static inline const objc::Sel<CGSize(CGSize, float, float)> systemLayoutSizeFittingSize_priorities{
            "systemLayoutSizeFittingSize:withHorizontalFittingPriority:verticalFittingPriority:"};
        static inline const objc::Sel<UIEdgeInsets()> alignmentRectInsets{"alignmentRectInsets"};
        static inline const objc::Sel<bool()> hasAmbiguousLayout{"hasAmbiguousLayout"};
        // Multi-line content: a view that answers YES gets a second pass with the width layout gave
        // it, its intrinsic height then read from _intrinsicHeightForWidth: (sizeThatFits: by default).
        static inline const objc::Sel<bool()> _needsDoubleUpdateConstraintsPass{"_needsDoubleUpdateConstraintsPass"};
        static inline const objc::Sel<CGFloat(CGFloat)> _intrinsicHeightForWidth{"_intrinsicHeightForWidth:"};
        // Baselines for firstBaseline/lastBaseline constraints (negative: none, the bottom edge).
        static inline const objc::Sel<CGFloat()> _firstBaselineOffsetFromTop{"_firstBaselineOffsetFromTop"};
        static inline const objc::Sel<CGFloat()> _baselineOffsetFromBottom{"_baselineOffsetFromBottom"};

        // Layout guides.
        static inline const objc::Sel<void(UILayoutGuide*)> addLayoutGuide{"addLayoutGuide:"};
        static inline const objc::Sel<void(UILayoutGuide*)> removeLayoutGuide{"removeLayoutGuide:"};
        static inline const objc::Sel<Ref<NSArray>()> layoutGuides{"layoutGuides"};
        static inline const objc::Sel<UILayoutGuide*()> safeAreaLayoutGuide{"safeAreaLayoutGuide"};
        static inline const objc::Sel<UILayoutGuide*()> layoutMarginsGuide{"layoutMarginsGuide"};
        static inline const objc::Sel<UILayoutGuide*()> readableContentGuide{"readableContentGuide"};

        // Safe area and margins.
        static inline const objc::Sel<UIEdgeInsets()> safeAreaInsets{"safeAreaInsets"};
        static inline const objc::Sel<void()> safeAreaInsetsDidChange{"safeAreaInsetsDidChange"};
        static inline const objc::Sel<bool()> insetsLayoutMarginsFromSafeArea{"insetsLayoutMarginsFromSafeArea"};
        static inline const objc::Sel<void(bool)> setInsetsLayoutMarginsFromSafeArea{"setInsetsLayoutMarginsFromSafeArea:"};
        static inline const objc::Sel<UIEdgeInsets()> layoutMargins{"layoutMargins"};
        static inline const objc::Sel<void(UIEdgeInsets)> setLayoutMargins{"setLayoutMargins:"};
        static inline const objc::Sel<NSDirectionalEdgeInsets()> directionalLayoutMargins{"directionalLayoutMargins"};
        static inline const objc::Sel<void(NSDirectionalEdgeInsets)> setDirectionalLayoutMargins{
            "setDirectionalLayoutMargins:"};
        static inline const objc::Sel<bool()> preservesSuperviewLayoutMargins{"preservesSuperviewLayoutMargins"};
        static inline const objc::Sel<void(bool)> setPreservesSuperviewLayoutMargins{"setPreservesSuperviewLayoutMargins:"};
        static inline const objc::Sel<bool()> layoutMarginsFollowReadableWidth{"layoutMarginsFollowReadableWidth"};
        static inline const objc::Sel<void(bool)> setLayoutMarginsFollowReadableWidth{
            "setLayoutMarginsFollowReadableWidth:"};
        static inline const objc::Sel<void()> layoutMarginsDidChange{"layoutMarginsDidChange"};
        static inline const objc::Sel<UIEdgeInsets()> _rawLayoutMargins{"_rawLayoutMargins"};

        // Drawing.
        static inline const objc::Sel<void()> setNeedsDisplay{"setNeedsDisplay"};
        static inline const objc::Sel<void(CGRect)> setNeedsDisplayInRect{"setNeedsDisplayInRect:"};
        static inline const objc::Sel<void(CGRect)> drawRect{"drawRect:"};
        static inline const objc::Sel<bool(CGRect, bool)> drawViewHierarchyInRect_afterScreenUpdates{
            "drawViewHierarchyInRect:afterScreenUpdates:"};
        static inline const objc::Sel<Ref<UIView>(bool)> snapshotViewAfterScreenUpdates{"snapshotViewAfterScreenUpdates:"};

        // Tint and traits.
        static inline const objc::Sel<Ref<UIColor>()> tintColor{"tintColor"};
        static inline const objc::Sel<void(UIColor*)> setTintColor{"setTintColor:"};
        static inline const objc::Sel<long()> tintAdjustmentMode{"tintAdjustmentMode"};
        static inline const objc::Sel<void(long)> setTintAdjustmentMode{"setTintAdjustmentMode:"};
        static inline const objc::Sel<void()> tintColorDidChange{"tintColorDidChange"};
        static inline const objc::Sel<Ref<UITraitCollection>()> traitCollection{"traitCollection"};
        static inline const objc::Sel<void(UITraitCollection*)> traitCollectionDidChange{"traitCollectionDidChange:"};

        // Hit-testing (the event may be nil).
        static inline const objc::Sel<UIView*(CGPoint, UIEvent*)> hitTest_withEvent{"hitTest:withEvent:"};
        static inline const objc::Sel<bool(CGPoint, UIEvent*)> pointInside_withEvent{"pointInside:withEvent:"};

        // Gesture recognisers (stored only; recognition comes with the recogniser classes).
        static inline const objc::Sel<Ref<NSArray>()> gestureRecognizers{"gestureRecognizers"};
        static inline const objc::Sel<void(NSArray*)> setGestureRecognizers{"setGestureRecognizers:"};
        static inline const objc::Sel<void(id)> addGestureRecognizer{"addGestureRecognizer:"};
        static inline const objc::Sel<void(id)> removeGestureRecognizer{"removeGestureRecognizer:"};

        // Private: the view controller whose root view this is, and the text tree of the hierarchy.
        static inline const objc::Sel<Ref<NSObject>()> _viewDelegate{"_viewDelegate"};
        static inline const objc::Sel<void(id)> _setViewDelegate{"_setViewDelegate:"};
        static inline const objc::Sel<Ref<NSString>()> recursiveDescription{"recursiveDescription"};
    };

    UIView();
    ~UIView() override;

    // C++ faces; each is one send through the runtime.
    Ref<UIView> initWithFrame(CGRect frame) { return objc::send(this, sel::initWithFrame, frame); }
    Ref<UIView> initWithCoder(NSCoder* coder);
    Ref<UIView> init() { return objc::ref_cast<UIView>(objc::send(this, NSObject::sel::init)); }
    CALayer* layer() { return objc::send(this, sel::layer); }
    UIView* superview() { return objc::send(this, sel::superview); }
    Ref<NSArray> subviews() { return objc::send(this, sel::subviews); }
    UIWindow* window();
    void addSubview(UIView* v) { objc::send(this, sel::addSubview, v); }
    void insertSubviewAtIndex(UIView* v, long i) { objc::send(this, sel::insertSubview_atIndex, v, i); }
    void insertSubviewAboveSubview(UIView* v, UIView* s) { objc::send(this, sel::insertSubview_aboveSubview, v, s); }
    void insertSubviewBelowSubview(UIView* v, UIView* s) { objc::send(this, sel::insertSubview_belowSubview, v, s); }
    void bringSubviewToFront(UIView* v) { objc::send(this, sel::bringSubviewToFront, v); }
    void sendSubviewToBack(UIView* v) { objc::send(this, sel::sendSubviewToBack, v); }
    void exchangeSubviewAtIndex(long a, long b) { objc::send(this, sel::exchangeSubviewAtIndex_withSubviewAtIndex, a, b); }
    void removeFromSuperview() { objc::send(this, sel::removeFromSuperview); }
    bool isDescendantOfView(UIView* v) { return objc::send(this, sel::isDescendantOfView, v); }
    UIView* viewWithTag(long tag) { return objc::send(this, sel::viewWithTag, tag); }

    CGRect frame() { return objc::send(this, sel::frame); }
    void setFrame(CGRect r) { objc::send(this, sel::setFrame, r); }
    CGRect bounds() { return objc::send(this, sel::bounds); }
    void setBounds(CGRect r) { objc::send(this, sel::setBounds, r); }
    CGPoint center() { return objc::send(this, sel::center); }
    void setCenter(CGPoint p) { objc::send(this, sel::setCenter, p); }
    CGAffineTransform transform() { return objc::send(this, sel::transform); }
    void setTransform(CGAffineTransform t) { objc::send(this, sel::setTransform, t); }
    CGPoint convertPointToView(CGPoint p, UIView* v) { return objc::send(this, sel::convertPoint_toView, p, v); }
    CGPoint convertPointFromView(CGPoint p, UIView* v) { return objc::send(this, sel::convertPoint_fromView, p, v); }
    CGRect convertRectToView(CGRect r, UIView* v) { return objc::send(this, sel::convertRect_toView, r, v); }
    CGRect convertRectFromView(CGRect r, UIView* v) { return objc::send(this, sel::convertRect_fromView, r, v); }

    bool isHidden() { return objc::send(this, sel::isHidden); }
    void setHidden(bool h) { objc::send(this, sel::setHidden, h); }
    CGFloat alpha() { return objc::send(this, sel::alpha); }
    void setAlpha(CGFloat a) { objc::send(this, sel::setAlpha, a); }
    bool isOpaque() { return objc::send(this, sel::isOpaque); }
    void setOpaque(bool o) { objc::send(this, sel::setOpaque, o); }
    bool clipsToBounds() { return objc::send(this, sel::clipsToBounds); }
    void setClipsToBounds(bool c) { objc::send(this, sel::setClipsToBounds, c); }
    Ref<UIColor> backgroundColor() { return objc::send(this, sel::backgroundColor); }
    void setBackgroundColor(const Ref<UIColor>& c) { objc::send(this, sel::setBackgroundColor, c); }
    long contentMode() { return objc::send(this, sel::contentMode); }
    void setContentMode(long m) { objc::send(this, sel::setContentMode, m); }
    long tag() { return objc::send(this, sel::tag); }
    void setTag(long t) { objc::send(this, sel::setTag, t); }
    bool isUserInteractionEnabled() { return objc::send(this, sel::isUserInteractionEnabled); }
    void setUserInteractionEnabled(bool e) { objc::send(this, sel::setUserInteractionEnabled, e); }
    Ref<UIView> maskView() { return objc::send(this, sel::maskView); }
    void setMaskView(UIView* v) { objc::send(this, sel::setMaskView, v); }

    bool autoresizesSubviews() { return objc::send(this, sel::autoresizesSubviews); }
    void setAutoresizesSubviews(bool a) { objc::send(this, sel::setAutoresizesSubviews, a); }
    unsigned long autoresizingMask() { return objc::send(this, sel::autoresizingMask); }
    void setAutoresizingMask(unsigned long m) { objc::send(this, sel::setAutoresizingMask, m); }
    void setNeedsLayout() { objc::send(this, sel::setNeedsLayout); }
    void layoutIfNeeded() { objc::send(this, sel::layoutIfNeeded); }
    void layoutSubviews() { objc::send(this, sel::layoutSubviews); }
    CGSize sizeThatFits(CGSize s) { return objc::send(this, sel::sizeThatFits, s); }
    void sizeToFit() { objc::send(this, sel::sizeToFit); }

    Ref<NSArray> constraints() { return objc::send(this, sel::constraints); }
    void addConstraint(NSLayoutConstraint* c) { objc::send(this, sel::addConstraint, c); }
    void addConstraints(NSArray* cs) { objc::send(this, sel::addConstraints, cs); }
    void removeConstraint(NSLayoutConstraint* c) { objc::send(this, sel::removeConstraint, c); }
    void removeConstraints(NSArray* cs) { objc::send(this, sel::removeConstraints, cs); }
    bool translatesAutoresizingMaskIntoConstraints() { return objc::send(this, sel::translatesAutoresizingMaskIntoConstraints); }
    void setTranslatesAutoresizingMaskIntoConstraints(bool t) {
        objc::send(this, sel::setTranslatesAutoresizingMaskIntoConstraints, t);
    }
    void updateConstraintsIfNeeded() { objc::send(this, sel::updateConstraintsIfNeeded); }
    void setNeedsUpdateConstraints() { objc::send(this, sel::setNeedsUpdateConstraints); }
    CGSize intrinsicContentSize() { return objc::send(this, sel::intrinsicContentSize); }
    void invalidateIntrinsicContentSize() { objc::send(this, sel::invalidateIntrinsicContentSize); }
    float contentHuggingPriorityForAxis(long axis) { return objc::send(this, sel::contentHuggingPriorityForAxis, axis); }
    void setContentHuggingPriority(float p, long axis) { objc::send(this, sel::setContentHuggingPriority_forAxis, p, axis); }
    float contentCompressionResistancePriorityForAxis(long axis) {
        return objc::send(this, sel::contentCompressionResistancePriorityForAxis, axis);
    }
    void setContentCompressionResistancePriority(float p, long axis) {
        objc::send(this, sel::setContentCompressionResistancePriority_forAxis, p, axis);
    }
    CGSize systemLayoutSizeFittingSize(CGSize target) { return objc::send(this, sel::systemLayoutSizeFittingSize, target); }
    CGSize systemLayoutSizeFittingSize(CGSize target, float horizontal, float vertical) {
        return objc::send(this, sel::systemLayoutSizeFittingSize_priorities, target, horizontal, vertical);
    }

    void addLayoutGuide(UILayoutGuide* g) { objc::send(this, sel::addLayoutGuide, g); }
    void removeLayoutGuide(UILayoutGuide* g) { objc::send(this, sel::removeLayoutGuide, g); }
    Ref<NSArray> layoutGuides() { return objc::send(this, sel::layoutGuides); }
    UILayoutGuide* safeAreaLayoutGuide() { return objc::send(this, sel::safeAreaLayoutGuide); }
    UILayoutGuide* layoutMarginsGuide() { return objc::send(this, sel::layoutMarginsGuide); }
    UILayoutGuide* readableContentGuide() { return objc::send(this, sel::readableContentGuide); }
    Ref<NSLayoutXAxisAnchor> leadingAnchor() { return objc::send(this, sel::leadingAnchor); }
    Ref<NSLayoutXAxisAnchor> trailingAnchor() { return objc::send(this, sel::trailingAnchor); }
    Ref<NSLayoutXAxisAnchor> leftAnchor() { return objc::send(this, sel::leftAnchor); }
    Ref<NSLayoutXAxisAnchor> rightAnchor() { return objc::send(this, sel::rightAnchor); }
    Ref<NSLayoutYAxisAnchor> topAnchor() { return objc::send(this, sel::topAnchor); }
    Ref<NSLayoutYAxisAnchor> bottomAnchor() { return objc::send(this, sel::bottomAnchor); }
    Ref<NSLayoutDimension> widthAnchor() { return objc::send(this, sel::widthAnchor); }
    Ref<NSLayoutDimension> heightAnchor() { return objc::send(this, sel::heightAnchor); }
    Ref<NSLayoutXAxisAnchor> centerXAnchor() { return objc::send(this, sel::centerXAnchor); }
    Ref<NSLayoutYAxisAnchor> centerYAnchor() { return objc::send(this, sel::centerYAnchor); }
    Ref<NSLayoutYAxisAnchor> firstBaselineAnchor() { return objc::send(this, sel::firstBaselineAnchor); }
    Ref<NSLayoutYAxisAnchor> lastBaselineAnchor() { return objc::send(this, sel::lastBaselineAnchor); }

    UIEdgeInsets safeAreaInsets() { return objc::send(this, sel::safeAreaInsets); }
    UIEdgeInsets layoutMargins() { return objc::send(this, sel::layoutMargins); }
    void setLayoutMargins(UIEdgeInsets m) { objc::send(this, sel::setLayoutMargins, m); }
    NSDirectionalEdgeInsets directionalLayoutMargins() { return objc::send(this, sel::directionalLayoutMargins); }
    void setDirectionalLayoutMargins(NSDirectionalEdgeInsets m) { objc::send(this, sel::setDirectionalLayoutMargins, m); }
    bool preservesSuperviewLayoutMargins() { return objc::send(this, sel::preservesSuperviewLayoutMargins); }
    void setPreservesSuperviewLayoutMargins(bool p) { objc::send(this, sel::setPreservesSuperviewLayoutMargins, p); }
    bool insetsLayoutMarginsFromSafeArea() { return objc::send(this, sel::insetsLayoutMarginsFromSafeArea); }
    void setInsetsLayoutMarginsFromSafeArea(bool i) { objc::send(this, sel::setInsetsLayoutMarginsFromSafeArea, i); }

    void setNeedsDisplay() { objc::send(this, sel::setNeedsDisplay); }
    void setNeedsDisplayInRect(CGRect r) { objc::send(this, sel::setNeedsDisplayInRect, r); }
    bool drawViewHierarchyInRect(CGRect r, bool afterUpdates) {
        return objc::send(this, sel::drawViewHierarchyInRect_afterScreenUpdates, r, afterUpdates);
    }
    Ref<UIView> snapshotViewAfterScreenUpdates(bool afterUpdates) {
        return objc::send(this, sel::snapshotViewAfterScreenUpdates, afterUpdates);
    }

    Ref<UIColor> tintColor() { return objc::send(this, sel::tintColor); }
    void setTintColor(const Ref<UIColor>& c) { objc::send(this, sel::setTintColor, c); }
    long tintAdjustmentMode() { return objc::send(this, sel::tintAdjustmentMode); }
    void setTintAdjustmentMode(long m) { objc::send(this, sel::setTintAdjustmentMode, m); }
    Ref<UITraitCollection> traitCollection() { return objc::send(this, sel::traitCollection); }

    UIView* hitTest(CGPoint p, UIEvent* e = nullptr) { return objc::send(this, sel::hitTest_withEvent, p, e); }
    bool pointInside(CGPoint p, UIEvent* e = nullptr) { return objc::send(this, sel::pointInside_withEvent, p, e); }

    Ref<NSString> recursiveDescription() { return objc::send(this, sel::recursiveDescription); }
    Ref<NSString> accessibilityIdentifier() { return objc::send(this, sel::accessibilityIdentifier); }
    void setAccessibilityIdentifier(NSString* s) { objc::send(this, sel::setAccessibilityIdentifier, s); }
    Ref<NSString> accessibilityLabel() { return objc::send(this, sel::accessibilityLabel); }
    void setAccessibilityLabel(NSString* s) { objc::send(this, sel::setAccessibilityLabel, s); }
    bool isAccessibilityElement() { return objc::send(this, sel::isAccessibilityElement); }
    void setIsAccessibilityElement(bool b) { objc::send(this, sel::setIsAccessibilityElement, b); }
    // The view controller whose root view this is (set by the controller code).
    Ref<NSObject> viewDelegate() { return objc::send(this, sel::_viewDelegate); }
    void setViewDelegate(id vc) { objc::send(this, sel::_setViewDelegate, vc); }

    // Class-level switches and animation blocks (the changes apply at once; the completion runs on the
    // next turn of the main queue).
    static bool areAnimationsEnabled();
    static void setAnimationsEnabled(bool enabled);
    static void animateWithDuration(double duration, std::function<void()> animations,
                                    std::function<void(bool)> completion = nullptr);

    // Direct reads for the toolkit's own code (no dispatch; nobody replaces these).
    UIView* superviewValue() const { return superview_; }
    const std::vector<Ref<UIView>>& subviewsValue() const { return subviews_; }
    CALayer* layerValue() const { return layer_.get(); }
    UIWindow* windowValue() const;  // the nearest UIWindow up the chain (or this view)
    UIView* rootView();              // the top of this view's hierarchy

    // The display pass over a layer tree: every layer that needs display draws (views through
    // drawRect:). The layout-and-display pass of windows (UIWindow) runs this after layout.
    static void displayLayerTreeIfNeeded(CALayer* layer);

    // The toolkit's door to the view's layout state and set-up of its subclasses (only the toolkit's
    // files can make the key; see UIKit_internal.h).
    UIViewLayoutState& layoutState(const uikit::Key&);
    UIViewLayoutState* layoutStateIfMade(const uikit::Key&) const { return lay_.get(); }
    unsigned long autoresizingMaskValue(const uikit::Key&) const { return autoresizingMask_; }
    bool autoresizesSubviewsValue(const uikit::Key&) const { return autoresizesSubviews_; }
    void setUserInteractionEnabledValue(bool enabled, const uikit::Key&) { userInteractionEnabled_ = enabled; }
    void setContentModeValue(long mode, const uikit::Key&) { contentMode_ = mode; }
    void setMultipleTouchEnabledValue(bool enabled, const uikit::Key&) { multipleTouchEnabled_ = enabled; }
    Ref<NSObject> viewDelegateValue(const uikit::Key&) const { return viewDelegate_.lock(); }
    bool hasViewDelegate(const uikit::Key&) const { return !viewDelegate_.expired(); }

private:
    UIView* superview_ = nullptr;  // not retained: the superview holds the view
    std::vector<Ref<UIView>> subviews_;
    Ref<CALayer> layer_;
    Ref<UIColor> backgroundColor_, tintColor_;
    Ref<UIView> maskView_;
    Ref<NSMutableArray> gestureRecognizers_;
    Weak<NSObject> viewDelegate_;
    long tag_ = 0, contentMode_ = UIViewContentModeScaleToFill, tintAdjustmentMode_ = UIViewTintAdjustmentModeAutomatic;
    long semanticContentAttribute_ = 0;
    unsigned long autoresizingMask_ = 0;
    bool userInteractionEnabled_ = true, multipleTouchEnabled_ = false, exclusiveTouch_ = false;
    bool autoresizesSubviews_ = true;
    CGFloat contentScaleFactor_ = 0;  // 0: the screen's scale
    std::unique_ptr<UIViewLayoutState> lay_;
    UIViewLayoutState& lay();
};
