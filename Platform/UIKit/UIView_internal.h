// State and helpers shared by the view files of the toolkit (UIView.cpp, UIView+Layout.cpp,
// UIWindow.cpp, NSLayoutConstraint.cpp, UILayoutGuide.cpp).
#pragma once

#include <memory>
#include <vector>

#include "UIKit/NSLayoutConstraint.h"
#include "UIKit/UILayoutGuide.h"
#include "UIKit/UIView.h"

namespace uikit {
struct EngineHost;
struct EngineHostDeleter {
    void operator()(EngineHost* h) const;
};
}  // namespace uikit

struct UIViewLayoutState {
    std::vector<Ref<NSLayoutConstraint>> constraints;  // installed on this view, in order
    std::vector<Ref<UILayoutGuide>> guides;            // added with addLayoutGuide:
    Ref<UILayoutGuide> safeAreaGuide, marginsGuide, readableGuide;
    bool translatesAutoresizing = true;
    bool needsUpdateConstraints = true;
    float hugging[2] = {250, 250};
    float compression[2] = {750, 750};
    UIEdgeInsets rawMargins{8, 8, 8, 8};
    bool preservesSuperviewMargins = false, insetsMarginsFromSafeArea = true, marginsFollowReadable = false;
    bool usesMarginAttributes = false;  // a constraint names one of its margin attributes
    UIEdgeInsets lastSafeArea{};
    UIEdgeInsets lastMargins{};
    bool safeAreaKnown = false;
    // The engine of a hierarchy lives on its top view, made by the first layout pass that needs it.
    std::unique_ptr<uikit::EngineHost, uikit::EngineHostDeleter> host;
    bool engineDirty = true;
};

namespace uikit {

// Marks the hierarchy of the view as needing a constraint sync at the next layout pass.
void markLayoutDirty(UIView* view);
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

// Safe area and margins as the getters answer them.
UIEdgeInsets computeSafeAreaInsets(UIView* view);
UIEdgeInsets effectiveLayoutMargins(UIView* view);
// The insets of a system guide of the view (safe area, margins, readable content).
UIEdgeInsets guideInsets(UIView* view, UILayoutGuide::Kind kind);
// Refreshes safe areas and margins after a layout pass; answers whether any changed.
bool refreshSafeAreas(UIView* root);

// The controller whose root view `view` is (its view delegate) hears of the view's changes after the
// view: `controllerSel` is sent to it through the runtime when it responds (UIView.cpp).
void relayToViewDelegate(UIView* view, const objc::Sel<void()>& controllerSel);
void relayTraitsToViewDelegate(UIView* view, UITraitCollection* previous);

// Registers UIView's layout messages (UIView+Layout.cpp).
void registerLayoutMethods(Class cls);

// The view owning a layout item (the view itself or a guide's owner), or nil.
UIView* viewOfItem(id item);
// The nearest common ancestor of two views (either may be nil), or nil.
UIView* nearestCommonAncestor(UIView* a, UIView* b);

}  // namespace uikit
