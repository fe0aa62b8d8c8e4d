// Maps. A map of 375 x 667 points holding 1,000 annotations (a 40 x 25 grid) and 100 polylines, panned
// east a viewport at a time across the grid: the time of one step (moving the camera, laying the map
// out, asking for renderers and views, drawing the content) and the annotation views made per step,
// against the annotations in view. Views are made only for what is near the bounds and taken from the
// reuse queue when others leave, so "views_made" stays near "in_view" and far below the 1,000.
//
// The recorder's cost: one setCenterCoordinate:animated: sent through the library's hook (the call
// recorded with its call stack as JSON) against the platform's own setter called directly (its
// implementation taken before the library's hooks were installed).
//
// Counters: "views_made" per step, "in_view" annotations in the viewport per step.
#include <benchmark/benchmark.h>

#include "CoreGraphics/CGGeometry+Functions.h"
#include "MapKit/MapKit.h"
#include "UIKit/UIGraphics.h"

namespace {

// The platform's setter, taken while the library's category loads have not run (static
// initialisation comes before the benchmarks' loadImages()).
const objc::IMP gPlatformSetCenter = objc::lookUpImp(MKMapView::class_(), MKMapView::sel::setCenterCoordinate_animated.sel());

long gViewsMade = 0;

}  // namespace

// Counts the views the map adds.
class BenchMapDelegate : public NSObject {
    OBJC_CLASS(BenchMapDelegate, NSObject)
};
OBJC_IMPLEMENTATION(BenchMapDelegate) {
    objc::addMethod(cls, MKMapView::sel::mapView_didAddAnnotationViews,
                    [](BenchMapDelegate*, MKMapView*, NSArray* views) { gViewsMade += long(views->count()); });
    objc::addMethod(cls, MKMapView::sel::mapView_rendererForOverlay, [](BenchMapDelegate*, MKMapView*, id o) -> Ref<MKOverlayRenderer> {
        Ref<MKPolylineRenderer> r = MKPolylineRenderer::renderer(objc::dyn<MKPolyline>(o));
        r->setStrokeColor(UIColor::blueColor());
        return r;
    });
}

static void BM_MapPanByViewport(benchmark::State& state) {
    objc::loadImages();
    Ref<MKMapView> map = objc::ref_cast<MKMapView>(MKMapView::alloc()->initWithFrame(CGRectMake(0, 0, 375, 667)));
    Ref<BenchMapDelegate> delegate = BenchMapDelegate::new_();
    map->setDelegate(delegate.get());
    // The grid: 40 columns a tenth of a degree apart, 25 rows, from longitude 0 eastwards.
    for (int row = 0; row < 25; ++row)
        for (int col = 0; col < 40; ++col)
            map->addAnnotation(MKPointAnnotation::annotation({row * 0.1, col * 0.1}));
    for (int i = 0; i < 100; ++i) {
        CLLocationCoordinate2D pts[] = {{(i % 25) * 0.1, (i % 40) * 0.1}, {(i % 25) * 0.1 + 0.05, (i % 40) * 0.1 + 0.3}};
        map->addOverlay(MKPolyline::polyline(pts, 2));
    }
    map->setRegion(MKCoordinateRegion{{1.2, 0.15}, {0.6, 0.3}});
    map->layoutIfNeeded();
    double width = map->region().span.longitudeDelta;
    long steps = 0, made = 0, inView = 0;
    UIGraphicsBeginImageContextWithOptions(CGSizeMake(375, 667), true, 1);
    CGContextRef ctx = UIGraphicsGetCurrentContext();
    for (auto _ : state) {
        CLLocationCoordinate2D c = map->centerCoordinate();
        double next = c.longitude + width > 4.0 ? 0.15 : c.longitude + width;
        long before = gViewsMade;
        map->setCenterCoordinate({c.latitude, next});
        map->layoutIfNeeded();
        objc::send(map.get(), MKMapView::sel::_drawMapContentInRect, map->bounds());
        benchmark::DoNotOptimize(ctx);
        made += gViewsMade - before;
        Ref<NSArray> all = map->annotations();
        for (id a : all->items()) inView += MKMapRectContainsPoint(map->visibleMapRect(), MKMapPointForCoordinate(MKAnnotationCoordinate(a)));
        ++steps;
    }
    UIGraphicsEndImageContext();
    state.counters["views_made"] = double(made) / double(steps);
    state.counters["in_view"] = double(inView) / double(steps);
}
BENCHMARK(BM_MapPanByViewport)->Unit(benchmark::kMillisecond);

static void BM_MapSetterCall(benchmark::State& state) {
    objc::loadImages();
    const bool withLibrary = state.range(0) == 1;
    Ref<MKMapView> map = objc::ref_cast<MKMapView>(MKMapView::alloc()->initWithFrame(CGRectMake(0, 0, 375, 667)));
    map->layoutIfNeeded();
    objc::Imp<void(CLLocationCoordinate2D, bool)> platform(gPlatformSetCenter);
    SEL sel = MKMapView::sel::setCenterCoordinate_animated.sel();
    double lat = 0;
    for (auto _ : state) {
        lat = lat > 40 ? 0 : lat + 0.01;
        if (withLibrary) objc::send(map.get(), MKMapView::sel::setCenterCoordinate_animated, CLLocationCoordinate2D{lat, 10}, false);
        else platform(map.get(), sel, CLLocationCoordinate2D{lat, 10}, false);
    }
    state.SetLabel(withLibrary ? "through the library's recorder" : "the platform's setter alone");
}
BENCHMARK(BM_MapSetterCall)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
