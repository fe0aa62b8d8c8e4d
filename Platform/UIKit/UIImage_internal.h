// Shared by the toolkit's image files: symbol artwork that files other than UIImage.cpp add.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <utility>

#include "CoreGraphics/CGContext.h"

namespace uikit {

// Draws a symbol into a 20 x 20 box (top-left origin) with the context's black fill and stroke and
// round-capped 2-point lines.
using SymbolArt = std::function<void(CGContextRef)>;

// Adds symbols by name (a static object of a toolkit file makes one; later names do not replace
// earlier ones).
struct SymbolArtRegistration {
    SymbolArtRegistration(std::initializer_list<std::pair<const char*, SymbolArt>> symbols);
};

// Adds one symbol (a name already added keeps its artwork).
void addSymbolArt(const std::string& name, SymbolArt art);

// The artwork of an added symbol (nil when no file added one of that name).
const SymbolArt* registeredSymbolArt(const std::string& name);

// Drawing steps the artwork shares: stroke or fill the current path, and add an open polyline.
void strokeArt(CGContextRef c);
void fillArt(CGContextRef c);
void polylineArt(CGContextRef c, std::initializer_list<CGPoint> pts);

}  // namespace uikit
