// Annotations and overlays: the protocols, shapes, polylines, circles and the user location.
#include "MapKit/MKShape.h"

#include <algorithm>

#include "MapKit/MapKit_internal.h"

// Supplies the message bodies behind the annotations and overlays a map shows, and registers the
// two protocols they adopt. Free functions read an object of whatever class by asking
// respondsToSelector: first, and give an invalid coordinate, nil or a null rectangle when there is
// no answer. The shapes keep their bodies in nested Impl structs, and each OBJC_IMPLEMENTATION
// block puts these in the class's method table. The C++ accessors send messages, so a subclass's
// override is the one that runs. A multi-point shape computes its bounding rectangle when its
// points are set, while a circle works its own out at each request.
objc::Protocol* MKAnnotationProtocol() {
    static objc::Protocol* p = objc::objc_registerProtocol(
        "MKAnnotation", {MKAnnotationSels::coordinate.sel()},
        {MKAnnotationSels::title.sel(), MKAnnotationSels::subtitle.sel(), MKAnnotationSels::setCoordinate.sel()});
    return p;
}

// The function-local static registers the protocol on the first call and hands back the same
// pointer afterwards. Its initialiser calls MKAnnotationProtocol(), so the inherited protocol
// exists before this one refers to it.
objc::Protocol* MKOverlayProtocol() {
    static objc::Protocol* p = objc::objc_registerProtocol("MKOverlay", {MKOverlaySels::boundingMapRect.sel()},
                                                           {MKOverlaySels::canReplaceMapContent.sel()},
                                                           {MKAnnotationProtocol()});
    return p;
}

namespace {
// A null object gives false before a message is sent, so the readers below accept nil.
bool shapeAnswers(id object, SEL sel) { return object && objc::send(object, NSObject::sel::respondsToSelector, sel); }
}  // namespace

CLLocationCoordinate2D MKAnnotationCoordinate(id annotation) {
    // The protocol requires coordinate, but the argument is a plain id that may not adopt it, so
    // the check is made even for this message.
    if (!shapeAnswers(annotation, MKAnnotationSels::coordinate)) return kCLLocationCoordinate2DInvalid;
    return objc::send(annotation, MKAnnotationSels::coordinate);
}

Ref<NSString> MKAnnotationTitle(id annotation) {
    return shapeAnswers(annotation, MKAnnotationSels::title) ? objc::send(annotation, MKAnnotationSels::title) : nil;
}

Ref<NSString> MKAnnotationSubtitle(id annotation) {
    return shapeAnswers(annotation, MKAnnotationSels::subtitle) ? objc::send(annotation, MKAnnotationSels::subtitle) : nil;
}

MKMapRect MKOverlayBoundingMapRect(id overlay) {
    return shapeAnswers(overlay, MKOverlaySels::boundingMapRect) ? objc::send(overlay, MKOverlaySels::boundingMapRect)
                                                             : MKMapRectNull;
}

// MKShape -----------------------------------------------------------------------------------------

struct MKShape::Impl {
    static Ref<NSString> title(MKShape* self) { return self->title_; }
    static Ref<NSString> subtitle(MKShape* self) { return self->subtitle_; }
    // Stores what stringWithString returns, not the argument itself; null clears the title.
    static void setTitle(MKShape* self, NSString* t) { self->title_ = t ? NSString::stringWithString(t) : nil; }
    static void setSubtitle(MKShape* self, NSString* t) { self->subtitle_ = t ? NSString::stringWithString(t) : nil; }
};

// The title and subtitle rows are shared by the shapes below. No coordinate row is added here, so
// a class built directly on MKShape has to supply one to meet the protocol it inherits, as the
// point, multi-point and circle classes do.
OBJC_IMPLEMENTATION(MKShape) {
    objc::methods(cls, {OBJC_METHOD(title), OBJC_METHOD(subtitle), OBJC_METHOD(setTitle), OBJC_METHOD(setSubtitle)});
    objc::class_addProtocol(cls, MKAnnotationProtocol());
}

