// UISearchController: presenting and dismissing the search over the searched screen.
#include "UIKit/UISearchController.h"

#include <algorithm>

#include "CoreGraphics/CGGeometry+Functions.h"
#include "UIKit/UIKit_internal.h"
#include "UIKit/UINavigationBar.h"
#include "UIKit/UINavigationController.h"

namespace {

using SBS = UISearchBar::sel;

bool answers(NSObject* o, const objc::SelBase& s) { return o && o->respondsToSelector(s.sel()); }

void tell(const Weak<NSObject>& who, const objc::Sel<void(UISearchController*)>& message, UISearchController* self) {
    Ref<NSObject> o = who.lock();
    if (answers(o, message)) objc::send(o.get(), message, self);
}

// The searched screen: the top controller of the navigation controller whose bar holds the search
// bar, else the controller of the nearest view up from the bar.
UIViewController* searchedScreen(UISearchBar* bar) {
    for (UIView* v = bar ? bar->superviewValue() : nullptr; v; v = v->superviewValue()) {
        if (auto* navBar = objc::dyn<UINavigationBar>(v)) {
            Ref<NSObject> d = objc::send(navBar, UINavigationBar::sel::delegate);
            if (auto* nav = objc::dyn<UINavigationController>(d.get())) return nav->topViewController();
        }
        if (UIViewController* vc = uikit::viewControllerForView(v)) return vc;
    }
    return nullptr;
}

}  // namespace

UISearchController::~UISearchController() = default;

