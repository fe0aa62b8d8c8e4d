// UIViewController: view loading, appearance, containment, titles and items, layout values.
// Presentation and dismissal are in UIViewController+Presentation.cpp.
#include "UIKit/UIViewController.h"

#include "Foundation/NSBundle.h"
#include "Foundation/NSError.h"
#include "Foundation/NSKeyedArchiver.h"
#include "Foundation/NSNotification.h"
#include "Foundation/NSValue.h"
#include "Foundation/dispatch.h"
#include "UIKit/UIBarItem.h"
#include "UIKit/UILayoutGuide.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UINavigationItem.h"
#include "UIKit/UIPresentationController.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UIView.h"
#include "UIKit/UIWindow.h"

namespace {

using S = UIViewController::sel;

UIViewController* asVC(id o) { return objc::isKindOf(o, UIViewController::class_()) ? static_cast<UIViewController*>(o) : nullptr; }

// Whether child's view is inside parent's view hierarchy.
bool childViewShown(UIViewController* parent, UIViewController* child) {
    UIView* pv = parent->view_.get();
    UIView* cv = child->view_.get();
    if (!pv || !cv) return false;
    for (UIView* v = cv; v; v = v->superview_)
        if (v == pv) return true;
    return false;
}

bool forwards(UIViewController* vc) { return objc::send(vc, S::shouldAutomaticallyForwardAppearanceMethods); }

void layoutWindowOf(UIViewController* vc) {
    if (!vc->view_) return;
    if (UIWindow* w = vc->view_->windowValue()) objc::send(static_cast<UIView*>(w), UIView::sel::layoutIfNeeded);
}

// The guide of topLayoutGuide/bottomLayoutGuide: made on first request, added to the view and tied
// to its top (bottom) and its safe area's top (bottom).
UILayoutGuide* layoutSupportGuide(UIViewController* self, bool top) {
    Ref<UILayoutGuide>& slot = top ? self->topGuide_ : self->bottomGuide_;
    if (slot) return slot.get();
    UIView* view = self->view();
    slot = ref_cast<UILayoutGuide>(UILayoutGuide::alloc()->init());
    slot->setIdentifier(top ? "_UIViewControllerTopLayoutGuide"_ns : "_UIViewControllerBottomLayoutGuide"_ns);
    if (!view) return slot.get();
    view->addLayoutGuide(slot);
    UILayoutGuide* safe = view->safeAreaLayoutGuide();
    using A = NSLayoutAnchor::sel;
    Ref<NSArray> cs;
    if (top)
        cs = NSArray::of(objc::send(slot->topAnchor(), A::constraintEqualToAnchor, view->topAnchor()),
                         objc::send(slot->bottomAnchor(), A::constraintEqualToAnchor, safe->topAnchor()),
                         objc::send(slot->leadingAnchor(), A::constraintEqualToAnchor, view->leadingAnchor()),
                         objc::send(slot->trailingAnchor(), A::constraintEqualToAnchor, view->trailingAnchor()));
    else
        cs = NSArray::of(objc::send(slot->bottomAnchor(), A::constraintEqualToAnchor, view->bottomAnchor()),
                         objc::send(slot->topAnchor(), A::constraintEqualToAnchor, safe->bottomAnchor()),
                         objc::send(slot->leadingAnchor(), A::constraintEqualToAnchor, view->leadingAnchor()),
                         objc::send(slot->trailingAnchor(), A::constraintEqualToAnchor, view->trailingAnchor()));
    NSLayoutConstraint::activateConstraints(cs);
    return slot.get();
}

}  // namespace

// Appearance machinery ----------------------------------------------------------------------------

