// Shared by the two files of KZTSupplementaryDumper: the bodies of its methods.
#pragma once

#include "Documents/KZTSupplementaryDumper.h"

struct KZTSupplementaryDumper::Impl {
    // KZTSupplementaryDumper.cpp: the dump, the serialisation and the class tree.
    static KZTSupplementaryDumper* sharedDumper(Class);
    static Ref<KZTSupplementaryDumper> _init(KZTSupplementaryDumper* self);
    static Ref<NSObject> init(KZTSupplementaryDumper* self);
    static bool dumpSupplementaryPropertiesToURL_error(KZTSupplementaryDumper* self, NSURL* url, Ref<NSError>* error);
    // The dump up to its document: the records and groups read from the objects, the text before
    // the records written. False (and the error) when a value cannot be written as JSON.
    struct MadeDocument;
    static bool makeDocument(KZTSupplementaryDumper* self, NSURL* url, Ref<NSError>* error, MadeDocument& made,
                             Ref<NSURL>& document);
    // The whole text of a made document.
    static std::string documentText(const MadeDocument& made);
    // Whether the running dump promised resources.
    static bool promisedResources(KZTSupplementaryDumper* self) {
        return self->promisedResources_ && self->promisedResources_->count() > 0;
    }
    static void serialize(KZTSupplementaryDumper* self, id object);
    static Ref<NSDictionary> serializeProperty_object_error(Class, NSDictionary* description, id object,
                                                            Ref<NSError>* error);
    static Ref<NSDictionary> descriptionForObject(Class, id object);
    static Ref<NSDictionary> updatedSubclassesInfo(KZTSupplementaryDumper* self, NSDictionary* node);
    static Ref<NSDictionary> classTree(KZTSupplementaryDumper* self);
    static Ref<NSDictionary> properties(KZTSupplementaryDumper* self);
    static Ref<NSDictionary> supplementary(KZTSupplementaryDumper* self) { return self->supplementary_; }

    // KZTSupplementaryDumper+Resources.cpp: the merge and the asynchronous resources.
    static Ref<NSDictionary> mergeSupplementaryWith(KZTSupplementaryDumper* self, NSDictionary* answer);
    static void addPromiseForResourceWithID(KZTSupplementaryDumper* self, NSString* identifier);
    static void resolveForResourceID_data_error(KZTSupplementaryDumper* self, NSString* identifier, NSData* data,
                                                NSError* error);
    static Ref<NSArray> fileResources(KZTSupplementaryDumper* self);
    static void getAsyncResourcesWithCompletion(KZTSupplementaryDumper* self, ResourcesCompletion completion);
    static Ref<NSArray> resources(KZTSupplementaryDumper* self) { return self->resources_; }
    static Ref<NSURL> baseFileURL(KZTSupplementaryDumper* self) { return self->baseFileURL_; }
    static double resourcesTimeout(KZTSupplementaryDumper* self) { return self->resourcesTimeout_; }
    static void setResourcesTimeout(KZTSupplementaryDumper* self, double seconds) { self->resourcesTimeout_ = seconds; }
    // Starts the resource bookkeeping of a new dump.
    static void resetResources(KZTSupplementaryDumper* self, NSURL* base);
    static void registerResources(Class cls);
};
