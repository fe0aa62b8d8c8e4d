// State and helpers shared by the view files of the toolkit (UIView.cpp, UIView+Layout.cpp,
// UIWindow.cpp, NSLayoutConstraint.cpp, UILayoutGuide.cpp).
#pragma once

#include <memory>
#include <new>
#include <string>
#include <vector>

#include "UIKit/NSLayoutConstraint.h"
#include "UIKit/UIKit_internal.h"
#include "UIKit/UILabel_internal.h"
#include "UIKit/UILayoutGuide.h"
#include "UIKit/UIView.h"

namespace uikit {

// A walk may read a view's or controller's stored values where its class answers with the toolkit's own body.
using objc::answersWithOwn;

struct EngineHost;
struct EngineHostDeleter {
    void operator()(EngineHost* h) const;
};
// The next tick of the layout clock (UIView+Layout.cpp).
uint64_t nextLayoutTick();
}  // namespace uikit

struct UIViewLayoutState {
    std::vector<Ref<NSLayoutConstraint>> constraints;  // installed on this view, in order
    std::vector<Ref<UILayoutGuide>> guides;            // added with addLayoutGuide:
    Ref<UILayoutGuide> safeAreaGuide, marginsGuide, readableGuide;
    bool translatesAutoresizing = true;
    bool needsUpdateConstraints = true;
    float hugging[2] = {UILayoutPriorityDefaultLow, UILayoutPriorityDefaultLow};
    float compression[2] = {UILayoutPriorityDefaultHigh, UILayoutPriorityDefaultHigh};
    UIEdgeInsets rawMargins{uikit::kDefaultLayoutMargin, uikit::kDefaultLayoutMargin, uikit::kDefaultLayoutMargin,
                            uikit::kDefaultLayoutMargin};
    bool preservesSuperviewMargins = false, insetsMarginsFromSafeArea = true, marginsFollowReadable = false;
    bool usesMarginAttributes = false;  // a constraint names one of its margin attributes
    UIEdgeInsets lastSafeArea{};
    UIEdgeInsets lastMargins{};
    bool safeAreaKnown = false;
    // Whether a refresh of safe areas has looked at the view while it was in a window.
    bool safeAreaSeenInWindow = false;
    // What a refresh of safe areas (or one question for a safe area) worked out for this view, and
    // the refresh it belongs to (0: none); passInWindow: whether the view was in a window then.
    uint64_t safeAreaPass = 0, marginsPass = 0;
    UIEdgeInsets passSafeArea{}, passMargins{};
    bool passInWindow = false;
    // A scroll view's: the part of its adjusted content inset that its safe area adds, for that
    // generation (adjustPass), which its content's safe area leaves out.
    uint64_t adjustPass = 0;
    UIEdgeInsets passAdjust{};
    // Ticks of the layout clock (UIView+Layout.cpp) at which this view's frame, bounds, transform or
    // subviews last changed (geometryTick), and at which it last invalidated its intrinsic content
    // size (contentTick); both start at the tick the state is made at, so that what was worked out
    // before from a view of the same address never holds for this one.
    uint64_t geometryTick = uikit::nextLayoutTick(), contentTick = geometryTick;
    // The safe area kept between layout passes: the part of it that follows from where the view lies
    // in its superview, as last worked out (at safeAreaTick, 0: never), with what it was worked out
    // from: the superview and its safe area as this view inherits it, and the runtime's send epoch.
    uint64_t safeAreaTick = 0, safeAreaSends = 0;
    const UIView* safeAreaSuper = nullptr;  // compared, never followed
    UIEdgeInsets safeAreaInherited{}, safeAreaOverlap{};
    // What the safe area's working out knows of the view's class (UIView+Layout.cpp), for that class
    // and send epoch.
    objc_class* traitsClass = nullptr;
    uint64_t traitsEpoch = 0;
    uint8_t traits = 0;
    // The engine of a hierarchy lives on its top view, made by the first layout pass that needs it.
    std::unique_ptr<uikit::EngineHost, uikit::EngineHostDeleter> host;
    bool engineDirty = true;
    // On the top view: the views whose geometry changed since the last layout pass, other than by a
    // structural change (frames the engine applied; views that asked for layout), with whether all of
    // their subtree is to be looked at (their size changed, or they asked). A pass without structural
    // change refreshes safe areas and margins from these only; past kMaxGeometryNotes, from the top.
    struct GeometryNote {
        Weak<UIView> view;
        bool wholeSubtree = false;
    };
    static constexpr size_t kMaxGeometryNotes = 256;
    std::vector<GeometryNote> geometryChanged;
    bool geometryOverflow = false;
    // A label's last drawing, as its layer shows it (UIView.cpp's displayLayer:).
    std::unique_ptr<uikit::LabelDrawing> labelDrawing;
    // A label's last text rectangle (UILabel.cpp's textRectForBounds:limitedToNumberOfLines:).
    std::unique_ptr<uikit::LabelMeasure> labelMeasure;
};

