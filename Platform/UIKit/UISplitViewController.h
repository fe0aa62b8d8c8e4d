// UISplitViewController: columns of view controllers side by side, collapsed into one in compact width.
//
// Styles: unspecified (the classic interface: viewControllers holds the primary and the secondary
// controller), double column and triple column (setViewController:forColumn: for the primary,
// supplementary, secondary and compact columns; a controller set for a column other than the compact
// one is shown inside a navigation controller of its own unless it is one; viewControllerForColumn:
// answers the controller set). init (and initWithNibName:bundle:) give the unspecified style,
// initWithStyle: the one asked; initWithCoder: reads "UISplitViewControllerStyle" (or a storyboard's
// "style": unspecified, doubleColumn, tripleColumn).
//
// The split view collapses and expands at its layout as its window's horizontal size class says
// (which follows the window scene's size: a tablet's scene made narrow collapses it, widened again
// expands it). Expanded (regular width), the columns stand side by side: the
// primary at preferredPrimaryColumnWidth (else 320 points, at most 40% of the width), the
// supplementary beside it at the same width, the secondary filling the rest; displayMode is
// oneBesideSecondary (twoBesideSecondary with three columns).
//
// Collapsed (compact width), one controller fills the view: the compact column's when set; else the
// primary navigation controller, onto which the delegate's choice is pushed. With columns the
// delegate's splitViewController:topColumnForCollapsingToProposedTopColumn: (when answered) chooses
// between the proposed secondary column and the primary one: for the secondary, the supplementary
// and secondary controllers are pushed onto the primary navigation controller. In the classic style
// the delegate's splitViewController:collapseSecondaryViewController:ontoPrimaryViewController:
// (when answered) may take the secondary (YES: nothing is pushed); otherwise it is pushed when the
// primary is a navigation controller. Expanding again takes back what collapsing pushed. The
// delegate hears splitViewControllerDidCollapse: and splitViewControllerDidExpand: (when answered);
// displayMode is secondaryOnly.
//
// showDetailViewController:sender: shows a controller in the secondary column when expanded, and
// pushes it onto the primary navigation controller when collapsed. Every column controller (or its
// navigation controller) is a child of the split view controller.
#pragma once

#include <map>

#include "UIKit/UINavigationController.h"
#include "UIKit/UIViewController.h"

enum UISplitViewControllerStyle : long {
    UISplitViewControllerStyleUnspecified = 0,
    UISplitViewControllerStyleDoubleColumn = 1,
    UISplitViewControllerStyleTripleColumn = 2,
};

enum UISplitViewControllerColumn : long {
    UISplitViewControllerColumnPrimary = 0,
    UISplitViewControllerColumnSupplementary = 1,
    UISplitViewControllerColumnSecondary = 2,
    UISplitViewControllerColumnCompact = 3,
};

enum UISplitViewControllerDisplayMode : long {
    UISplitViewControllerDisplayModeAutomatic = 0,
    UISplitViewControllerDisplayModeSecondaryOnly = 1,
    UISplitViewControllerDisplayModeOneBesideSecondary = 2,
    UISplitViewControllerDisplayModeOneOverSecondary = 3,
    UISplitViewControllerDisplayModeTwoBesideSecondary = 4,
    UISplitViewControllerDisplayModeTwoOverSecondary = 5,
    UISplitViewControllerDisplayModeTwoDisplaceSecondary = 6,
};

class OBJC_EXPORT UISplitViewController : public UIViewController {
    OBJC_CLASS(UISplitViewController, UIViewController)
public:
    ~UISplitViewController() override;

