// Menu: "Collection View Flow Layout" / "Calculated Size Item Grid"
// The sectioned grid with item sizes the screen computes: two columns that share the collection
// view's width, and a height from a power law of the available width with two parameters that four
// bar buttons raise and lower.
//
// For a collection view of frame width W, the available width is A = W - (left + right section
// inset), each item is (A - inter-item spacing) / 2 wide and bias + width x (362 / A)^power high: at
// A = 362 the factor is exactly 1 (on a 375-point view with the first values: 174.5 by 190.5).
// power starts at 5.4 and bias at 16.0; the bar buttons "+" and "-" change the power by 0.05 and the
// bias by 1, reload the grid and title the screen "<bias> - <power>", each number in its shortest
// form that reads back the same, with at least one digit after the point ("16.0 - 5.45"). A width or
// height that comes out negative or not finite (repeated bias "-" taps on a wide view, a view too
// narrow for the insets) is taken as zero.
//
// Footers shown further down the content than 8192 pixels of the main screen (8192 / scale points,
// counting the collection view's adjusted top inset) show no text. The layout is invalidated after
// every layout pass of the root view, so sizes follow rotations.
#pragma once

#include "Collections/SectionedGridViewController.h"
#include "UIKit/UIBarItem.h"

class CalculatedSizeCellsSectionedGridViewController : public SectionedGridViewController {
    OBJC_CLASS(CalculatedSizeCellsSectionedGridViewController, SectionedGridViewController)
public:
    struct sel : SectionedGridViewController::sel {
        static inline const objc::Sel<CGFloat()> power{"power"};
        static inline const objc::Sel<void(CGFloat)> setPower{"setPower:"};
        static inline const objc::Sel<CGFloat()> bias{"bias"};
        static inline const objc::Sel<void(CGFloat)> setBias{"setBias:"};
        static inline const objc::Sel<void(UIBarButtonItem*)> changePower{"changePower:"};
        static inline const objc::Sel<void(UIBarButtonItem*)> changeBias{"changeBias:"};
        static inline const objc::Sel<void()> updateTitle{"updateTitle"};
    };
    static constexpr long columnsNumber = 2;
    CGFloat power() { return objc::send(this, sel::power); }
    CGFloat bias() { return objc::send(this, sel::bias); }

    // A number as the screen writes it: the shortest decimal form that reads back as the same value,
    // with at least one digit after the point.
    static std::string numberText(double value);

private:
    CGFloat power_ = 5.4, bias_ = 16.0;
};
