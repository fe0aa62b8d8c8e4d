// The layer framework: layers, animations and transforms.
#pragma once

#include "QuartzCore/CAAnimation.h"
#include "QuartzCore/CAGradientLayer.h"
#include "QuartzCore/CALayer.h"
#include "QuartzCore/CAShapeLayer.h"
#include "QuartzCore/CATextLayer.h"
#include "QuartzCore/CATransform3D.h"
