// MKPinAnnotationView(KZT): the list of MKAnnotationView(KZT), then "kztPinAnnotationViewPinTintColor"
// (the pin's tint colour). The name compares by identity; every other name goes to
// MKAnnotationView(KZT). Pin views are registered by the view initialiser hooks; this adds no hook.
#pragma once

#include "Encoders/Protocol/KZTObjectProtocol.h"
#include "MapKit/MKAnnotationView.h"

extern OBJC_EXPORT NSString* const KZTPinAnnotationViewPinTintColorPropertyName;  // "kztPinAnnotationViewPinTintColor"

struct MKPinAnnotationView_KZT {
    struct Impl;
};
