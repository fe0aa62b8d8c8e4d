/*
 * Reads a bar button item's styling back by asking for one control state and bar metrics
 * combination, or one metrics value, at a time, and keeps only the answers that carry something.
 * The class operations in Impl pair a getter with a list of metrics; the helpers above them choose
 * the object to ask, build the entries and turn an empty result into nil. Most metrics lists are
 * fetched by a message to self, so a class that answers those selectors differently changes what
 * is read. Nothing is kept between calls.
 */
#include "Encoders/Bars/KZTBarButtonItemEncoder.h"

#include "Encoders/Bars/KZTDefaultAppearanceCatalog.h"
#include "Encoders/Values/UIControl+KZTStateLists.h"
#include "Encoders/Values/UIImage+KZT.h"
#include "Foundation/NSValue.h"
#include "UIKit/UIAppearance.h"
#include "UIKit/UIBarItem.h"

namespace {
using BB = UIBarButtonItem::sel;

// The item itself, or the bar button item appearance proxy for anything else.
Ref<NSObject> sourceOf(id object) {
    // The nil test comes before the class test, so nil takes the same path as an object of another
    // class and ends at the proxy.
    if (object && objc::isKindOf(object, UIBarButtonItem::class_())) return Ref<NSObject>(static_cast<NSObject*>(object));
    return UIAppearance::appearance(UIBarButtonItem::class_());
}

// The given keys go in first and the image record is merged over them, so a key present in both
// ends up with the record's value. Without a record the entry still goes out with its keys alone.
Ref<NSDictionary> entry(UIImage* image, std::initializer_list<std::pair<const char*, long>> keys) {
    Ref<NSMutableDictionary> e = NSMutableDictionary::dictionary();
    for (auto& [k, v] : keys) e->setObject(NSInt(v), NSStr(k));
    if (Ref<NSDictionary> record = kzt_dictionaryForControlFrom(Ref<UIImage>(image))) e->addEntriesFromDictionary(record);
    return e;
}

// The count is taken at the moment of the call, so these belong after the loops that fill the
// collection.
Ref<NSArray> orNil(NSMutableArray* list) { return list->count() ? Ref<NSArray>(list) : nullptr; }
Ref<NSDictionary> orNil(NSMutableDictionary* map) { return map->count() ? Ref<NSDictionary>(map) : nullptr; }

// Asks the source once per metrics value and keys each answer by the metrics number as text. With
// metrics 0, 1, 101, 102 and answers 0, 2.5, 0, 0 the result is {"1": 2.5}; a missing key
// therefore stands for an adjustment of zero.
Ref<NSDictionary> verticalPositions(id object, Ref<NSArray> metrics, const objc::Sel<CGFloat(long)>& getter) {
    Ref<NSObject> source = sourceOf(object);
    Ref<NSMutableDictionary> map = NSMutableDictionary::dictionary();
    for (auto* m : metrics->of<NSNumber>()) {
        CGFloat v = objc::send(source.get(), getter, m->integerValue());
        if (v != 0) map->setObject(NSDouble(v), NSStr(std::to_string(m->integerValue())));
    }
    return orNil(map);
}

Ref<NSDictionary> titlePositions(id object, Ref<NSArray> metrics, const objc::Sel<UIOffset(long)>& getter) {
    Ref<NSObject> source = sourceOf(object);
    Ref<NSMutableDictionary> map = NSMutableDictionary::dictionary();
    for (auto* m : metrics->of<NSNumber>()) {
        UIOffset o = objc::send(source.get(), getter, m->integerValue());
        // One non-zero component is enough to keep the offset: {0, 3} is written whole, while {0,
        // 0} is dropped.
        if (o.horizontal != 0 || o.vertical != 0) map->setObject(NSStringFromUIOffset(o), NSStr(std::to_string(m->integerValue())));
    }
    return orNil(map);
}
}  // namespace

struct KZTBarButtonItemEncoder::Impl {
    // Used for the item's own title and for the back button's title alike, so a change here moves
    // both results.
    static Ref<NSArray> kzt_barMetricsForTitlePositionAdjustment(Class) { return NSArray::of(NSInt(0), NSInt(1)); }
    static Ref<NSArray> kzt_barMetricsForBackgroundImage(Class) { return NSArray::of(NSInt(0), NSInt(1)); }
    static Ref<NSArray> kzt_barMetricsForBackgroundVerticalPositionAdjustment(Class) { return KZTBarMetrics::allExistingBarMetrics(); }

