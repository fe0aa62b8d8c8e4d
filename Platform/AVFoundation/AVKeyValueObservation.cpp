/*
 * Keeps the observers of a media object by key and calls their handlers when a value changes. An
 * observation holds a token and a weak pointer to the object's list, so either can go away first;
 * ending or releasing it removes the entry with that token.
 */
#include "AVFoundation/AVKeyValueObservation_internal.h"

namespace avf {

long ObserverList::add(std::string key, AVObservationHandler handler) {
    std::lock_guard lock(m);
    // Tokens start at 1, so an observation whose token_ is still 0 matches no entry.
    long token = ++next;
    entries.push_back({token, std::move(key), std::make_shared<AVObservationHandler>(std::move(handler))});
    return token;
}

void ObserverList::remove(long token) {
    std::lock_guard lock(m);
    std::erase_if(entries, [&](const Entry& e) { return e.token == token; });
}

void ObserverList::changed(id object, std::string_view key, NSObject* value) {
    std::vector<std::pair<long, std::shared_ptr<AVObservationHandler>>> handlers;
    {
        std::lock_guard lock(m);
        // Sharing the handlers keeps a function alive while it runs, even if it ends its own
        // observation.
        for (auto& e : entries)
            if (e.key == key) handlers.emplace_back(e.token, e.handler);
    }
    for (auto& [token, h] : handlers) {
        bool live;
        {
            std::lock_guard lock(m);  // an earlier handler may have ended this observation
            live = std::any_of(entries.begin(), entries.end(), [&](const Entry& e) { return e.token == token; });
        }
        if (live) (*h)(object, value);
    }
}

}  // namespace avf

AVKeyValueObservation::~AVKeyValueObservation() {
    if (auto list = list_.lock()) list->remove(token_);
}

struct AVKeyValueObservation::Impl {
    static void invalidate(AVKeyValueObservation* self) {
        if (auto list = self->list_.lock()) list->remove(self->token_);
        // With the list dropped, a second invalidate and the destructor do nothing.
        self->list_.reset();
    }
};

OBJC_IMPLEMENTATION(AVKeyValueObservation) {
    objc::methods(cls, {OBJC_METHOD(invalidate)});
}

Ref<AVKeyValueObservation> AVKeyValueObservation::start(const std::shared_ptr<avf::ObserverList>& list, id object,
                                                        NSString* key, NSKeyValueObservingOptions options,
                                                        AVObservationHandler handler) {
    Ref<AVKeyValueObservation> o = AVKeyValueObservation::new_();
    auto shared = std::make_shared<AVObservationHandler>(std::move(handler));
    o->list_ = list;
    // Registered before the initial value is read, so a change in between is still reported. With
    // the initial option alone nothing is registered and the handler runs just once.
    if (options & NSKeyValueObservingOptionNew)
        o->token_ = list->add(key->utf8(), [shared](id obj, NSObject* v) { (*shared)(obj, v); });
    if (options & NSKeyValueObservingOptionInitial) {
        Ref<NSObject> current = objc::send(object, NSObject::sel::valueForKey, key);
        (*shared)(object, current.get());
    }
    return o;
}
