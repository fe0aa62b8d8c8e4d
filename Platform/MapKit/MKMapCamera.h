// Cameras, zoom ranges and camera boundaries: values a map view is given and answers. All three
// copy, compare by value and archive (NSSecureCoding) under the keys below.
//
// MKMapCamera: where the viewer looks from: the centre coordinate, the distance from it in metres,
// the pitch (degrees from looking straight down) and the heading (degrees clockwise from north).
// The altitude is the distance's vertical part. Archived as "MKMapCameraCenterLatitude",
// "MKMapCameraCenterLongitude", "MKMapCameraDistance", "MKMapCameraPitch", "MKMapCameraHeading".
//
// MKMapCameraZoomRange: the least and greatest centre distances a map allows, each
// MKMapCameraZoomDefault (no limit) when not given. An initialiser given a negative or non-finite
// distance other than the default, or a least distance above the greatest, answers nil. Archived as
// "MKMapCameraZoomRangeMin" and "MKMapCameraZoomRangeMax".
//
// MKMapCameraBoundary: the map rectangle the camera's centre stays in, made from a map rectangle or
// a coordinate region; an empty rectangle or an invalid region answers nil. Archived as
// "MKMapCameraBoundaryMapRect" (the bytes of four doubles: x, y, width, height).
#pragma once

#include "MapKit/MKGeometry.h"
#include "objc/NSObject.h"

inline constexpr CLLocationDistance MKMapCameraZoomDefault = -1;

class OBJC_EXPORT MKMapCamera : public NSObject {
    OBJC_CLASS(MKMapCamera, NSObject)
public:
    struct sel : NSObject::sel {
        static inline const objc::Sel<Ref<MKMapCamera>()> camera{"camera"};  // class method
        static inline const objc::Sel<Ref<MKMapCamera>(CLLocationCoordinate2D, CLLocationDistance, double, double)>
            cameraLookingAtCenterCoordinate_fromDistance_pitch_heading{
                "cameraLookingAtCenterCoordinate:fromDistance:pitch:heading:"};
        static inline const objc::Sel<CLLocationCoordinate2D()> centerCoordinate{"centerCoordinate"};
        static inline const objc::Sel<void(CLLocationCoordinate2D)> setCenterCoordinate{"setCenterCoordinate:"};
        static inline const objc::Sel<CLLocationDistance()> centerCoordinateDistance{"centerCoordinateDistance"};
        static inline const objc::Sel<void(CLLocationDistance)> setCenterCoordinateDistance{
            "setCenterCoordinateDistance:"};
        static inline const objc::Sel<double()> pitch{"pitch"};
        static inline const objc::Sel<void(double)> setPitch{"setPitch:"};
        static inline const objc::Sel<double()> heading{"heading"};
        static inline const objc::Sel<void(double)> setHeading{"setHeading:"};
        static inline const objc::Sel<CLLocationDistance()> altitude{"altitude"};
    };
    static Ref<MKMapCamera> camera(CLLocationCoordinate2D center, CLLocationDistance distance, double pitch, double heading) {
        return objc::send(static_cast<id>(class_()), sel::cameraLookingAtCenterCoordinate_fromDistance_pitch_heading,
                          center, distance, pitch, heading);
    }
    CLLocationCoordinate2D centerCoordinate() { return objc::send(this, sel::centerCoordinate); }
    CLLocationDistance centerCoordinateDistance() { return objc::send(this, sel::centerCoordinateDistance); }
    double pitch() { return objc::send(this, sel::pitch); }
    double heading() { return objc::send(this, sel::heading); }
    CLLocationDistance altitude() { return objc::send(this, sel::altitude); }

private:
    CLLocationCoordinate2D center_;
    CLLocationDistance distance_ = 0;
    double pitch_ = 0, heading_ = 0;
};

class OBJC_EXPORT MKMapCameraZoomRange : public NSObject {
    OBJC_CLASS(MKMapCameraZoomRange, NSObject)
public:
    struct sel : NSObject::sel {
        static inline const objc::Sel<Ref<MKMapCameraZoomRange>(CLLocationDistance, CLLocationDistance)>
            initWithMinCenterCoordinateDistance_maxCenterCoordinateDistance{
                "initWithMinCenterCoordinateDistance:maxCenterCoordinateDistance:"};
        static inline const objc::Sel<Ref<MKMapCameraZoomRange>(CLLocationDistance)> initWithMinCenterCoordinateDistance{
            "initWithMinCenterCoordinateDistance:"};
        static inline const objc::Sel<Ref<MKMapCameraZoomRange>(CLLocationDistance)> initWithMaxCenterCoordinateDistance{
            "initWithMaxCenterCoordinateDistance:"};
        static inline const objc::Sel<CLLocationDistance()> minCenterCoordinateDistance{"minCenterCoordinateDistance"};
        static inline const objc::Sel<CLLocationDistance()> maxCenterCoordinateDistance{"maxCenterCoordinateDistance"};
    };
    static Ref<MKMapCameraZoomRange> range(CLLocationDistance min, CLLocationDistance max) {
        return allocInit(sel::initWithMinCenterCoordinateDistance_maxCenterCoordinateDistance, min, max);
    }
    CLLocationDistance minCenterCoordinateDistance() { return objc::send(this, sel::minCenterCoordinateDistance); }
    CLLocationDistance maxCenterCoordinateDistance() { return objc::send(this, sel::maxCenterCoordinateDistance); }

private:
    CLLocationDistance min_ = MKMapCameraZoomDefault, max_ = MKMapCameraZoomDefault;
};

class OBJC_EXPORT MKMapCameraBoundary : public NSObject {
    OBJC_CLASS(MKMapCameraBoundary, NSObject)
public:
    struct sel : NSObject::sel {
        static inline const objc::Sel<Ref<MKMapCameraBoundary>(MKMapRect)> initWithMapRect{"initWithMapRect:"};
        static inline const objc::Sel<Ref<MKMapCameraBoundary>(MKCoordinateRegion)> initWithCoordinateRegion{
            "initWithCoordinateRegion:"};
        static inline const objc::Sel<MKMapRect()> mapRect{"mapRect"};
        static inline const objc::Sel<MKCoordinateRegion()> region{"region"};
    };
    static Ref<MKMapCameraBoundary> boundary(MKMapRect rect) { return allocInit(sel::initWithMapRect, rect); }
    static Ref<MKMapCameraBoundary> boundary(MKCoordinateRegion region) {
        return allocInit(sel::initWithCoordinateRegion, region);
    }
    MKMapRect mapRect() { return objc::send(this, sel::mapRect); }
    MKCoordinateRegion region() { return objc::send(this, sel::region); }

private:
    MKMapRect rect_ = MKMapRectNull;
};
