// The capture notifications, all posted on the default notification centre.
//
//   KZTDumpTriggeredNotification          the supplementary dumper starts collecting values (object:
//                                         the dumper); every registered object answers with kzt_dump:
//   KZTPreCaptureNotification             once per capture, before the window changes (no object)
//   KZTPostCaptureNotification            after each package is written (no object)
//   KZTWindowDidResizeNotification        after each resize and redraw for another resolution
//   KZTWindowDidResizeToOriginalFrameNotification   the window got its original frame back
//   KZTRevertAccessibilityIdentifierNotification    temporary accessibility identifiers go back
#pragma once

#include "Foundation/NSString.h"

extern OBJC_EXPORT NSString* const KZTDumpTriggeredNotification;
extern OBJC_EXPORT NSString* const KZTPreCaptureNotification;
extern OBJC_EXPORT NSString* const KZTPostCaptureNotification;
extern OBJC_EXPORT NSString* const KZTWindowDidResizeNotification;
extern OBJC_EXPORT NSString* const KZTWindowDidResizeToOriginalFrameNotification;
extern OBJC_EXPORT NSString* const KZTRevertAccessibilityIdentifierNotification;
