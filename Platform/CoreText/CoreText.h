// CoreText: the font catalogue, fonts and the text engine.
#pragma once

#include "CoreText/CTFont.h"
#include "CoreText/CTTextEngine.h"