    // States form the outer loop and metrics the inner one, so the entries come grouped by state:
    // with metrics 0 and 1 a state gives at most two entries, 0 before 1.
    static Ref<NSArray> kzt_backgroundImagesForStateStyleBarMetricsForBarButtonItem(Class self, id object) {
        Ref<NSObject> source = sourceOf(object);
        Ref<NSMutableArray> list = NSMutableArray::array();
        Ref<NSArray> metrics = objc::send(self, KZTBarButtonItemEncoder::sel::kzt_barMetricsForBackgroundImage);
        for (auto* state : KZTControlStatesForButtonBackgroundImage()->of<NSNumber>())
            for (auto* m : metrics->of<NSNumber>()) {
                // The same style value goes into the image lookup and into the entry, so the entry
                // names the style under which its image was found.
                long style = objc::send(source.get(), BB::style);
                Ref<UIImage> image = objc::send(source.get(), BB::backgroundImageForState_style_barMetrics, state->unsignedIntegerValue(),
                                                style, m->integerValue());
                // A combination without an image leaves no entry, so a reader must go by the keys
                // in an entry and not by its position in the list.
                if (image)
                    list->addObject(entry(image, {{"state", state->integerValue()}, {"barButtonItemStyle", style}, {"barMetrics", m->integerValue()}}));
            }
        return orNil(list);
    }
    // Works like the background image operation and shares its metrics list, but the back button
    // getter takes no style, so none is read or recorded.
    static Ref<NSArray> kzt_backButtonBackgroundImagesForStateBarMetricsForBarButtonItem(Class self, id object) {
        Ref<NSObject> source = sourceOf(object);
        Ref<NSMutableArray> list = NSMutableArray::array();
        Ref<NSArray> metrics = objc::send(self, KZTBarButtonItemEncoder::sel::kzt_barMetricsForBackgroundImage);
        for (auto* state : KZTControlStatesForButtonBackgroundImage()->of<NSNumber>())
            for (auto* m : metrics->of<NSNumber>()) {
                Ref<UIImage> image = objc::send(source.get(), BB::backButtonBackgroundImageForState_barMetrics, state->unsignedIntegerValue(),
                                                m->integerValue());
                if (image) list->addObject(entry(image, {{"state", state->integerValue()}, {"barMetrics", m->integerValue()}}));
            }
        return orNil(list);
    }
    static Ref<NSDictionary> kzt_backgroundVerticalPositionAdjustmentsForBarButtonItem(Class self, id object) {
        return verticalPositions(object, objc::send(self, KZTBarButtonItemEncoder::sel::kzt_barMetricsForBackgroundVerticalPositionAdjustment),
                                 BB::backgroundVerticalPositionAdjustmentForBarMetrics);
    }
    static Ref<NSDictionary> kzt_backButtonBackgroundVerticalPositionAdjustmentsForBarButtonItem(Class, id object) {
        // Takes the full metrics list straight from KZTBarMetrics, not through self, so a class
        // that overrides the background's metrics operation leaves this result as it was.
        return verticalPositions(object, KZTBarMetrics::allExistingBarMetrics(), BB::backButtonBackgroundVerticalPositionAdjustmentForBarMetrics);
    }
    static Ref<NSDictionary> kzt_titlePositionAdjustmentsForBarButtonItem(Class self, id object) {
        return titlePositions(object, objc::send(self, KZTBarButtonItemEncoder::sel::kzt_barMetricsForTitlePositionAdjustment), BB::titlePositionAdjustmentForBarMetrics);
    }
    static Ref<NSDictionary> kzt_backButtonTitlePositionAdjustmentsForBarButtonItem(Class self, id object) {
        return titlePositions(object, objc::send(self, KZTBarButtonItemEncoder::sel::kzt_barMetricsForTitlePositionAdjustment),
                              BB::backButtonTitlePositionAdjustmentForBarMetrics);
    }
};

OBJC_IMPLEMENTATION(KZTBarButtonItemEncoder) {
    // Ties the static functions of Impl to their selectors. The metrics operations must be listed
    // too, since the other operations reach them by message and not by a direct call.
    objc::methods(cls, {
        OBJC_CLASS_METHOD(kzt_barMetricsForTitlePositionAdjustment),
        OBJC_CLASS_METHOD(kzt_barMetricsForBackgroundImage),
        OBJC_CLASS_METHOD(kzt_barMetricsForBackgroundVerticalPositionAdjustment),
        OBJC_CLASS_METHOD(kzt_backgroundImagesForStateStyleBarMetricsForBarButtonItem),
        OBJC_CLASS_METHOD(kzt_backButtonBackgroundImagesForStateBarMetricsForBarButtonItem),
        OBJC_CLASS_METHOD(kzt_backgroundVerticalPositionAdjustmentsForBarButtonItem),
        OBJC_CLASS_METHOD(kzt_backButtonBackgroundVerticalPositionAdjustmentsForBarButtonItem),
        OBJC_CLASS_METHOD(kzt_titlePositionAdjustmentsForBarButtonItem),
        OBJC_CLASS_METHOD(kzt_backButtonTitlePositionAdjustmentsForBarButtonItem),
    });
}
