/*
 * Defines the string constants that posters and observers share as notification names; each value
 * repeats its constant's own identifier, which keeps the names distinct from one another.
 */
#include "Support/KZTNotifications.h"

NSString* const KZTDumpTriggeredNotification = "KZTDumpTriggeredNotification"_ns;
NSString* const KZTPreCaptureNotification = "KZTPreCaptureNotification"_ns;
NSString* const KZTPostCaptureNotification = "KZTPostCaptureNotification"_ns;
NSString* const KZTWindowDidResizeNotification = "KZTWindowDidResizeNotification"_ns;
NSString* const KZTWindowDidResizeToOriginalFrameNotification = "KZTWindowDidResizeToOriginalFrameNotification"_ns;
NSString* const KZTRevertAccessibilityIdentifierNotification = "KZTRevertAccessibilityIdentifierNotification"_ns;