    struct sel : UIViewController::sel {
        static inline const objc::Sel<Ref<UISplitViewController>(long)> initWithStyle{"initWithStyle:"};
        static inline const objc::Sel<long()> style{"style"};
        static inline const objc::Sel<Ref<NSArray>()> viewControllers{"viewControllers"};
        static inline const objc::Sel<void(NSArray*)> setViewControllers{"setViewControllers:"};
        static inline const objc::Sel<void(UIViewController*, long)> setViewController_forColumn{"setViewController:forColumn:"};
        static inline const objc::Sel<UIViewController*(long)> viewControllerForColumn{"viewControllerForColumn:"};
        static inline const objc::Sel<Ref<NSObject>()> delegate{"delegate"};
        static inline const objc::Sel<void(id)> setDelegate{"setDelegate:"};
        static inline const objc::Sel<bool()> isCollapsed{"isCollapsed"};
        static inline const objc::Sel<long()> displayMode{"displayMode"};
        static inline const objc::Sel<long()> preferredDisplayMode{"preferredDisplayMode"};
        static inline const objc::Sel<void(long)> setPreferredDisplayMode{"setPreferredDisplayMode:"};
        static inline const objc::Sel<CGFloat()> preferredPrimaryColumnWidth{"preferredPrimaryColumnWidth"};
        static inline const objc::Sel<void(CGFloat)> setPreferredPrimaryColumnWidth{"setPreferredPrimaryColumnWidth:"};
        static inline const objc::Sel<CGFloat()> primaryColumnWidth{"primaryColumnWidth"};
        static inline const objc::Sel<void(UIViewController*, id)> showDetailViewController_sender{
            "showDetailViewController:sender:"};
        // The delegate's (sent when it answers them).
        static inline const objc::Sel<long(UISplitViewController*, long)> splitViewController_topColumnForCollapsingToProposedTopColumn{
            "splitViewController:topColumnForCollapsingToProposedTopColumn:"};
        static inline const objc::Sel<bool(UISplitViewController*, UIViewController*, UIViewController*)>
            splitViewController_collapseSecondaryViewController_ontoPrimaryViewController{
                "splitViewController:collapseSecondaryViewController:ontoPrimaryViewController:"};
        static inline const objc::Sel<void(UISplitViewController*)> splitViewControllerDidCollapse{
            "splitViewControllerDidCollapse:"};
        static inline const objc::Sel<void(UISplitViewController*)> splitViewControllerDidExpand{"splitViewControllerDidExpand:"};
    };

    static Ref<UISplitViewController> controllerWithStyle(long style) { return allocInit(sel::initWithStyle, style); }
    long style() { return objc::send(this, sel::style); }
    void setViewController(const Ref<UIViewController>& vc, long column) { objc::send(this, sel::setViewController_forColumn, vc, column); }
    UIViewController* viewControllerForColumn(long column) { return objc::send(this, sel::viewControllerForColumn, column); }
    bool isCollapsed() { return objc::send(this, sel::isCollapsed); }
    void setDelegate(const Ref<NSObject>& d) { objc::send(this, sel::setDelegate, d); }

private:
    struct Column {
        Ref<UIViewController> controller;  // as set
        Ref<UIViewController> shown;       // the controller or its navigation controller
    };
    std::map<long, Column> columns_;
    std::vector<Ref<UIViewController>> classic_;    // primary, secondary
    // What collapsing moved onto the primary navigation controller: each navigation controller it
    // came from, with the controllers taken from it.
    std::vector<std::pair<Ref<UINavigationController>, std::vector<Ref<UIViewController>>>> moved_;
    Ref<UIViewController> filling_;  // collapsed: the controller whose view fills the split's
    Weak<NSObject> delegate_;
    long style_ = UISplitViewControllerStyleUnspecified, preferredDisplayMode_ = 0;
    CGFloat preferredPrimaryWidth_ = -1;
    int collapsed_ = -1;  // unknown until the first layout
};

// What every controller answers about split view controllers (a category of UIViewController).
struct UIViewController_UISplitViewController {
    struct sel {
        static inline const objc::Sel<UISplitViewController*()> splitViewController{"splitViewController"};
    };
    struct Impl;
};