struct MKPointAnnotation::Impl {
    static Ref<MKPointAnnotation> initWithCoordinate(MKPointAnnotation* self, CLLocationCoordinate2D c) {
        // Runs the inherited init first and writes the coordinate after it, and then only if init
        // did not return nil.
        Ref<NSObject> me = objc::send(self, NSObject::sel::init);
        if (me) self->coordinate_ = c;
        return me ? Ref<MKPointAnnotation>(self) : nil;
    }
    static Ref<MKPointAnnotation> initWithCoordinate_title_subtitle(MKPointAnnotation* self, CLLocationCoordinate2D c,
                                                                   NSString* title, NSString* subtitle) {
        // Goes through the message, not a direct call, so a subclass that overrides
        // initWithCoordinate: has its version run here too. The titles then go through their
        // setters for the same reason.
        Ref<MKPointAnnotation> me = objc::send(self, sel::initWithCoordinate, c);
        if (me) {
            me->setTitle(title);
            me->setSubtitle(subtitle);
        }
        return me;
    }
    static CLLocationCoordinate2D coordinate(MKPointAnnotation* self) { return self->coordinate_; }
    static void setCoordinate(MKPointAnnotation* self, CLLocationCoordinate2D c) { self->coordinate_ = c; }
    // Names the object's runtime class, so a subclass shows its own name. The + flag prints a sign
    // on both numbers: latitude 51.5 and longitude -0.12 come out as <+51.50000000, -0.12000000>.
    static Ref<NSString> description(MKPointAnnotation* self) {
        return NSString::stringWithFormat("<%s: %p; coordinate = <%+.8f, %+.8f>>", objc::class_getName(self->isa),
                                          static_cast<void*>(self), self->coordinate_.latitude,
                                          self->coordinate_.longitude);
    }
};

OBJC_IMPLEMENTATION(MKPointAnnotation) {
    objc::methods(cls, {
        OBJC_METHOD(initWithCoordinate),
        OBJC_METHOD(initWithCoordinate_title_subtitle),
        OBJC_METHOD(coordinate),
        OBJC_METHOD(setCoordinate),
        OBJC_METHOD(description),
    });
}

// Multi-points, polylines, circles -----------------------------------------------------------------

void MKMultiPoint::setPoints(std::vector<MKMapPoint> points, const mapkit::Key&) {
    points_ = std::move(points);
    // The null rectangle is the neutral start of the union; starting from a zero rectangle would
    // pull the map's origin into the bounds. With no points it stays null, which coordinate tests
    // for.
    bounds_ = MKMapRectNull;
    // Each point joins as a rectangle of zero size. Points (2, 5) and (6, 1) give origin (2, 1)
    // and size 4 by 4.
    for (const MKMapPoint& p : points_) bounds_ = MKMapRectUnion(bounds_, MKMapRect{p, {0, 0}});
}

struct MKMultiPoint::Impl {
    // The pointer leads into the shape's own vector, so a later setPoints invalidates it. An empty
    // vector's data() may be non-null, hence the explicit nullptr.
    static const MKMapPoint* points(MKMultiPoint* self) { return self->points_.empty() ? nullptr : self->points_.data(); }
    static unsigned long pointCount(MKMultiPoint* self) { return self->points_.size(); }
    static void getCoordinates_range(MKMultiPoint* self, CLLocationCoordinate2D* out, NSRange range) {
        if (!out) return;
        // Stops at the end of the range or of the points, whichever comes first, and fills out
        // from index 0. With 5 points and the range {3, 4}, out[0] and out[1] are written and the
        // other two slots keep their old contents.
        for (unsigned long i = 0; i < range.length && range.location + i < self->points_.size(); ++i)
            out[i] = MKCoordinateForMapPoint(self->points_[range.location + i]);
    }
    static MKMapRect boundingMapRect(MKMultiPoint* self) { return self->bounds_; }
    static CLLocationCoordinate2D coordinate(MKMultiPoint* self) {
        // A shape without points has no centre to convert.
        if (MKMapRectIsNull(self->bounds_)) return kCLLocationCoordinate2DInvalid;
        // The midpoint is taken in map points and then converted, so it is the centre as drawn on
        // the map, not the average of the latitudes.
        return MKCoordinateForMapPoint({MKMapRectGetMidX(self->bounds_), MKMapRectGetMidY(self->bounds_)});
    }
    static bool canReplaceMapContent(MKMultiPoint*) { return false; }
};

OBJC_IMPLEMENTATION(MKMultiPoint) {
    objc::methods(cls, {
        OBJC_METHOD(points),
        OBJC_METHOD(pointCount),
        OBJC_METHOD(getCoordinates_range),
        OBJC_METHOD(boundingMapRect),
        OBJC_METHOD(coordinate),
        OBJC_METHOD(canReplaceMapContent),
    });
    // MKOverlay inherits MKAnnotation, so this one call covers both.
    objc::class_addProtocol(cls, MKOverlayProtocol());
}

