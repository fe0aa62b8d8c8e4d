// Menu: "Web" / "Web View with javascript"
// WebViewWithJavaScriptViewController: the bundled page "javascript_content": cards made by the page's
// script (and the page's own cards without one).
#pragma once

#include "Web/WebViewController.h"

class WebViewWithJavaScriptViewController : public WebViewController {
    OBJC_CLASS(WebViewWithJavaScriptViewController, WebViewController)
};
