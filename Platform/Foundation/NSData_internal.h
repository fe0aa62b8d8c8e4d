// NSData's door to the URL-loading machinery (Foundation's files only).
#pragma once

#include "Foundation/NSData.h"
#include "Foundation/NSError.h"
#include "Foundation/NSURL.h"

namespace foundation {
// The body of an http or https URL, loaded synchronously with a plain GET: nil and an error for a
// transport failure or a status outside 200...299.
Ref<NSData> loadRemoteData(NSURL* url, Ref<NSError>* error);
}  // namespace foundation
