// SFSafariViewController(KZT): the view-controller list of UIViewController(KZT), then the Safari
// view controller's address and settings, read afresh at every request:
//   "kztSafariViewControllerInitialURL"                           the address it was made with (the private
//                                                                 "initialURL", read guarded: none when the
//                                                                 platform has no such key)
//   "kztSafariViewControllerConfigurationEntersReaderIfAvailable" the configuration's flag (Boolean)
//   "kztSafariViewControllerConfigurationBarCollapsingEnabled"    the configuration's flag (Boolean)
//   "kztSafariViewControllerConfigurationActivityButtonTemplateImage"  from iOS 15: the activity button's image
//   "kztSafariViewControllerPreferredBarTintColor", "...PreferredControlTintColor"  the colours
//   "kztSafariViewControllerDismissButtonStyle"                   0 done, 1 close, 2 cancel
// Names match by identity.
#pragma once

#include "Encoders/Protocol/KZTObjectProtocol.h"
#include "SafariServices/SFSafariViewController.h"

extern OBJC_EXPORT NSString* const KZTSafariInitialURLPropertyName;
extern OBJC_EXPORT NSString* const KZTSafariEntersReaderPropertyName;
extern OBJC_EXPORT NSString* const KZTSafariBarCollapsingPropertyName;
extern OBJC_EXPORT NSString* const KZTSafariActivityButtonImagePropertyName;
extern OBJC_EXPORT NSString* const KZTSafariBarTintPropertyName;
extern OBJC_EXPORT NSString* const KZTSafariControlTintPropertyName;
extern OBJC_EXPORT NSString* const KZTSafariDismissButtonStylePropertyName;

struct SFSafariViewController_KZT {
    struct Impl;
};
