/*
 * Builds debug actions from dictionaries and lets them act on a request run. The factory looks up
 * the class named by "actionClass" and sends it initWithDictionary_error, so each subclass reads
 * its own members. The property action parses its members into filter_, which performInRun later
 * hands to the run; the reset action resets the run instead. The name and option tests at the top
 * decide what such a filter lets through. Parsing helpers answer false and fill the error, which
 * the initializer turns into nil.
 */
#include "DebugHierarchy/DebugHierarchyAction.h"

#include <algorithm>

#include "DebugHierarchy/DebugHierarchyTargetHub_internal.h"
#include "Foundation/NSValue.h"

namespace dbg {

// The any flag wins over the list and over exclusive. Otherwise exclusive inverts the match: with
// names {"a"}, "a" passes an inclusive filter and "b" an exclusive one. An empty list therefore
// passes nothing when inclusive and everything when exclusive.
bool NameFilter::passes(std::string_view name) const {
    if (any) return true;
    bool listed = std::find(names.begin(), names.end(), name) != names.end();
    return listed != exclusive;
}

// With options 6 and a property's options 2, AnyBit passes (2 & 6 is 2) but AllBits does not (2 is
// not 6). With options 0, AnyBit passes nothing and AllBits everything.
bool PropertyFilter::passesOptions(unsigned propertyOptions) const {
    switch (optionsComparison) {
        case OptionsComparison::Ignore: return true;
        case OptionsComparison::Equal: return propertyOptions == options;
        case OptionsComparison::AnyBit: return (propertyOptions & options) != 0;
        case OptionsComparison::AllBits: return (propertyOptions & options) == options;
    }
    // Reached only by a value without a case above; the property action's initializer refuses
    // numbers over AllBits before casting them.
    return false;
}

}  // namespace dbg

namespace {

// Always false, so a caller can report and fail in one return statement. The error pointer may be
// null.
bool refuseAction(Ref<NSError>* error, const Ref<NSString>& text) {
    if (error) *error = dbg::error(DebugHierarchyErrorBadRequest, text->utf8());
    return false;
}

// A non-negative integer (or boolean) member; absent gives the default.
bool unsignedMember(NSDictionary* d, const char* key, unsigned long fallback, unsigned long& out, Ref<NSError>* error) {
    id value = d->valueForKeyString(key);
    // An explicit null counts as absent.
    if (!value || objc::dyn<NSNull>(value)) {
        out = fallback;
        return true;
    }
    auto* n = objc::dyn<NSNumber>(value);
    // The sign is tested on the signed value, before the unsigned read below would turn -1 into a
    // huge number. Floating-point numbers are refused even when whole, such as 2.0.
    if (!n || n->isFloatingPoint() || n->longLongValue() < 0)
        return refuseAction(error, NSString::stringWithFormat("The action's %s is not a non-negative integer", key));
    out = n->unsignedIntegerValue();
    return true;
}

// Reads a name list and its exclusive flag into one filter. On failure out may be partly filled,
// so the caller must discard it.
bool listMember(NSDictionary* d, const char* key, const char* exclusiveKey, dbg::NameFilter& out, Ref<NSError>* error) {
    unsigned long exclusive = 0;
    if (!unsignedMember(d, exclusiveKey, 0, exclusive, error)) return false;
    out.exclusive = exclusive != 0;
    id value = d->valueForKeyString(key);
    if (!value || objc::dyn<NSNull>(value)) {
        out.any = true;
        return true;
    }
    auto* list = objc::dyn<NSArray>(value);
    if (!list) return refuseAction(error, NSString::stringWithFormat("The action's %s is neither null nor an array", key));
    // An empty array is not the same as null: it leaves any false, so an inclusive filter then
    // matches no name.
    out.any = false;
    for (id item : list->items()) {
        auto* s = objc::dyn<NSString>(item);
        if (!s) return refuseAction(error, NSString::stringWithFormat("The action's %s holds a value that is not a string", key));
        out.names.push_back(s->utf8());
    }
    return true;
}

}  // namespace

