// UIActivityIndicatorView: the spinning activity sign.
//
// Styles: medium (100) and large (101), and the older whiteLarge (0), white (1) and gray (2). The
// medium and the small older styles are 20 x 20 points, the large ones 37 x 37 (the intrinsic size;
// the sign is drawn centred at that size whatever the bounds). It draws eight spokes in `color`
// (the secondary label colour by default; white for the white styles), fading around the circle.
//
// hidesWhenStopped (YES by default) hides the view while it is not animating: setting it while
// stopped hides the view (YES) or shows it (NO), stopAnimating hides it, startAnimating shows it;
// calls that do not change the animating state leave the view's hidden flag alone, so an explicit
// setHidden: after them holds. A new indicator is not animating, so it starts hidden.
#pragma once

#include "UIKit/UIView.h"

enum UIActivityIndicatorViewStyle : long {
    UIActivityIndicatorViewStyleWhiteLarge = 0,
    UIActivityIndicatorViewStyleWhite = 1,
    UIActivityIndicatorViewStyleGray = 2,
    UIActivityIndicatorViewStyleMedium = 100,
    UIActivityIndicatorViewStyleLarge = 101,
};

class OBJC_EXPORT UIActivityIndicatorView : public UIView {
    OBJC_CLASS(UIActivityIndicatorView, UIView)
public:
    struct sel : UIView::sel {
        static inline const objc::Sel<Ref<UIActivityIndicatorView>(long)> initWithActivityIndicatorStyle{
            "initWithActivityIndicatorStyle:"};
        static inline const objc::Sel<long()> activityIndicatorViewStyle{"activityIndicatorViewStyle"};
        static inline const objc::Sel<void(long)> setActivityIndicatorViewStyle{"setActivityIndicatorViewStyle:"};
        static inline const objc::Sel<Ref<UIColor>()> color{"color"};
        static inline const objc::Sel<void(UIColor*)> setColor{"setColor:"};
        static inline const objc::Sel<bool()> hidesWhenStopped{"hidesWhenStopped"};
        static inline const objc::Sel<void(bool)> setHidesWhenStopped{"setHidesWhenStopped:"};
        static inline const objc::Sel<void()> startAnimating{"startAnimating"};
        static inline const objc::Sel<void()> stopAnimating{"stopAnimating"};
        static inline const objc::Sel<bool()> isAnimating{"isAnimating"};
    };

    static Ref<UIActivityIndicatorView> indicator(long style) {
        return allocInit(sel::initWithActivityIndicatorStyle, style);
    }
    long style() { return objc::send(this, sel::activityIndicatorViewStyle); }
    void startAnimating() { objc::send(this, sel::startAnimating); }
    void stopAnimating() { objc::send(this, sel::stopAnimating); }
    bool isAnimating() { return objc::send(this, sel::isAnimating); }
    void setHidesWhenStopped(bool b) { objc::send(this, sel::setHidesWhenStopped, b); }
    void setColor(const Ref<UIColor>& c) { objc::send(this, sel::setColor, c); }

private:
    long style_ = UIActivityIndicatorViewStyleMedium;
    Ref<UIColor> color_;
    bool hidesWhenStopped_ = true, animating_ = false;
};
