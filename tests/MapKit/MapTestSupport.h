// Shared pieces of the map tests: a delegate that logs what the map tells it and answers with the
// renderers and views a test chose, and places around the island the catalogue shows.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "CoreGraphics/CGGeometry+Functions.h"
#include "MapKit/MapKit.h"

// Logs every delegate call as "<selector name>" and answers views and renderers through the two
// callables (nil when unset).
class KZTMapTestDelegate : public NSObject {
    OBJC_CLASS(KZTMapTestDelegate, NSObject)
public:
    std::vector<std::string> calls;
    std::function<Ref<MKAnnotationView>(MKMapView*, id)> viewFor;
    std::function<Ref<MKOverlayRenderer>(MKMapView*, id)> rendererFor;
    long count(const std::string& name) const { return std::count(calls.begin(), calls.end(), name); }
};

namespace map_test {

inline const CLLocationCoordinate2D kIsland{1.8421533439568967, -157.3727234697454};
inline const MKMapRect kIslandRect = MKMapRectMake(15625323.962119633, 130837006.86737683, 2493592.5948550943,
                                                   4013750.6473335624);

inline Ref<MKMapView> makeMap(CGRect frame) {
    return objc::ref_cast<MKMapView>(MKMapView::alloc()->initWithFrame(frame));
}

inline bool near(double a, double b, double tolerance) { return std::fabs(a - b) <= tolerance; }

}  // namespace map_test
