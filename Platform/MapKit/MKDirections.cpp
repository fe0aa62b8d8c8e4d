// Directions: places, map items, requests, routes, responses and the directions provider.
#include "MapKit/MKDirections.h"

#include <mutex>

#include "Foundation/NSDictionary.h"
#include "Foundation/dispatch.h"
#include "MapKit/MKMapView.h"

namespace {

// Answers directions requests through one process-wide provider function that can be swapped, and
// posts the result to a completion handler on the main queue. A calculation copies the current
// provider under a lock, runs it on the calling thread, then dispatches the response or error. A
// generation number on the MKDirections object lets a late answer be recognised and dropped. Every
// class here keeps its method bodies in an Impl struct taking self explicitly, and its
// OBJC_IMPLEMENTATION block registers them for the header's objc::send wrappers.
Ref<MKDirectionsResponse> offline(MKDirectionsRequest*, Ref<NSError>* error) {
    if (error)
        *error = NSError::errorWithDomain(MKErrorDomain, MKErrorServerFailure,
                                          NSDictionary::dictionaryWithPairs(
                                              {{NSLocalizedDescriptionKey, "Directions Not Available"_ns},
                                               {NSLocalizedFailureReasonErrorKey, "The directions service is offline."_ns}}));
    return nil;
}

// Guards the stored provider for both replacement and copying, since a std::function must not be
// copied while another thread assigns it.
std::mutex gProviderLock;
MKDirectionsProvider& provider() {
    // Built on first use and never deleted, so it stays usable while static objects are being
    // destroyed at exit.
    static auto* p = new MKDirectionsProvider(&offline);
    return *p;
}

}  // namespace

// Hands back the replaced provider so that a caller can install its own for a while and then
// restore the old one.
MKDirectionsProvider MKDirections::setProvider(MKDirectionsProvider p) {
    std::lock_guard<std::mutex> g(gProviderLock);
    MKDirectionsProvider old = provider();
    // An empty function becomes the offline provider, so the stored one can be called without a
    // test for empty.
    provider() = p ? std::move(p) : MKDirectionsProvider(&offline);
    return old;
}

// Places -------------------------------------------------------------------------------------------------

struct MKPlacemark::Impl {
    static Ref<MKPlacemark> initWithCoordinate(MKPlacemark* self, CLLocationCoordinate2D c) {
        Ref<NSObject> me = objc::send(self, NSObject::sel::init);
        // The coordinate is stored unchecked, so an invalid one is kept as given.
        if (me) self->coordinate_ = c;
        return me ? Ref<MKPlacemark>(self) : nil;
    }
    static CLLocationCoordinate2D coordinate(MKPlacemark* self) { return self->coordinate_; }
    // A placemark holds only a coordinate, so name and title are nil; a name for the place is
    // stored on its MKMapItem.
    static Ref<NSString> name(MKPlacemark*) { return nil; }
    static Ref<NSString> title(MKPlacemark*) { return nil; }
};

OBJC_IMPLEMENTATION(MKPlacemark) {
    objc::methods(cls, {OBJC_METHOD(initWithCoordinate), OBJC_METHOD(coordinate), OBJC_METHOD(name), OBJC_METHOD(title)});
    objc::class_addProtocol(cls, MKAnnotationProtocol());
}

struct MKMapItem::Impl {
    static Ref<MKMapItem> initWithPlacemark(MKMapItem* self, MKPlacemark* placemark) {
        Ref<NSObject> me = objc::send(self, NSObject::sel::init);
        if (me) self->placemark_ = placemark;
        return me ? Ref<MKMapItem>(self) : nil;
    }
    static Ref<MKPlacemark> placemark(MKMapItem* self) { return self->placemark_; }
    // Stays nil until setName is called; it is not derived from the placemark.
    static Ref<NSString> name(MKMapItem* self) { return self->name_; }
    static void setName(MKMapItem* self, NSString* n) { self->name_ = n; }
};

OBJC_IMPLEMENTATION(MKMapItem) {
    objc::methods(cls, {OBJC_METHOD(initWithPlacemark), OBJC_METHOD(placemark), OBJC_METHOD(name), OBJC_METHOD(setName)});
}

struct MKDirectionsRequest::Impl {
    using R = MKDirectionsRequest;
    static Ref<MKMapItem> source(R* self) { return self->source_; }
    static void setSource(R* self, MKMapItem* i) { self->source_ = i; }
    static Ref<MKMapItem> destination(R* self) { return self->destination_; }
    static void setDestination(R* self, MKMapItem* i) { self->destination_ = i; }
    // A bit mask of MKDirectionsTransportType values, stored without checking; it reads as
    // MKDirectionsTransportTypeAny until set.
    static unsigned long transportType(R* self) { return self->transportType_; }
    static void setTransportType(R* self, unsigned long t) { self->transportType_ = t; }
    static bool requestsAlternateRoutes(R* self) { return self->alternates_; }
    static void setRequestsAlternateRoutes(R* self, bool b) { self->alternates_ = b; }
};

OBJC_IMPLEMENTATION(MKDirectionsRequest) {
    objc::methods(cls, {
        OBJC_METHOD(source),
        OBJC_METHOD(setSource),
        OBJC_METHOD(destination),
        OBJC_METHOD(setDestination),
        OBJC_METHOD(transportType),
        OBJC_METHOD(setTransportType),
        OBJC_METHOD(requestsAlternateRoutes),
        OBJC_METHOD(setRequestsAlternateRoutes),
    });
}

// Routes and responses ------------------------------------------------------------------------------------

