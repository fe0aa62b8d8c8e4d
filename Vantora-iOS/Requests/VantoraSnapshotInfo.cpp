/*
 * Parses a runner's payload into a request and writes the request back as a dictionary.
 * initWithDictionary starts from the defaults of the fields and overwrites them key by key, with
 * helpers that turn wrong types into a fallback, a zero or a skipped element. Accessors can change
 * the fields afterwards, and dictionary writes whatever they hold at the time of the call. The two
 * forms are not exact mirrors: unusable list elements are dropped on writing, and the overlaps are
 * neither read nor written.
 */
#include "Requests/VantoraSnapshotInfo.h"

#include <cmath>
#include <limits>

#include "Foundation/NSValue.h"

NSString* const VantoraStitchModeResize = "RESIZE"_ns;
NSString* const VantoraStitchModeScroll = "SCROLL"_ns;

namespace {

// A JSON boolean (or number) as a truth value; anything else gives the fallback.
bool boolOr(id value, bool fallback) {
    auto* number = objc::dyn<NSNumber>(value);
    // A text such as "false" is not a number and gives the fallback; the number 0 gives false and
    // 2 gives true.
    return number ? number->boolValue() : fallback;
}

// A JSON number of milliseconds; not a number, a truth value or a negative number gives 0.
uint64_t millisecondsOf(id value) {
    auto* number = objc::dyn<NSNumber>(value);
    // Booleans have to be ruled out before the number is read, or true would become a wait of 1
    // millisecond.
    if (!number || number->isBoolean()) return 0;
    if (number->isFloatingPoint()) {
        double d = number->doubleValue();
        // Written as a negated comparison so that NaN, for which every ordering test is false,
        // also gives 0.
        if (!(d > 0)) return 0;
        // As a double this literal rounds to 2^64, the first value that does not fit. Casting it
        // or anything larger would be undefined, so the result is capped at the largest uint64_t.
        if (d >= 18446744073709551615.0) return std::numeric_limits<uint64_t>::max();
        // The cast drops the fraction: 1500.9 gives 1500 and 0.5 gives 0.
        return static_cast<uint64_t>(d);
    }
    if (number->kind() == NSNumber::Kind::Signed) {
        long long n = number->longLongValue();
        // A negative value must not reach the cast, where -1 would turn into the largest uint64_t.
        return n > 0 ? static_cast<uint64_t>(n) : 0;
    }
    return number->unsignedLongLongValue();
}

// Elements that are not objects are skipped, so the list can be shorter than the payload's and
// later devices move up. If nothing is usable the result is an empty array, not nil.
Ref<NSArray> deviceListOf(NSArray* entries) {
    NSArray::Items devices;
    for (id entry : entries->items())
        if (auto* object = objc::dyn<NSDictionary>(entry))
            if (Ref<VantoraDeviceInfo> device = VantoraDeviceInfo::deviceInfoWith(object)) devices.push_back(device);
    return NSArray::arrayWithVector(std::move(devices));
}

Ref<NSArray> selectorsOf(NSArray* elements) {
    NSArray::Items selectors;
    for (id element : elements->items()) {
        Ref<KZTCommonSelector> selector = KZTSelectorFromPayload(element);
        // Unlike deviceListOf, this adds one element for each input: [valid, 5, valid] gives three
        // selectors, the middle one unusable.
        selectors.push_back(selector ? selector : KZTUnusableSelector());
    }
    return NSArray::arrayWithVector(std::move(selectors));
}

}  // namespace

