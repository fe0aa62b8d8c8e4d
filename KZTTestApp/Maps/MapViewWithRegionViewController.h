// Menu: "Maps" / "Map Views"
// The map screen: four maps of the same island in a 2 x 2 grid over the safe area, each placed by
// another map-view call (a region then a centre; a region with a driving route and two annotations;
// a visible map rectangle with edge padding; a 3-D camera without buildings), a hidden "Maps Are
// Ready" label shown 2.0 seconds after every map has reported readiness, and a "Modal" bar button
// that presents the bogus modal screen over the full screen.
//
// KZTTestPolyline is the route's overlay class (a polyline made with MKPolyline's factory), and
// KZTTestAnnotation the screen's own annotation class (a coordinate, no title). The screen makes the
// route's renderer and the two annotation views itself, keeps them under the "%p" text of their
// overlay or annotation, and hands the same objects back whenever the maps ask.
#pragma once

#include <set>

#include "Foundation/NSDictionary.h"
#include "MapKit/MapKit.h"
#include "UIKit/UILabel.h"
#include "UIKit/UIViewController.h"

class KZTTestPolyline : public MKPolyline {
    OBJC_CLASS(KZTTestPolyline, MKPolyline)
};

class KZTTestAnnotation : public NSObject {
    OBJC_CLASS(KZTTestAnnotation, NSObject)
public:
    struct sel : NSObject::sel, MKAnnotationSels {
        static inline const objc::Sel<Ref<KZTTestAnnotation>(CLLocationCoordinate2D)> initWithCoordinate{"initWithCoordinate:"};
    };
    static Ref<KZTTestAnnotation> annotation(CLLocationCoordinate2D c) { return allocInit(sel::initWithCoordinate, c); }

private:
    CLLocationCoordinate2D coordinate_;
};

class MapViewWithRegionViewController : public UIViewController {
    OBJC_CLASS(MapViewWithRegionViewController, UIViewController)
public:
    struct sel : UIViewController::sel {
        static inline const objc::Sel<void()> presentModal{"presentModal"};
    };

    // Where the screen's places are (degrees), and the third map's rectangle (map points).
    static constexpr CLLocationCoordinate2D Kiribati{1.8421533439568967, -157.3727234697454};
    static constexpr MKMapRect KiribatiMapRect{{15625323.962119633, 130837006.86737683}, {2493592.5948550943, 4013750.6473335624}};
    static constexpr CLLocationCoordinate2D KiribatiAirport{1.9892598004297735, -157.3503848455169};
    static constexpr CLLocationCoordinate2D KiribatiCaptainCook{2.0088985152886707, -157.39552800177867};
    static constexpr CLLocationCoordinate2D RouteMapCenter{1.963470524490376, -157.37869056857127};

private:
    long readyCount_ = 0;
    long maxMapViewsCount_ = 0;
    std::set<const void*> reportedMaps_;  // the maps that have reported readiness at least once
    Ref<NSMutableDictionary> mapViewOverlayToRenderer_;
    Ref<NSMutableDictionary> mapViewAnnotationToAnnotationView_;
    Ref<UILabel> readyLabel_;
};