namespace uikit {

void beginAppearance(UIViewController* vc, bool appearing, bool animated) {
    if (!vc) return;
    Ref<UIViewController> keep(vc);
    int st = vc->appearState_;
    if (appearing) {
        if (st == UIViewControllerAppearing || st == UIViewControllerAppeared) return;
        vc->appearState_ = UIViewControllerAppearing;
        vc->appearAnimated_ = animated;
        objc::send(vc, S::view);  // loads the view first, as the platform does
        objc::send(vc, S::viewWillAppear, animated);
    } else {
        if (st == UIViewControllerDisappearing || st == UIViewControllerDisappeared) return;
        vc->appearState_ = UIViewControllerDisappearing;
        vc->appearAnimated_ = animated;
        objc::send(vc, S::viewWillDisappear, animated);
    }
    if (!forwards(vc)) return;
    std::vector<Ref<UIViewController>> children = vc->children_;
    for (auto& c : children)
        if (childViewShown(vc, c.get())) beginAppearance(c.get(), appearing, animated);
}

void endAppearance(UIViewController* vc) {
    if (!vc) return;
    Ref<UIViewController> keep(vc);
    int st = vc->appearState_;
    if (st == UIViewControllerAppearing) {
        vc->appearState_ = UIViewControllerAppeared;
        objc::send(vc, S::viewDidAppear, vc->appearAnimated_);
    } else if (st == UIViewControllerDisappearing) {
        vc->appearState_ = UIViewControllerDisappeared;
        objc::send(vc, S::viewDidDisappear, vc->appearAnimated_);
    } else {
        return;
    }
    if (!forwards(vc)) return;
    std::vector<Ref<UIViewController>> children = vc->children_;
    for (auto& c : children)
        if (c->appearState_ == UIViewControllerAppearing || c->appearState_ == UIViewControllerDisappearing)
            endAppearance(c.get());
}

void afterTransition(std::function<void()> block) {
    dispatch_async(dispatch_get_main_queue(), [block = std::move(block)] { block(); });
}

// The controllers of a window that show: the root and the presented chain above it, from the last
// full-screen presentation up.
static std::vector<Ref<UIViewController>> shownChain(UIViewController* root) {
    std::vector<Ref<UIViewController>> chain;
    for (UIViewController* v = root; v; v = v->presented_.get()) {
        if (v != root && v->presentationController_ && styleRemovesPresenter(v->presentationController_->style_))
            chain.clear();
        chain.emplace_back(v);
    }
    return chain;
}

// The blocks that end transitions keep the window alive: it is laid out there, and the controllers'
// views point at it.
void windowRootWillShow(UIWindow* window, UIViewController* root) {
    if (!root) return;
    auto chain = shownChain(root);
    bool any = false;
    for (auto& v : chain) {
        any = any || v->appearState_ == UIViewControllerDisappeared || v->appearState_ == UIViewControllerDisappearing;
        beginAppearance(v.get(), true, false);
    }
    if (!any) return;
    afterTransition([chain, keep = Ref<UIWindow>(window)] {
        if (!chain.empty()) layoutWindowOf(chain.front().get());
        for (auto& v : chain) endAppearance(v.get());
    });
}

void windowRootWillHide(UIWindow* window, UIViewController* root) {
    if (!root) return;
    auto chain = shownChain(root);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) beginAppearance(it->get(), false, false);
    afterTransition([chain, keep = Ref<UIWindow>(window)] {
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) endAppearance(it->get());
    });
}

void windowRootDidChange(UIWindow* window, UIViewController* oldRoot, UIViewController* newRoot) {
    if (oldRoot == newRoot) return;
    bool visible = window && !window->isHidden();
    if (!visible) {
        // A hidden window's old root leaves at once, without callbacks if it never appeared.
        if (oldRoot && oldRoot->appearState_ != UIViewControllerDisappeared) windowRootWillHide(window, oldRoot);
        return;
    }
    Ref<UIViewController> o(oldRoot), n(newRoot);
    if (o) beginAppearance(o.get(), false, false);
    if (n) beginAppearance(n.get(), true, false);
    afterTransition([o, n, keep = Ref<UIWindow>(window)] {
        if (n) layoutWindowOf(n.get());
        if (o) endAppearance(o.get());
        if (n) endAppearance(n.get());
    });
}

UIViewController* viewControllerForView(UIView* view) {
    if (!view) return nullptr;
    Ref<NSObject> d = view->viewDelegate_.lock();
    return asVC(d.get());
}

