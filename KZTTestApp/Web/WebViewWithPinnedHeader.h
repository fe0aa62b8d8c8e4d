// Menu: "Web" / "Web View with pinned header"
// WebViewWithPinnedHeader: the bundled page "uniqlofaqprivacy": a long page whose header stays pinned
// at the top while it scrolls.
#pragma once

#include "Web/WebViewController.h"

class WebViewWithPinnedHeader : public WebViewController {
    OBJC_CLASS(WebViewWithPinnedHeader, WebViewController)
};
