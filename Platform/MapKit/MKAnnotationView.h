// Annotation views: what a map shows at an annotation's point.
//
// MKAnnotationView (initWithAnnotation:reuseIdentifier:, the designated initialiser; initWithFrame:
// gives a view without either) draws its image, and takes the image's size when given one. A map
// places the view's centre at the annotation's point moved by centerOffset. Flags: enabled (YES),
// highlighted, selected (setSelected: sends setSelected:animated: with NO); canShowCallout and
// calloutOffset are kept for the callout, which the platform does not draw. displayPriority is a
// 32-bit float (MKFeatureDisplayPriorityRequired, 1000, by default); zPriority and
// selectedZPriority order overlapping views (500 and 1000 by default: a selected view above the
// others); collisionMode is MKAnnotationViewCollisionModeRectangle by default. prepareForReuse is
// sent when a map puts the view in its reuse queue.
//
// MKMarkerAnnotationView (40 x 40 points) draws a balloon in markerTintColor (red when nil) holding
// glyphText, or else glyphImage (selectedGlyphImage while selected), or else a white dot, in
// glyphTintColor (white when nil). titleVisibility and subtitleVisibility are kept
// (MKFeatureVisibilityAdaptive by default). MKPinAnnotationView (16 x 40 points) draws a pin in
// pinTintColor (redPinColor when not set); its centre offset puts the pin's tip at the point.
// MKUserLocationView (22 x 22 points) draws the blue dot of the user location.
#pragma once

#include "MapKit/MKShape.h"
#include "UIKit/UIImage.h"
#include "UIKit/UIView.h"

OBJC_EXPORT extern NSString* const MKMapViewDefaultAnnotationViewReuseIdentifier;  // "MKMapViewDefaultAnnotationViewReuseIdentifier"

using MKFeatureDisplayPriority = float;
inline constexpr MKFeatureDisplayPriority MKFeatureDisplayPriorityRequired = 1000;
inline constexpr MKFeatureDisplayPriority MKFeatureDisplayPriorityDefaultHigh = 750;
inline constexpr MKFeatureDisplayPriority MKFeatureDisplayPriorityDefaultLow = 250;
using MKAnnotationViewZPriority = float;
inline constexpr MKAnnotationViewZPriority MKAnnotationViewZPriorityMax = 1000;
inline constexpr MKAnnotationViewZPriority MKAnnotationViewZPriorityDefaultSelected = 1000;
inline constexpr MKAnnotationViewZPriority MKAnnotationViewZPriorityDefaultUnselected = 500;
inline constexpr MKAnnotationViewZPriority MKAnnotationViewZPriorityMin = 0;
enum MKAnnotationViewCollisionMode : long {
    MKAnnotationViewCollisionModeRectangle = 0,
    MKAnnotationViewCollisionModeCircle = 1,
    MKAnnotationViewCollisionModeNone = 2,
};
enum MKFeatureVisibility : long { MKFeatureVisibilityAdaptive = 0, MKFeatureVisibilityHidden = 1, MKFeatureVisibilityVisible = 2 };

