// Vantora_iOS: the capture library. It activates itself when it is loaded into an application (linked,
// or inserted with DYLD_INSERT_LIBRARIES) and needs no call; these are the faces it shows a caller
// outside it. The library's parts and their rules: ARCHITECTURE.md, "The library's parts".
#pragma once

#include "Devices/KZTDeviceResolution.h"       // the device sizes (kzt_deviceResolutionSize)
#include "Drawing/KZTCoreGraphicsHooks.h"      // kzt_hookCoreGraphics and the Core Graphics replacements
#include "Drawing/KZTDrawingRecorder.h"        // the drawing recorder
#include "Messaging/VantoraConstants.h"        // the names of the service settings
#include "Packaging/Vantora_iOS_main.h"        // the library root: its version, folders and packages
#include "Support/KZTNotifications.h"          // the capture notifications
