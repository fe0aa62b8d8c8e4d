// The map screen, its route overlay class and its annotation class.
#include "Maps/MapViewWithRegionViewController.h"

#include <cstdio>
#include <string>

#include "CoreText/CTTextEngine.h"
#include "Foundation/NSKeyedArchiver.h"
#include "Foundation/dispatch.h"
#include "Presentation/ModalViewControllers.h"
#include "UIKit/NSLayoutConstraint.h"
#include "UIKit/UIBarItem.h"
#include "UIKit/UIColor.h"
#include "UIKit/UINavigationItem.h"

// Adds no methods; the class inherits the polyline factories and differs from its superclass only
// in its type.
OBJC_IMPLEMENTATION(KZTTestPolyline) {}

struct KZTTestAnnotation::Impl {
    // The coordinate is stored before the superclass initialiser runs, and a failed initialiser
    // gives nil.
    static Ref<KZTTestAnnotation> initWithCoordinate(KZTTestAnnotation* self, CLLocationCoordinate2D c) {
        self->coordinate_ = c;
        Ref<NSObject> me = objc::sendSuper(self, KZTTestAnnotation::class_(), NSObject::sel::init);
        return me ? Ref<KZTTestAnnotation>(self) : nil;
    }
    static CLLocationCoordinate2D coordinate(KZTTestAnnotation* self) { return self->coordinate_; }
    static void setCoordinate(KZTTestAnnotation* self, CLLocationCoordinate2D c) { self->coordinate_ = c; }
};

OBJC_IMPLEMENTATION(KZTTestAnnotation) {
    objc::methods(cls, {OBJC_METHOD(initWithCoordinate), OBJC_METHOD(coordinate), OBJC_METHOD(setCoordinate)});
    // Declares conformance to the annotation protocol, through which a map view reads the
    // coordinate.
    objc::class_addProtocol(cls, MKAnnotationProtocol());
}

namespace {

using M = MapViewWithRegionViewController;
using A = NSLayoutAnchor::sel;
using MS = MKMapView::sel;

// The identity text of an object: its address as "%p" writes it.
Ref<NSString> keyOf(id object) { return NSString::stringWithFormat("%p", static_cast<const void*>(object)); }

// These two choose which edges addMap pins, and so which quadrant a map takes.
enum class Vertical { top, bottom };
enum class Horizontal { left, right };

}  // namespace

// Builds the four maps and acts as their delegate. Renderers and annotation views are made in
// advance and kept in two dictionaries under their object's address; the delegate methods hand
// them back when a map asks. Two counters and a set of maps decide when the ready label appears.
struct MapViewWithRegionViewController::Impl {
    // Called by both initialisers before the superclass, so the dictionaries and the label exist
    // before viewDidLoad can use them. An alpha of 0 keeps the label hidden until the maps have
    // reported.
    static void setUp(M* self) {
        self->readyCount_ = 0;
        self->maxMapViewsCount_ = 0;
        self->mapViewOverlayToRenderer_ = NSMutableDictionary::dictionary();
        self->mapViewAnnotationToAnnotationView_ = NSMutableDictionary::dictionary();
        self->readyLabel_ = objc::ref_cast<UILabel>(UILabel::alloc()->initWithFrame(CGRectZero));
        self->readyLabel_->setText("Maps Are Ready"_ns);
        self->readyLabel_->setTextAlignment(NSTextAlignmentCenter);
        self->readyLabel_->setAlpha(0);
    }
    static Ref<UIViewController> initWithNibName_bundle(M* self, NSString* nib, NSBundle* bundle) {
        setUp(self);
        return objc::sendSuper(self, M::class_(), UIViewController::sel::initWithNibName_bundle, nib, bundle);
    }
    static Ref<UIViewController> initWithCoder(M* self, NSCoder* coder) {
        setUp(self);
        return objc::sendSuper(self, M::class_(), UIViewController::sel::initWithCoder, coder);
    }

    static void viewDidLoad(M* self) {
        objc::sendSuper(self, M::class_(), UIViewController::sel::viewDidLoad);
        self->setTitle("Map Views"_ns);
        Ref<UIBarButtonItem> modal = UIBarButtonItem::itemWithTitle("Modal"_ns, UIBarButtonItemStylePlain, self, M::sel::presentModal);
        objc::send(self->navigationItem(), UINavigationItem::sel::setRightBarButtonItem, modal.get());
        addFirstMap(self);
        addSecondMap(self);
        addThirdMap(self);
        addFourthMap(self);
        // The label goes in last because later subviews lie on top; added earlier, it would be
        // covered by the maps.
        addReadyLabel(self);
    }

