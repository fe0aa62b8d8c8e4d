// KZTBarButtonItemEncoder: reads back the per-state, per-style and per-bar-metrics styling of a bar
// button item, or of the bar button item appearance proxy, into lists and maps (class operations
// only). Given a bar button item (UIBarButtonItem or a subclass) every read goes to the item; given
// anything else, to UIBarButtonItem's appearance proxy. Each answers nil rather than an empty result.
//
//   background images         list of {"state", "barButtonItemStyle", "barMetrics"} + the image record
//                             of kzt_dictionaryForControlFrom:, over the states of
//                             kzt_controlStatesForButtonBackgroundImage and the metrics 0 and 1, read
//                             with the source's own style
//   back button backgrounds   the same without "barButtonItemStyle"
//   vertical positions        {"<metrics>": number} for the non-zero ones (metrics 0, 1, 101, 102)
//   title positions           {"<metrics>": NSStringFromUIOffset} for the non-zero ones (metrics 0, 1)
#pragma once

#include "Foundation/NSArray.h"
#include "Foundation/NSDictionary.h"
#include "objc/NSObject.h"

class OBJC_EXPORT KZTBarButtonItemEncoder : public NSObject {
    OBJC_CLASS(KZTBarButtonItemEncoder, NSObject)
public:
    struct sel : NSObject::sel {
        static inline const objc::Sel<Ref<NSArray>(id)> kzt_backgroundImagesForStateStyleBarMetricsForBarButtonItem{
            "kzt_backgroundImagesForStateStyleBarMetricsForBarButtonItem:"};
        static inline const objc::Sel<Ref<NSArray>(id)> kzt_backButtonBackgroundImagesForStateBarMetricsForBarButtonItem{
            "kzt_backButtonBackgroundImagesForStateBarMetricsForBarButtonItem:"};
        static inline const objc::Sel<Ref<NSDictionary>(id)> kzt_backgroundVerticalPositionAdjustmentsForBarButtonItem{
            "kzt_backgroundVerticalPositionAdjustmentsForBarButtonItem:"};
        static inline const objc::Sel<Ref<NSDictionary>(id)> kzt_backButtonBackgroundVerticalPositionAdjustmentsForBarButtonItem{
            "kzt_backButtonBackgroundVerticalPositionAdjustmentsForBarButtonItem:"};
        static inline const objc::Sel<Ref<NSDictionary>(id)> kzt_titlePositionAdjustmentsForBarButtonItem{
            "kzt_titlePositionAdjustmentsForBarButtonItem:"};
        static inline const objc::Sel<Ref<NSDictionary>(id)> kzt_backButtonTitlePositionAdjustmentsForBarButtonItem{
            "kzt_backButtonTitlePositionAdjustmentsForBarButtonItem:"};
        static inline const objc::Sel<Ref<NSArray>()> kzt_barMetricsForTitlePositionAdjustment{"kzt_barMetricsForTitlePositionAdjustment"};
        static inline const objc::Sel<Ref<NSArray>()> kzt_barMetricsForBackgroundImage{"kzt_barMetricsForBackgroundImage"};
        static inline const objc::Sel<Ref<NSArray>()> kzt_barMetricsForBackgroundVerticalPositionAdjustment{
            "kzt_barMetricsForBackgroundVerticalPositionAdjustment"};
    };
    template <class R>
    static R send(const objc::Sel<R(id)>& s, id item) {
        return objc::send(class_(), s, item);
    }
};
