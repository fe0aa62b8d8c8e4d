/*
 * Makes menu elements take part in the dump and supplies the root of their property descriptions.
 * An exchange of two initialisers at load routes element creation through a wrapper, which runs
 * the platform's code and then registers the result. The property methods are separate from that
 * path: subclass extensions such as UIMenu and UICommand call them at the end of their chain, so
 * they must not call super themselves.
 */
#include "Encoders/Menus/UIMenuElement+KZT.h"

#include "Encoders/Protocol/NSObject+KZT.h"
#include "Foundation/NSProcessInfo.h"
#include "UIKit/UIImage.h"

NSString* const KZTMenuElementClassNamePropertyName = "kztMenuElementClassName"_ns;
NSString* const KZTMenuElementTitlePropertyName = "kztMenuElementTitle"_ns;
NSString* const KZTMenuElementSubtitlePropertyName = "kztMenuElementSubtitle"_ns;
NSString* const KZTMenuElementImagePropertyName = "kztMenuElementImage"_ns;

// Minor and patch are zero, so 15 is met by 15.0.0 and by 16.2 but not by 14.8.
bool KZTSystemVersionAtLeast(long major) { return NSProcessInfo::processInfo()->isOperatingSystemAtLeastVersion({major, 0, 0}); }

namespace {

constexpr const char* kPlatformInitializer = "initWithTitle:image:imageName:";
constexpr const char* kLibraryInitializer = "kzt_initWithTitle:image:imageName:";

}  // namespace

struct UIMenuElement_KZT::Impl {
    using E = UIMenuElement;
    // Reached through the platform's selector once the exchange is done.
    static Ref<E> kzt_initWithTitle_image_imageName(E* self, NSString* title, UIImage* image, NSString* imageName) {
        // This looks like a call to itself, but after the exchange the library selector leads to
        // the platform's implementation. Without the exchange it would lead back here and recurse
        // without end.
        SEL own = objc::sel_registerName(kLibraryInitializer);
        objc::IMP imp = objc::class_getMethodImplementation(objc::object_getClass(self), own);
        if (!imp) return nil;
        Ref<E> element = objc::Imp<Ref<E>(NSString*, UIImage*, NSString*)>(imp)(self, own, title, image, imageName);
        // Registration uses the element answered, not self, since an initialiser may return
        // another object or nil; nil is not registered.
        if (element) kzt_setUpObservation(element.get());
        return element;
    }
    static Ref<NSArray> kzt_propertyDescriptions(Class) {
        // The list does not depend on the system version: the subtitle is listed before 15 too,
        // and only its value is then nil.
        return NSArray::of(
            KZTPropertyDescription(KZTMenuElementClassNamePropertyName, "NSString"_ns, KZTLogicalPropertyTypeString, kUTTypePlainText),
            KZTPropertyDescription(KZTMenuElementTitlePropertyName, "NSString"_ns, KZTLogicalPropertyTypeString, kUTTypePlainText),
            KZTPropertyDescription(KZTMenuElementSubtitlePropertyName, "NSString"_ns, KZTLogicalPropertyTypeString,
                                   kUTTypePlainText),
            KZTPropertyDescription(KZTMenuElementImagePropertyName, "UIImage"_ns, KZTLogicalPropertyTypeImage,
                                   KZTPropertyFormatImage));
    }
    static Ref<NSObject> kzt_valueForPropertyWithName_onObject(Class, NSString* name, id object) {
        auto* element = objc::dyn<E>(static_cast<NSObject*>(object));
        if (!element) return nil;
        // The name comes from the object's runtime class, so an element of a subclass reports the
        // subclass.
        if (name == KZTMenuElementClassNamePropertyName) return NSStr(objc::class_getName(objc::object_getClass(element)));
        if (name == KZTMenuElementTitlePropertyName) return element->title();
        // The condition keeps the subtitle getter from being called on systems before 15.
        if (name == KZTMenuElementSubtitlePropertyName) return KZTSystemVersionAtLeast(15) ? Ref<NSObject>(element->subtitle()) : nil;
        if (name == KZTMenuElementImagePropertyName) return element->image();
        return nil;
    }
};

OBJC_CATEGORY(UIMenuElement, KZT) {
    using Impl = UIMenuElement_KZT::Impl;
    using sel = UIMenuElement_KZT::sel;
    using PS = KZTObjectProtocol::sel;
    // Conformance is declared on the root class only; the runtime's subclasses inherit it, so the
    // UIMenu and UICommand categories add just their methods.
    objc::class_addProtocol(cls, KZTObjectProtocol::protocol());
    objc::methods(cls, {
        OBJC_METHOD(kzt_initWithTitle_image_imageName),
        objc::classMethod<&Impl::kzt_propertyDescriptions>(PS::kzt_propertyDescriptions),
        objc::classMethod<&Impl::kzt_valueForPropertyWithName_onObject>(PS::kzt_valueForPropertyWithName_onObject),
    });
}

OBJC_CATEGORY_LOAD(UIMenuElement, KZT) {
    objc::Method platform = objc::class_getInstanceMethod(cls, objc::sel_registerName(kPlatformInitializer));
    objc::Method library = objc::class_getInstanceMethod(cls, objc::sel_registerName(kLibraryInitializer));
    // The exchange is symmetric, so running it a second time would undo it. It also needs the
    // library method to be on the class already, which the category above sees to.
    if (platform && library) objc::method_exchangeImplementations(platform, library);
}
