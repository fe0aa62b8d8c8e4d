// MapKit: maps, annotations, overlays and directions, on UIKit and CoreLocation.
#pragma once

#include "MapKit/MKAnnotationView.h"
#include "MapKit/MKDirections.h"
#include "MapKit/MKGeometry.h"
#include "MapKit/MKMapCamera.h"
#include "MapKit/MKMapView.h"
#include "MapKit/MKOverlayRenderer.h"
#include "MapKit/MKShape.h"
