/*
 * Hooks the initialisers of image views so that each view registers for the capture notifications
 * as it is made, then swaps the shown image around a capture. UIView(KZT)'s observers send
 * kzt_preCapture and kzt_postCapture, which are overridden here; the two share a kept image and a
 * flag, both held as associated objects on the view. The class methods add the image's rendering
 * mode to the property list and answer its value.
 */
#include "Encoders/Views/UIImageView+KZT.h"

#include "Encoders/Protocol/NSObject+KZT.h"
#include "Encoders/Views/UIView+KZT.h"
#include "Foundation/NSKeyedArchiver.h"
#include "Foundation/NSValue.h"
#include "Support/KZT_Swizzle.h"

NSString* const KZTImageRenderingModePropertyName = "kztImageRenderingMode"_ns;

namespace {

using IV = UIImageView::sel;

// The keys of the two associated values.
const char kzt_preCaptureCachedImageKey = 0;
// Only the addresses of these two constants serve as keys, so they must stay separate objects;
// their equal values do not matter.
const char kzt_wasAnimationStoppedInPreCaptureKey = 0;

}  // namespace

struct UIImageView_KZT::Impl {
    // The load hook fills these four slots, and each replacement calls through its own slot, so
    // all must be set before an image view is made.
    static inline objc::Imp<Ref<objc_object>(CGRect)> previousInitWithFrame;
    static inline objc::Imp<Ref<objc_object>(NSCoder*)> previousInitWithCoder;
    static inline objc::Imp<Ref<objc_object>(UIImage*)> previousInitWithImage;
    static inline objc::Imp<Ref<objc_object>(UIImage*, UIImage*)> previousInitWithImageHighlighted;

    // The observers are attached while the view is allocated but not yet initialised, so nothing
    // in the set-up may read image view state. The other three replacements keep the same order.
    static Ref<objc_object> initWithFrame(UIImageView* self, CGRect frame) {
        objc::send(self, sel::kzt_setupObservers);
        return previousInitWithFrame(self, UIView::sel::initWithFrame.sel(), frame);
    }
    static Ref<objc_object> initWithCoder(UIImageView* self, NSCoder* coder) {
        objc::send(self, sel::kzt_setupObservers);
        return previousInitWithCoder(self, UIView::sel::initWithCoder.sel(), coder);
    }
    static Ref<objc_object> initWithImage(UIImageView* self, UIImage* image) {
        objc::send(self, sel::kzt_setupObservers);
        return previousInitWithImage(self, IV::initWithImage.sel(), image);
    }
    static Ref<objc_object> initWithImage_highlightedImage(UIImageView* self, UIImage* image, UIImage* highlighted) {
        objc::send(self, sel::kzt_setupObservers);
        return previousInitWithImageHighlighted(self, IV::initWithImage_highlightedImage.sel(), image, highlighted);
    }
    static void kzt_setupObservers(UIImageView* self) {
        objc::send(self, NSObject_KZT::sel::kzt_setUpObservation);
        objc::send(self, UIView_KZT::sel::kzt_setUpPreCaptureObservation);
        objc::send(self, UIView_KZT::sel::kzt_setUpPostCaptureObservation);
    }
    static Ref<UIImage> preCaptureCachedImage(UIImageView* self) {
        return objc::ref_cast<UIImage>(objc::objc_getAssociatedObject(self, &kzt_preCaptureCachedImageKey));
    }
    static void setPreCaptureCachedImage(UIImageView* self, UIImage* image) {
        objc::objc_setAssociatedObject(self, &kzt_preCaptureCachedImageKey, image, objc::OBJC_ASSOCIATION_RETAIN_NONATOMIC);
    }
    static bool wasAnimationStoppedInPreCapture(UIImageView* self) {
        Ref<objc_object> v = objc::objc_getAssociatedObject(self, &kzt_wasAnimationStoppedInPreCaptureKey);
        // A view that was never frozen has no number stored; the null check makes that read as
        // false.
        auto* n = objc::dyn<NSNumber>(static_cast<NSObject*>(v.get()));
        return n && n->boolValue();
    }
    static void setWasAnimationStoppedInPreCapture(UIImageView* self, bool stopped) {
        objc::objc_setAssociatedObject(self, &kzt_wasAnimationStoppedInPreCaptureKey, NSBool(stopped),
                                       objc::OBJC_ASSOCIATION_RETAIN_NONATOMIC);
    }
    // The freeze.
    static void kzt_preCapture(UIImageView* self) {
        // This also guards the kept image: a second pre-capture finds the animation stopped and
        // returns, so it cannot store the frozen frame over the real image.
        if (!self->isAnimating()) return;
        // Holds the view until the method ends, whatever the messages below release.
        Ref<UIImageView> keep(self);
        self->stopAnimating();
        Ref<UIImage> shown = self->image();
        objc::send(self, sel::setPreCaptureCachedImage, shown.get());
        Ref<NSArray> frames = objc::send(self, IV::animationImages);
        // With image X and animation images A, B, C, the view keeps X and shows C while the
        // capture runs; the restore puts X back and starts the animation.
        Ref<UIImage> last(frames ? objc::dyn<UIImage>(static_cast<NSObject*>(frames->lastObject())) : nullptr);
        self->setImage(last);
        objc::send(self, sel::setWasAnimationStoppedInPreCapture, true);
    }
    // The restore.
    static void kzt_postCapture(UIImageView* self) {
        // The flag decides, not the kept image, because an animating view may have had no image of
        // its own and null is then the right value to restore.
        if (!objc::send(self, sel::wasAnimationStoppedInPreCapture)) return;
        Ref<UIImageView> keep(self);
        Ref<UIImage> cached = objc::send(self, sel::preCaptureCachedImage);
        self->setImage(cached);
        // Cleared before the animation starts, so a further post-capture returns at the first
        // test.
        objc::send(self, sel::setWasAnimationStoppedInPreCapture, false);
        self->startAnimating();
    }
    static Ref<NSArray> kzt_propertyDescriptions(Class self) {
        Ref<NSArray> base = KZTBasePropertyDescriptions(self, UIImageView::class_());
        return KZTAppendPropertyDescriptions(base, {KZTPropertyDescription(KZTImageRenderingModePropertyName,
                                                                           "UIImageRenderingMode"_ns, KZTLogicalPropertyTypeEnum,
                                                                           KZTPropertyFormatInteger)});
    }
    static Ref<NSObject> kzt_valueForPropertyWithName_onObject(Class self, NSString* name, id object) {
        if (name && object && name->isEqualToString(KZTImageRenderingModePropertyName)) {
            // A view without an image does not return here; the name goes on to the base lookup
            // below.
            Ref<UIImage> image = objc::send(object, IV::image);
            if (image) return NSInt(long(image->renderingMode()));
        }
        return KZTBaseValueForProperty(self, UIImageView::class_(), name, object);
    }
};