Ref<MKRoute> MKRoute::route(const Ref<MKPolyline>& polyline, const Ref<NSString>& name, double distance, double travelTime,
                            unsigned long transportType) {
    // The fields are written directly because a route has no setters; the provider's numbers are
    // taken as they are.
    Ref<MKRoute> r = new_();
    r->polyline_ = polyline;
    r->name_ = name;
    r->distance_ = distance;
    r->travelTime_ = travelTime;
    r->transportType_ = transportType;
    return r;
}

struct MKRoute::Impl {
    static Ref<MKPolyline> polyline(MKRoute* self) { return self->polyline_; }
    static Ref<NSString> name(MKRoute* self) { return self->name_; }
    static double distance(MKRoute* self) { return self->distance_; }
    static double expectedTravelTime(MKRoute* self) { return self->travelTime_; }
    static unsigned long transportType(MKRoute* self) { return self->transportType_; }
};

OBJC_IMPLEMENTATION(MKRoute) {
    objc::methods(cls, {
        OBJC_METHOD(polyline),
        OBJC_METHOD(name),
        OBJC_METHOD(distance),
        OBJC_METHOD(expectedTravelTime),
        OBJC_METHOD(transportType),
    });
}

// Takes the end points from the request at this moment, so setting another source or destination
// on the request later leaves the response unchanged. A null request leaves both nil.
Ref<MKDirectionsResponse> MKDirectionsResponse::response(MKDirectionsRequest* request, const Ref<NSArray>& routes) {
    Ref<MKDirectionsResponse> r = new_();
    if (request) {
        r->source_ = request->source();
        r->destination_ = request->destination();
    }
    // Makes an array of its own, so a provider that goes on changing its mutable array does not
    // alter the answer.
    r->routes_ = routes ? NSArray::arrayWithArray(routes) : NSArray::array();
    return r;
}

struct MKDirectionsResponse::Impl {
    static Ref<MKMapItem> source(MKDirectionsResponse* self) { return self->source_; }
    static Ref<MKMapItem> destination(MKDirectionsResponse* self) { return self->destination_; }
    // A response created without the factory above has no array yet; callers still get an empty
    // one instead of nil.
    static Ref<NSArray> routes(MKDirectionsResponse* self) { return self->routes_ ? self->routes_ : NSArray::array(); }
};

OBJC_IMPLEMENTATION(MKDirectionsResponse) {
    objc::methods(cls, {OBJC_METHOD(source), OBJC_METHOD(destination), OBJC_METHOD(routes)});
}

// MKDirections ------------------------------------------------------------------------------------------------

struct MKDirections::Impl {
    static Ref<MKDirections> initWithRequest(MKDirections* self, MKDirectionsRequest* request) {
        Ref<NSObject> me = objc::send(self, NSObject::sel::init);
        // The request is held by reference, so changes made to it before calculate is called are
        // seen by the provider.
        if (me) self->request_ = request;
        return me ? Ref<MKDirections>(self) : nil;
    }
    static void calculateDirectionsWithCompletionHandler(MKDirections* self, MKDirectionsHandler handler) {
        // Captured by the block below to keep this object alive until the answer is delivered,
        // even if the caller lets go of it.
        Ref<MKDirections> me(self);
        if (self->calculating_) {
            // The refusal is posted too, so the handler is not run inside the calculate call.
            // Neither calculating_ nor generation_ is touched, so the running request still gets
            // its answer.
            dispatch_async(dispatch_get_main_queue(), [handler] {
                Ref<NSError> busy = NSError::errorWithDescription(MKErrorDomain, MKErrorLoadingThrottled,
                                                                  "Directions are already being calculated");
                if (handler) handler(nullptr, busy.get());
            });
            return;
        }
        self->calculating_ = true;
        // Tags this calculation. For example, calculate takes 1, cancel moves to 2 and a second
        // calculate takes 3; the first block then finds calculating_ true again, and only 1
        // against 3 shows that it is stale.
        unsigned long generation = ++self->generation_;
        MKDirectionsProvider current;
        {
            // The lock covers just the copy. Calling the provider while holding it would deadlock
            // if the provider called setProvider, as the mutex is not recursive.
            std::lock_guard<std::mutex> g(gProviderLock);
            current = provider();
        }
        Ref<NSError> error;
        // Runs synchronously, so calculate returns only after the provider has answered.
        Ref<MKDirectionsResponse> response = current(self->request_.get(), &error);
        // Ensures that the handler receives an error whenever there is no response.
        if (!response && !error) error = NSError::errorWithDescription(MKErrorDomain, MKErrorDirectionsNotFound, "Directions Not Available");
        dispatch_async(dispatch_get_main_queue(), [me, generation, handler, response, error] {
            if (!me->calculating_ || me->generation_ != generation) return;  // cancelled
            // Cleared before the handler runs, so the handler may start another calculation on the
            // same object.
            me->calculating_ = false;
            // A response wins: if the provider also set an error, the handler gets null for it.
            if (handler) handler(response.get(), response ? nullptr : error.get());
        });
    }
    // Does not interrupt the provider; it makes the pending block return without calling its
    // handler. A new calculation may start straight away.
    static void cancel(MKDirections* self) {
        self->calculating_ = false;
        ++self->generation_;
    }
    static bool isCalculating(MKDirections* self) { return self->calculating_; }
};

OBJC_IMPLEMENTATION(MKDirections) {
    objc::methods(cls, {
        OBJC_METHOD(initWithRequest),
        OBJC_METHOD(calculateDirectionsWithCompletionHandler),
        OBJC_METHOD(cancel),
        OBJC_METHOD(isCalculating),
    });
}
