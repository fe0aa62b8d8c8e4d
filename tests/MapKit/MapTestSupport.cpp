/*
 * Registers the map delegate methods on the class. Each one appends a short fixed name to the
 * delegate's calls vector, so the vector holds the map's messages in the order they were sent. The
 * two methods that ask for a view or a renderer log first and then pass the question to the test's
 * own callable, so a question is counted even when its answer is nil.
 */
#include "MapTestSupport.h"

OBJC_IMPLEMENTATION(KZTMapTestDelegate) {
    using D = KZTMapTestDelegate;
    using S = MKMapView::sel;
    // Captured by copy in the methods below, because they run long after this function's locals
    // are gone.
    auto log = [](D* self, const char* name) { self->calls.push_back(name); };
    objc::addMethod(cls, S::mapViewWillStartLoadingMap, [log](D* self, MKMapView*) { log(self, "willStartLoading"); });
    objc::addMethod(cls, S::mapViewDidFinishLoadingMap, [log](D* self, MKMapView*) { log(self, "didFinishLoading"); });
    objc::addMethod(cls, S::mapViewDidFailLoadingMap_withError,
                    [log](D* self, MKMapView*, NSError*) { log(self, "didFailLoading"); });
    objc::addMethod(cls, S::mapViewWillStartRenderingMap, [log](D* self, MKMapView*) { log(self, "willStartRendering"); });
    objc::addMethod(cls, S::mapViewDidFinishRenderingMap_fullyRendered,
                    [log](D* self, MKMapView*, bool) { log(self, "didFinishRendering"); });
    objc::addMethod(cls, S::mapView_didAddAnnotationViews, [log](D* self, MKMapView*, NSArray*) { log(self, "didAddViews"); });
    objc::addMethod(cls, S::mapView_didAddOverlayRenderers,
                    [log](D* self, MKMapView*, NSArray*) { log(self, "didAddRenderers"); });
    objc::addMethod(cls, S::mapView_viewForAnnotation, [log](D* self, MKMapView* map, id a) -> Ref<MKAnnotationView> {
        log(self, "viewFor");
        // Calling an empty std::function throws, so it is tested first.
        return self->viewFor ? self->viewFor(map, a) : nil;
    });
    objc::addMethod(cls, S::mapView_rendererForOverlay, [log](D* self, MKMapView* map, id o) -> Ref<MKOverlayRenderer> {
        log(self, "rendererFor");
        return self->rendererFor ? self->rendererFor(map, o) : nil;
    });
}
