/*
 * Defines the setting names and header fields once, so the code that stores, reads and sends them
 * uses identical text.
 */
#include "Messaging/VantoraConstants.h"

NSString* const VANTORA_API_KEY = "VANTORA_API_KEY"_ns;
NSString* const VANTORA_SERVER_URL = "VANTORA_SERVER_URL"_ns;
NSString* const VANTORA_PROXY_URL = "VANTORA_PROXY_URL"_ns;

NSString* const VantoraAPIKeyHeaderField = "X-Lumen-Api-Key"_ns;
NSString* const VantoraClientIDHeaderField = "x-vantora-lumen-client"_ns;
NSString* const VantoraAuthTokenHeaderField = "X-Auth-Token"_ns;
