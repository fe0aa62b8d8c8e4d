/*
 * Registers web views for observation as they are initialised and offers the page as a web archive
 * through the property protocol. The load step swaps both initialisers and keeps the earlier
 * implementations, which the replacements call after registering. Reading the archive property
 * starts asynchronous work: the name is returned at once, and the shared dumper ties it to the
 * bytes or the error that arrive later.
 */
#include "Encoders/Web/WKWebView+KZT.h"

#include "Documents/KZTSupplementaryDumper.h"
#include "Encoders/Protocol/NSObject+KZT.h"
#include "Foundation/NSKeyedArchiver.h"
#include "Foundation/NSUUID.h"
#include "Support/KZT_Swizzle.h"

NSString* const KZTWebarchivePropertyName = "kztWebarchive"_ns;

struct WKWebView_KZT::Impl {
    // Filled in by the load step below; the replacements call through these to reach the
    // initialisers they displaced.
    static inline objc::Imp<Ref<WKWebView>(CGRect, WKWebViewConfiguration*)> previousInitWithFrameConfiguration;
    static inline objc::Imp<Ref<UIView>(NSCoder*)> previousInitWithCoder;

    // Registration runs on an object that is allocated but not yet initialised, so it must not
    // rely on web view state. The earlier initialiser's result is returned, not self, because an
    // initialiser may answer a different object.
    static Ref<WKWebView> initWithFrame_configuration(WKWebView* self, CGRect frame, WKWebViewConfiguration* configuration) {
        kzt_setUpObservation(self);
        return previousInitWithFrameConfiguration(self, WKWebView::sel::initWithFrame_configuration.sel(), frame, configuration);
    }
    static Ref<UIView> initWithCoder(WKWebView* self, NSCoder* coder) {
        kzt_setUpObservation(self);
        return previousInitWithCoder(self, UIView::sel::initWithCoder.sel(), coder);
    }

    static Ref<NSString> kzt_webarchive(WKWebView* self) {
        Ref<NSString> name = NSString::stringWithFormat("%@.webarchive", NSUUID::UUID()->UUIDString());
        KZTSupplementaryDumper* dumper = KZTSupplementaryDumper::sharedDumper();
        // The promise is made before the archive is requested, so the name is already known to the
        // dumper when the completion resolves it.
        dumper->addPromiseForResourceWithID(name);
        // The name is captured by value, which keeps it alive until the completion runs, after
        // this method has returned.
        self->createWebArchiveData([name](NSData* data, NSError* error) {
            KZTSupplementaryDumper::sharedDumper()->resolveForResourceID(name, Ref<NSData>(data), Ref<NSError>(error));
        });
        return name;
    }

    static Ref<NSArray> kzt_propertyDescriptions(Class self) {
        Ref<NSArray> base = KZTBasePropertyDescriptions(self, WKWebView::class_());
        return KZTAppendPropertyDescriptions(
            base, {KZTPropertyDescription(KZTWebarchivePropertyName, "NSString"_ns, KZTLogicalPropertyTypeString,
                                          KZTPropertyFormatString)});
    }
    static Ref<NSObject> kzt_valueForPropertyWithName_onObject(Class self, NSString* name, id object) {
        // With a null object even the archive name goes on to the base lookup, and no promise is
        // made.
        if (name == KZTWebarchivePropertyName && object) return objc::send(object, sel::kzt_webarchive);
        return KZTBaseValueForProperty(self, WKWebView::class_(), name, object);
    }
};

OBJC_CATEGORY(WKWebView, KZT) {
    using Impl = WKWebView_KZT::Impl;
    using PS = KZTObjectProtocol::sel;
    objc::methods(cls, {
        objc::method<&Impl::kzt_webarchive>(WKWebView_KZT::sel::kzt_webarchive),
        objc::classMethod<&Impl::kzt_propertyDescriptions>(PS::kzt_propertyDescriptions),
        objc::classMethod<&Impl::kzt_valueForPropertyWithName_onObject>(PS::kzt_valueForPropertyWithName_onObject),
    });
}

OBJC_CATEGORY_LOAD(WKWebView, KZT) {
    using Impl = WKWebView_KZT::Impl;
    Impl::previousInitWithFrameConfiguration =
        KZTReplaceMethod<&Impl::initWithFrame_configuration>(cls, WKWebView::sel::initWithFrame_configuration);
    Impl::previousInitWithCoder = KZTReplaceMethod<&Impl::initWithCoder>(cls, UIView::sel::initWithCoder);
}
