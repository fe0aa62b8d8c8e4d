/*
 * Converts between payload objects and selectors that have been checked. Everything read from a
 * payload passes through initWithSelector_type, which refuses a missing text, a missing type or an
 * unknown type. KZTUnusableSelector goes round that check by using the plain initialiser, and
 * KZTSelectorPayloadObject recognises its result by the nil fields and writes nothing for it.
 */
#include "Requests/KZTCommonSelector.h"

NSString* const VantoraSelectorTypeAccessibilityIdentifier = "accessibility-identifier"_ns;
NSString* const VantoraSelectorTypeRegion = "region"_ns;
NSString* const VantoraSelectorTypeOffscreenUnidentified = "offscreen-unidentified"_ns;

namespace {

// The comparison is exact, so "Region" is not taken for "region". The type must not be null, since
// the calls go through it.
bool isKnownType(NSString* type) {
    return type->isEqualToString(VantoraSelectorTypeAccessibilityIdentifier) ||
           type->isEqualToString(VantoraSelectorTypeRegion) ||
           type->isEqualToString(VantoraSelectorTypeOffscreenUnidentified);
}

}  // namespace

struct KZTCommonSelector::Impl {
    static Ref<KZTCommonSelector> initWithSelector_type(KZTCommonSelector* self, NSString* text, NSString* type) {
        Ref<NSObject> base = objc::sendSuper(self, KZTCommonSelector::class_(), NSObject::sel::init);
        // The null tests must stand before isKnownType, which calls through the type. An empty
        // text passes, because just its presence is tested.
        if (!base || !text || !type || !isKnownType(type)) return nil;
        self->selector_ = objc::ref_cast<NSString>(text->copy());
        self->type_ = objc::ref_cast<NSString>(type->copy());
        return Ref<KZTCommonSelector>(self);
    }
    static Ref<NSString> selector(KZTCommonSelector* self) { return self->selector_; }
    static Ref<NSString> type(KZTCommonSelector* self) { return self->type_; }
};

OBJC_IMPLEMENTATION(KZTCommonSelector) {
    objc::methods(cls, {
        OBJC_METHOD(initWithSelector_type),
        OBJC_METHOD(selector),
        OBJC_METHOD(type),
    });
}

Ref<KZTCommonSelector> KZTSelectorFromPayload(id value) {
    auto* object = objc::dyn<NSDictionary>(value);
    if (!object) return nil;
    // No check is needed here: a text or type that comes back null makes the initialiser return
    // nil.
    return KZTCommonSelector::selectorWith(object->get<NSString>("selector"_ns), object->get<NSString>("type"_ns));
}

Ref<KZTCommonSelector> KZTUnusableSelector() { return KZTCommonSelector::new_(); }

Ref<NSDictionary> KZTSelectorPayloadObject(KZTCommonSelector* selector) {
    if (!selector) return nil;
    Ref<NSString> text = selector->selector();
    Ref<NSString> kind = selector->type();
    // A selector from KZTUnusableSelector ends here, as both of its fields are nil.
    if (!text || !kind) return nil;
    return NSDictionary::dictionaryWithPairs({{"selector"_ns, text}, {"type"_ns, kind}});
}
