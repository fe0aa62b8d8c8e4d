// VantoraSnapshotInfo: a runner command's request, parsed from its JSON payload, and written back
// into every package as "snapshot-info.json" (`dictionary`).
//
//   payload key                  property                   when absent (or of another type)
//   "name" (text)                name                       nil
//   "deviceList" (array)         deviceList                 nil; objects become VantoraDeviceInfo
//   "stitchMode" (text)          stitchMode                 nil ("RESIZE" or "SCROLL", not checked)
//   "resourceSeparation" (bool)  resourceSeparation         NO
//   "fully" (bool)               fully                      YES
//   "scrollRootElement" (sel.)   scrollRootElement          nil
//   "region" (selector)          region                     nil
//   "selectorsToFindRegionsFor"  selectorsToFindRegionsFor  nil; an array: one selector per element
//   "waitBeforeCapture" (number) waitBeforeCapture          0 (milliseconds; a negative number is 0)
//   -                            topOverlap, bottomOverlap  0
//
// A selector is the object {"selector": text, "type": type}. An element of
// "selectorsToFindRegionsFor" that is not a valid selector keeps its place as a selector that names
// nothing, so that the regions of a reply stay in the runner's order (it gets a null region); the
// written form leaves it out. The plain `init` is the default request (`fully` YES, the rest empty).
#pragma once

#include <cstdint>

#include "Foundation/NSDictionary.h"
#include "Requests/KZTCommonSelector.h"
#include "Requests/VantoraDeviceInfo.h"

extern OBJC_EXPORT NSString* const VantoraStitchModeResize;  // "RESIZE"
extern OBJC_EXPORT NSString* const VantoraStitchModeScroll;  // "SCROLL"

class OBJC_EXPORT VantoraSnapshotInfo : public NSObject {
    OBJC_CLASS(VantoraSnapshotInfo, NSObject)
public:
    struct sel : NSObject::sel {
        // The payload (nil or anything but an object gives the default request).
        static inline const objc::Sel<Ref<VantoraSnapshotInfo>(id)> initWithDictionary{"initWithDictionary:"};
        // The JSON-ready written form: "name", "deviceList" (the entries as received),
        // "selectorsToFindRegionsFor", "scrollRootElement", "resourceSeparation", "fully", "region",
        // "waitBeforeCapture", "stitchMode"; keys without a value are left out.
        static inline const objc::Sel<Ref<NSDictionary>()> dictionary{"dictionary"};

        static inline const objc::Sel<Ref<NSString>()> name{"name"};
        static inline const objc::Sel<void(NSString*)> setName{"setName:"};
        static inline const objc::Sel<Ref<NSArray>()> deviceList{"deviceList"};
        static inline const objc::Sel<void(NSArray*)> setDeviceList{"setDeviceList:"};
        static inline const objc::Sel<Ref<NSString>()> stitchMode{"stitchMode"};
        static inline const objc::Sel<void(NSString*)> setStitchMode{"setStitchMode:"};
        static inline const objc::Sel<bool()> resourceSeparation{"resourceSeparation"};
        static inline const objc::Sel<void(bool)> setResourceSeparation{"setResourceSeparation:"};
        static inline const objc::Sel<bool()> fully{"fully"};
        static inline const objc::Sel<void(bool)> setFully{"setFully:"};
        static inline const objc::Sel<Ref<KZTCommonSelector>()> scrollRootElement{"scrollRootElement"};
        static inline const objc::Sel<void(KZTCommonSelector*)> setScrollRootElement{"setScrollRootElement:"};
        static inline const objc::Sel<Ref<KZTCommonSelector>()> region{"region"};
        static inline const objc::Sel<void(KZTCommonSelector*)> setRegion{"setRegion:"};
        static inline const objc::Sel<Ref<NSArray>()> selectorsToFindRegionsFor{"selectorsToFindRegionsFor"};
        static inline const objc::Sel<void(NSArray*)> setSelectorsToFindRegionsFor{"setSelectorsToFindRegionsFor:"};
        static inline const objc::Sel<uint64_t()> waitBeforeCapture{"waitBeforeCapture"};
        static inline const objc::Sel<void(uint64_t)> setWaitBeforeCapture{"setWaitBeforeCapture:"};
        static inline const objc::Sel<int64_t()> bottomOverlap{"bottomOverlap"};
        static inline const objc::Sel<void(int64_t)> setBottomOverlap{"setBottomOverlap:"};
        static inline const objc::Sel<int64_t()> topOverlap{"topOverlap"};
        static inline const objc::Sel<void(int64_t)> setTopOverlap{"setTopOverlap:"};
    };

    static Ref<VantoraSnapshotInfo> infoWithPayload(id payload) { return objc::init(alloc(), sel::initWithDictionary, payload); }
    Ref<NSDictionary> dictionary() { return objc::send(this, sel::dictionary); }
    Ref<NSString> name() { return objc::send(this, sel::name); }
    void setName(const Ref<NSString>& name) { objc::send(this, sel::setName, name); }
    Ref<NSArray> deviceList() { return objc::send(this, sel::deviceList); }
    Ref<NSString> stitchMode() { return objc::send(this, sel::stitchMode); }
    void setStitchMode(const Ref<NSString>& mode) { objc::send(this, sel::setStitchMode, mode); }
    bool resourceSeparation() { return objc::send(this, sel::resourceSeparation); }
    bool fully() { return objc::send(this, sel::fully); }
    Ref<KZTCommonSelector> scrollRootElement() { return objc::send(this, sel::scrollRootElement); }
    Ref<KZTCommonSelector> region() { return objc::send(this, sel::region); }
    Ref<NSArray> selectorsToFindRegionsFor() { return objc::send(this, sel::selectorsToFindRegionsFor); }
    uint64_t waitBeforeCapture() { return objc::send(this, sel::waitBeforeCapture); }
    int64_t bottomOverlap() { return objc::send(this, sel::bottomOverlap); }
    int64_t topOverlap() { return objc::send(this, sel::topOverlap); }

private:
    Ref<NSString> name_;
    Ref<NSArray> deviceList_;
    Ref<NSString> stitchMode_;
    bool resourceSeparation_ = false;
    bool fully_ = true;
    Ref<KZTCommonSelector> scrollRootElement_;
    Ref<KZTCommonSelector> region_;
    Ref<NSArray> selectorsToFindRegionsFor_;
    uint64_t waitBeforeCapture_ = 0;
    int64_t bottomOverlap_ = 0;
    int64_t topOverlap_ = 0;
};
