// Key-value observation of the media objects: what the platform's observation of a player's
// "timeControlStatus" or "rate", an item's "status" or a player layer's "player" reports.
//
//   Ref<AVKeyValueObservation> o = player->observe("timeControlStatus"_ns,
//       NSKeyValueObservingOptionInitial | NSKeyValueObservingOptionNew,
//       [](id object, NSObject* value) { ... });
//
// The handler gets the object and the new value as key-value coding boxes it (NSNumber for numbers,
// the object itself for object properties, nil for none). With the initial option it is called at
// once with the current value; afterwards on every change, on the thread that made the change (the
// main thread for everything these objects do themselves). The observation ends when it is
// invalidated or released, or when the object goes away.
#pragma once

#include <functional>
#include <memory>

#include "Foundation/NSString.h"

using NSKeyValueObservingOptions = unsigned long;
constexpr NSKeyValueObservingOptions NSKeyValueObservingOptionNew = 0x01;
constexpr NSKeyValueObservingOptions NSKeyValueObservingOptionOld = 0x02;
constexpr NSKeyValueObservingOptions NSKeyValueObservingOptionInitial = 0x04;

using AVObservationHandler = std::function<void(id object, NSObject* newValue)>;

namespace avf {
struct ObserverList;
}

class OBJC_EXPORT AVKeyValueObservation : public NSObject {
    OBJC_CLASS(AVKeyValueObservation, NSObject)
public:
    struct sel : NSObject::sel {
        static inline const objc::Sel<void()> invalidate{"invalidate"};
    };
    void invalidate() { objc::send(this, sel::invalidate); }
    ~AVKeyValueObservation() override;

    // For the media classes: starts an observation of `key` on `object`, whose changes `list` reports.
    static Ref<AVKeyValueObservation> start(const std::shared_ptr<avf::ObserverList>& list, id object, NSString* key,
                                            NSKeyValueObservingOptions options, AVObservationHandler handler);

private:
    std::weak_ptr<avf::ObserverList> list_;
    long token_ = 0;
};