namespace uikit {

// The subviews of a view, held while something goes through them: what it sends on the way runs
// the app's code, which may change the list or let a subview go. Most views have a few subviews:
// up to eight are held in place, without a list made for them.
class HeldSubviews {
public:
    explicit HeldSubviews(const std::vector<Ref<UIView>>& subs) : count_(subs.size()) {
        if (count_ <= kInPlace) {
            for (size_t i = 0; i < count_; ++i) new (inPlace() + i) Ref<UIView>(subs[i]);
            begin_ = inPlace();
        } else {
            more_ = subs;
            begin_ = more_.data();
        }
    }
    // Let go first to last, as a list of them would.
    ~HeldSubviews() {
        if (count_ <= kInPlace)
            for (size_t i = 0; i < count_; ++i) inPlace()[i].~Ref();
    }
    HeldSubviews(const HeldSubviews&) = delete;
    HeldSubviews& operator=(const HeldSubviews&) = delete;
    const Ref<UIView>* begin() const { return begin_; }
    const Ref<UIView>* end() const { return begin_ + count_; }

private:
    static constexpr size_t kInPlace = 8;
    Ref<UIView>* inPlace() { return std::launder(reinterpret_cast<Ref<UIView>*>(storage_)); }
    alignas(Ref<UIView>) unsigned char storage_[kInPlace * sizeof(Ref<UIView>)];
    size_t count_;
    std::vector<Ref<UIView>> more_;
    const Ref<UIView>* begin_ = nullptr;
};

// Marks the hierarchy of the view as needing a constraint sync at the next layout pass.
void markLayoutDirty(UIView* view);
// An installed constraint's constant or priority changed: the next layout pass hands the new value
// to the engine (alone, when nothing else changed).
void constraintValuesChanged(NSLayoutConstraint* c);
// A constraint object for one that the engine implies (class NSAutoresizingMaskLayoutConstraint,
// NSContentSizeLayoutConstraint or NSLayoutConstraint), so that the engine's log names it by the
// address of a real object; it describes itself as active (NSLayoutConstraint.cpp).
Ref<NSLayoutConstraint> makeImpliedConstraint(const char* className, id item1, long attr1, long relation, id item2,
                                              long attr2, CGFloat multiplier, CGFloat constant, float priority);
// The layout pass of a hierarchy (see UIView.h), and layoutIfNeeded of one of its views.
void runLayoutPass(UIView* root);
void layoutIfNeededFrom(UIView* view);
// UIView's own layoutSubviews: the solved frames of the subviews that the engine lays out.
void applyEngineFrames(UIView* view);
// Removes, from the views above `oldSuperview` (inclusive), the constraints that mention a view of
// the subtree of `moved`: they deactivate when the subtree leaves.
void dropConstraintsLeavingWith(UIView* moved, UIView* oldSuperview);
// The engine of a hierarchy no longer applies to a view that joins another hierarchy.
void discardEngine(UIView* root);
// systemLayoutSizeFittingSize.
CGSize fittingSize(UIView* view, CGSize target, float horizontal, float vertical);
// The frame layout and autoresizing place a view by: its frame, or for a view under a transform the
// frame it would have without it (its bounds around its centre), as the platform lays out by bounds
// and centre; placing it there keeps the transform.
CGRect layoutFrame(UIView* view);
void setLayoutFrame(UIView* view, CGRect frame);

// Safe area and margins as the getters answer them.
UIEdgeInsets computeSafeAreaInsets(UIView* view);
UIEdgeInsets effectiveLayoutMargins(UIView* view);
// The insets of a system guide of the view (safe area, margins, readable content).
UIEdgeInsets guideInsets(UIView* view, UILayoutGuide::Kind kind);
// Refreshes safe areas and margins after a layout pass; answers whether any changed.
bool refreshSafeAreas(UIView* root);
// Notes on the view's top view that its geometry changed (see UIViewLayoutState::geometryChanged).
void noteGeometryChanged(UIView* view, bool wholeSubtree);
// A view's intrinsic content size changes only where it is invalidated (invalidateIntrinsicContentSize),
// each at a tick of the layout clock (UIViewLayoutState::contentTick). contentTickFrom: a tick after
// every change so far, from which the view and its direct subviews keep their ticks (to be taken
// before measuring the view); contentUnchangedSince: whether neither the view nor a direct subview
// invalidated its size at that tick or later; contentTickOf: the view's last tick (0: none kept).
uint64_t contentTickFrom(UIView* view);
bool contentUnchangedSince(UIView* view, uint64_t tick);
uint64_t contentTickOf(UIView* view);

// Sends `view` to the back of `parent`'s subviews unless it is there: the first subview, its layer
// where sending it back puts it (just below the next subview's layer, or last when that one is not a
// sublayer). Moving a layer marks its superlayer for layout, so a view that sent a subview back on
// every layout would lay itself out again on every pass.
void keepSubviewAtBack(UIView* parent, UIView* view);

// The controller whose root view `view` is (its view delegate) hears of the view's changes after the
// view: `controllerSel` is sent to it through the runtime when it responds (UIView.cpp).
void relayToViewDelegate(UIView* view, const objc::Sel<void()>& controllerSel);
void relayTraitsToViewDelegate(UIView* view, UITraitCollection* previous);

// The view owning a layout item (the view itself or a guide's owner), or nil.
UIView* viewOfItem(id item);
// The nearest common ancestor of two views (either may be nil), or nil.
UIView* nearestCommonAncestor(UIView* a, UIView* b);

}  // namespace uikit

