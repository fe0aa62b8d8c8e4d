/*
 * Decides whether a bar button item state appearance, or one attribute of it, matches the
 * catalogue's default for a style and a control state. Attribute reads go through the
 * null-tolerant readers of the anonymous namespace, so the comparisons need no null checks of
 * their own. The whole-object test fetches the default and sends kzt_isEqualToAppearance, while
 * the single-attribute tests compare one value directly. The registration at the end binds the
 * static functions to their selectors.
 */
#include "Encoders/Bars/UIBarButtonItemStateAppearance+KZT.h"

#include "Encoders/Bars/KZTDefaultAppearanceCatalog.h"

namespace {
// May answer null; kzt_isDefaultForStyle_state tests for that, the other callers leave it to the
// readers below.
UIBarButtonItemStateAppearance* defaultOf(long style, unsigned long state) { return KZTDefaultAppearanceCatalog::defaultBarButtonItemStateAppearance(style, state); }
// An absent default reads as absent attributes, zero offsets and no image.
Ref<NSDictionary> attributesOf(UIBarButtonItemStateAppearance* s) { return s ? s->titleTextAttributes() : nullptr; }
UIOffset titleOffsetOf(UIBarButtonItemStateAppearance* s) { return s ? s->titlePositionAdjustment() : UIOffsetZero; }
Ref<UIImage> imageOf(UIBarButtonItemStateAppearance* s) { return s ? s->backgroundImage() : nullptr; }
UIOffset imageOffsetOf(UIBarButtonItemStateAppearance* s) { return s ? s->backgroundImagePositionAdjustment() : UIOffsetZero; }
}  // namespace

struct UIBarButtonItemStateAppearance_KZT::Impl {
    static bool kzt_isEqualToAppearance(UIBarButtonItemStateAppearance* self, UIBarButtonItemStateAppearance* other) {
        // Both images are read up front, even if the attributes already differ; the offset reads
        // sit inside the && chain and are skipped once a test fails.
        Ref<UIImage> mine = imageOf(self), theirs = imageOf(other);
        return KZTSameAttributes(attributesOf(self), attributesOf(other)) &&
               KZTSameOffset(titleOffsetOf(self), titleOffsetOf(other)) && KZTSameImage(mine, theirs) &&
               KZTSameOffset(imageOffsetOf(self), imageOffsetOf(other));
    }
    static bool kzt_isDefaultForStyle_state(UIBarButtonItemStateAppearance* self, long style, unsigned long state) {
        UIBarButtonItemStateAppearance* d = defaultOf(style, state);
        // Without the null test, a state that has no default would be compared with the readers'
        // empty values instead of being answered with false.
        return d && objc::send(self, sel::kzt_isEqualToAppearance, d);
    }
    static bool kzt_isDefaultTitleTextAttributesForStyle_state(UIBarButtonItemStateAppearance* self, long style, unsigned long state) {
        // A missing default is not refused here, nor in the three tests that follow: the attribute
        // is then compared with the reader's empty value.
        return KZTSameAttributes(attributesOf(self), attributesOf(defaultOf(style, state)));
    }
    static bool kzt_isDefaultTitlePositionAdjustmentForStyle_state(UIBarButtonItemStateAppearance* self, long style, unsigned long state) {
        return KZTSameOffset(titleOffsetOf(self), titleOffsetOf(defaultOf(style, state)));
    }
    static bool kzt_isDefaultBackgroundImageForStyle_state(UIBarButtonItemStateAppearance* self, long style, unsigned long state) {
        Ref<UIImage> mine = imageOf(self), theirs = imageOf(defaultOf(style, state));
        return KZTSameImage(mine, theirs);
    }
    static bool kzt_isDefaultBackgroundImagePositionAdjustmentForStyle_state(UIBarButtonItemStateAppearance* self, long style, unsigned long state) {
        return KZTSameOffset(imageOffsetOf(self), imageOffsetOf(defaultOf(style, state)));
    }
};

OBJC_CATEGORY(UIBarButtonItemStateAppearance, KZT) {
    using Impl = UIBarButtonItemStateAppearance_KZT::Impl;
    using sel = UIBarButtonItemStateAppearance_KZT::sel;
    objc::methods(cls, {
        OBJC_METHOD(kzt_isEqualToAppearance),
        OBJC_METHOD(kzt_isDefaultForStyle_state),
        OBJC_METHOD(kzt_isDefaultTitleTextAttributesForStyle_state),
        OBJC_METHOD(kzt_isDefaultTitlePositionAdjustmentForStyle_state),
        OBJC_METHOD(kzt_isDefaultBackgroundImageForStyle_state),
        OBJC_METHOD(kzt_isDefaultBackgroundImagePositionAdjustmentForStyle_state),
    });
}
