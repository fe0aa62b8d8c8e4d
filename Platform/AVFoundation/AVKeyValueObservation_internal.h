// The observers of one media object, by key. Changes are reported with changed(key, value); the
// handlers run outside the list's lock, so a handler may add or end observations.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "AVFoundation/AVKeyValueObservation.h"

namespace avf {

struct ObserverList {
    struct Entry {
        long token;
        std::string key;
        std::shared_ptr<AVObservationHandler> handler;
    };
    std::mutex m;
    std::vector<Entry> entries;
    long next = 0;

    long add(std::string key, AVObservationHandler handler);
    void remove(long token);
    // Calls every handler of the key with the object and the value.
    void changed(id object, std::string_view key, NSObject* value);
    template <class T>
    void changed(id object, std::string_view key, const Ref<T>& value) {
        changed(object, key, static_cast<NSObject*>(value.get()));
    }
};

}  // namespace avf
