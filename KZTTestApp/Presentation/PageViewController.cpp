// The page view controller screen and its pages.
#include "Presentation/PageViewController.h"

#include "UIKit/NSLayoutConstraint.h"
#include "UIKit/UIColor+Accessibility.h"
#include "UIKit/UIFont.h"
#include "UIKit/UILabel.h"
#include "UIKit/UILayoutGuide.h"

namespace {
using PV = PageViewController;
// Pages are requested for indexes 0 to 2, which matches the three entries of colors(). A count
// above the number of colours would add no pages, because page() gives nil for an index outside
// the list.
constexpr long kPageCount = 3;
}  // namespace

// The list is built on the first call, so no UIColor is requested before main runs. Its order is
// the page order: a page's index is its position here.
const std::vector<Ref<UIColor>>& PageContentViewController::colors() {
    static const std::vector<Ref<UIColor>> colors{UIColor::redColor(), UIColor::greenColor(), UIColor::blueColor()};
    return colors;
}

// Capitalises first and then keeps the text after the last space, so "dark red" becomes "Dark
// Red", then "Red", then "Red page". A nil name is treated as an empty string and gives " page".
Ref<NSString> PageContentViewController::titleForColorName(NSString* name) {
    Ref<NSString> capitalized = name ? name->capitalizedString() : NSString::string();
    Ref<NSArray> pieces = capitalized->componentsSeparatedByString(" ");
    auto* last = objc::dyn<NSString>(pieces ? pieces->lastObject() : nullptr);
    Ref<NSString> empty = NSString::string();
    return NSString::stringWithFormat("%@ page", last ? static_cast<id>(last) : static_cast<id>(empty.get()));
}

struct PageContentViewController::Impl {
    static Ref<PageContentViewController> initWithIndex(PageContentViewController* self, long index) {
        // The range is checked before init runs, so -1 or 3 yields nil and colors() is never read
        // outside its bounds.
        if (index < 0 || index >= long(colors().size())) return nullptr;
        Ref<NSObject> me = objc::send(static_cast<UIViewController*>(self), NSObject::sel::init);
        if (!me) return nullptr;
        self->index_ = index;
        Ref<NSString> name = UIColorAccessibilityName(colors()[size_t(index)].get());
        Ref<NSString> title = titleForColorName(name.get());
        // The title has to be set here, before the view loads, because viewDidLoad copies it into
        // the label.
        self->setTitle(title.get());
        return Ref<PageContentViewController>(self);
    }
    static void viewDidLoad(PageContentViewController* self) {
        objc::sendSuper(self, PageContentViewController::class_(), UIViewController::sel::viewDidLoad);
        UIView* root = self->view();
        // index_ is empty when the controller was created by some way other than initWithIndex:.
        // The view then keeps its default background.
        if (self->index_) root->setBackgroundColor(colors()[size_t(*self->index_)]);
        Ref<UILabel> label = objc::ref_cast<UILabel>(UILabel::new_());
        label->setFont(UIFont::systemFontOfSize(25));
        label->setText(self->title());
        label->setTextColor(UIColor::whiteColor());
        // Left on, this would turn the label's zero frame into constraints of its own, which would
        // conflict with the centring ones below.
        label->setTranslatesAutoresizingMaskIntoConstraints(false);
        // The label must be in the view tree before the constraints are activated, since a
        // constraint needs both of its items to share an ancestor.
        root->addSubview(label.get());
        UILayoutGuide* safe = root->safeAreaLayoutGuide();
        Ref<NSArray> constraints = NSArray::of(label->centerXAnchor()->constraintEqualToAnchor(safe->centerXAnchor()),
                                               label->centerYAnchor()->constraintEqualToAnchor(safe->centerYAnchor()));
        NSLayoutConstraint::activateConstraints(constraints.get());
    }
};

OBJC_IMPLEMENTATION(PageContentViewController) {
    objc::methods(cls, {OBJC_METHOD(initWithIndex), OBJC_METHOD(viewDidLoad)});
}

// Creates the pages on first use and returns the same instances afterwards, so paging back shows
// the page that was there before. The flag, not an empty list, marks the work as done. neighbour()
// uses a page's index as its position in this list, so the two must stay equal.
const std::vector<Ref<PageContentViewController>>& PageViewController::pages() {
    if (!pagesMade_) {
        pagesMade_ = true;
        for (long i = 0; i < kPageCount; ++i)
            if (Ref<PageContentViewController> page = PageContentViewController::page(i)) pages_.push_back(page);
    }
    return pages_;
}

struct PageViewController::Impl {
    static void viewDidLoad(PV* self) {
        objc::sendSuper(self, PV::class_(), UIViewController::sel::viewDidLoad);
        self->setDataSource(Ref<NSObject>(self));
        const auto& pages = self->pages();
        // With no pages there is no front() to show, so the screen stays empty.
        if (pages.empty()) return;
        self->setViewControllers(NSArray::of(pages.front()), UIPageViewControllerNavigationDirectionForward, false);
    }
    // The neighbour `step` pages away from a page of this screen, or nil.
    static Ref<UIViewController> neighbour(PV* self, UIViewController* vc, long step) {
        // A controller of another class, or a page without an index, has no neighbours. Otherwise
        // the step is added and checked against the list: from page 1, +1 gives page 2; from page
        // 0, -1 gives -1 and so nil; from page 2, +1 gives 3 and so nil.
        auto* page = objc::dyn<PageContentViewController>(vc);
        if (!page || !page->index()) return nullptr;
        long index = *page->index() + step;
        const auto& pages = self->pages();
        if (index < 0 || index >= long(pages.size())) return nullptr;
        return Ref<UIViewController>(pages[size_t(index)].get());
    }
    static Ref<UIViewController> pageViewController_viewControllerBeforeViewController(PV* self, UIPageViewController*,
                                                                                      UIViewController* vc) {
        return neighbour(self, vc, -1);
    }
    static Ref<UIViewController> pageViewController_viewControllerAfterViewController(PV* self, UIPageViewController*,
                                                                                     UIViewController* vc) {
        return neighbour(self, vc, +1);
    }
    // UIKit shows the page dots only when the data source answers both the count and the index. It
    // asks after setViewControllers, when the first page is showing, so 0 fits; after a swipe it
    // moves the dot by itself.
    static long presentationCountForPageViewController(PV* self, UIPageViewController*) { return long(self->pages().size()); }
    static long presentationIndexForPageViewController(PV*, UIPageViewController*) { return 0; }
};

OBJC_IMPLEMENTATION(PageViewController) {
    objc::methods(cls, {
        OBJC_METHOD(viewDidLoad),
        objc::method<&Impl::pageViewController_viewControllerBeforeViewController>(UIPageViewController::sel::pageViewController_viewControllerBeforeViewController),
        objc::method<&Impl::pageViewController_viewControllerAfterViewController>(UIPageViewController::sel::pageViewController_viewControllerAfterViewController),
        objc::method<&Impl::presentationCountForPageViewController>(UIPageViewController::sel::presentationCountForPageViewController),
        objc::method<&Impl::presentationIndexForPageViewController>(UIPageViewController::sel::presentationIndexForPageViewController),
    });
}
