/*
 * Answers url with a bundled page's name; loading is inherited.
 */
#include "Web/WebViewWithJavaScriptViewController.h"

KZT_WEB_PAGE_SCREEN(WebViewWithJavaScriptViewController, "javascript_content")