class OBJC_EXPORT MKAnnotationView : public UIView {
    OBJC_CLASS(MKAnnotationView, UIView)
public:
    struct sel : UIView::sel {
        static inline const objc::Sel<Ref<MKAnnotationView>(id, NSString*)> initWithAnnotation_reuseIdentifier{
            "initWithAnnotation:reuseIdentifier:"};
        static inline const objc::Sel<Ref<NSObject>()> annotation{"annotation"};
        static inline const objc::Sel<void(id)> setAnnotation{"setAnnotation:"};
        static inline const objc::Sel<Ref<NSString>()> reuseIdentifier{"reuseIdentifier"};
        static inline const objc::Sel<void()> prepareForReuse{"prepareForReuse"};
        static inline const objc::Sel<void()> prepareForDisplay{"prepareForDisplay"};
        static inline const objc::Sel<Ref<UIImage>()> image{"image"};
        static inline const objc::Sel<void(UIImage*)> setImage{"setImage:"};
        static inline const objc::Sel<CGPoint()> centerOffset{"centerOffset"};
        static inline const objc::Sel<void(CGPoint)> setCenterOffset{"setCenterOffset:"};
        static inline const objc::Sel<CGPoint()> calloutOffset{"calloutOffset"};
        static inline const objc::Sel<void(CGPoint)> setCalloutOffset{"setCalloutOffset:"};
        static inline const objc::Sel<bool()> isEnabled{"isEnabled"};
        static inline const objc::Sel<void(bool)> setEnabled{"setEnabled:"};
        static inline const objc::Sel<bool()> isHighlighted{"isHighlighted"};
        static inline const objc::Sel<void(bool)> setHighlighted{"setHighlighted:"};
        static inline const objc::Sel<bool()> isSelected{"isSelected"};
        static inline const objc::Sel<void(bool)> setSelected{"setSelected:"};
        static inline const objc::Sel<void(bool, bool)> setSelected_animated{"setSelected:animated:"};
        static inline const objc::Sel<bool()> canShowCallout{"canShowCallout"};
        static inline const objc::Sel<void(bool)> setCanShowCallout{"setCanShowCallout:"};
        static inline const objc::Sel<float()> displayPriority{"displayPriority"};
        static inline const objc::Sel<void(float)> setDisplayPriority{"setDisplayPriority:"};
        static inline const objc::Sel<float()> zPriority{"zPriority"};
        static inline const objc::Sel<void(float)> setZPriority{"setZPriority:"};
        static inline const objc::Sel<float()> selectedZPriority{"selectedZPriority"};
        static inline const objc::Sel<void(float)> setSelectedZPriority{"setSelectedZPriority:"};
        static inline const objc::Sel<long()> collisionMode{"collisionMode"};
        static inline const objc::Sel<void(long)> setCollisionMode{"setCollisionMode:"};
        static inline const objc::Sel<Ref<NSString>()> clusteringIdentifier{"clusteringIdentifier"};
        static inline const objc::Sel<void(NSString*)> setClusteringIdentifier{"setClusteringIdentifier:"};
    };
    static Ref<MKAnnotationView> view(id annotation, NSString* reuseIdentifier) {
        return allocInit(sel::initWithAnnotation_reuseIdentifier, annotation, reuseIdentifier);
    }
    Ref<NSObject> annotation() { return objc::send(this, sel::annotation); }
    void setAnnotation(id a) { objc::send(this, sel::setAnnotation, a); }
    Ref<NSString> reuseIdentifier() { return objc::send(this, sel::reuseIdentifier); }
    Ref<UIImage> image() { return objc::send(this, sel::image); }
    void setImage(const Ref<UIImage>& i) { objc::send(this, sel::setImage, i); }
    CGPoint centerOffset() { return objc::send(this, sel::centerOffset); }
    void setCenterOffset(CGPoint p) { objc::send(this, sel::setCenterOffset, p); }
    bool isSelected() { return objc::send(this, sel::isSelected); }
    void setSelected(bool s) { objc::send(this, sel::setSelected, s); }
    float zPriority() { return objc::send(this, sel::zPriority); }
    float selectedZPriority() { return objc::send(this, sel::selectedZPriority); }

private:
    Ref<NSObject> annotation_;
    Ref<NSString> reuseIdentifier_, clusteringIdentifier_;
    Ref<UIImage> image_;
    CGPoint centerOffset_{}, calloutOffset_{};
    bool enabled_ = true, highlighted_ = false, selected_ = false, canShowCallout_ = false;
    float displayPriority_ = MKFeatureDisplayPriorityRequired;
    float zPriority_ = MKAnnotationViewZPriorityDefaultUnselected, selectedZPriority_ = MKAnnotationViewZPriorityDefaultSelected;
    long collisionMode_ = MKAnnotationViewCollisionModeRectangle;
};