bool controllerSafeAreaAdjustments(UIView* view, UIEdgeInsets* overlay, UIEdgeInsets* additional) {
    UIViewController* vc = viewControllerForView(view);
    if (!vc) {
        if (overlay) *overlay = {};
        if (additional) *additional = {};
        return false;
    }
    if (overlay) *overlay = objc::send(vc, S::_contentOverlayInsets);
    if (additional) *additional = objc::send(vc, S::additionalSafeAreaInsets);
    return true;
}

}  // namespace uikit

// The window's part: roots appear when their window shows and disappear when it hides. The window
// posts these notifications as it changes visibility.
OBJC_CATEGORY_LOAD(UIViewController, WindowAppearance) {
    auto* center = NSNotificationCenter::defaultCenter();
    center->addObserverForName(UIWindowDidBecomeVisibleNotification, nullptr, nullptr, [](NSNotification* n) {
        auto* w = dynamic_cast<UIWindow*>(n->object());
        if (!w) return;
        uikit::windowRootWillShow(w, asVC(w->rootViewController_.get()));
    });
    center->addObserverForName(UIWindowDidBecomeHiddenNotification, nullptr, nullptr, [](NSNotification* n) {
        auto* w = dynamic_cast<UIWindow*>(n->object());
        if (!w) return;
        uikit::windowRootWillHide(w, asVC(w->rootViewController_.get()));
    });
}

// The class -----------------------------------------------------------------------------------------

Ref<UIViewController> UIViewController::initWithCoder(NSCoder* coder) { return objc::send(this, sel::initWithCoder, coder); }
UIView* UIViewController::view() {
    Ref<UIView> v = objc::send(this, sel::view);
    return v.get();  // kept by the controller
}
UINavigationController* UIViewController::navigationController() { return objc::send(this, sel::navigationController); }
Ref<UINavigationItem> UIViewController::navigationItem() { return objc::send(this, sel::navigationItem); }
Ref<UIPresentationController> UIViewController::presentationController() {
    return objc::send(this, sel::presentationController);
}

UIViewController::UIViewController() = default;
UIViewController::~UIViewController() = default;

