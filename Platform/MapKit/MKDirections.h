// Directions: places, requests, routes, and MKDirections, which asks the directions provider.
//
// The platform has no directions service. MKDirections hands its request to the process's
// directions provider, which by default is offline: every request fails with MKErrorDomain,
// MKErrorServerFailure ("Directions Not Available"). Tools and tests install a provider of their
// own with MKDirections::setProvider (a fixed route, say). Whatever the provider answers reaches the
// completion handler on the main queue, on a later turn than the calculate call; a request sent
// while one is calculating fails with MKErrorLoadingThrottled; cancel drops the answer of the
// request in progress (the completion is not called).
#pragma once

#include <functional>

#include "Foundation/NSArray.h"
#include "Foundation/NSError.h"
#include "MapKit/MKShape.h"

enum MKDirectionsTransportType : unsigned long {
    MKDirectionsTransportTypeAutomobile = 1 << 0,
    MKDirectionsTransportTypeWalking = 1 << 1,
    MKDirectionsTransportTypeTransit = 1 << 2,
    MKDirectionsTransportTypeAny = 0x0FFFFFFF,
};

// A place: a coordinate (an annotation).
class OBJC_EXPORT MKPlacemark : public NSObject {
    OBJC_CLASS(MKPlacemark, NSObject)
public:
    struct sel : NSObject::sel, MKAnnotationSels {
        static inline const objc::Sel<Ref<MKPlacemark>(CLLocationCoordinate2D)> initWithCoordinate{"initWithCoordinate:"};
        static inline const objc::Sel<Ref<NSString>()> name{"name"};
    };
    static Ref<MKPlacemark> placemark(CLLocationCoordinate2D c) { return allocInit(sel::initWithCoordinate, c); }
    CLLocationCoordinate2D coordinate() { return objc::send(this, sel::coordinate); }

private:
    CLLocationCoordinate2D coordinate_ = kCLLocationCoordinate2DInvalid;
};

// A place on the map with its name.
class OBJC_EXPORT MKMapItem : public NSObject {
    OBJC_CLASS(MKMapItem, NSObject)
public:
    struct sel : NSObject::sel {
        static inline const objc::Sel<Ref<MKMapItem>(MKPlacemark*)> initWithPlacemark{"initWithPlacemark:"};
        static inline const objc::Sel<Ref<MKPlacemark>()> placemark{"placemark"};
        static inline const objc::Sel<Ref<NSString>()> name{"name"};
        static inline const objc::Sel<void(NSString*)> setName{"setName:"};
    };
    static Ref<MKMapItem> item(const Ref<MKPlacemark>& placemark) { return allocInit(sel::initWithPlacemark, placemark); }
    Ref<MKPlacemark> placemark() { return objc::send(this, sel::placemark); }

private:
    Ref<MKPlacemark> placemark_;
    Ref<NSString> name_;
};

class OBJC_EXPORT MKDirectionsRequest : public NSObject {
    OBJC_CLASS(MKDirectionsRequest, NSObject)
public:
    struct sel : NSObject::sel {
        static inline const objc::Sel<Ref<MKMapItem>()> source{"source"};
        static inline const objc::Sel<void(MKMapItem*)> setSource{"setSource:"};
        static inline const objc::Sel<Ref<MKMapItem>()> destination{"destination"};
        static inline const objc::Sel<void(MKMapItem*)> setDestination{"setDestination:"};
        static inline const objc::Sel<unsigned long()> transportType{"transportType"};
        static inline const objc::Sel<void(unsigned long)> setTransportType{"setTransportType:"};
        static inline const objc::Sel<bool()> requestsAlternateRoutes{"requestsAlternateRoutes"};
        static inline const objc::Sel<void(bool)> setRequestsAlternateRoutes{"setRequestsAlternateRoutes:"};
    };
    Ref<MKMapItem> source() { return objc::send(this, sel::source); }
    void setSource(const Ref<MKMapItem>& i) { objc::send(this, sel::setSource, i); }
    Ref<MKMapItem> destination() { return objc::send(this, sel::destination); }
    void setDestination(const Ref<MKMapItem>& i) { objc::send(this, sel::setDestination, i); }
    unsigned long transportType() { return objc::send(this, sel::transportType); }
    void setTransportType(unsigned long t) { objc::send(this, sel::setTransportType, t); }
    bool requestsAlternateRoutes() { return objc::send(this, sel::requestsAlternateRoutes); }

private:
    Ref<MKMapItem> source_, destination_;
    unsigned long transportType_ = MKDirectionsTransportTypeAny;
    bool alternates_ = false;
};

