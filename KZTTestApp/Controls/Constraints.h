// The screens' one way to activate a group of constraints together.
#pragma once

#include <initializer_list>

#include "Common/ScreenSupport.h"
#include "UIKit/NSLayoutConstraint.h"

namespace controls {

using kzt::activate;

}  // namespace controls
