#pragma once
#include "WebKit/WKHTMLDocument.h"
#include "WebKit/WKWebView.h"
#include "WebKit/WKWebViewConfiguration.h"
