// NSURLSession(Vantora): the hooks that register the application's URL sessions for the scroll
// steps' network wait (NSURLSession+VantoraCommon.h).
//
// Installed at load unless VANTORA_LAZY_LOADING is "NO" (exactly): a session that makes a data task
// with a completion handler from a "GET" request, or from a URL, is registered before the platform
// makes the task; a session is unregistered when it is released. Other ways of making tasks register
// nothing, but once a session is registered every task of it counts in the wait.
#pragma once

#include "Foundation/NSURLSession.h"

struct NSURLSession_Vantora {
    struct Impl;  // the bodies (in the .cpp)
};