struct DebugHierarchyAction::Impl {
    static Ref<DebugHierarchyAction> actionWithDictionary_error(Class, NSDictionary* d, Ref<NSError>* error) {
        auto* className = d ? objc::dyn<NSString>(d->valueForKeyString("actionClass")) : nullptr;
        Class cls = className ? objc::objc_getClass(className->utf8()) : nullptr;
        // The name comes from the dictionary and could be that of any runtime class, so only
        // strict subclasses of the base are allocated. A null dictionary also ends here, since it
        // leaves cls null.
        if (!cls || cls == DebugHierarchyAction::class_() || !objc::class_isSubclassOf(cls, DebugHierarchyAction::class_())) {
            if (error)
                *error = dbg::error(DebugHierarchyErrorUnknownAction,
                                    NSString::stringWithFormat("Unknown action class %@", className)->utf8());
            return nil;
        }
        Ref<objc_object> allocated = objc::allocInstance(cls);
        // Sent as a message so that the subclass's own initializer runs; a direct call would reach
        // the base one.
        Ref<objc_object> action = objc::send(allocated.get(), sel::initWithDictionary_error, d, error);
        return objc::ref_cast<DebugHierarchyAction>(std::move(action));
    }
    // Serves subclasses that register no initializer of their own, and accepts whatever the
    // dictionary holds.
    static Ref<DebugHierarchyAction> initWithDictionary_error(DebugHierarchyAction* self, NSDictionary*, Ref<NSError>*) {
        return Ref<DebugHierarchyAction>(self);
    }
    // The base action does nothing.
    static void performInRun(DebugHierarchyAction*, dbg::RequestRun*) {}
};

OBJC_IMPLEMENTATION(DebugHierarchyAction) {
    objc::methods(cls, {
        OBJC_CLASS_METHOD(actionWithDictionary_error),
        OBJC_METHOD(initWithDictionary_error),
        OBJC_METHOD(performInRun),
    });
}

struct DebugHierarchyResetAction::Impl {
    static void performInRun(DebugHierarchyResetAction*, dbg::RequestRun* run) { run->reset(); }
};

OBJC_IMPLEMENTATION(DebugHierarchyResetAction) {
    objc::methods(cls, {OBJC_METHOD(performInRun)});
}

struct DebugHierarchyPropertyAction::Impl {
    static Ref<DebugHierarchyAction> initWithDictionary_error(DebugHierarchyPropertyAction* self, NSDictionary* d,
                                                              Ref<NSError>* error) {
        dbg::PropertyFilter& f = self->filter_;
        unsigned long options = 0, comparison = 0, visibility = 15;
        // The chain stops at the first bad member, so the error describes that one and the later
        // members stay unread.
        if (!listMember(d, "objectIdentifiers", "objectIdentifiersAreExclusive", f.objectIdentifiers, error) ||
            !listMember(d, "types", "typesAreExclusive", f.types, error) ||
            !listMember(d, "exactTypes", "exactTypesAreExclusive", f.exactTypes, error) ||
            !listMember(d, "propertyNames", "propertyNamesAreExclusive", f.propertyNames, error) ||
            !unsignedMember(d, "options", 0, options, error) ||
            !unsignedMember(d, "optionsComparisonStyle", 0, comparison, error) ||
            !unsignedMember(d, "visibility", 15, visibility, error))
            return nil;
        // Checked before the cast below, so that the filter never holds a comparison such as 4
        // that passesOptions has no case for.
        if (comparison > static_cast<unsigned long>(dbg::OptionsComparison::AllBits)) {
            refuseAction(error, NSStr("The action's optionsComparisonStyle is not 0, 1, 2 or 3"));
            return nil;
        }
        f.options = static_cast<unsigned>(options);
        f.optionsComparison = static_cast<dbg::OptionsComparison>(comparison);
        f.visibility = static_cast<unsigned>(visibility);
        return Ref<DebugHierarchyAction>(self);
    }
    static void performInRun(DebugHierarchyPropertyAction* self, dbg::RequestRun* run) {
        run->reportProperties(self->filter_);
    }
    // The pointer leads into the action itself and is valid only while the action lives.
    static const dbg::PropertyFilter* filter(DebugHierarchyPropertyAction* self) { return &self->filter_; }
};

OBJC_IMPLEMENTATION(DebugHierarchyPropertyAction) {
    objc::methods(cls, {
        OBJC_METHOD(initWithDictionary_error),
        OBJC_METHOD(performInRun),
        OBJC_METHOD(filter),
    });
}

// The older name answers alike.
OBJC_IMPLEMENTATION(DebugHierarchyPropertyActionLegacyV1) {}