    // One map in its quadrant of the safe area (half its width and half its height).
    static Ref<MKMapView> addMap(M* self, Vertical v, Horizontal h) {
        // The expected total rises before the delegate is set, so it already includes this map
        // when its first report can arrive. After viewDidLoad it stands at 4.
        self->maxMapViewsCount_ += 1;
        Ref<MKMapView> map = objc::ref_cast<MKMapView>(MKMapView::new_());
        // The delegate must be in place before overlays or annotations are added, or the map would
        // not ask this controller for their renderers and views.
        map->setDelegate(self);
        UIView* root = self->view();
        root->addSubview(map.get());
        map->setTranslatesAutoresizingMaskIntoConstraints(false);
        UILayoutGuide* safe = root->safeAreaLayoutGuide();
        // One vertical and one horizontal edge plus half of each dimension fix the frame. In a
        // safe area of 400 x 800 the bottom right map is 200 x 400 with its origin at (200, 400).
        Ref<NSLayoutConstraint> vertical =
            v == Vertical::top ? objc::send(map->topAnchor(), A::constraintEqualToAnchor_constant, safe->topAnchor(), CGFloat(0))
                               : objc::send(map->bottomAnchor(), A::constraintEqualToAnchor_constant, safe->bottomAnchor(), CGFloat(0));
        Ref<NSLayoutConstraint> horizontal =
            h == Horizontal::left ? objc::send(map->leftAnchor(), A::constraintEqualToAnchor_constant, safe->leftAnchor(), CGFloat(0))
                                  : objc::send(map->rightAnchor(), A::constraintEqualToAnchor_constant, safe->rightAnchor(), CGFloat(0));
        Ref<NSLayoutConstraint> width =
            objc::send(map->widthAnchor(), A::constraintEqualToAnchor_multiplier_constant, safe->widthAnchor(), CGFloat(0.5), CGFloat(0));
        Ref<NSLayoutConstraint> height =
            objc::send(map->heightAnchor(), A::constraintEqualToAnchor_multiplier_constant, safe->heightAnchor(), CGFloat(0.5), CGFloat(0));
        Ref<NSArray> constraints = NSArray::of(vertical, horizontal, width, height);
        NSLayoutConstraint::activateConstraints(constraints.get());
        return map;
    }
    static void addFirstMap(M* self) {
        Ref<MKMapView> map = addMap(self, Vertical::top, Horizontal::left);
        // The span is 2.0 degrees of latitude by 1.0 of longitude. A map adjusts the region to its
        // own shape, so the visible span can be larger.
        map->setRegion(MKCoordinateRegion{Kiribati, {2.0, 1.0}});
        map->setCenterCoordinate(Kiribati);
    }
    static void addSecondMap(M* self) {
        Ref<MKMapView> map = addMap(self, Vertical::top, Horizontal::right);
        map->setRegion(MKCoordinateRegion{RouteMapCenter, {0.15, 0.075}});
        // The route is calculated asynchronously, so this returns before any line exists and the
        // annotations are placed without waiting for it.
        addRoutesToMapView(self, map.get());
        placeAnnotations(self, map.get());
    }
    static void addThirdMap(M* self) {
        Ref<MKMapView> map = addMap(self, Vertical::bottom, Horizontal::left);
        // The insets are screen points around the rectangle, ordered top, left, bottom, right, and
        // the change is not animated.
        map->setVisibleMapRect(KiribatiMapRect, UIEdgeInsets{1000, 500, 1000, 500}, false);
    }
    static void addFourthMap(M* self) {
        Ref<MKMapView> map = addMap(self, Vertical::bottom, Horizontal::right);
        map->setShowsBuildings(false);
        // After the centre come the distance in metres, then pitch and heading in degrees: a
        // steeply tilted view facing north.
        map->setCamera(MKMapCamera::camera(Kiribati, 30000, 85, 0));
    }
    static void addReadyLabel(M* self) {
        UIView* root = self->view();
        UILabel* label = self->readyLabel_.get();
        root->addSubview(label);
        label->setTranslatesAutoresizingMaskIntoConstraints(false);
        UILayoutGuide* safe = root->safeAreaLayoutGuide();
        Ref<NSLayoutConstraint> x = objc::send(label->centerXAnchor(), A::constraintEqualToAnchor, safe->centerXAnchor());
        Ref<NSLayoutConstraint> y = objc::send(label->centerYAnchor(), A::constraintEqualToAnchor_constant, safe->centerYAnchor(), CGFloat(0));
        Ref<NSArray> constraints = NSArray::of(x, y);
        NSLayoutConstraint::activateConstraints(constraints.get());
    }

