// UIResponder(KZT): the root of the responder chain's property descriptions. It lists one
// property, "kztInputAccessoryViewID": the identity text (kzt_id) of the responder's input
// accessory view, or nil without one. View controllers reach it through their list; views through
// their lightweight list and the fallback of their value chain. Names are compared by string
// equality here (the extensions above match by identity).
#pragma once

#include "Encoders/Protocol/KZTObjectProtocol.h"
#include "UIKit/UIResponder.h"

extern OBJC_EXPORT NSString* const KZTInputAccessoryViewIDPropertyName;  // "kztInputAccessoryViewID"
