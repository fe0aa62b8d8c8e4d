// Menu: "View Controllers" / "Page View Controller"
// The page view controller screen: three pages (red, green, blue), each titled from its colour's
// accessibility name ("Red page") and showing the title in white at its centre. The screen is its
// own data source: no page before the first or after the last, three dots, the index always 0.
#pragma once

#include <optional>
#include <vector>

#include "UIKit/UIColor.h"
#include "UIKit/UIPageViewController.h"

class PageContentViewController : public UIViewController {
    OBJC_CLASS(PageContentViewController, UIViewController)
public:
    struct sel : UIViewController::sel {
        static inline const objc::Sel<Ref<PageContentViewController>(long)> initWithIndex{"initWithIndex:"};
    };
    // The page at `index` of colors(), or nil when the index is not one.
    static Ref<PageContentViewController> page(long index) { return allocInit(sel::initWithIndex, index); }
    static const std::vector<Ref<UIColor>>& colors();
    // The title a colour's accessibility name gives: its last word, capitalised, and " page".
    static Ref<NSString> titleForColorName(NSString* name);
    std::optional<long> index() const { return index_; }

private:
    std::optional<long> index_;
};

class PageViewController : public UIPageViewController {
    OBJC_CLASS(PageViewController, UIPageViewController)
public:
    const std::vector<Ref<PageContentViewController>>& pages();

private:
    std::vector<Ref<PageContentViewController>> pages_;
    bool pagesMade_ = false;
};
