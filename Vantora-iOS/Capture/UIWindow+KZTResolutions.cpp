// UIWindow(KZT): the lightweight documents of the screen at other device sizes, and the frames
// document of the window as it is.
#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "Capture/UIWindow+KZT_internal.h"
#include "Devices/KZTDeviceResolution.h"
#include "Encoders/Views/UIView+KZT.h"
#include "Foundation/NSJSONSerialization.h"
#include "Foundation/NSNotification.h"
#include "Foundation/NSRunLoop.h"
#include "Packaging/Vantora_iOS_main.h"
#include "Support/KZTNotifications.h"

namespace {


// The list protocol of tables and collection views, by name: the first visible row or item, and
// scrolling one to the top.
struct ListableSel {
    static inline const objc::Sel<Ref<NSArray>()> visibleIndexPaths{"visibleIndexPaths"};
    static inline const objc::Sel<void(id)> scrollListToIndexPath{"scrollListToIndexPath:"};
};

bool isListable(UIScrollView* root) {
    objc::Protocol* listable = objc::objc_getProtocol("Listable");
    return root && listable && objc::class_conformsToProtocol(objc::object_getClass(root), listable);
}

// The document around a tree of value records.
Ref<NSDictionary> documentAround(const Ref<NSDictionary>& given) {
    Ref<NSDictionary> records = given ? given : NSDictionary::dictionary();
    return NSDictionary::dictionaryWithPairs({{"topLevelPropertyDescriptions"_ns, records},
                                              {"classInformation"_ns, NSArray::array()},
                                              {"topLevelGroups"_ns, NSDictionary::dictionary()},
                                              {"request"_ns, NSDictionary::dictionary()},
                                              {"version"_ns, NSNumber::numberWithInteger(2)}});
}

// The lightweight document of the window at its size now. While the window's tree answers with the
// library's own walk, its records are written straight into the text; a replaced walk is asked for
// its dictionary.
Ref<NSData> lightweightDocument(UIWindow* window) {
    if (KZTAnswersWithOwnLightweightWalk(window)) return KZTLightweightDocumentData(window);
    Ref<NSDictionary> records = objc::send(window, UIView_KZT::sel::kzt_recursiveLightweightProperties);
    return NSJSONSerialization::dataWithJSONObject(documentAround(records), 0);
}

long validIndex(id number) {
    auto* n = objc::dyn<NSNumber>(number);
    if (!n) return -1;
    long index = n->integerValue();
    return index >= 0 && index < KZTDeviceResolutionCount ? index : -1;
}

}  // namespace

Ref<NSDictionary> UIWindow_KZT::Impl::kzt_lightweightPropertiesFor_rootScrollElement(UIWindow* self, NSArray* resolutions,
                                                                                    UIScrollView* root) {
    auto result = NSMutableDictionary::dictionary();
    if (!resolutions || resolutions->count() == 0) return result;
    CGRect start = self->frame();
    double w0 = start.size.width, h0 = start.size.height;

    // Closest to the window first: by the distance of the widths, then of the heights.
    std::vector<long> order;
    for (id item : *resolutions)
        if (long index = validIndex(item); index >= 0) order.push_back(index);
    std::stable_sort(order.begin(), order.end(), [&](long a, long b) {
        CGSize sa = KZTDeviceResolutionSize[a], sb = KZTDeviceResolutionSize[b];
        double wa = std::fabs(sa.width - w0), wb = std::fabs(sb.width - w0);
        if (wa != wb) return wa < wb;
        return std::fabs(sa.height - h0) < std::fabs(sb.height - h0);
    });

    Ref<NSObject> firstVisible;
    if (isListable(root)) {
        Ref<NSArray> visible = objc::send(root, ListableSel::visibleIndexPaths);
        if (visible && visible->count() > 0) firstVisible = Ref<NSObject>(static_cast<NSObject*>(visible->objectAtIndex(0)));
    }

    std::map<std::pair<double, double>, Ref<NSData>> cache;
    for (long index : order) {
        // Each resolution is a step of the capture: the app's end does not wait for the others.
        if (objc::runloop::stopPending()) break;
        CGSize table = KZTDeviceResolutionSize[index];
        Ref<NSString> key = NSString::stringWithFormat("%ldx%ld", static_cast<long>(table.width), static_cast<long>(table.height));
        CGSize size = CGSizeMake(table.width, std::max(table.height, h0));
        auto cached = cache.find({size.width, size.height});
        Ref<NSData> bytes;
        if (cached != cache.end()) {
            bytes = cached->second;
        } else {
            CGRect frame = self->frame();
            objc::send(self, UIWindow_KZT::sel::kzt_resizeWindowIfNeeded, CGRectMake(frame.origin.x, frame.origin.y, size.width, size.height));
            if (firstVisible) objc::send(root, ListableSel::scrollListToIndexPath, static_cast<id>(firstVisible.get()));
            objc::send(self, UIView_KZT::sel::kzt_recursiveSetNeedsDisplay);
            if (objc::send(self, UIView_KZT::sel::kzt_usesCustomDrawing)) {
                CGRect bounds = self->bounds();
                self->drawViewHierarchyInRect(CGRectMake(bounds.origin.x, bounds.origin.y, size.width, size.height), true);
            }
            NSNotificationCenter::defaultCenter()->postNotificationName(KZTWindowDidResizeNotification, nil);
            bytes = lightweightDocument(self);
            cache[{size.width, size.height}] = bytes;
        }
        if (!bytes) continue;
        result->setObject(bytes, key);
        Vantora_iOS_main::handOverResolutionDocument(key, bytes);
    }
    return result;
}

Ref<NSDictionary> UIWindow_KZT::Impl::kzt_frameAndBoundsProperties(UIWindow* self) {
    Ref<NSDictionary> records = objc::send(self, UIView_KZT::sel::kzt_recursiveFrameAndBoundsProperties);
    return documentAround(records);
}

void UIWindow_KZT::Impl::registerResolutions(Class cls) {
    objc::methods(cls, {
        OBJC_METHOD(kzt_lightweightPropertiesFor_rootScrollElement),
        OBJC_METHOD(kzt_frameAndBoundsProperties),
    });
}