class OBJC_EXPORT MKMarkerAnnotationView : public MKAnnotationView {
    OBJC_CLASS(MKMarkerAnnotationView, MKAnnotationView)
public:
    struct sel : MKAnnotationView::sel {
        static inline const objc::Sel<long()> titleVisibility{"titleVisibility"};
        static inline const objc::Sel<void(long)> setTitleVisibility{"setTitleVisibility:"};
        static inline const objc::Sel<long()> subtitleVisibility{"subtitleVisibility"};
        static inline const objc::Sel<void(long)> setSubtitleVisibility{"setSubtitleVisibility:"};
        static inline const objc::Sel<Ref<UIColor>()> markerTintColor{"markerTintColor"};
        static inline const objc::Sel<void(UIColor*)> setMarkerTintColor{"setMarkerTintColor:"};
        static inline const objc::Sel<Ref<UIColor>()> glyphTintColor{"glyphTintColor"};
        static inline const objc::Sel<void(UIColor*)> setGlyphTintColor{"setGlyphTintColor:"};
        static inline const objc::Sel<Ref<NSString>()> glyphText{"glyphText"};
        static inline const objc::Sel<void(NSString*)> setGlyphText{"setGlyphText:"};
        static inline const objc::Sel<Ref<UIImage>()> glyphImage{"glyphImage"};
        static inline const objc::Sel<void(UIImage*)> setGlyphImage{"setGlyphImage:"};
        static inline const objc::Sel<Ref<UIImage>()> selectedGlyphImage{"selectedGlyphImage"};
        static inline const objc::Sel<void(UIImage*)> setSelectedGlyphImage{"setSelectedGlyphImage:"};
    };
    static Ref<MKMarkerAnnotationView> view(id annotation, NSString* reuseIdentifier) {
        return objc::ref_cast<MKMarkerAnnotationView>(
            allocInit(MKAnnotationView::sel::initWithAnnotation_reuseIdentifier, annotation, reuseIdentifier));
    }
    void setMarkerTintColor(const Ref<UIColor>& c) { objc::send(this, sel::setMarkerTintColor, c); }
    void setGlyphText(const Ref<NSString>& t) { objc::send(this, sel::setGlyphText, t); }

private:
    long titleVisibility_ = MKFeatureVisibilityAdaptive, subtitleVisibility_ = MKFeatureVisibilityAdaptive;
    Ref<UIColor> markerTintColor_, glyphTintColor_;
    Ref<NSString> glyphText_;
    Ref<UIImage> glyphImage_, selectedGlyphImage_;
};

class OBJC_EXPORT MKPinAnnotationView : public MKAnnotationView {
    OBJC_CLASS(MKPinAnnotationView, MKAnnotationView)
public:
    struct sel : MKAnnotationView::sel {
        static inline const objc::Sel<Ref<UIColor>()> pinTintColor{"pinTintColor"};
        static inline const objc::Sel<void(UIColor*)> setPinTintColor{"setPinTintColor:"};
        static inline const objc::Sel<bool()> animatesDrop{"animatesDrop"};
        static inline const objc::Sel<void(bool)> setAnimatesDrop{"setAnimatesDrop:"};
        // Class methods: the standard pin colours.
        static inline const objc::Sel<Ref<UIColor>()> redPinColor{"redPinColor"};
        static inline const objc::Sel<Ref<UIColor>()> greenPinColor{"greenPinColor"};
        static inline const objc::Sel<Ref<UIColor>()> purplePinColor{"purplePinColor"};
    };
    static Ref<MKPinAnnotationView> view(id annotation, NSString* reuseIdentifier) {
        return objc::ref_cast<MKPinAnnotationView>(
            allocInit(MKAnnotationView::sel::initWithAnnotation_reuseIdentifier, annotation, reuseIdentifier));
    }
    Ref<UIColor> pinTintColor() { return objc::send(this, sel::pinTintColor); }
    void setPinTintColor(const Ref<UIColor>& c) { objc::send(this, sel::setPinTintColor, c); }

private:
    Ref<UIColor> pinTintColor_;
    bool animatesDrop_ = false;
};

class OBJC_EXPORT MKUserLocationView : public MKAnnotationView {
    OBJC_CLASS(MKUserLocationView, MKAnnotationView)
};