class OBJC_EXPORT MKRoute : public NSObject {
    OBJC_CLASS(MKRoute, NSObject)
public:
    struct sel : NSObject::sel {
        static inline const objc::Sel<Ref<MKPolyline>()> polyline{"polyline"};
        static inline const objc::Sel<Ref<NSString>()> name{"name"};
        static inline const objc::Sel<double()> distance{"distance"};                     // metres
        static inline const objc::Sel<double()> expectedTravelTime{"expectedTravelTime"};  // seconds
        static inline const objc::Sel<unsigned long()> transportType{"transportType"};
    };
    // For providers: a route along the polyline.
    static Ref<MKRoute> route(const Ref<MKPolyline>& polyline, const Ref<NSString>& name, double distance, double travelTime,
                              unsigned long transportType);
    Ref<MKPolyline> polyline() { return objc::send(this, sel::polyline); }

private:
    Ref<MKPolyline> polyline_;
    Ref<NSString> name_;
    double distance_ = 0, travelTime_ = 0;
    unsigned long transportType_ = MKDirectionsTransportTypeAutomobile;
};

class OBJC_EXPORT MKDirectionsResponse : public NSObject {
    OBJC_CLASS(MKDirectionsResponse, NSObject)
public:
    struct sel : NSObject::sel {
        static inline const objc::Sel<Ref<MKMapItem>()> source{"source"};
        static inline const objc::Sel<Ref<MKMapItem>()> destination{"destination"};
        static inline const objc::Sel<Ref<NSArray>()> routes{"routes"};
    };
    // For providers: the answer to a request.
    static Ref<MKDirectionsResponse> response(MKDirectionsRequest* request, const Ref<NSArray>& routes);
    Ref<NSArray> routes() { return objc::send(this, sel::routes); }

private:
    Ref<MKMapItem> source_, destination_;
    Ref<NSArray> routes_;
};

// What answers directions requests: a response, or nil with *error set.
using MKDirectionsProvider = std::function<Ref<MKDirectionsResponse>(MKDirectionsRequest* request, Ref<NSError>* error)>;
using MKDirectionsHandler = std::function<void(MKDirectionsResponse*, NSError*)>;

class OBJC_EXPORT MKDirections : public NSObject {
    OBJC_CLASS(MKDirections, NSObject)
public:
    struct sel : NSObject::sel {
        static inline const objc::Sel<Ref<MKDirections>(MKDirectionsRequest*)> initWithRequest{"initWithRequest:"};
        static inline const objc::Sel<void(MKDirectionsHandler)> calculateDirectionsWithCompletionHandler{
            "calculateDirectionsWithCompletionHandler:"};
        static inline const objc::Sel<void()> cancel{"cancel"};
        static inline const objc::Sel<bool()> isCalculating{"isCalculating"};
    };
    static Ref<MKDirections> directions(const Ref<MKDirectionsRequest>& request) { return allocInit(sel::initWithRequest, request); }
    void calculate(MKDirectionsHandler handler) { objc::send(this, sel::calculateDirectionsWithCompletionHandler, std::move(handler)); }
    void cancel() { objc::send(this, sel::cancel); }
    bool isCalculating() { return objc::send(this, sel::isCalculating); }

    // The process's directions provider (nil puts the offline one back); returns the one replaced.
    static MKDirectionsProvider setProvider(MKDirectionsProvider provider);

private:
    Ref<MKDirectionsRequest> request_;
    bool calculating_ = false;
    unsigned long generation_ = 0;
};
