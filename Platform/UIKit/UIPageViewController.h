// UIPageViewController: one page (a view controller) at a time, with the pages before and after it
// given by the data source.
//
// setViewControllers:direction:animated:completion: makes the first controller the page shown (a
// child; the one before it leaves) and calls the completion on the next turn of the main queue with
// YES. The scroll transition style shows the pages in a paging scroll view (a _UIQueuingScrollView,
// horizontal or vertical by the navigation orientation): the page before (pageViewController:
// viewControllerBeforeViewController:) and after (...AfterViewController:) the shown one, asked of the
// data source (when it answers) each time the shown page changes, stand beside it as children too.
// Scrolling a whole page towards a neighbour turns to it: the delegate hears
// pageViewController:willTransitionToViewControllers: and then
// pageViewController:didFinishAnimating:previousViewControllers:transitionCompleted: (YES). The page
// curl style shows the shown page alone. When the data source answers presentationCountForPageViewController:
// and presentationIndexForPageViewController:, a row of dots (the current one dark) stands at the
// bottom (a UIPageControl). Every data source and delegate message is sent only when answered.
#pragma once

#include <functional>

#include "UIKit/UIScrollView.h"
#include "UIKit/UIViewController.h"

enum UIPageViewControllerTransitionStyle : long {
    UIPageViewControllerTransitionStylePageCurl = 0,
    UIPageViewControllerTransitionStyleScroll = 1,
};
enum UIPageViewControllerNavigationOrientation : long {
    UIPageViewControllerNavigationOrientationHorizontal = 0,
    UIPageViewControllerNavigationOrientationVertical = 1,
};
enum UIPageViewControllerNavigationDirection : long {
    UIPageViewControllerNavigationDirectionForward = 0,
    UIPageViewControllerNavigationDirectionReverse = 1,
};
enum UIPageViewControllerSpineLocation : long {
    UIPageViewControllerSpineLocationNone = 0,
    UIPageViewControllerSpineLocationMin = 1,
    UIPageViewControllerSpineLocationMid = 2,
    UIPageViewControllerSpineLocationMax = 3,
};

class OBJC_EXPORT UIPageViewController : public UIViewController {
    OBJC_CLASS(UIPageViewController, UIViewController)
public:
    ~UIPageViewController() override;
    using Completion = std::function<void(bool)>;

    struct sel : UIViewController::sel {
        static inline const objc::Sel<Ref<UIPageViewController>(long, long, NSDictionary*)>
            initWithTransitionStyle_navigationOrientation_options{"initWithTransitionStyle:navigationOrientation:options:"};
        static inline const objc::Sel<Ref<NSObject>()> dataSource{"dataSource"};
        static inline const objc::Sel<void(id)> setDataSource{"setDataSource:"};
        static inline const objc::Sel<Ref<NSObject>()> delegate{"delegate"};
        static inline const objc::Sel<void(id)> setDelegate{"setDelegate:"};
        static inline const objc::Sel<Ref<NSArray>()> viewControllers{"viewControllers"};
        static inline const objc::Sel<void(NSArray*, long, bool, Completion)> setViewControllers_direction_animated_completion{
            "setViewControllers:direction:animated:completion:"};
        static inline const objc::Sel<long()> transitionStyle{"transitionStyle"};
        static inline const objc::Sel<long()> navigationOrientation{"navigationOrientation"};
        static inline const objc::Sel<long()> spineLocation{"spineLocation"};
        static inline const objc::Sel<bool()> isDoubleSided{"isDoubleSided"};
        // The data source's and the delegate's.
        static inline const objc::Sel<Ref<UIViewController>(UIPageViewController*, UIViewController*)>
            pageViewController_viewControllerBeforeViewController{"pageViewController:viewControllerBeforeViewController:"};
        static inline const objc::Sel<Ref<UIViewController>(UIPageViewController*, UIViewController*)>
            pageViewController_viewControllerAfterViewController{"pageViewController:viewControllerAfterViewController:"};
        static inline const objc::Sel<long(UIPageViewController*)> presentationCountForPageViewController{
            "presentationCountForPageViewController:"};
        static inline const objc::Sel<long(UIPageViewController*)> presentationIndexForPageViewController{
            "presentationIndexForPageViewController:"};
        static inline const objc::Sel<void(UIPageViewController*, NSArray*)> pageViewController_willTransitionToViewControllers{
            "pageViewController:willTransitionToViewControllers:"};
        static inline const objc::Sel<void(UIPageViewController*, bool, NSArray*, bool)>
            pageViewController_didFinishAnimating_previousViewControllers_transitionCompleted{
                "pageViewController:didFinishAnimating:previousViewControllers:transitionCompleted:"};
    };

    static Ref<UIPageViewController> controllerWithStyle(long style, long orientation) {
        return allocInit(sel::initWithTransitionStyle_navigationOrientation_options, style, orientation,
                         static_cast<NSDictionary*>(nullptr));
    }
    Ref<NSArray> viewControllers() { return objc::send(this, sel::viewControllers); }
    void setViewControllers(const Ref<NSArray>& vcs, long direction, bool animated, Completion completion = nullptr) {
        objc::send(this, sel::setViewControllers_direction_animated_completion, vcs, direction, animated, std::move(completion));
    }
    void setDataSource(const Ref<NSObject>& d) { objc::send(this, sel::setDataSource, d); }
    void setDelegate(const Ref<NSObject>& d) { objc::send(this, sel::setDelegate, d); }
    UIScrollView* scrollViewValue() const { return scrollView_.get(); }

private:
    Ref<UIViewController> current_, before_, after_;
    Ref<UIScrollView> scrollView_;
    Ref<UIView> indicator_;
    Weak<NSObject> dataSource_, delegate_;
    long style_ = UIPageViewControllerTransitionStylePageCurl, orientation_ = 0, spine_ = UIPageViewControllerSpineLocationMin;
    long dotsPage_ = 0, dotsCount_ = 0;
    bool neighboursKnown_ = false, turning_ = false, dotsKnown_ = false;
};
