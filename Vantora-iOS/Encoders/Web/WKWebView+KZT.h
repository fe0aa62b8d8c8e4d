// WKWebView(KZT): every web view is registered for capture from its initialisers
// (initWithFrame:configuration: and initWithCoder:, before the platform's initialiser runs), and at
// each dump hands the page it shows to the package as a web archive of its own.
//
// The view list of UIView(KZT), then "kztWebarchive": the name of the archive file, a new
// "<UUID>.webarchive" at every request. Asking for the value (kzt_webarchive) promises the file to
// the supplementary dumper, asks the web view for its archive and answers the name at once; the
// web view's answer (on the main queue) resolves the promise with the archive's bytes, or drops it
// on an error. The completion holds only the name, never the web view.
#pragma once

#include "Encoders/Protocol/KZTObjectProtocol.h"
#include "WebKit/WKWebView.h"

extern OBJC_EXPORT NSString* const KZTWebarchivePropertyName;  // "kztWebarchive"

struct WKWebView_KZT {
    struct sel {
        static inline const objc::Sel<Ref<NSString>()> kzt_webarchive{"kzt_webarchive"};
    };
    struct Impl;
};
