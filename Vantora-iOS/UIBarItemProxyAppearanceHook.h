// UIBarItemProxyAppearanceHook: makes the toolkit's bar-item appearance proxies capturable. The
// proxies are objects of the private class "_UIBarItemAppearance", reached by name only. `hook`, when
// that class exists, replaces its init so that every new proxy registers for the dump, and gives the
// class the two class operations of the property-description protocol (this class's own); it answers
// YES. Without the class it changes nothing and answers NO.
//
// The proxy's own descriptions (title attributes, per-state backgrounds and positions) come with the
// bar-item encoders; until then the list is empty and every value is absent.
#pragma once

#include "Foundation/NSArray.h"
#include "KZTObjectProtocol.h"

class OBJC_EXPORT UIBarItemProxyAppearanceHook : public NSObject {
    OBJC_CLASS(UIBarItemProxyAppearanceHook, NSObject)
public:
    struct sel : NSObject::sel {
        static inline const objc::Sel<bool()> hook{"hook"};  // class method
    };
    static bool hook() { return objc::send(class_(), sel::hook); }
    // The list the class tree stores for the node "_UIBarItemAppearance".
    static Ref<NSArray> propertyDescriptions() { return objc::send(class_(), KZTObjectProtocol::sel::kzt_propertyDescriptions); }
};