// UIView's method bodies (UIView.cpp, and the layout messages in UIView+Layout.cpp), its method tables
// by topic, and the helpers of UIView.cpp that reach the view's state.
struct UIView::Impl {
    // Tables.
    static void registerCreation(Class cls);
    static void registerHierarchy(Class cls);
    static void registerGeometry(Class cls);
    static void registerAppearance(Class cls);
    static void registerDrawingAndEvents(Class cls);
    static void registerLayout(Class cls);       // UIView+Layout.cpp
    static void registerGuidesAndMargins(Class cls);  // UIView+Layout.cpp

    // Creation, hierarchy, geometry, appearance, tint and traits, hit-testing, drawing (UIView.cpp).
    static Class layerClass(id);
    static bool requiresConstraintBasedLayout(id);
    static bool areAnimationsEnabled(id);
    static void setAnimationsEnabled(id, bool e);
    static void animateWithDuration_animations(id, double, std::function<void()> a);
    static void animateWithDuration_animations_completion(id, double, std::function<void()> a, std::function<void(bool)> done);
    static void performWithoutAnimation(id, std::function<void()> a);
    static Ref<UIView> initWithFrame(UIView* self, CGRect frame);
    static Ref<NSObject> init(UIView* self);
    static Ref<UIView> initWithCoder(UIView* self, NSCoder* coder);
    static CALayer* layer(UIView* self);
    static Ref<UIResponder> nextResponder(UIView* self);
    static UIView* superview(UIView* self);
    static Ref<NSArray> subviews(UIView* self);
    static UIView* window(UIView* self);
    static void addSubview(UIView* self, UIView* v);
    static void insertSubview_atIndex(UIView* self, UIView* v, long i);
    static void insertSubview_aboveSubview(UIView* self, UIView* v, UIView* sibling);
    static void insertSubview_belowSubview(UIView* self, UIView* v, UIView* sibling);
    static void bringSubviewToFront(UIView* self, UIView* v);
    static void sendSubviewToBack(UIView* self, UIView* v);
    static void exchangeSubviewAtIndex_withSubviewAtIndex(UIView* self, long a, long b);
    static void removeFromSuperview(UIView* self);
    static bool isDescendantOfView(UIView* self, UIView* v);
    static UIView* viewWithTag(UIView* self, long tag);
    static void didAddSubview(UIView*, UIView*);
    static void willRemoveSubview(UIView*, UIView*);
    static void willMoveToSuperview(UIView*, UIView*);
    static void didMoveToSuperview(UIView*);
    static void willMoveToWindow(UIView*, UIView*);
    static void didMoveToWindow(UIView*);
    static CGRect frame(UIView* self);
    static void setFrame(UIView* self, CGRect f);
    static CGRect bounds(UIView* self);
    static void setBounds(UIView* self, CGRect b);
    static CGPoint center(UIView* self);
    static void setCenter(UIView* self, CGPoint c);
    static CGAffineTransform transform(UIView* self);
    static void setTransform(UIView* self, CGAffineTransform t);
    static CGFloat contentScaleFactor(UIView* self);
    static void setContentScaleFactor(UIView* self, CGFloat s);
    static CGPoint convertPoint_toView(UIView* self, CGPoint p, UIView* v);
    static CGPoint convertPoint_fromView(UIView* self, CGPoint p, UIView* v);
    static CGRect convertRect_toView(UIView* self, CGRect r, UIView* v);
    static CGRect convertRect_fromView(UIView* self, CGRect r, UIView* v);
    static CGRect convertRect_toCoordinateSpace(UIView* self, CGRect r, id space);
    static CGRect convertRect_fromCoordinateSpace(UIView* self, CGRect r, id space);
    static bool isHidden(UIView* self);
    static void setHidden(UIView* self, bool h);
    static CGFloat alpha(UIView* self);
    static void setAlpha(UIView* self, CGFloat a);
    static bool isOpaque(UIView* self);
    static void setOpaque(UIView* self, bool o);
    static bool clipsToBounds(UIView* self);
    static void setClipsToBounds(UIView* self, bool c);
    static Ref<UIColor> backgroundColor(UIView* self);
    static void setBackgroundColor(UIView* self, UIColor* c);
    static long contentMode(UIView* self);
    static void setContentMode(UIView* self, long m);
    static long tag(UIView* self);
    static void setTag(UIView* self, long t);
    static bool isUserInteractionEnabled(UIView* self);
    static void setUserInteractionEnabled(UIView* self, bool e);
    static bool isMultipleTouchEnabled(UIView* self);
    static void setMultipleTouchEnabled(UIView* self, bool e);
    static bool isExclusiveTouch(UIView* self);
    static void setExclusiveTouch(UIView* self, bool e);
    static Ref<UIView> maskView(UIView* self);
    static void setMaskView(UIView* self, UIView* m);
    static long semanticContentAttribute(UIView* self);
    static void setSemanticContentAttribute(UIView* self, long a);
    static bool autoresizesSubviews(UIView* self);
    static void setAutoresizesSubviews(UIView* self, bool a);
    static unsigned long autoresizingMask(UIView* self);
    static void setAutoresizingMask(UIView* self, unsigned long m);
    static long tintAdjustmentMode(UIView* self);
    // The mode of a view whose class answers with the toolkit's own getter, and in `from` the view
    // whose own answer it is (UIView.cpp).
    static long modeUpFrom(UIView* v, UIView*& from);
    static void setTintAdjustmentMode(UIView* self, long m);
    static Ref<UIColor> tintColor(UIView* self);
    static void setTintColor(UIView* self, UIColor* c);
    static void tintColorDidChange(UIView*);
    static Ref<UITraitCollection> traitCollection(UIView* self);
    static void traitCollectionDidChange(UIView*, UITraitCollection*);
    static bool pointInside_withEvent(UIView* self, CGPoint p, UIEvent*);
    static UIView* hitTest_withEvent(UIView* self, CGPoint p, UIEvent* e);
    static void setNeedsDisplay(UIView* self);
    static void setNeedsDisplayInRect(UIView* self, CGRect);
    static void drawRect(UIView*, CGRect);
    static bool drawViewHierarchyInRect_afterScreenUpdates(UIView* self, CGRect rect, bool after);
    static Ref<UIView> snapshotViewAfterScreenUpdates(UIView* self, bool after);
    static Ref<NSObject> actionForLayer_forKey(UIView*, CALayer*, NSString*);
    static Ref<NSArray> gestureRecognizers(UIView* self);
    static void setGestureRecognizers(UIView* self, NSArray* a);
    static void addGestureRecognizer(UIView* self, id g);
    static void removeGestureRecognizer(UIView* self, id g);
    static CGRect accessibilityFrame(UIView* self);
    static Ref<NSObject> _viewDelegate(UIView* self);
    static void _setViewDelegate(UIView* self, id vc);
    static Ref<NSString> recursiveDescription(UIView* self);
    static Ref<NSString> description(UIView* self);
    static void displayLayer(UIView* self, CALayer* layer);

