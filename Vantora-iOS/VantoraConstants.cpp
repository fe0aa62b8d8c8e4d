/*
 * Defines the names under which the three service settings are looked up.
 */
#include "VantoraConstants.h"

NSString* const VANTORA_API_KEY = "VANTORA_API_KEY"_ns;
NSString* const VANTORA_SERVER_URL = "VANTORA_SERVER_URL"_ns;
NSString* const VANTORA_PROXY_URL = "VANTORA_PROXY_URL"_ns;
