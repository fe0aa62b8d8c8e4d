// KZTSupplementaryDumper: the merge of the supplementary class tree into the service's first answer,
// and the asynchronous resources of a dump.
#include <memory>

#include <set>

#include "Documents/KZTSupplementaryDumper_internal.h"
#include "Foundation/NSJSONSerialization.h"
#include "Foundation/NSLog.h"

namespace {

NSString* classNameOf(NSDictionary* node) { return node ? node->get<NSString>("className"_ns) : nullptr; }

bool sameClassName(NSDictionary* a, NSDictionary* b) {
    NSString* na = classNameOf(a);
    NSString* nb = classNameOf(b);
    return na && nb && na->isEqualToString(nb);
}

// Takes the value out of every property of the written document that names a resource that was left
// out of the package.
void unnameResources(NSURL* document, const std::set<std::string>& dropped) {
    if (!document || dropped.empty()) return;
    Ref<NSData> data = NSData::dataWithContentsOfURL(Ref<NSURL>(document));
    Ref<objc_object> json = data ? NSJSONSerialization::JSONObjectWithData(data, NSJSONReadingMutableContainers) : nil;
    auto* root = objc::dyn<NSMutableDictionary>(json.get());
    auto* properties = root ? objc::dyn<NSMutableDictionary>(root->objectForKey("topLevelPropertyDescriptions"_ns)) : nullptr;
    if (!properties) return;
    bool changed = false;
    Ref<NSArray> keys = properties->allKeys();
    for (id key : keys->items()) {
        auto* entry = objc::dyn<NSMutableDictionary>(properties->objectForKey(key));
        auto* value = entry ? objc::dyn<NSString>(entry->objectForKey("propertyValue"_ns)) : nullptr;
        if (!value || !dropped.count(value->utf8())) continue;
        entry->removeObjectForKey("propertyValue"_ns);
        changed = true;
    }
    if (!changed) return;
    Ref<NSData> rewritten = NSJSONSerialization::dataWithJSONObject(json, 0);
    if (!rewritten || !rewritten->writeToURL(Ref<NSURL>(document), NSDataWritingAtomic))
        NSLog("[Vantora] the supplementary document could not be rewritten without its missing resources");
}

}  // namespace

Ref<NSDictionary> mergeSubclassInfo(NSDictionary* a, NSDictionary* b) {
    if (!a) return nil;
    if (!sameClassName(a, b)) return Ref<NSDictionary>(a);
    Ref<NSMutableArray> rest = NSMutableArray::array();
    if (auto* bChildren = b->get<NSArray>("subclasses"_ns)) rest->addObjectsFromArray(Ref<NSArray>(bChildren));
    Ref<NSMutableArray> merged = NSMutableArray::array();
    if (auto* aChildren = a->get<NSArray>("subclasses"_ns)) {
        for (auto* child : aChildren->of<NSDictionary>()) {
            if (!child) continue;
            unsigned long match = rest->count();
            for (unsigned long i = 0; i < rest->count(); ++i)
                if (sameClassName(child, rest->at<NSDictionary>(i))) {
                    match = i;
                    break;
                }
            if (match == rest->count()) {
                merged->addObject(Ref<NSDictionary>(child));
            } else {
                merged->addObject(mergeSubclassInfo(child, rest->at<NSDictionary>(match)));
                rest->removeObjectAtIndex(match);
            }
        }
    }
    merged->addObjectsFromArray(rest);
    Ref<NSMutableArray> properties = NSMutableArray::array();
    if (auto* own = a->get<NSArray>("instanceProperties"_ns)) properties->addObjectsFromArray(Ref<NSArray>(own));
    if (auto* added = b->get<NSArray>("instanceProperties"_ns)) properties->addObjectsFromArray(Ref<NSArray>(added));
    return NSDictionary::dictionaryWithPairs({{"className"_ns, classNameOf(a)},
                                              {"subclasses"_ns, merged},
                                              {"instanceProperties"_ns, properties}});
}

// Without an answer that has a class tree (a view-hierarchy dump that failed before its first
// answer) there is nothing to merge into: the result is nil.
Ref<NSDictionary> KZTSupplementaryDumper::Impl::mergeSupplementaryWith(KZTSupplementaryDumper* self, NSDictionary* answer) {
    Ref<NSDictionary> supplementary = self->supplementary_;
    self->supplementary_ = nil;
    auto* answerTree = answer ? answer->get<NSArray>("classInformation"_ns) : nullptr;
    auto* root = answerTree ? objc::dyn<NSDictionary>(answerTree->firstObject()) : nullptr;
    if (!root) return nil;
    auto* supplementaryTree = supplementary ? supplementary->get<NSArray>("classInformation"_ns) : nullptr;
    auto* supplementaryRoot = supplementaryTree ? objc::dyn<NSDictionary>(supplementaryTree->firstObject()) : nullptr;
    Ref<NSMutableDictionary> merged = NSMutableDictionary::dictionaryWithDictionary(Ref<NSDictionary>(answer));
    merged->setObject(NSArray::of(mergeSubclassInfo(root, supplementaryRoot)), "classInformation"_ns);
    return merged;
}

// Resources --------------------------------------------------------------------------------------------

void KZTSupplementaryDumper::Impl::resetResources(KZTSupplementaryDumper* self, NSURL* base) {
    self->baseFileURL_ = base;
    self->resourcesDispatchGroup_ = dispatch_group_create();
    self->resources_ = NSMutableArray::array();
    self->pendingResources_ = NSMutableArray::array();
    self->promisedResources_ = NSMutableArray::array();
}

