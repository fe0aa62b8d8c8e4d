// Basic Core Graphics declarations: type identifiers of the graphics object types.
//
// Graphics objects (colours, colour spaces, paths, images, contexts, fonts) are runtime objects,
// so that they can sit in collections and be retained like any id. CFGetTypeID tells their kinds
// apart; frameworks built on top (text, for example) register their own kinds.
#pragma once

#include "CoreGraphics/CGGeometry.h"
#include "objc/NSObject.h"

using CFTypeID = unsigned long;

// The kind of an object: the identifier registered for its class or the nearest registered
// superclass; 0 for nil and for objects of no registered kind.
OBJC_EXPORT CFTypeID CFGetTypeID(id obj);
// Registers a class as a kind of its own and returns its identifier (the same one on every call).
OBJC_EXPORT CFTypeID CFRegisterTypeIDForClass(Class cls);

// Retain and release of any graphics object (nil is accepted and ignored).
OBJC_EXPORT id CFRetain(id obj);
OBJC_EXPORT void CFRelease(id obj);
