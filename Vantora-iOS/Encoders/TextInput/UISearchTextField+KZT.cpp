/*
 * Supplies the capture with what a search field adds to a text field: its tokens and their
 * background colour. One class method lists the two properties, and another answers them by name,
 * handing other names and other objects to the base lookup. Token values are fetched by a message
 * to the class method that builds the records, so the category's registration at the end has to be
 * in place before a value is asked for.
 */
#include "Encoders/TextInput/UISearchTextField+KZT.h"

#include "Encoders/Values/UIImage+KZT.h"
#include "Support/KZTSafeKeyValue.h"

NSString* const KZTSearchTextFieldTokensPropertyName = "kztSearchTextFieldTokens"_ns;
NSString* const KZTSearchTextFieldTokenBackgroundColorPropertyName = "kztSearchTextFieldTokenBackgroundColor"_ns;

struct UISearchTextField_KZT::Impl {
    static Ref<NSArray> kzt_searchTextFieldTokensForSearchTextField(Class, UISearchTextField* field) {
        Ref<NSArray> tokens = field ? field->tokens() : nullptr;
        auto records = NSMutableArray::array();
        if (tokens)
            for (auto* token : tokens->of<NSObject>()) {
                Ref<NSObject> text = KZTValueForKeyPathOrNil(token, "_text"_ns);
                // Text decides whether a token is reported at all, so positions can shift: tokens
                // with the texts "A", none and "B" give two records, with "B" at index 1.
                if (!objc::dyn<NSString>(text.get())) continue;
                Ref<NSMutableDictionary> record = NSMutableDictionary::dictionary();
                record->setObject(text, "kztSearchFieldTokenText"_ns);
                Ref<NSObject> image = KZTValueForKeyPathOrNil(token, "_image"_ns);
                // An image that is absent, of another class or without a record of its own costs
                // only the image entry; the token keeps its text record.
                if (auto* i = objc::dyn<UIImage>(image.get()))
                    if (Ref<NSDictionary> imageRecord = kzt_dictionaryForControlFrom(Ref<UIImage>(i)))
                        record->setObject(imageRecord, "kztSearchFieldTokenImage"_ns);
                records->addObject(record);
            }
        return records->count() ? Ref<NSArray>(records) : nil;
    }
    static Ref<NSArray> kzt_propertyDescriptions(Class self) {
        Ref<NSArray> base = KZTBasePropertyDescriptions(self, UISearchTextField::class_());
        return KZTAppendPropertyDescriptions(
            base, {KZTPropertyDescription(KZTSearchTextFieldTokensPropertyName, "NSArray"_ns, KZTLogicalPropertyTypeCustom,
                                          KZTPropertyFormatCustom),
                   KZTPropertyDescription(KZTSearchTextFieldTokenBackgroundColorPropertyName, "UIColor"_ns,
                                          KZTLogicalPropertyTypeColor, KZTPropertyFormatColor)});
    }
    static Ref<NSObject> kzt_valueForPropertyWithName_onObject(Class self, NSString* name, id object) {
        if (auto* field = objc::dyn<UISearchTextField>(static_cast<NSObject*>(object))) {
            // The message goes to UISearchTextField and not to self, so a subclass's own version
            // of the token method is not consulted.
            if (name == KZTSearchTextFieldTokensPropertyName)
                return objc::send(UISearchTextField::class_(), sel::kzt_searchTextFieldTokensForSearchTextField, field);
            if (name == KZTSearchTextFieldTokenBackgroundColorPropertyName)
                return Ref<UIColor>(objc::send(field, UISearchTextField::sel::tokenBackgroundColor));
        }
        return KZTBaseValueForProperty(self, UISearchTextField::class_(), name, object);
    }
};

OBJC_CATEGORY(UISearchTextField, KZT) {
    using Impl = UISearchTextField_KZT::Impl;
    using sel = UISearchTextField_KZT::sel;
    using PS = KZTObjectProtocol::sel;
    objc::methods(cls, {
        OBJC_CLASS_METHOD(kzt_searchTextFieldTokensForSearchTextField),
        objc::classMethod<&Impl::kzt_propertyDescriptions>(PS::kzt_propertyDescriptions),
        objc::classMethod<&Impl::kzt_valueForPropertyWithName_onObject>(PS::kzt_valueForPropertyWithName_onObject),
    });
}
