/*
 * Defines the exported version constant once for all includers.
 */
#include "Packaging/Vantora_iOSVersion.h"

// Constant-initialized, so other files' static initializers can read it.
extern "C" const double Vantora_iOSVersionNumber = 159.0;
