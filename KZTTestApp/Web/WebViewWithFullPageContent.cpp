/*
 * Overrides url with a name without a scheme, so loadView searches the bundle.
 */
#include "Web/WebViewWithFullPageContent.h"

KZT_WEB_PAGE_SCREEN(WebViewWithFullPageContent, "wikipediatestautomation")
