/*
 * Overrides only url, which the inherited loader resolves in the bundle.
 */
#include "Web/WebViewWithoutScrolling.h"

KZT_WEB_PAGE_SCREEN(WebViewWithoutScrolling, "no_scroll")