struct MKPolyline::Impl {
    // Common end of both factories. cls is the class that received the message, which is how a
    // subclass's factory call yields the subclass. The points go in after init and through
    // setPoints, so that the bounds are computed with them.
    static Ref<MKPolyline> make(Class cls, std::vector<MKMapPoint> points) {
        Ref<MKPolyline> line = objc::ref_cast<MKPolyline>(objc::send(objc::allocInstance(cls), NSObject::sel::init));
        if (line) line->setPoints(std::move(points), mapkit::key);
        return line;
    }
    static Ref<MKPolyline> polylineWithPoints_count(Class self, const MKMapPoint* points, unsigned long count) {
        // A null pointer gives an empty line whatever the count says; otherwise count elements are
        // copied and the caller keeps its array.
        return make(self, points ? std::vector<MKMapPoint>(points, points + count) : std::vector<MKMapPoint>{});
    }
    static Ref<MKPolyline> polylineWithCoordinates_count(Class self, const CLLocationCoordinate2D* coordinates,
                                                         unsigned long count) {
        std::vector<MKMapPoint> points;
        // The null test sits in the loop condition, so null coordinates also end in an empty line.
        for (unsigned long i = 0; coordinates && i < count; ++i) points.push_back(MKMapPointForCoordinate(coordinates[i]));
        return make(self, std::move(points));
    }
};

OBJC_IMPLEMENTATION(MKPolyline) {
    objc::methods(cls, {OBJC_CLASS_METHOD(polylineWithPoints_count), OBJC_CLASS_METHOD(polylineWithCoordinates_count)});
}

struct MKCircle::Impl {
    static Ref<MKCircle> circleWithCenterCoordinate_radius(Class self, CLLocationCoordinate2D c, CLLocationDistance r) {
        Ref<MKCircle> circle = objc::ref_cast<MKCircle>(objc::send(objc::allocInstance(self), NSObject::sel::init));
        if (circle) {
            circle->center_ = c;
            // A negative radius becomes 0. The argument order matters for NaN: the comparison 0.0
            // < NaN is false, so std::max returns its first argument, 0.
            circle->radius_ = std::max(0.0, r);
        }
        return circle;
    }
    static CLLocationCoordinate2D coordinate(MKCircle* self) { return self->center_; }
    static CLLocationDistance radius(MKCircle* self) { return self->radius_; }
    static MKMapRect boundingMapRect(MKCircle* self) {
        MKMapPoint c = MKMapPointForCoordinate(self->center_);
        // Metres become map points at the centre's latitude, and that one scale serves the whole
        // square. At 7 points per metre, a radius of 100 gives r = 700 and a side of 1400.
        double r = self->radius_ * MKMapPointsPerMeterAtLatitude(self->center_.latitude);
        return MKMapRect{{c.x - r, c.y - r}, {2 * r, 2 * r}};
    }
    static bool canReplaceMapContent(MKCircle*) { return false; }
};

OBJC_IMPLEMENTATION(MKCircle) {
    objc::methods(cls, {
        OBJC_CLASS_METHOD(circleWithCenterCoordinate_radius),
        OBJC_METHOD(coordinate),
        OBJC_METHOD(radius),
        OBJC_METHOD(boundingMapRect),
        OBJC_METHOD(canReplaceMapContent),
    });
    objc::class_addProtocol(cls, MKOverlayProtocol());
}

// The user location ---------------------------------------------------------------------------------

void MKUserLocation::setLocation(CLLocation* location, const mapkit::Key&) { location_ = location; }

struct MKUserLocation::Impl {
    static Ref<CLLocation> location(MKUserLocation* self) { return self->location_; }
    // Derived from the location itself, so there is no separate flag to keep in step with
    // setLocation.
    static bool isUpdating(MKUserLocation* self) { return self->location_ != nil; }
    static CLLocationCoordinate2D coordinate(MKUserLocation* self) {
        return self->location_ ? self->location_->coordinate() : kCLLocationCoordinate2DInvalid;
    }
    // The default is supplied on reading and title_ stays null, so setting the title to nil brings
    // "My Location" back.
    static Ref<NSString> title(MKUserLocation* self) { return self->title_ ? self->title_ : Ref<NSString>("My Location"_ns); }
    static Ref<NSString> subtitle(MKUserLocation* self) { return self->subtitle_; }
    static void setTitle(MKUserLocation* self, NSString* t) { self->title_ = t; }
    static void setSubtitle(MKUserLocation* self, NSString* t) { self->subtitle_ = t; }
};

// This class derives from NSObject, not MKShape, so it lists its own title rows and adopts the
// protocol itself. It has no setCoordinate: row, because its coordinate follows the location.
OBJC_IMPLEMENTATION(MKUserLocation) {
    objc::methods(cls, {
        OBJC_METHOD(location),
        OBJC_METHOD(isUpdating),
        OBJC_METHOD(coordinate),
        OBJC_METHOD(title),
        OBJC_METHOD(subtitle),
        OBJC_METHOD(setTitle),
        OBJC_METHOD(setSubtitle),
    });
    objc::class_addProtocol(cls, MKAnnotationProtocol());
}
