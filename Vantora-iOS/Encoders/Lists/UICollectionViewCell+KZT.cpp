/*
 * Lists a collection view cell's content, background and selected background views as object
 * properties of the cell. The description method appends the three names to the base list, and the
 * value method asks the cell for the view belonging to a name. The content view is read through a
 * private accessor that is checked for first, the other two through the public ones. Other names
 * and other objects go to the base lookup.
 */
#include "Encoders/Lists/UICollectionViewCell+KZT.h"

#include "UIKit/UICollectionView.h"

NSString* const KZTCollectionViewCellContentViewPropertyName = "kztCollectionViewCellContentView"_ns;
NSString* const KZTCollectionViewCellBackgroundViewPropertyName = "kztCollectionViewCellBackgroundView"_ns;
NSString* const KZTCollectionViewCellSelectedBackgroundViewPropertyName = "kztCollectionViewCellSelectedBackgroundView"_ns;

namespace {
}  // namespace

struct UICollectionViewCell_KZT::Impl {
    // The toolkit's "_existingContentView", found by name; nothing when the toolkit has none.
    static UIView* kzt_existingContentView(UICollectionViewCell* self) {
        // Being static, the selector is registered on the first call and reused afterwards.
        static SEL existing = objc::sel_registerName("_existingContentView");
        // The lookup starts from the object's actual class. Sending a selector that has no
        // implementation would raise an exception, so this test has to come before the send.
        if (!objc::lookUpImp(objc::object_getClass(self), existing)) return nullptr;
        return objc::sendNamed<UIView*>(self, existing);
    }
    static Ref<NSArray> kzt_propertyDescriptions(Class self) {
        Ref<NSArray> base = KZTBasePropertyDescriptions(self, UICollectionViewCell::class_());
        auto o = [](NSString* name) { return KZTPropertyDescription(name, nil, KZTLogicalPropertyTypeObjectInfo, KZTPropertyFormatObjectInfo); };
        return KZTAppendPropertyDescriptions(base, {o(KZTCollectionViewCellContentViewPropertyName), o(KZTCollectionViewCellBackgroundViewPropertyName),
                                                    o(KZTCollectionViewCellSelectedBackgroundViewPropertyName)});
    }
    static Ref<NSObject> kzt_valueForPropertyWithName_onObject(Class self, NSString* name, id object) {
        if (auto* cell = objc::dyn<UICollectionViewCell>(object)) {
            // A null view is passed on as an empty value; the base lookup is not tried for it.
            if (name == KZTCollectionViewCellContentViewPropertyName) return Ref<NSObject>(objc::send(cell, UICollectionViewCell_KZT::sel::kzt_existingContentView));
            if (name == KZTCollectionViewCellBackgroundViewPropertyName)
                return Ref<NSObject>(objc::send(cell, UICollectionViewCell::sel::backgroundView));
            if (name == KZTCollectionViewCellSelectedBackgroundViewPropertyName)
                return Ref<NSObject>(objc::send(cell, UICollectionViewCell::sel::selectedBackgroundView));
        }
        return KZTBaseValueForProperty(self, UICollectionViewCell::class_(), name, object);
    }
};

OBJC_CATEGORY(UICollectionViewCell, KZT) {
    using Impl = UICollectionViewCell_KZT::Impl;
    using sel = UICollectionViewCell_KZT::sel;
    // The content view method has to be registered as well, since the value method reaches it by
    // message.
    objc::methods(cls, {
        OBJC_METHOD(kzt_existingContentView),
        objc::classMethod<&Impl::kzt_propertyDescriptions>(KZTObjectProtocol::sel::kzt_propertyDescriptions),
        objc::classMethod<&Impl::kzt_valueForPropertyWithName_onObject>(KZTObjectProtocol::sel::kzt_valueForPropertyWithName_onObject),
    });
}
