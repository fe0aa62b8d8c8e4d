/*
 * Gives the inherited loadView the bundle name of its page.
 */
#include "Web/WebViewWithPinnedHeader.h"

KZT_WEB_PAGE_SCREEN(WebViewWithPinnedHeader, "uniqlofaqprivacy")
