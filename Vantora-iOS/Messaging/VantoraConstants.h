// The names of the library's three service settings. Each is both the name of an environment
// variable of the app process and the account name of the keychain item that keeps a copy of it;
// the constants hold their own names.
#pragma once

#include "Foundation/NSString.h"

extern OBJC_EXPORT NSString* const VANTORA_API_KEY;
extern OBJC_EXPORT NSString* const VANTORA_SERVER_URL;
extern OBJC_EXPORT NSString* const VANTORA_PROXY_URL;

// The header fields of the library's requests to the message and rendering services.
extern OBJC_EXPORT NSString* const VantoraAPIKeyHeaderField;     // "X-Lumen-Api-Key": the API key (a secret)
extern OBJC_EXPORT NSString* const VantoraClientIDHeaderField;   // "x-vantora-lumen-client": the client's identity
extern OBJC_EXPORT NSString* const VantoraAuthTokenHeaderField;  // "X-Auth-Token": an upload's access token (a secret)
