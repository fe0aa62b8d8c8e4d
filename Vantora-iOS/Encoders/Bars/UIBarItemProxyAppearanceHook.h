// UIBarItemProxyAppearanceHook: makes the toolkit's bar-item appearance proxies capturable. The
// proxies are objects of the private class "_UIBarItemAppearance", reached by name only. `hook`, when
// that class exists, replaces its init so that every new proxy registers for the dump, and copies this
// class's two class operations of the property-description protocol onto it with KZTAddClassMethod
// (an operation the class has of its own stays); it answers YES. Without the class it changes nothing
// and answers NO.
//
// The proxy's seven properties: the title text attributes (kzt_encodedTitleTextAttributesForBarItem:)
// and the six tables of KZTBarButtonItemEncoder (which read UIBarButtonItem's proxy), for the proxy of
// UIBarButtonItem only (its private "_customizableClassInfo._classReferenceKey" is "UIBarButtonItem");
// every value is nil for the proxies of other classes and for names outside the seven.
#pragma once

#include "Encoders/Protocol/KZTObjectProtocol.h"
#include "Foundation/NSArray.h"

class OBJC_EXPORT UIBarItemProxyAppearanceHook : public NSObject {
    OBJC_CLASS(UIBarItemProxyAppearanceHook, NSObject)
public:
    struct sel : NSObject::sel {
        static inline const objc::Sel<bool()> hook{"hook"};  // class method
        static inline const objc::Sel<bool(id)> isUIBarButtonItemProxyAppearance{"isUIBarButtonItemProxyAppearance:"};
    };
    static bool hook() { return objc::send(class_(), sel::hook); }
    // The list the class tree stores for the node "_UIBarItemAppearance".
    static Ref<NSArray> propertyDescriptions() { return objc::send(class_(), KZTObjectProtocol::sel::kzt_propertyDescriptions); }
};

// Copies the class operation `selector` of `source` onto the metaclass `destination`, with the same
// implementation and type encoding, unless the destination has one of its own. NO when the source has
// none or the destination kept its own.
OBJC_EXPORT bool KZTAddClassMethod(Class source, SEL selector, Class destination);
