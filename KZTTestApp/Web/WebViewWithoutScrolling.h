// Menu: "Web" / "Web View without scrolling"
// WebViewWithoutScrolling: the bundled page "no_scroll": a page no larger than the screen.
#pragma once

#include "Web/WebViewController.h"

class WebViewWithoutScrolling : public WebViewController {
    OBJC_CLASS(WebViewWithoutScrolling, WebViewController)
};
