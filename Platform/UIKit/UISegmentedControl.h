// UISegmentedControl: a row of segments (titles or images), one of them selected.
//
// initWithItems: (strings and images) is an initialiser of its own that sends initWithFrame:.
// selectedSegmentIndex is -1 (UISegmentedControlNoSegment) or a segment; a tap selects the segment
// under it and sends valueChanged when the selection changed (a momentary control shows the tap and
// keeps no selection). A disabled segment takes no taps.
//
// Size: 32 points tall; segments of equal width (the widest content plus 28 points), unless a width
// is set for a segment (setWidth:forSegmentAtIndex:, 0 = automatic) or apportionsSegmentWidthsByContent
// sizes each to its content. The whole is drawn as a rounded tertiary-fill track; the selected
// segment as a raised rounded rectangle (selectedSegmentTintColor, white by default); titles in the
// title text attributes of their state (13-point system font, the label colour; semibold when
// selected), dividers between segments that are not next to the selection.
//
// Appearance storage: the background images, divider images and title text attributes the
// application set are kept in a private _UISegmentedControlAppearanceStorage, made on the first
// such call and read by name: _appearanceStorage._backgroundImages (key: the state, plus the bar
// metrics times 65536 when not the default), _appearanceStorage._dividerImages (key: the left state
// plus the right state times 256, plus the bar metrics times 65536 when not the default) and
// _appearanceStorage._textAttributesForState (key: the state).
#pragma once

#include "UIKit/UIControl.h"

class UIImage;

inline constexpr long UISegmentedControlNoSegment = -1;

class OBJC_EXPORT UISegmentedControl : public UIControl {
    OBJC_CLASS(UISegmentedControl, UIControl)
public:
    struct sel : UIControl::sel {
        static inline const objc::Sel<Ref<UISegmentedControl>(NSArray*)> initWithItems{"initWithItems:"};
        static inline const objc::Sel<unsigned long()> numberOfSegments{"numberOfSegments"};
        static inline const objc::Sel<void(NSString*, unsigned long, bool)> insertSegmentWithTitle_atIndex_animated{
            "insertSegmentWithTitle:atIndex:animated:"};
        static inline const objc::Sel<void(UIImage*, unsigned long, bool)> insertSegmentWithImage_atIndex_animated{
            "insertSegmentWithImage:atIndex:animated:"};
        static inline const objc::Sel<void(unsigned long, bool)> removeSegmentAtIndex_animated{"removeSegmentAtIndex:animated:"};
        static inline const objc::Sel<void()> removeAllSegments{"removeAllSegments"};
        static inline const objc::Sel<void(NSString*, unsigned long)> setTitle_forSegmentAtIndex{"setTitle:forSegmentAtIndex:"};
        static inline const objc::Sel<Ref<NSString>(unsigned long)> titleForSegmentAtIndex{"titleForSegmentAtIndex:"};
        static inline const objc::Sel<void(UIImage*, unsigned long)> setImage_forSegmentAtIndex{"setImage:forSegmentAtIndex:"};
        static inline const objc::Sel<Ref<UIImage>(unsigned long)> imageForSegmentAtIndex{"imageForSegmentAtIndex:"};
        static inline const objc::Sel<void(CGFloat, unsigned long)> setWidth_forSegmentAtIndex{"setWidth:forSegmentAtIndex:"};
        static inline const objc::Sel<CGFloat(unsigned long)> widthForSegmentAtIndex{"widthForSegmentAtIndex:"};
        static inline const objc::Sel<void(bool, unsigned long)> setEnabled_forSegmentAtIndex{"setEnabled:forSegmentAtIndex:"};
        static inline const objc::Sel<bool(unsigned long)> isEnabledForSegmentAtIndex{"isEnabledForSegmentAtIndex:"};
        static inline const objc::Sel<long()> selectedSegmentIndex{"selectedSegmentIndex"};
        static inline const objc::Sel<void(long)> setSelectedSegmentIndex{"setSelectedSegmentIndex:"};
        static inline const objc::Sel<bool()> isMomentary{"isMomentary"};
        static inline const objc::Sel<void(bool)> setMomentary{"setMomentary:"};
        static inline const objc::Sel<bool()> apportionsSegmentWidthsByContent{"apportionsSegmentWidthsByContent"};
        static inline const objc::Sel<void(bool)> setApportionsSegmentWidthsByContent{"setApportionsSegmentWidthsByContent:"};
        static inline const objc::Sel<Ref<UIColor>()> selectedSegmentTintColor{"selectedSegmentTintColor"};
        static inline const objc::Sel<void(UIColor*)> setSelectedSegmentTintColor{"setSelectedSegmentTintColor:"};
        static inline const objc::Sel<void(NSDictionary*, unsigned long)> setTitleTextAttributes_forState{
            "setTitleTextAttributes:forState:"};
        static inline const objc::Sel<Ref<NSDictionary>(unsigned long)> titleTextAttributesForState{"titleTextAttributesForState:"};
        static inline const objc::Sel<void(UIImage*, unsigned long, long)> setBackgroundImage_forState_barMetrics{
            "setBackgroundImage:forState:barMetrics:"};
        static inline const objc::Sel<Ref<UIImage>(unsigned long, long)> backgroundImageForState_barMetrics{
            "backgroundImageForState:barMetrics:"};
        static inline const objc::Sel<void(UIImage*, unsigned long, unsigned long, long)>
            setDividerImage_forLeftSegmentState_rightSegmentState_barMetrics{
                "setDividerImage:forLeftSegmentState:rightSegmentState:barMetrics:"};
        static inline const objc::Sel<Ref<UIImage>(unsigned long, unsigned long, long)>
            dividerImageForLeftSegmentState_rightSegmentState_barMetrics{
                "dividerImageForLeftSegmentState:rightSegmentState:barMetrics:"};
        static inline const objc::Sel<Ref<NSObject>()> _appearanceStorage{"_appearanceStorage"};
    };

    static Ref<UISegmentedControl> withItems(const Ref<NSArray>& items) { return allocInit(sel::initWithItems, items); }
    unsigned long numberOfSegments() { return objc::send(this, sel::numberOfSegments); }
    long selectedSegmentIndex() { return objc::send(this, sel::selectedSegmentIndex); }
    void setSelectedSegmentIndex(long i) { objc::send(this, sel::setSelectedSegmentIndex, i); }
    void setSelectedSegmentTintColor(const Ref<UIColor>& c) { objc::send(this, sel::setSelectedSegmentTintColor, c); }

    struct Segment {
        Ref<NSString> title;
        Ref<UIImage> image;
        CGFloat width = 0;
        bool enabled = true;
    };

private:
    std::vector<Segment> segments_;
    long selected_ = UISegmentedControlNoSegment, highlighted_ = UISegmentedControlNoSegment;
    bool momentary_ = false, apportions_ = false;
    Ref<UIColor> selectedTint_;
    Ref<NSObject> storage_;
};