OBJC_IMPLEMENTATION(UIViewController) {
    using V = UIViewController;

    // Initialisers: init sends initWithNibName:nil bundle:nil; both designated initialisers run the
    // responder's init first.
    objc::addMethod(cls, NSObject::sel::init, [](V* self) -> Ref<NSObject> {
        return objc::send(self, S::initWithNibName_bundle, nullptr, nullptr);
    });
    objc::addMethod(cls, S::initWithNibName_bundle, [](V* self, NSString* name, NSBundle* bundle) -> Ref<V> {
        Ref<NSObject> me = objc::sendSuper(self, V::class_(), NSObject::sel::init);
        if (!me) return nullptr;
        self->nibName_ = name;
        self->nibBundle_ = bundle;
        return Ref<V>(self);
    });
    objc::addMethod(cls, S::initWithCoder, [](V* self, NSCoder* coder) -> Ref<V> {
        Ref<NSObject> me = objc::sendSuper(self, V::class_(), NSObject::sel::init);
        if (!me) return nullptr;
        if (coder) {
            if (objc::send(coder, NSCoder::sel::containsValueForKey, "UITitle"_ns))
                self->title_ = ref_cast<NSString>(objc::send(coder, NSCoder::sel::decodeObjectForKey, "UITitle"_ns));
            if (objc::send(coder, NSCoder::sel::containsValueForKey, "UINibName"_ns))
                self->nibName_ = ref_cast<NSString>(objc::send(coder, NSCoder::sel::decodeObjectForKey, "UINibName"_ns));
            if (objc::send(coder, NSCoder::sel::containsValueForKey, "UIModalPresentationStyle"_ns))
                self->modalPresentationStyle_ = objc::send(coder, NSCoder::sel::decodeIntegerForKey, "UIModalPresentationStyle"_ns);
            if (objc::send(coder, NSCoder::sel::containsValueForKey, "UIDefinesPresentationContext"_ns))
                self->definesPresentationContext_ =
                    objc::send(coder, NSCoder::sel::decodeBoolForKey, "UIDefinesPresentationContext"_ns);
        }
        return Ref<V>(self);
    });
    objc::addMethod(cls, S::nibName, [](V* self) { return self->nibName_; });
    objc::addMethod(cls, S::nibBundle, [](V* self) { return self->nibBundle_; });

    // The view.
    objc::addMethod(cls, S::view, [](V* self) -> Ref<UIView> {
        if (!self->view_ && !self->loadingView_) {
            Ref<V> keep(self);
            self->loadingView_ = true;
            try {
                objc::send(self, S::loadView);
            } catch (...) {
                self->loadingView_ = false;
                throw;
            }
            self->loadingView_ = false;
            if (self->view_) objc::send(self, S::viewDidLoad);
        }
        return self->view_;
    });
    objc::addMethod(cls, S::setView, [](V* self, UIView* view) {
        if (self->view_.get() == view) return;
        if (self->view_ && uikit::viewControllerForView(self->view_) == self) self->view_->setViewDelegate(nullptr);
        self->view_ = view;
        if (view) view->setViewDelegate(self);
    });
    objc::addMethod(cls, S::viewIfLoaded, [](V* self) { return self->view_; });
    objc::addMethod(cls, S::isViewLoaded, [](V* self) { return bool(self->view_); });
    objc::addMethod(cls, S::loadView, [](V* self) {
        CGRect r = UIScreen::mainScreen() ? UIScreen::mainScreen()->bounds() : CGRectMake(0, 0, 390, 844);
        Ref<UIView> v = UIView::alloc()->initWithFrame(r);
        v->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        objc::send(self, S::setView, v.get());
    });
    objc::addMethod(cls, S::loadViewIfNeeded, [](V* self) { objc::send(self, S::view); });
    objc::addMethod(cls, S::viewDidLoad, [](V*) {});

    // Callbacks: the base implementations do nothing; forwarding to children is the toolkit's.
    for (auto* s : {&S::viewWillAppear, &S::viewDidAppear, &S::viewWillDisappear, &S::viewDidDisappear})
        objc::addMethod(cls, *s, [](V*, bool) {});
    for (auto* s : {&S::viewWillLayoutSubviews, &S::viewDidLayoutSubviews, &S::viewSafeAreaInsetsDidChange,
                    &S::viewLayoutMarginsDidChange})
        objc::addMethod(cls, *s, [](V*) {});
    objc::addMethod(cls, S::traitCollectionDidChange, [](V*, UITraitCollection*) {});
    objc::addMethod(cls, S::traitCollection, [](V* self) -> Ref<UITraitCollection> {
        if (self->view_) return objc::send(self->view_.get(), UIView::sel::traitCollection);
        return UITraitCollection::currentTraitCollection();
    });
    objc::addMethod(cls, S::shouldAutomaticallyForwardAppearanceMethods, [](V*) { return true; });
    objc::addMethod(cls, S::beginAppearanceTransition_animated, [](V* self, bool appearing, bool animated) {
        uikit::beginAppearance(self, appearing, animated);
    });
    objc::addMethod(cls, S::endAppearanceTransition, [](V* self) { uikit::endAppearance(self); });
    objc::addMethod(cls, S::_appearState, [](V* self) { return self->appearState_; });

    // Responder chain: the view's superview, else the parent, else the presenter.
    objc::addMethod(cls, S::nextResponder, [](V* self) -> Ref<UIResponder> {
        if (self->view_ && self->view_->superview_) return Ref<UIResponder>(self->view_->superview_);
        if (Ref<V> p = self->parent_.lock()) return Ref<UIResponder>(p.get());
        if (Ref<V> p = self->presenting_.lock()) return Ref<UIResponder>(p.get());
        return nullptr;
    });

    // Title and items: setting the title also sets the navigation item's.
    objc::addMethod(cls, S::title, [](V* self) { return self->title_; });
    objc::addMethod(cls, S::setTitle, [](V* self, NSString* t) {
        self->title_ = t ? ref_cast<NSString>(t->copy()) : nullptr;
        objc::send(objc::send(self, S::navigationItem), UINavigationItem::sel::setTitle, self->title_.get());
    });
    objc::addMethod(cls, S::navigationItem, [](V* self) -> Ref<UINavigationItem> {
        if (!self->navigationItem_) {
            self->navigationItem_ = objc::init(UINavigationItem::alloc(), UINavigationItem::sel::initWithTitle,
                                               self->title_.get());
        }
        return self->navigationItem_;
    });
    objc::addMethod(cls, S::editButtonItem, [](V* self) -> Ref<UIBarButtonItem> {
        if (!self->editButtonItem_) {
            static const objc::Sel<void(id)> toggle{"_toggleEditing:"};
            self->editButtonItem_ = UIBarButtonItem::itemWithTitle(self->editing_ ? "Done"_ns : "Edit"_ns,
                                                                   UIBarButtonItemStylePlain, self, toggle);
        }
        return self->editButtonItem_;
    });
    objc::addMethod(cls, objc::Sel<void(id)>{"_toggleEditing:"}, [](V* self, id) {
        objc::send(self, S::setEditing_animated, !self->editing_, true);
    });
    objc::addMethod(cls, S::toolbarItems, [](V* self) { return self->toolbarItems_; });
    objc::addMethod(cls, S::setToolbarItems, [](V* self, NSArray* items) {
        objc::send(self, S::setToolbarItems_animated, items, false);
    });
    objc::addMethod(cls, S::setToolbarItems_animated, [](V* self, NSArray* items, bool) { self->toolbarItems_ = items; });
    objc::addMethod(cls, S::isEditing, [](V* self) { return self->editing_; });
    objc::addMethod(cls, S::setEditing, [](V* self, bool e) { objc::send(self, S::setEditing_animated, e, false); });
    objc::addMethod(cls, S::setEditing_animated, [](V* self, bool e, bool) {
        self->editing_ = e;
        if (self->editButtonItem_) {
            self->editButtonItem_->setTitle(e ? "Done"_ns : "Edit"_ns);
            self->editButtonItem_->style_ = e ? UIBarButtonItemStyleDone : UIBarButtonItemStylePlain;
        }
    });

    // Containment.
    objc::addMethod(cls, S::parentViewController, [](V* self) -> V* {
        Ref<V> parent = self->parent_.lock();
        return parent.get();  // borrowed, as the platform's weak parent is
    });
    objc::addMethod(cls, S::childViewControllers, [](V* self) -> Ref<NSArray> {
        NSArray::Items items(self->children_.begin(), self->children_.end());
        return NSArray::arrayWithVector(std::move(items));
    });
    objc::addMethod(cls, S::addChildViewController, [](V* self, V* child) {
        if (!child || child == self) {
            if (child == self)
                NSException::raise(NSInvalidArgumentException, "child view controller:%@ should not be the parent",
                                   static_cast<id>(child));
            return;
        }
        if (child->parent_.lock() == self) return;
        Ref<V> keep(child);
        if (child->parent_.lock()) objc::send(child, S::removeFromParentViewController);
        objc::send(child, S::willMoveToParentViewController, self);
        self->children_.emplace_back(child);
        child->parent_ = self;
    });
    objc::addMethod(cls, S::removeFromParentViewController, [](V* self) {
        Ref<V> parent = self->parent_.lock();
        if (!parent) return;
        Ref<V> keep(self);
        auto& cs = parent->children_;
        for (auto it = cs.begin(); it != cs.end(); ++it)
            if (it->get() == self) {
                cs.erase(it);
                break;
            }
        self->parent_ = nullptr;
        objc::send(self, S::didMoveToParentViewController, nullptr);
    });
    objc::addMethod(cls, S::willMoveToParentViewController, [](V*, V*) {});
    objc::addMethod(cls, S::didMoveToParentViewController, [](V*, V*) {});
    objc::addMethod(cls, S::navigationController, [](V* self) -> UINavigationController* {
        for (Ref<V> p = self->parent_.lock(); p; p = p->parent_.lock())
            if (objc::isKindOf(p.get(), UINavigationController::class_())) return static_cast<UINavigationController*>(p.get());
        return nullptr;
    });
    objc::addMethod(cls, S::isMovingToParentViewController, [](V* self) { return self->movingToParent_; });
    objc::addMethod(cls, S::isMovingFromParentViewController, [](V* self) { return self->movingFromParent_; });
    objc::addMethod(cls, S::showViewController_sender, [](V* self, V* vc, id) {
        if (UINavigationController* nav = objc::send(self, S::navigationController)) {
            objc::send(nav, UINavigationController::sel::pushViewController_animated, vc, true);
            return;
        }
        objc::send(self, S::presentViewController_animated_completion, vc, true, UIViewController::Completion());
    });

    // Status bar.
    objc::addMethod(cls, S::preferredStatusBarStyle, [](V*) -> long { return UIStatusBarStyleDefault; });
    objc::addMethod(cls, S::prefersStatusBarHidden, [](V*) { return false; });
    objc::addMethod(cls, S::setNeedsStatusBarAppearanceUpdate, [](V*) {});
    objc::addMethod(cls, S::childViewControllerForStatusBarStyle, [](V*) -> V* { return nullptr; });
    objc::addMethod(cls, S::childViewControllerForStatusBarHidden, [](V*) -> V* { return nullptr; });

    // Layout values. Additional insets and the container's overlay feed the view's safe area.
    objc::addMethod(cls, S::additionalSafeAreaInsets, [](V* self) { return self->additionalSafeAreaInsets_; });
    objc::addMethod(cls, S::setAdditionalSafeAreaInsets, [](V* self, UIEdgeInsets i) {
        if (self->additionalSafeAreaInsets_ == i) return;
        self->additionalSafeAreaInsets_ = i;
        if (self->view_) self->view_->setNeedsLayout();
    });
    objc::addMethod(cls, S::_contentOverlayInsets, [](V* self) { return self->contentOverlayInsets_; });
    objc::addMethod(cls, S::_setContentOverlayInsets, [](V* self, UIEdgeInsets i) {
        if (self->contentOverlayInsets_ == i) return;
        self->contentOverlayInsets_ = i;
        if (self->view_) self->view_->setNeedsLayout();
    });
    objc::addMethod(cls, S::edgesForExtendedLayout, [](V* self) { return self->edgesForExtendedLayout_; });
    objc::addMethod(cls, S::setEdgesForExtendedLayout, [](V* self, unsigned long e) {
        self->edgesForExtendedLayout_ = e;
        if (Ref<V> p = self->parent_.lock(); p && p->view_) p->view_->setNeedsLayout();
    });
    objc::addMethod(cls, S::extendedLayoutIncludesOpaqueBars, [](V* self) { return self->extendedLayoutIncludesOpaqueBars_; });
    objc::addMethod(cls, S::setExtendedLayoutIncludesOpaqueBars, [](V* self, bool b) { self->extendedLayoutIncludesOpaqueBars_ = b; });
    objc::addMethod(cls, S::viewRespectsSystemMinimumLayoutMargins, [](V*) { return true; });
    objc::addMethod(cls, S::systemMinimumLayoutMargins, [](V*) { return NSDirectionalEdgeInsets{0, 16, 0, 16}; });
    objc::addMethod(cls, S::overrideUserInterfaceStyle, [](V* self) { return self->overrideUserInterfaceStyle_; });
    objc::addMethod(cls, S::setOverrideUserInterfaceStyle, [](V* self, long s) { self->overrideUserInterfaceStyle_ = s; });
    objc::addMethod(cls, S::preferredContentSize, [](V* self) { return self->preferredContentSize_; });
    objc::addMethod(cls, S::setPreferredContentSize, [](V* self, CGSize s) { self->preferredContentSize_ = s; });
    objc::addMethod(cls, S::topLayoutGuide, [](V* self) { return layoutSupportGuide(self, true); });
    objc::addMethod(cls, S::bottomLayoutGuide, [](V* self) { return layoutSupportGuide(self, false); });
    objc::addMethod(cls, S::_topLayoutGuide, [](V* self) { return layoutSupportGuide(self, true); });
    objc::addMethod(cls, S::_bottomLayoutGuide, [](V* self) { return layoutSupportGuide(self, false); });
}
