// Menu: "Web" / "Web View with infinite loader animation"
// WebViewWithInfiniteLoaderAnimation: the bundled page "loading_animation": a spinner that never stops
// (a web archive).
#pragma once

#include "Web/WebViewController.h"

class WebViewWithInfiniteLoaderAnimation : public WebViewController {
    OBJC_CLASS(WebViewWithInfiniteLoaderAnimation, WebViewController)
};
