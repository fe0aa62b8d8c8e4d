// UISearchController: a search bar and the controller of its results.
//
// initWithSearchResultsController: sends initWithNibName:bundle: (nil, nil) and keeps the results
// controller (nil: the searched screen shows its own results). searchBar is made on first request;
// the controller hears of its events. Set as a navigation item's searchController, the bar shows in
// the navigation bar's search area (UINavigationBar.h).
//
// Activation. The search bar becoming the first responder, or setActive:YES, presents the search
// (when the delegate answers presentSearchController:, that message first; the search is presented as
// below when the delegate's answer leaves it unpresented): the delegate hears
// willPresentSearchController:, the bar shows its cancel button and scope bar (when
// automaticallyShowsCancelButton and automaticallyShowsScopeBar, both YES by default; a navigation
// bar holding the bar grows by the scope bar), the controller's view covers the
// searched screen's view (a child of the same superview, at its frame: dimmed while it obscures the
// background and shows no results), holding the results controller's view (a child controller) while
// there is text or showsSearchResultsController; the updater hears
// updateSearchResultsForSearchController:; then didPresentSearchController:. Every change of the text
// or of the selected scope sends the updater the same message. The cancel button clears the text and
// dismisses; setActive:NO dismisses: willDismissSearchController:, the bar resigns and hides its cancel
// button and scope bar, the view leaves, the updater hears of it, didDismissSearchController:. The
// navigation bar stays while the search is active (hidesNavigationBarDuringPresentation is kept, not
// acted on). Every delegate and updater message is sent only when answered.
#pragma once

#include "UIKit/UISearchBar.h"
#include "UIKit/UIViewController.h"

class OBJC_EXPORT UISearchController : public UIViewController {
    OBJC_CLASS(UISearchController, UIViewController)
public:
    ~UISearchController() override;

    struct sel : UIViewController::sel {
        static inline const objc::Sel<Ref<UISearchController>(UIViewController*)> initWithSearchResultsController{
            "initWithSearchResultsController:"};
        static inline const objc::Sel<Ref<UISearchBar>()> searchBar{"searchBar"};
        static inline const objc::Sel<UIViewController*()> searchResultsController{"searchResultsController"};
        static inline const objc::Sel<Ref<NSObject>()> searchResultsUpdater{"searchResultsUpdater"};
        static inline const objc::Sel<void(id)> setSearchResultsUpdater{"setSearchResultsUpdater:"};
        static inline const objc::Sel<Ref<NSObject>()> delegate{"delegate"};
        static inline const objc::Sel<void(id)> setDelegate{"setDelegate:"};
        static inline const objc::Sel<bool()> isActive{"isActive"};
        static inline const objc::Sel<void(bool)> setActive{"setActive:"};
        static inline const objc::Sel<bool()> obscuresBackgroundDuringPresentation{"obscuresBackgroundDuringPresentation"};
        static inline const objc::Sel<void(bool)> setObscuresBackgroundDuringPresentation{
            "setObscuresBackgroundDuringPresentation:"};
        static inline const objc::Sel<bool()> hidesNavigationBarDuringPresentation{"hidesNavigationBarDuringPresentation"};
        static inline const objc::Sel<void(bool)> setHidesNavigationBarDuringPresentation{
            "setHidesNavigationBarDuringPresentation:"};
        static inline const objc::Sel<bool()> automaticallyShowsCancelButton{"automaticallyShowsCancelButton"};
        static inline const objc::Sel<void(bool)> setAutomaticallyShowsCancelButton{"setAutomaticallyShowsCancelButton:"};
        static inline const objc::Sel<bool()> automaticallyShowsScopeBar{"automaticallyShowsScopeBar"};
        static inline const objc::Sel<void(bool)> setAutomaticallyShowsScopeBar{"setAutomaticallyShowsScopeBar:"};
        static inline const objc::Sel<bool()> showsSearchResultsController{"showsSearchResultsController"};
        static inline const objc::Sel<void(bool)> setShowsSearchResultsController{"setShowsSearchResultsController:"};
        // The updater's and the delegate's.
        static inline const objc::Sel<void(UISearchController*)> updateSearchResultsForSearchController{
            "updateSearchResultsForSearchController:"};
        static inline const objc::Sel<void(UISearchController*)> presentSearchController{"presentSearchController:"};
        static inline const objc::Sel<void(UISearchController*)> willPresentSearchController{"willPresentSearchController:"};
        static inline const objc::Sel<void(UISearchController*)> didPresentSearchController{"didPresentSearchController:"};
        static inline const objc::Sel<void(UISearchController*)> willDismissSearchController{"willDismissSearchController:"};
        static inline const objc::Sel<void(UISearchController*)> didDismissSearchController{"didDismissSearchController:"};
    };

    static Ref<UISearchController> controllerWithResults(UIViewController* results) {
        return allocInit(sel::initWithSearchResultsController, results);
    }
    Ref<UISearchBar> searchBar() { return objc::send(this, sel::searchBar); }
    bool isActive() { return objc::send(this, sel::isActive); }
    void setActive(bool a) { objc::send(this, sel::setActive, a); }
    void setSearchResultsUpdater(const Ref<NSObject>& u) { objc::send(this, sel::setSearchResultsUpdater, u); }
    void setDelegate(const Ref<NSObject>& d) { objc::send(this, sel::setDelegate, d); }

private:
    Ref<UISearchBar> searchBar_;
    Ref<UIViewController> results_;
    Weak<NSObject> updater_, delegate_;
    Weak<UIViewController> context_;  // the searched screen while the search is presented
    bool active_ = false, obscures_ = true, hidesNavigationBar_ = true, showsCancel_ = true, showsScope_ = true,
         showsResults_ = false;
};