    // Layout, constraints, guides, safe area and margins (UIView+Layout.cpp).
    static void setNeedsLayout(UIView* self);
    static void layoutIfNeeded(UIView* self);
    static void layoutSubviews(UIView* self);
    static void layoutSublayersOfLayer(UIView* self, CALayer* layer);
    static CGSize sizeThatFits(UIView* self, CGSize);
    static void sizeToFit(UIView* self);
    static Ref<NSArray> constraints(UIView* self);
    static void addConstraint(UIView* self, NSLayoutConstraint* c);
    static void addConstraints(UIView* self, NSArray* cs);
    static void removeConstraint(UIView* self, NSLayoutConstraint* c);
    static void removeConstraints(UIView* self, NSArray* cs);
    static bool translatesAutoresizingMaskIntoConstraints(UIView* self);
    static void setTranslatesAutoresizingMaskIntoConstraints(UIView* self, bool t);
    static void updateConstraints(UIView*);
    static void updateConstraintsIfNeeded(UIView* self);
    static void setNeedsUpdateConstraints(UIView* self);
    static bool needsUpdateConstraints(UIView* self);
    static CGSize intrinsicContentSize(UIView*);
    static void invalidateIntrinsicContentSize(UIView* self);
    static float contentHuggingPriorityForAxis(UIView* self, long axis);
    static void setContentHuggingPriority_forAxis(UIView* self, float p, long axis);
    static float contentCompressionResistancePriorityForAxis(UIView* self, long axis);
    static void setContentCompressionResistancePriority_forAxis(UIView* self, float p, long axis);
    static CGSize systemLayoutSizeFittingSize(UIView* self, CGSize target);
    static CGSize systemLayoutSizeFittingSize_priorities(UIView* self, CGSize target, float h, float v);
    static UIEdgeInsets alignmentRectInsets(UIView*);
    static bool hasAmbiguousLayout(UIView*);
    static bool _needsDoubleUpdateConstraintsPass(UIView*);
    static CGFloat _intrinsicHeightForWidth(UIView* self, CGFloat w);
    static CGFloat _firstBaselineOffsetFromTop(UIView*);
    static CGFloat _baselineOffsetFromBottom(UIView*);
    static void addLayoutGuide(UIView* self, UILayoutGuide* g);
    static void removeLayoutGuide(UIView* self, UILayoutGuide* g);
    static Ref<NSArray> layoutGuides(UIView* self);
    static UIEdgeInsets safeAreaInsets(UIView* self);
    static void safeAreaInsetsDidChange(UIView*);
    static void layoutMarginsDidChange(UIView*);
    static UIEdgeInsets layoutMargins(UIView* self);
    static void setLayoutMargins(UIView* self, UIEdgeInsets m);
    static UIEdgeInsets _rawLayoutMargins(UIView* self);
    static NSDirectionalEdgeInsets directionalLayoutMargins(UIView* self);
    static void setDirectionalLayoutMargins(UIView* self, NSDirectionalEdgeInsets d);
    static bool preservesSuperviewLayoutMargins(UIView* self);
    static void setPreservesSuperviewLayoutMargins(UIView* self, bool p);
    static bool insetsLayoutMarginsFromSafeArea(UIView* self);
    static void setInsetsLayoutMarginsFromSafeArea(UIView* self, bool i);
    static bool layoutMarginsFollowReadableWidth(UIView* self);
    static void setLayoutMarginsFollowReadableWidth(UIView* self, bool f);
    static UILayoutGuide* safeAreaLayoutGuide(UIView* self);
    static UILayoutGuide* layoutMarginsGuide(UIView* self);
    static UILayoutGuide* readableContentGuide(UIView* self);
    // A system guide of the view, made on first use.
    static UILayoutGuide* systemGuide(UIView* self, Ref<UILayoutGuide>& slot, UILayoutGuide::Kind kind,
                                      NSString* identifier);

    // Helpers of UIView.cpp that reach the view's state.
    static void makeLayer(UIView* self);
    static void willMoveToWindowRecursive(UIView* v, UIView* newWindow);
    static void didMoveToWindowRecursive(UIView* v);
    static void tintChanged(UIView* v);
    static void tintModeChanged(UIView* v);
    static void traitsChanged(UIView* v, UITraitCollection* previous);
    static void resizeSubviews(UIView* self, CGSize oldSize);
    static void boundsSizeChanged(UIView* self, CGSize oldSize);
    static void describeTree(UIView* v, int depth, std::string& out);
    static void placeLayer(UIView* self, UIView* view, size_t index);
    static void insertSubview(UIView* self, UIView* view, size_t index);
};
