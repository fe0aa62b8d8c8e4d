// UIPageControl: a row of dots, one per page, the current one highlighted.
//
// currentPage stays within [0, numberOfPages - 1]. The dots are 7 points across, 16 points apart
// (centre to centre), centred in the bounds, pageIndicatorTintColor (the tertiary label colour by
// default) and currentPageIndicatorTintColor (the label colour) for the current page. The prominent
// background style draws a capsule of the system fill behind them; automatic and minimal draw none.
// hidesForSinglePage hides the control while it has one page or none. A tap on the leading half of
// the dots goes one page back, on the trailing half one forward, and sends valueChanged.
// sizeForNumberOfPages: is 16 points a page plus 16, by 26 points.
#pragma once

#include "UIKit/UIControl.h"

enum UIPageControlBackgroundStyle : long {
    UIPageControlBackgroundStyleAutomatic = 0,
    UIPageControlBackgroundStyleProminent = 1,
    UIPageControlBackgroundStyleMinimal = 2,
};

class OBJC_EXPORT UIPageControl : public UIControl {
    OBJC_CLASS(UIPageControl, UIControl)
public:
    struct sel : UIControl::sel {
        static inline const objc::Sel<long()> numberOfPages{"numberOfPages"};
        static inline const objc::Sel<void(long)> setNumberOfPages{"setNumberOfPages:"};
        static inline const objc::Sel<long()> currentPage{"currentPage"};
        static inline const objc::Sel<void(long)> setCurrentPage{"setCurrentPage:"};
        static inline const objc::Sel<bool()> hidesForSinglePage{"hidesForSinglePage"};
        static inline const objc::Sel<void(bool)> setHidesForSinglePage{"setHidesForSinglePage:"};
        static inline const objc::Sel<Ref<UIColor>()> pageIndicatorTintColor{"pageIndicatorTintColor"};
        static inline const objc::Sel<void(UIColor*)> setPageIndicatorTintColor{"setPageIndicatorTintColor:"};
        static inline const objc::Sel<Ref<UIColor>()> currentPageIndicatorTintColor{"currentPageIndicatorTintColor"};
        static inline const objc::Sel<void(UIColor*)> setCurrentPageIndicatorTintColor{"setCurrentPageIndicatorTintColor:"};
        static inline const objc::Sel<long()> backgroundStyle{"backgroundStyle"};
        static inline const objc::Sel<void(long)> setBackgroundStyle{"setBackgroundStyle:"};
        static inline const objc::Sel<CGSize(long)> sizeForNumberOfPages{"sizeForNumberOfPages:"};
    };

    long numberOfPages() { return objc::send(this, sel::numberOfPages); }
    void setNumberOfPages(long n) { objc::send(this, sel::setNumberOfPages, n); }
    long currentPage() { return objc::send(this, sel::currentPage); }
    void setCurrentPage(long p) { objc::send(this, sel::setCurrentPage, p); }
    void setBackgroundStyle(long s) { objc::send(this, sel::setBackgroundStyle, s); }

private:
    long pages_ = 0, current_ = 0, backgroundStyle_ = UIPageControlBackgroundStyleAutomatic;
    bool hidesForSinglePage_ = false, hiddenForSinglePage_ = false;
    Ref<UIColor> pageIndicatorTint_, currentPageIndicatorTint_;
};
