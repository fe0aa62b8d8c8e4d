// UICollectionViewController: the collection view as the view, the controller as its data source
// and delegate.
#include "UIKit/UICollectionViewController.h"

#include "UIKit/UICollectionViewProtocols.h"
#include "UIKit/UIKit_internal.h"
#include "UIKit/UIScreen.h"

namespace {
using CVC = UICollectionViewController;
}  // namespace

// Builds a collection view as the controller's view and keeps the layout it is to use. The layout
// given at init waits in layout_ until loadView makes the view with it. Once a view is loaded its
// own layout is the one reported, and layout_ serves only when there is none. Subclasses supply
// real content by overriding the data source methods.
struct UICollectionViewController::Impl {
    static Ref<UICollectionViewController> initWithCollectionViewLayout(CVC* self, UICollectionViewLayout* layout) {
        Ref<UIViewController> me = objc::send(self, UIViewController::sel::initWithNibName_bundle, static_cast<NSString*>(nullptr),
                                              static_cast<NSBundle*>(nullptr));
        // A failed superclass init ends here, before self is touched.
        if (!me) return nullptr;
        self->layout_ = layout;
        return objc::ref_cast<UICollectionViewController>(me);
    }
    static void loadView(CVC* self) {
        CGRect r = UIScreen::mainScreen() ? UIScreen::mainScreen()->bounds() : CGRect{CGPointZero, uikit::kFallbackScreenSize};
        // The field is filled as well, so a view loaded again gets the same layout object.
        if (!self->layout_) self->layout_ = UICollectionViewFlowLayout::make();
        Ref<UICollectionView> view = UICollectionView::make(r, self->layout_.get());
        view->setAutoresizingMask(2 | 16);  // flexible width and height
        view->setDataSource(self);
        view->setDelegate(self);
        objc::send(self, UIViewController::sel::setView, static_cast<UIView*>(view.get()));
    }
    static Ref<UICollectionView> collectionView(CVC* self) {
        // Sends view, which loads it when needed; the cast gives null if a subclass put another
        // kind of view there.
        Ref<UIView> view = objc::send(self, UIViewController::sel::view);
        return objc::dyn<UICollectionView>(view.get());
    }
    static void setCollectionView(CVC* self, UICollectionView* view) {
        objc::send(self, UIViewController::sel::setView, static_cast<UIView*>(view));
        // Setting null keeps the last layout for the next loadView.
        if (view) self->layout_ = view->collectionViewLayout();
    }
    static Ref<UICollectionViewLayout> collectionViewLayout(CVC* self) {
        // Asks viewIfLoaded so that reading the layout does not load the view.
        if (Ref<UIView> loaded = objc::send(self, UIViewController::sel::viewIfLoaded))
            if (auto* cv = objc::dyn<UICollectionView>(loaded.get())) return cv->collectionViewLayout();
        return self->layout_;
    }
    // A default of no items. A subclass that answers more must also supply the cells.
    static long collectionView_numberOfItemsInSection(CVC*, UICollectionView*, long) { return 0; }
};

OBJC_IMPLEMENTATION(UICollectionViewController) {
    objc::methods(cls, {
        OBJC_METHOD(initWithCollectionViewLayout),
        objc::method<&Impl::loadView>(UIViewController::sel::loadView),
        OBJC_METHOD(collectionView),
        OBJC_METHOD(setCollectionView),
        OBJC_METHOD(collectionViewLayout),
        objc::method<&Impl::collectionView_numberOfItemsInSection>(UICollectionView::sel::collectionView_numberOfItemsInSection),
    });
    // Declares conformance, so that protocol checks on the controller succeed.
    objc::class_addProtocol(cls, UICollectionViewDataSourceProtocol());
    objc::class_addProtocol(cls, UICollectionViewDelegateProtocol());
}
