// MKMarkerAnnotationView(KZT): the list of MKAnnotationView(KZT), then the seven entries of a marker:
// "kztMarkerAnnotationViewTitleVisibility" and "...SubtitleVisibility" (integers),
// "kztMarkerAnnotationViewMarkerTintColor" and "...GlyphTintColor" (colours, or nothing),
// "kztMarkerAnnotationViewGlyphText" (text, or nothing), "kztMarkerAnnotationViewGlyphImage" and
// "...SelectedGlyphImage" (images, or nothing). Names compare by identity; every other name goes to
// MKAnnotationView(KZT).
#pragma once

#include "Encoders/Protocol/KZTObjectProtocol.h"
#include "MapKit/MKAnnotationView.h"

extern OBJC_EXPORT NSString* const KZTMarkerAnnotationViewTitleVisibilityPropertyName;
extern OBJC_EXPORT NSString* const KZTMarkerAnnotationViewSubtitleVisibilityPropertyName;
extern OBJC_EXPORT NSString* const KZTMarkerAnnotationViewMarkerTintColorPropertyName;
extern OBJC_EXPORT NSString* const KZTMarkerAnnotationViewGlyphTintColorPropertyName;
extern OBJC_EXPORT NSString* const KZTMarkerAnnotationViewGlyphTextPropertyName;
extern OBJC_EXPORT NSString* const KZTMarkerAnnotationViewGlyphImagePropertyName;
extern OBJC_EXPORT NSString* const KZTMarkerAnnotationViewSelectedGlyphImagePropertyName;

struct MKMarkerAnnotationView_KZT {
    struct Impl;
};