void KZTSupplementaryDumper::Impl::addPromiseForResourceWithID(KZTSupplementaryDumper* self, NSString* identifier) {
    if (!identifier || !self->resources_) return;
    self->resources_->addObject(Ref<NSString>(identifier));
    self->pendingResources_->addObject(Ref<NSString>(identifier));
    self->promisedResources_->addObject(Ref<NSString>(identifier));
    dispatch_group_enter(self->resourcesDispatchGroup_);
}

void KZTSupplementaryDumper::Impl::resolveForResourceID_data_error(KZTSupplementaryDumper* self, NSString* identifier,
                                                                  NSData* data, NSError* error) {
    // Only a promise of the current dump that is still open: a late or repeated resolution does nothing.
    if (!identifier || !self->pendingResources_ || !self->pendingResources_->containsObject(identifier)) return;
    self->pendingResources_->removeObject(identifier);
    Ref<NSError> failure(error);
    if (data && !error) {
        Ref<NSError> writeError;
        if (!data->writeToURL(self->baseFileURL_->URLByAppendingPathComponent(identifier), NSDataWritingAtomic, &writeError))
            failure = writeError ? writeError : NSError::errorWithDescription("KZTSupplementaryDumper"_ns, -1, "write failed");
    } else if (!data && !error) {
        // Neither data nor an error: no file was written, so none is reported.
        failure = NSError::errorWithDescription("KZTSupplementaryDumper"_ns, -1, "no data");
    }
    if (failure) self->resources_->removeObject(identifier);
    dispatch_group_leave(self->resourcesDispatchGroup_);
}

Ref<NSArray> KZTSupplementaryDumper::Impl::fileResources(KZTSupplementaryDumper* self) {
    NSArray::Items urls;
    if (self->resources_)
        for (auto* identifier : self->resources_->of<NSString>()) urls.push_back(self->baseFileURL_->URLByAppendingPathComponent(identifier));
    return NSArray::arrayWithVector(std::move(urls));
}

void KZTSupplementaryDumper::Impl::getAsyncResourcesWithCompletion(KZTSupplementaryDumper* self,
                                                                   ResourcesCompletion completion) {
    if (!completion) return;
    if (!self->resources_ || self->resources_->count() == 0) {
        // Every promise (if any) failed already: the document names none of them.
        if (self->promisedResources_ && self->promisedResources_->count() > 0) {
            std::set<std::string> dropped;
            for (auto* identifier : self->promisedResources_->of<NSString>()) dropped.insert(identifier->utf8());
            unnameResources(self->documentURL_, dropped);
        }
        Ref<NSArray> none = NSArray::array();
        completion(none);
        return;
    }
    // The block runs once: when every promise of this dump resolved, or when the time-out comes
    // first; then the promises still open are left out of the list. Both the group's notification and
    // the time-out hold it until they fire (the time-out for its whole time, the notification for
    // ever when a promise is never kept): what it delivers to is let go once it ran, so that the
    // completion's captures (a package, with its screenshots) are freed when the package ends.
    struct Delivery {
        Ref<KZTSupplementaryDumper> dumper;
        Ref<NSMutableArray> resources, pending, promised;
        Ref<NSURL> document;
        ResourcesCompletion completion;
    };
    auto delivery = std::make_shared<Delivery>(Delivery{Ref<KZTSupplementaryDumper>(self), self->resources_, self->pendingResources_,
                                                        self->promisedResources_, self->documentURL_, std::move(completion)});
    auto deliver = [delivery] {
        if (!delivery->completion) return;
        Delivery taken = std::move(*delivery);
        *delivery = Delivery{};
        for (auto* identifier : taken.pending->of<NSString>()) {
            NSLog("[Vantora] resource %@ did not arrive in time and is left out of the snapshot", identifier);
            taken.resources->removeObject(identifier);
        }
        taken.pending->removeAllObjects();
        std::set<std::string> dropped;
        for (auto* identifier : taken.promised->of<NSString>())
            if (!taken.resources->containsObject(identifier)) dropped.insert(identifier->utf8());
        unnameResources(taken.document, dropped);
        NSArray::Items urls;
        for (auto* identifier : taken.resources->of<NSString>())
            urls.push_back(taken.dumper->baseFileURL_->URLByAppendingPathComponent(identifier));
        Ref<NSArray> list = NSArray::arrayWithVector(std::move(urls));
        taken.completion(list);
    };
    dispatch_group_notify(self->resourcesDispatchGroup_, dispatch_get_main_queue(), deliver);
    dispatch_after(dispatch_time(DISPATCH_TIME_NOW, static_cast<int64_t>(self->resourcesTimeout_ * 1e9)),
                   dispatch_get_main_queue(), deliver);
}

void KZTSupplementaryDumper::Impl::registerResources(Class cls) {
    objc::methods(cls, {
        OBJC_METHOD(mergeSupplementaryWith),
        OBJC_METHOD(addPromiseForResourceWithID),
        OBJC_METHOD(resolveForResourceID_data_error),
        OBJC_METHOD(fileResources),
        OBJC_METHOD(getAsyncResourcesWithCompletion),
        OBJC_METHOD(resources),
        OBJC_METHOD(baseFileURL),
        OBJC_METHOD(resourcesTimeout),
        OBJC_METHOD(setResourcesTimeout),
    });
}
