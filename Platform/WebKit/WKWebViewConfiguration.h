// WKWebViewConfiguration: how a web view is set up. A web view keeps a copy of the configuration it
// was made with. The platform's engine has no settings of its own yet: every configuration makes
// the same web view.
#pragma once

#include "Foundation/NSString.h"

class OBJC_EXPORT WKWebViewConfiguration : public NSObject {
    OBJC_CLASS(WKWebViewConfiguration, NSObject)
};