OBJC_CATEGORY(UIImageView, KZT) {
    using Impl = UIImageView_KZT::Impl;
    using sel = UIImageView_KZT::sel;
    using PS = KZTObjectProtocol::sel;
    // The two capture methods are registered under UIView(KZT)'s selectors, so its observers reach
    // these bodies instead of the empty ones of UIView.
    objc::methods(cls, {
        OBJC_METHOD(kzt_setupObservers),
        OBJC_METHOD(preCaptureCachedImage),
        OBJC_METHOD(setPreCaptureCachedImage),
        OBJC_METHOD(wasAnimationStoppedInPreCapture),
        OBJC_METHOD(setWasAnimationStoppedInPreCapture),
        objc::method<&Impl::kzt_preCapture>(UIView_KZT::sel::kzt_preCapture),
        objc::method<&Impl::kzt_postCapture>(UIView_KZT::sel::kzt_postCapture),
        objc::classMethod<&Impl::kzt_propertyDescriptions>(PS::kzt_propertyDescriptions),
        objc::classMethod<&Impl::kzt_valueForPropertyWithName_onObject>(PS::kzt_valueForPropertyWithName_onObject),
    });
}

// Each replacement hands back the body it displaced, and that is what the slots hold; without it
// the replaced initialiser could not finish the view.
OBJC_CATEGORY_LOAD(UIImageView, KZT) {
    using Impl = UIImageView_KZT::Impl;
    Impl::previousInitWithFrame = KZTPassingResultOn(KZTReplaceMethod<&Impl::initWithFrame>(cls, UIView::sel::initWithFrame), cls);
    Impl::previousInitWithCoder = KZTPassingResultOn(KZTReplaceMethod<&Impl::initWithCoder>(cls, UIView::sel::initWithCoder), cls);
    Impl::previousInitWithImage = KZTPassingResultOn(KZTReplaceMethod<&Impl::initWithImage>(cls, IV::initWithImage), cls);
    Impl::previousInitWithImageHighlighted = KZTPassingResultOn(
        KZTReplaceMethod<&Impl::initWithImage_highlightedImage>(cls, IV::initWithImage_highlightedImage), cls);
}
