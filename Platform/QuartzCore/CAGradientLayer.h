// CAGradientLayer: fills its bounds with a gradient of `colors` (CGColors) at `locations` (NSNumbers
// from 0 to 1; nil spreads them evenly). startPoint and endPoint are in unit coordinates of the
// bounds (top-left origin), (0.5, 0) to (0.5, 1) by default: top to bottom.
//   axial:  along the line from startPoint to endPoint, extended before and after;
//   radial: an ellipse centred on startPoint whose radii are the x and y distances to endPoint
//           (in points), colours from the centre outwards;
//   conic:  round startPoint, starting in the direction of endPoint and turning clockwise on the
//           screen, one full turn from the first to the last colour.
#pragma once

#include "QuartzCore/CALayer.h"

OBJC_EXPORT extern NSString* const kCAGradientLayerAxial;   // "axial"
OBJC_EXPORT extern NSString* const kCAGradientLayerRadial;  // "radial"
OBJC_EXPORT extern NSString* const kCAGradientLayerConic;   // "conic"

#define CA_GRADIENT_PROPERTIES(X)            \
    X(NSArray*, colors, Colors)              \
    X(NSArray*, locations, Locations)        \
    X(CGPoint, startPoint, StartPoint)       \
    X(CGPoint, endPoint, EndPoint)           \
    X(NSString*, type, Type)

class OBJC_EXPORT CAGradientLayer : public CALayer {
    OBJC_CLASS(CAGradientLayer, CALayer)
public:
    struct sel : CALayer::sel {
        CA_GRADIENT_PROPERTIES(CA_PROPERTY_SELS)
    };
    CA_GRADIENT_PROPERTIES(CA_PROPERTY_FACES)
    static Ref<CAGradientLayer> layer();

    CAGradientLayer();

private:
    struct GradientProps {
        Ref<NSArray> colors, locations;
        CGPoint startPoint{0.5, 0}, endPoint{0.5, 1};
        Ref<NSString> type;
    };
    GradientProps gradient_;
};
