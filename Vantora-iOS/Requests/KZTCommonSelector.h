// KZTCommonSelector: how a runner names an element of the screen: a selector text and its type. In
// a request payload a selector is the object {"selector": text, "type": type}.
#pragma once

#include "Foundation/NSDictionary.h"

// The selector types.
extern OBJC_EXPORT NSString* const VantoraSelectorTypeAccessibilityIdentifier;  // "accessibility-identifier"
extern OBJC_EXPORT NSString* const VantoraSelectorTypeRegion;                   // "region": a rectangle text, window coordinates
extern OBJC_EXPORT NSString* const VantoraSelectorTypeOffscreenUnidentified;    // "offscreen-unidentified"

class OBJC_EXPORT KZTCommonSelector : public NSObject {
    OBJC_CLASS(KZTCommonSelector, NSObject)
public:
    struct sel : NSObject::sel {
        // nil when the text or the type is missing, or the type is none of the three.
        static inline const objc::Sel<Ref<KZTCommonSelector>(NSString*, NSString*)> initWithSelector_type{
            "initWithSelector:type:"};
        static inline const objc::Sel<Ref<NSString>()> selector{"selector"};
        static inline const objc::Sel<Ref<NSString>()> type{"type"};
    };

    static Ref<KZTCommonSelector> selectorWith(NSString* text, NSString* type) {
        return objc::init(alloc(), sel::initWithSelector_type, text, type);
    }
    Ref<NSString> selector() { return objc::send(this, sel::selector); }
    Ref<NSString> type() { return objc::send(this, sel::type); }

private:
    Ref<NSString> selector_;
    Ref<NSString> type_;
};

// The selector of a payload's selector object; nil when the value is not an object holding a
// "selector" text and a "type" text of the three types.
OBJC_EXPORT Ref<KZTCommonSelector> KZTSelectorFromPayload(id value);
// A selector that names nothing (no text, no type): it stands for a payload element that was not a
// valid selector, so that a list of selectors keeps the runner's positions.
OBJC_EXPORT Ref<KZTCommonSelector> KZTUnusableSelector();
// The payload form {"selector", "type"}; nil for a selector without both.
OBJC_EXPORT Ref<NSDictionary> KZTSelectorPayloadObject(KZTCommonSelector* selector);