struct VantoraSnapshotInfo::Impl {
    static Ref<VantoraSnapshotInfo> initWithDictionary(VantoraSnapshotInfo* self, id value) {
        // Sent to self, not to super as the other initialisers here do, so a subclass that
        // overrides init has its version run before the payload is read.
        Ref<NSObject> base = objc::send(self, NSObject::sel::init);
        if (!base) return nil;
        auto* payload = objc::dyn<NSDictionary>(value);
        // A payload that is not an object still gives a request, with the fields as init left
        // them, so nil is returned just when init fails.
        if (!payload) return Ref<VantoraSnapshotInfo>(self);
        self->name_ = payload->get<NSString>("name"_ns);
        // The field stays nil when the key is absent, which lets dictionary tell an absent list
        // from an empty one. The same holds for selectorsToFindRegionsFor.
        if (auto* list = payload->get<NSArray>("deviceList"_ns)) self->deviceList_ = deviceListOf(list);
        self->resourceSeparation_ = boolOr(payload->objectForKey("resourceSeparation"_ns), false);
        // The fallback repeats the default of the field in the header; the two must change
        // together, or an absent key and a plain init would disagree.
        self->fully_ = boolOr(payload->objectForKey("fully"_ns), true);
        self->scrollRootElement_ = KZTSelectorFromPayload(payload->objectForKey("scrollRootElement"_ns));
        self->region_ = KZTSelectorFromPayload(payload->objectForKey("region"_ns));
        if (auto* elements = payload->get<NSArray>("selectorsToFindRegionsFor"_ns))
            self->selectorsToFindRegionsFor_ = selectorsOf(elements);
        self->waitBeforeCapture_ = millisecondsOf(payload->objectForKey("waitBeforeCapture"_ns));
        if (auto* mode = payload->get<NSString>("stitchMode"_ns)) self->stitchMode_ = objc::ref_cast<NSString>(mode->copy());
        return Ref<VantoraSnapshotInfo>(self);
    }

    // Builds a new dictionary on each call. The two flags and the wait are written even at their
    // defaults, while a nil text, list or selector leaves its key out.
    static Ref<NSDictionary> dictionary(VantoraSnapshotInfo* self) {
        Ref<NSMutableDictionary> d = NSMutableDictionary::dictionary();
        if (self->name_) d->setObject(self->name_, "name"_ns);
        if (self->deviceList_) {
            NSArray::Items entries;
            // Writes each device's stored entry, so keys this code does not interpret are written
            // back too. An empty list still gives an empty array.
            for (auto* device : self->deviceList_->of<VantoraDeviceInfo>())
                if (Ref<NSDictionary> entry = device ? device->dictionary() : nil) entries.push_back(entry);
            d->setObject(NSArray::arrayWithVector(std::move(entries)), "deviceList"_ns);
        }
        if (self->selectorsToFindRegionsFor_) {
            NSArray::Items objects;
            // Selectors that name nothing have no payload form and are skipped: three selectors
            // with one unusable are written as two. Positions in the written list therefore need
            // not match those in memory.
            for (auto* selector : self->selectorsToFindRegionsFor_->of<KZTCommonSelector>())
                if (Ref<NSDictionary> object = KZTSelectorPayloadObject(selector)) objects.push_back(object);
            d->setObject(NSArray::arrayWithVector(std::move(objects)), "selectorsToFindRegionsFor"_ns);
        }
        if (Ref<NSDictionary> root = KZTSelectorPayloadObject(self->scrollRootElement_)) d->setObject(root, "scrollRootElement"_ns);
        d->setObject(NSBool(self->resourceSeparation_), "resourceSeparation"_ns);
        d->setObject(NSBool(self->fully_), "fully"_ns);
        if (Ref<NSDictionary> region = KZTSelectorPayloadObject(self->region_)) d->setObject(region, "region"_ns);
        // The unsigned form is needed because the wait can reach the largest uint64_t, which a
        // signed number would show as negative.
        d->setObject(NSNumber::numberWithUnsignedLongLong(self->waitBeforeCapture_), "waitBeforeCapture"_ns);
        if (self->stitchMode_) d->setObject(self->stitchMode_, "stitchMode"_ns);
        return d;
    }