    // The two annotations of the second map, each with its view made and kept before it is added.
    static void placeAnnotations(M* self, MKMapView* map) {
        Ref<KZTTestAnnotation> airport = KZTTestAnnotation::annotation(KiribatiAirport);
        Ref<MKAnnotationView> airportView = MKAnnotationView::view(airport.get(), MKMapViewDefaultAnnotationViewReuseIdentifier);
        airportView->setSelected(true);
        airportView->setImage(UIImage::systemImageNamed("plus.viewfinder"_ns));
        // The view is stored before the annotation is added, because the map may ask for it from
        // then on; a missing entry would give a fresh view without this image. The key is an
        // address, so it identifies the annotation only while that object lives.
        self->mapViewAnnotationToAnnotationView_->setObject(airportView, keyOf(airport.get()));
        map->addAnnotation(airport);

        // The second annotation uses MapKit's own point class, and takes the same path through the
        // dictionary as the custom one.
        Ref<MKPointAnnotation> captainCook = MKPointAnnotation::new_();
        captainCook->setCoordinate(KiribatiCaptainCook);
        Ref<MKAnnotationView> cookView = MKAnnotationView::view(captainCook.get(), MKMapViewDefaultAnnotationViewReuseIdentifier);
        cookView->setSelected(false);
        cookView->setImage(UIImage::systemImageNamed("plus.viewfinder"_ns));
        self->mapViewAnnotationToAnnotationView_->setObject(cookView, keyOf(captainCook.get()));
        map->addAnnotation(captainCook);
    }

    // The route -----------------------------------------------------------------------------------
    static void addRoutesToMapView(M* self, MKMapView* map) {
        getDirections(self, KiribatiAirport, KiribatiCaptainCook, UIColor::greenColor(), map);
    }
    // Requests a driving route and returns at once; the callback does the rest. On success it
    // copies the first route's points into a KZTTestPolyline, registers a coloured renderer for it
    // and adds it to the map. On failure it prints the error and leaves the map without a line.
    static void getDirections(M* self, CLLocationCoordinate2D source, CLLocationCoordinate2D destination, const Ref<UIColor>& color,
                              MKMapView* mapView) {
        Ref<MKDirectionsRequest> request = MKDirectionsRequest::new_();
        request->setSource(MKMapItem::item(MKPlacemark::placemark(source)));
        request->setDestination(MKMapItem::item(MKPlacemark::placemark(destination)));
        request->setTransportType(MKDirectionsTransportTypeAutomobile);
        Ref<MKDirections> directions = MKDirections::directions(request);
        // The controller is captured weakly, so a pending request does not keep a closed screen
        // alive. The map is captured strongly and lives at least until the callback is released.
        Weak<M> weak(self);
        Ref<MKMapView> map(mapView);
        directions->calculate([weak, color, map](MKDirectionsResponse* response, NSError* error) {
            Ref<M> me = weak.lock();
            // Once the controller is gone the callback does nothing, not even print an error.
            if (!me) return;
            if (response) {
                Ref<NSArray> routes = response->routes();
                // A response with no routes ends here silently, since taking element 0 below needs
                // at least one.
                if (!routes->count()) return;
                Ref<MKPolyline> route = routes->at<MKRoute>(0)->polyline();
                // The factory is sent to the subclass, so the new line is a KZTTestPolyline and
                // not the plain polyline the route holds.
                Ref<MKPolyline> line = objc::send(static_cast<id>(KZTTestPolyline::class_()), MKPolyline::sel::polylineWithPoints_count,
                                                  route->points(), route->pointCount());
                Ref<MKPolylineRenderer> renderer = MKPolylineRenderer::renderer(line.get());
                renderer->setStrokeColor(color);
                // Registered before addOverlay, because the map asks for the renderer once it has
                // the overlay, and mapView_rendererForOverlay would otherwise fall back to a
                // generic one.
                me->mapViewOverlayToRenderer_->setObject(renderer, keyOf(line.get()));
                map->addOverlay(line);
                return;
            }
            // With neither a response nor an error the output is "Error: No error specified."
            Ref<NSString> text = error ? error->localizedDescription() : Ref<NSString>("No error specified"_ns);
            std::string out = "Error: " + text->utf8() + ".\n";
            std::fputs(out.c_str(), stdout);
            // Standard output may be buffered, so the flush makes the line appear at once.
            std::fflush(stdout);
        });
    }

