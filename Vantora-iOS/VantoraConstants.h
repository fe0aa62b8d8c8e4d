// The names of the library's three service settings. Each is both the name of an environment
// variable of the app process and the account name of the keychain item that keeps a copy of it;
// the constants hold their own names.
#pragma once

#include "Foundation/NSString.h"

extern OBJC_EXPORT NSString* const VANTORA_API_KEY;
extern OBJC_EXPORT NSString* const VANTORA_SERVER_URL;
extern OBJC_EXPORT NSString* const VANTORA_PROXY_URL;
