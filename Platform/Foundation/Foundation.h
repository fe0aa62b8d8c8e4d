// Foundation's value classes in one include.
#pragma once

#include "Foundation/NSArray.h"
#include "Foundation/NSData.h"
#include "Foundation/NSDictionary.h"
#include "Foundation/NSError.h"
#include "Foundation/NSObject+Foundation.h"
#include "Foundation/NSString.h"
#include "Foundation/NSValue.h"