struct UISearchController::Impl {
    static Ref<UISearchController> initWithSearchResultsController(UISearchController* self, UIViewController* results) {
        Ref<UIViewController> me = objc::send(self, UIViewController::sel::initWithNibName_bundle, static_cast<NSString*>(nullptr), static_cast<NSBundle*>(nullptr));
        if (!me) return nullptr;
        self->results_ = results;
        return Ref<UISearchController>(self);
    }
    static Ref<UISearchBar> searchBar(UISearchController* self) {
        if (!self->searchBar_) {
            self->searchBar_ = ref_cast<UISearchBar>(UISearchBar::alloc()->initWithFrame(CGRectMake(0, 0, 0, 56)));
            self->searchBar_->setController(self, uikit::key);
        }
        return self->searchBar_;
    }
    static void loadView(UISearchController* self) {
        Ref<UIView> view = UIView::alloc()->initWithFrame(CGRectMake(0, 0, 0, 0));
        view->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        objc::send(self, UIViewController::sel::setView, view.get());
    }
    static void update(UISearchController* self) {
        showResults(self);
        tell(self->updater_, UISearchController::sel::updateSearchResultsForSearchController, self);
    }
    // The results show while there is text, or always with showsSearchResultsController.
    static void showResults(UISearchController* self) {
        if (!self->active_ || !self->results_) return;
        Ref<NSString> text = self->searchBar_ ? self->searchBar_->text() : nullptr;
        bool shown = self->showsResults_ || (text && text->length());
        UIView* view = self->view();
        if (shown && !self->results_->parentViewController()) {
            objc::send(self, UIViewController::sel::addChildViewController, self->results_.get());
            UIView* rv = self->results_->view();
            rv->setFrame(view->bounds());
            rv->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
            view->addSubview(rv);
            objc::send(self->results_.get(), UIViewController::sel::didMoveToParentViewController, static_cast<UIViewController*>(self));
        }
        if (self->results_->parentViewController() == self) {
            self->results_->view()->setHidden(!shown);
            placeResults(self);
        }
        // Until there are results, the screen under the bar is dimmed; the bar that holds the search
        // field is not (it shows through where it is translucent).
        bool dim = self->obscures_ && !shown;
        view->setBackgroundColor(UIColor::clearColor());
        UIView* dimming = nullptr;
        for (auto& sub : view->subviewsValue())
            if (objc::object_getClass(sub.get()) == dimmingClass()) dimming = sub.get();
        if (!dimming && dim) {
            Ref<UIView> blank = ref_cast<UIView>(objc::allocInstance(dimmingClass()));
            Ref<UIView> made = objc::send(blank.get(), UIView::sel::initWithFrame, CGRectZero);
            made->setBackgroundColor(UIColor::colorWithWhite(0, 0.2));
            made->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
            view->insertSubviewAtIndex(made, 0);
            dimming = made.get();
        }
        if (dimming) {
            dimming->setFrame(underTheBar(self));
            dimming->setHidden(!dim);
        }
    }
    // The view that dims the searched screen: the platform's dimming view.
    static Class dimmingClass() {
        static Class cls = objc::objc_getClass("UIDimmingView") ? objc::objc_getClass("UIDimmingView") : UIView::class_();
        return cls;
    }
    // Shown: presented by a controller, or its view in the searched screen's place.
    static bool presented(UISearchController* self) {
        if (objc::send(self, UIViewController::sel::presentingViewController)) return true;
        Ref<UIView> v = objc::send(self, UIViewController::sel::viewIfLoaded);
        return v && v->superviewValue();
    }
    // The results list starts under the navigation bar that holds the search bar (its scope bar
    // included), so that no row hides behind it; without such a bar it fills the controller's view.
    static void placeResults(UISearchController* self) { self->results_->view()->setFrame(underTheBar(self)); }
    // The part of the controller's view under the navigation bar that holds the search bar; all of
    // it without such a bar.
    static CGRect underTheBar(UISearchController* self) {
        UIView* view = self->view();
        CGRect frame = view->bounds();
        UIView* holder = self->searchBar_ ? self->searchBar_->superviewValue() : nullptr;
        if (auto* navBar = objc::dyn<UINavigationBar>(holder); navBar && navBar->windowValue() == view->windowValue() && view->windowValue()) {
            CGRect bar = navBar->convertRectToView(navBar->bounds(), view);
            CGFloat top = std::clamp<CGFloat>(CGRectGetMaxY(bar), 0, frame.size.height);
            frame = CGRectMake(frame.origin.x, frame.origin.y + top, frame.size.width, frame.size.height - top);
        }
        return frame;
    }
    static bool isActive(UISearchController* self) { return self->active_; }
    static void setActive(UISearchController* self, bool active) {
        if (active == self->active_) return;
        Ref<UISearchController> keep(self);
        Ref<UISearchBar> bar = objc::send(self, UISearchController::sel::searchBar);
        if (active) {
            Ref<NSObject> d = self->delegate_.lock();
            if (answers(d, UISearchController::sel::presentSearchController)) {
                // The delegate may present the search itself; when its answer leaves the search
                // unpresented, it is presented as without the delegate's message.
                self->active_ = true;
                objc::send(d.get(), UISearchController::sel::presentSearchController, self);
                if (!self->active_) return;  // the delegate ended the search
                if (presented(self)) {
                    update(self);
                    return;
                }
            }
            tell(self->delegate_, UISearchController::sel::willPresentSearchController, self);
            self->active_ = true;
            bar->setShownByController(self->showsCancel_, self->showsScope_, uikit::key);
            if (UIViewController* screen = searchedScreen(bar)) {
                self->context_ = screen;
                UIView* screenView = screen->view();
                if (UIView* holder = screenView->superviewValue()) {
                    self->view()->setFrame(screenView->frame());
                    holder->insertSubviewAboveSubview(self->view(), screenView);
                }
            }
            if (!bar->isFirstResponder()) bar->becomeFirstResponder();
            update(self);
            tell(self->delegate_, UISearchController::sel::didPresentSearchController, self);
        } else {
            tell(self->delegate_, UISearchController::sel::willDismissSearchController, self);
            self->active_ = false;
            bar->setShownByController(false, false, uikit::key);
            bar->resignFirstResponder();
            if (self->results_ && self->results_->parentViewController() == self) {
                objc::send(self->results_.get(), UIViewController::sel::willMoveToParentViewController, static_cast<UIViewController*>(nullptr));
                self->results_->view()->removeFromSuperview();
                objc::send(self->results_.get(), UIViewController::sel::removeFromParentViewController);
            }
            if (Ref<UIView> v = objc::send(self, UIViewController::sel::viewIfLoaded)) v->removeFromSuperview();
            self->context_ = nullptr;
            tell(self->updater_, UISearchController::sel::updateSearchResultsForSearchController, self);
            tell(self->delegate_, UISearchController::sel::didDismissSearchController, self);
        }
    }
    // What the search bar tells the controller.
    static void searchBarTextDidBeginEditing(UISearchController* self, UISearchBar*) { objc::send(self, UISearchController::sel::setActive, true); }
    static void searchBar_textDidChange(UISearchController* self, UISearchBar*, NSString*) {
        if (self->active_) update(self);
    }
    static void searchBar_selectedScopeButtonIndexDidChange(UISearchController* self, UISearchBar*, long) {
        if (self->active_) update(self);
    }
    static void searchBarCancelButtonClicked(UISearchController* self, UISearchBar* bar) {
        bar->setText(nullptr);
        objc::send(self, UISearchController::sel::setActive, false);
    }