    // Readiness -----------------------------------------------------------------------------------
    // Counts a report; once every map has reported at least once, shows the label 2.0 seconds later.
    static void mapIsReady(M* self, MKMapView* map) {
        self->readyCount_ += 1;
        self->reportedMaps_.insert(map);
        // A map can report more than once, so the count alone is not enough: four reports from one
        // map give a count of 4 but a set of size 1, and the label waits. Reports after the last
        // map's first one pass this test too and schedule the same alpha again, which changes
        // nothing.
        if (self->readyCount_ < self->maxMapViewsCount_ || long(self->reportedMaps_.size()) < self->maxMapViewsCount_) return;
        // The weak reference lets the screen close during the delay; the block then finds no
        // controller and does nothing.
        Weak<M> weak(self);
        dispatch_after(dispatch_time(DISPATCH_TIME_NOW, int64_t(2.0 * NSEC_PER_SEC)), dispatch_get_main_queue(), [weak] {
            if (Ref<M> me = weak.lock()) me->readyLabel_->setAlpha(1.0);
        });
    }
    static void presentModal(M* self) {
        Ref<UIViewController> modal = objc::init(BogusModalViewController::alloc(), NSObject::sel::init);
        // This style keeps the presenting view in place beneath the modal, so the maps can stay
        // visible behind it. It has to be set before the presentation starts.
        modal->setModalPresentationStyle(UIModalPresentationOverFullScreen);
        modal->setTitle("Map View Behind Modal"_ns);
        self->presentViewController(modal.get(), true);
    }

    // The map delegate ----------------------------------------------------------------------------
    static void mapViewDidFinishRenderingMap_fullyRendered(M* self, MKMapView* map, bool) { mapIsReady(self, map); }
    // A failed load counts as a report too, so a map that cannot load does not hold the label back
    // for good.
    static void mapViewDidFailLoadingMap_withError(M* self, MKMapView* map, NSError*) { mapIsReady(self, map); }
    static Ref<MKOverlayRenderer> mapView_rendererForOverlay(M* self, MKMapView*, id overlay) {
        // The lookup works by identity: only the very overlay object stored by getDirections finds
        // its renderer. Another overlay finds nothing, the cast gives null, and it receives a new
        // base renderer.
        id stored = self->mapViewOverlayToRenderer_->objectForKey(keyOf(overlay));
        if (auto* renderer = objc::dyn<MKOverlayRenderer>(stored)) return Ref<MKOverlayRenderer>(renderer);
        return MKOverlayRenderer::renderer(overlay);
    }
    static Ref<MKAnnotationView> mapView_viewForAnnotation(M* self, MKMapView*, id annotation) {
        // Returning nil for the user's location lets the map show its standard marker.
        if (objc::isKindOf<MKUserLocation>(annotation)) return nil;
        // Annotations from placeAnnotations get back the view prepared for them, with its image
        // and selection; others get a new default view.
        id stored = self->mapViewAnnotationToAnnotationView_->objectForKey(keyOf(annotation));
        if (auto* view = objc::dyn<MKAnnotationView>(stored)) return Ref<MKAnnotationView>(view);
        return MKAnnotationView::view(annotation, MKMapViewDefaultAnnotationViewReuseIdentifier);
    }
};

OBJC_IMPLEMENTATION(MapViewWithRegionViewController) {
    using Impl = MapViewWithRegionViewController::Impl;
    // The delegate methods are registered under MKMapView's selectors. MapKit calls optional
    // delegate methods only where the object responds to them, so an entry dropped from this list
    // would silently stop its callback.
    objc::methods(cls, {
        objc::method<&Impl::initWithNibName_bundle>(UIViewController::sel::initWithNibName_bundle),
        objc::method<&Impl::initWithCoder>(UIViewController::sel::initWithCoder),
        objc::method<&Impl::viewDidLoad>(UIViewController::sel::viewDidLoad),
        OBJC_METHOD(presentModal),
        objc::method<&Impl::mapViewDidFinishRenderingMap_fullyRendered>(MS::mapViewDidFinishRenderingMap_fullyRendered),
        objc::method<&Impl::mapViewDidFailLoadingMap_withError>(MS::mapViewDidFailLoadingMap_withError),
        objc::method<&Impl::mapView_rendererForOverlay>(MS::mapView_rendererForOverlay),
        objc::method<&Impl::mapView_viewForAnnotation>(MS::mapView_viewForAnnotation),
    });
}
