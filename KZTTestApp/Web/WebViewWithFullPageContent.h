// Menu: "Web" / "Web View with full page content"
// WebViewWithFullPageContent: the bundled page "wikipediatestautomation": a long article, many screens
// tall.
#pragma once

#include "Web/WebViewController.h"

class WebViewWithFullPageContent : public WebViewController {
    OBJC_CLASS(WebViewWithFullPageContent, WebViewController)
};
