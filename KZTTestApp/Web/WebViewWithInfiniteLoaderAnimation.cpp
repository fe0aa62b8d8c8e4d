/*
 * Names a bundled page, looked up as html before webarchive.
 */
#include "Web/WebViewWithInfiniteLoaderAnimation.h"

KZT_WEB_PAGE_SCREEN(WebViewWithInfiniteLoaderAnimation, "loading_animation")