    template <auto Field>
    static auto value(UISearchController* self) {
        return self->*Field;
    }
    template <auto Field>
    static void setFlag(UISearchController* self, bool v) {
        self->*Field = v;
    }
    static UIViewController* searchResultsController(UISearchController* self) { return self->results_.get(); }
    static Ref<NSObject> searchResultsUpdater(UISearchController* self) { return self->updater_.lock(); }
    static void setSearchResultsUpdater(UISearchController* self, id u) { self->updater_ = static_cast<NSObject*>(u); }
    static Ref<NSObject> delegate(UISearchController* self) { return self->delegate_.lock(); }
    static void setDelegate(UISearchController* self, id d) { self->delegate_ = static_cast<NSObject*>(d); }

    static void registerFlags(Class cls) {
        objc::methods(cls, {
            objc::method<&value<&UISearchController::obscures_>>(UISearchController::sel::obscuresBackgroundDuringPresentation),
            objc::method<&setFlag<&UISearchController::obscures_>>(UISearchController::sel::setObscuresBackgroundDuringPresentation),
            objc::method<&value<&UISearchController::hidesNavigationBar_>>(UISearchController::sel::hidesNavigationBarDuringPresentation),
            objc::method<&setFlag<&UISearchController::hidesNavigationBar_>>(UISearchController::sel::setHidesNavigationBarDuringPresentation),
            objc::method<&value<&UISearchController::showsCancel_>>(UISearchController::sel::automaticallyShowsCancelButton),
            objc::method<&setFlag<&UISearchController::showsCancel_>>(UISearchController::sel::setAutomaticallyShowsCancelButton),
            objc::method<&value<&UISearchController::showsScope_>>(UISearchController::sel::automaticallyShowsScopeBar),
            objc::method<&setFlag<&UISearchController::showsScope_>>(UISearchController::sel::setAutomaticallyShowsScopeBar),
            objc::method<&value<&UISearchController::showsResults_>>(UISearchController::sel::showsSearchResultsController),
            objc::method<&setFlag<&UISearchController::showsResults_>>(UISearchController::sel::setShowsSearchResultsController),
        });
    }
};

OBJC_IMPLEMENTATION(UISearchController) {
    objc::methods(cls, {
        OBJC_METHOD(initWithSearchResultsController),
        OBJC_METHOD(searchBar),
        objc::method<&Impl::loadView>(UIViewController::sel::loadView),
        OBJC_METHOD(searchResultsController),
        OBJC_METHOD(searchResultsUpdater),
        OBJC_METHOD(setSearchResultsUpdater),
        OBJC_METHOD(delegate),
        OBJC_METHOD(setDelegate),
        OBJC_METHOD(isActive),
        OBJC_METHOD(setActive),
        objc::method<&Impl::searchBarTextDidBeginEditing>(SBS::searchBarTextDidBeginEditing),
        objc::method<&Impl::searchBar_textDidChange>(SBS::searchBar_textDidChange),
        objc::method<&Impl::searchBar_selectedScopeButtonIndexDidChange>(SBS::searchBar_selectedScopeButtonIndexDidChange),
        objc::method<&Impl::searchBarCancelButtonClicked>(SBS::searchBarCancelButtonClicked),
    });
    Impl::registerFlags(cls);
}