    static Ref<NSString> name(VantoraSnapshotInfo* self) { return self->name_; }
    static void setName(VantoraSnapshotInfo* self, NSString* name) { self->name_ = name; }
    static Ref<NSArray> deviceList(VantoraSnapshotInfo* self) { return self->deviceList_; }
    // The elements should be VantoraDeviceInfo objects, the type dictionary reads them as.
    static void setDeviceList(VantoraSnapshotInfo* self, NSArray* list) { self->deviceList_ = list; }
    static Ref<NSString> stitchMode(VantoraSnapshotInfo* self) { return self->stitchMode_; }
    static void setStitchMode(VantoraSnapshotInfo* self, NSString* mode) {
        self->stitchMode_ = mode ? objc::ref_cast<NSString>(mode->copy()) : nil;
    }
    static bool resourceSeparation(VantoraSnapshotInfo* self) { return self->resourceSeparation_; }
    static void setResourceSeparation(VantoraSnapshotInfo* self, bool on) { self->resourceSeparation_ = on; }
    static bool fully(VantoraSnapshotInfo* self) { return self->fully_; }
    static void setFully(VantoraSnapshotInfo* self, bool on) { self->fully_ = on; }
    static Ref<KZTCommonSelector> scrollRootElement(VantoraSnapshotInfo* self) { return self->scrollRootElement_; }
    static void setScrollRootElement(VantoraSnapshotInfo* self, KZTCommonSelector* s) { self->scrollRootElement_ = s; }
    static Ref<KZTCommonSelector> region(VantoraSnapshotInfo* self) { return self->region_; }
    static void setRegion(VantoraSnapshotInfo* self, KZTCommonSelector* s) { self->region_ = s; }
    static Ref<NSArray> selectorsToFindRegionsFor(VantoraSnapshotInfo* self) { return self->selectorsToFindRegionsFor_; }
    static void setSelectorsToFindRegionsFor(VantoraSnapshotInfo* self, NSArray* list) {
        // Takes a copy of the list, so later changes to the caller's array do not alter the
        // request; nil clears the list and so removes its key from dictionary.
        self->selectorsToFindRegionsFor_ = list ? NSArray::arrayWithArray(Ref<NSArray>(list)) : nil;
    }
    static uint64_t waitBeforeCapture(VantoraSnapshotInfo* self) { return self->waitBeforeCapture_; }
    static void setWaitBeforeCapture(VantoraSnapshotInfo* self, uint64_t ms) { self->waitBeforeCapture_ = ms; }
    static int64_t bottomOverlap(VantoraSnapshotInfo* self) { return self->bottomOverlap_; }
    // The payload has no key for the overlaps, so they stay 0 until these setters are called.
    static void setBottomOverlap(VantoraSnapshotInfo* self, int64_t points) { self->bottomOverlap_ = points; }
    static int64_t topOverlap(VantoraSnapshotInfo* self) { return self->topOverlap_; }
    static void setTopOverlap(VantoraSnapshotInfo* self, int64_t points) { self->topOverlap_ = points; }

    // Adds the property accessors to the same class as the two methods registered below. The
    // header's wrappers dispatch by selector, so a new property needs its getter and setter listed
    // here as well as declared there.
    static void registerAccessors(Class cls) {
        objc::methods(cls, {
            OBJC_METHOD(name), OBJC_METHOD(setName), OBJC_METHOD(deviceList), OBJC_METHOD(setDeviceList),
            OBJC_METHOD(stitchMode), OBJC_METHOD(setStitchMode), OBJC_METHOD(resourceSeparation),
            OBJC_METHOD(setResourceSeparation), OBJC_METHOD(fully), OBJC_METHOD(setFully),
            OBJC_METHOD(scrollRootElement), OBJC_METHOD(setScrollRootElement), OBJC_METHOD(region),
            OBJC_METHOD(setRegion), OBJC_METHOD(selectorsToFindRegionsFor), OBJC_METHOD(setSelectorsToFindRegionsFor),
            OBJC_METHOD(waitBeforeCapture), OBJC_METHOD(setWaitBeforeCapture), OBJC_METHOD(bottomOverlap),
            OBJC_METHOD(setBottomOverlap), OBJC_METHOD(topOverlap), OBJC_METHOD(setTopOverlap),
        });
    }
};

OBJC_IMPLEMENTATION(VantoraSnapshotInfo) {
    objc::methods(cls, {
        OBJC_METHOD(initWithDictionary),
        OBJC_METHOD(dictionary),
    });
    Impl::registerAccessors(cls);
}
