// UISearchController: presenting and dismissing the search over the searched screen.
#include "UIKit/UISearchController.h"

#include <algorithm>

#include "CoreGraphics/CGGeometry+Functions.h"
#include "UIKit/UIKit_internal.h"
#include "UIKit/UINavigationBar.h"
#include "UIKit/UINavigationController.h"

namespace {

using S = UISearchController::sel;
using SC = UISearchController;
using V = UIViewController;
using SBS = UISearchBar::sel;

bool answers(NSObject* o, const objc::SelBase& s) { return o && o->respondsToSelector(s.sel()); }

void tell(const Weak<NSObject>& who, const objc::Sel<void(UISearchController*)>& message, SC* self) {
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
    static Ref<SC> initWithSearchResultsController(SC* self, V* results) {
        Ref<V> me = objc::send(self, V::sel::initWithNibName_bundle, static_cast<NSString*>(nullptr), static_cast<NSBundle*>(nullptr));
        if (!me) return nullptr;
        self->results_ = results;
        return Ref<SC>(self);
    }
    static Ref<UISearchBar> searchBar(SC* self) {
        if (!self->searchBar_) {
            self->searchBar_ = ref_cast<UISearchBar>(UISearchBar::alloc()->initWithFrame(CGRectMake(0, 0, 0, 56)));
            self->searchBar_->setController(self, uikit::key);
        }
        return self->searchBar_;
    }
    static void loadView(SC* self) {
        Ref<UIView> view = UIView::alloc()->initWithFrame(CGRectMake(0, 0, 0, 0));
        view->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        objc::send(self, V::sel::setView, view.get());
    }
    static void update(SC* self) {
        showResults(self);
        tell(self->updater_, S::updateSearchResultsForSearchController, self);
    }
    // The results show while there is text, or always with showsSearchResultsController.
    static void showResults(SC* self) {
        if (!self->active_ || !self->results_) return;
        Ref<NSString> text = self->searchBar_ ? self->searchBar_->text() : nullptr;
        bool shown = self->showsResults_ || (text && text->length());
        UIView* view = self->view();
        if (shown && !self->results_->parentViewController()) {
            objc::send(self, V::sel::addChildViewController, self->results_.get());
            UIView* rv = self->results_->view();
            rv->setFrame(view->bounds());
            rv->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
            view->addSubview(rv);
            objc::send(self->results_.get(), V::sel::didMoveToParentViewController, static_cast<V*>(self));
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
    static bool presented(SC* self) {
        if (objc::send(self, V::sel::presentingViewController)) return true;
        Ref<UIView> v = objc::send(self, V::sel::viewIfLoaded);
        return v && v->superviewValue();
    }
    // The results list starts under the navigation bar that holds the search bar (its scope bar
    // included), so that no row hides behind it; without such a bar it fills the controller's view.
    static void placeResults(SC* self) { self->results_->view()->setFrame(underTheBar(self)); }
    // The part of the controller's view under the navigation bar that holds the search bar; all of
    // it without such a bar.
    static CGRect underTheBar(SC* self) {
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
    static bool isActive(SC* self) { return self->active_; }
    static void setActive(SC* self, bool active) {
        if (active == self->active_) return;
        Ref<SC> keep(self);
        Ref<UISearchBar> bar = objc::send(self, S::searchBar);
        if (active) {
            Ref<NSObject> d = self->delegate_.lock();
            if (answers(d, S::presentSearchController)) {
                // The delegate may present the search itself; when its answer leaves the search
                // unpresented, it is presented as without the delegate's message.
                self->active_ = true;
                objc::send(d.get(), S::presentSearchController, self);
                if (!self->active_) return;  // the delegate ended the search
                if (presented(self)) {
                    update(self);
                    return;
                }
            }
            tell(self->delegate_, S::willPresentSearchController, self);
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
            tell(self->delegate_, S::didPresentSearchController, self);
        } else {
            tell(self->delegate_, S::willDismissSearchController, self);
            self->active_ = false;
            bar->setShownByController(false, false, uikit::key);
            bar->resignFirstResponder();
            if (self->results_ && self->results_->parentViewController() == self) {
                objc::send(self->results_.get(), V::sel::willMoveToParentViewController, static_cast<V*>(nullptr));
                self->results_->view()->removeFromSuperview();
                objc::send(self->results_.get(), V::sel::removeFromParentViewController);
            }
            if (Ref<UIView> v = objc::send(self, V::sel::viewIfLoaded)) v->removeFromSuperview();
            self->context_ = nullptr;
            tell(self->updater_, S::updateSearchResultsForSearchController, self);
            tell(self->delegate_, S::didDismissSearchController, self);
        }
    }
    // What the search bar tells the controller.
    static void searchBarTextDidBeginEditing(SC* self, UISearchBar*) { objc::send(self, S::setActive, true); }
    static void searchBar_textDidChange(SC* self, UISearchBar*, NSString*) {
        if (self->active_) update(self);
    }
    static void searchBar_selectedScopeButtonIndexDidChange(SC* self, UISearchBar*, long) {
        if (self->active_) update(self);
    }
    static void searchBarCancelButtonClicked(SC* self, UISearchBar* bar) {
        bar->setText(nullptr);
        objc::send(self, S::setActive, false);
    }

    template <auto Field>
    static auto value(SC* self) {
        return self->*Field;
    }
    template <auto Field>
    static void setFlag(SC* self, bool v) {
        self->*Field = v;
    }
    static UIViewController* searchResultsController(SC* self) { return self->results_.get(); }
    static Ref<NSObject> searchResultsUpdater(SC* self) { return self->updater_.lock(); }
    static void setSearchResultsUpdater(SC* self, id u) { self->updater_ = static_cast<NSObject*>(u); }
    static Ref<NSObject> delegate(SC* self) { return self->delegate_.lock(); }
    static void setDelegate(SC* self, id d) { self->delegate_ = static_cast<NSObject*>(d); }

    static void registerFlags(Class cls) {
        objc::methods(cls, {
            objc::method<&value<&SC::obscures_>>(S::obscuresBackgroundDuringPresentation),
            objc::method<&setFlag<&SC::obscures_>>(S::setObscuresBackgroundDuringPresentation),
            objc::method<&value<&SC::hidesNavigationBar_>>(S::hidesNavigationBarDuringPresentation),
            objc::method<&setFlag<&SC::hidesNavigationBar_>>(S::setHidesNavigationBarDuringPresentation),
            objc::method<&value<&SC::showsCancel_>>(S::automaticallyShowsCancelButton),
            objc::method<&setFlag<&SC::showsCancel_>>(S::setAutomaticallyShowsCancelButton),
            objc::method<&value<&SC::showsScope_>>(S::automaticallyShowsScopeBar),
            objc::method<&setFlag<&SC::showsScope_>>(S::setAutomaticallyShowsScopeBar),
            objc::method<&value<&SC::showsResults_>>(S::showsSearchResultsController),
            objc::method<&setFlag<&SC::showsResults_>>(S::setShowsSearchResultsController),
        });
    }
};

OBJC_IMPLEMENTATION(UISearchController) {
    objc::methods(cls, {
        OBJC_METHOD(initWithSearchResultsController),
        OBJC_METHOD(searchBar),
        objc::method<&Impl::loadView>(V::sel::loadView),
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
