// The property-description protocol: the chain of lists and values through class extensions, name
// matching by identity, and the responder root.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Encoders/Protocol/KZTObjectProtocol.h"
#include "Encoders/Protocol/NSObject+KZT.h"
#include "Encoders/Views/UIResponder+KZT.h"
#include "Foundation/NSValue.h"

using PS = KZTObjectProtocol::sel;

// A small hierarchy in the manner of the encoders: a shape extends the responder root with ten
// properties, a square adds two.
class KZTPDShape : public UIResponder {
    OBJC_CLASS(KZTPDShape, UIResponder)
public:
    // The value test sets this to 4, so an answer of "4" can only have been read from the instance
    // and not from this default.
    int sides = 3;
};
class KZTPDSquare : public KZTPDShape {
    OBJC_CLASS(KZTPDSquare, KZTPDShape)
public:
    double side = 2.5;
};

namespace {

// The shape's names: constants, matched by identity.
NSString* shapeName(int i) {
    // The array is static, so a given index returns the same string object on every call. The
    // pointer comparison in shapeIndex depends on that. There is no bounds check, so i must lie in
    // 0 to 9.
    static NSString* const names[10] = {
        "kztSides"_ns,  "kztShape1"_ns, "kztShape2"_ns, "kztShape3"_ns, "kztShape4"_ns,
        "kztShape5"_ns, "kztShape6"_ns, "kztShape7"_ns, "kztShape8"_ns, "kztShape9"_ns,
    };
    return names[i];
}
NSString* const kSideLength = "kztSideLength"_ns;
NSString* const kIsSquare = "kztIsSquare"_ns;

// Compares pointers, not characters, so only the objects handed out by shapeName are found. The
// value method takes -1 to mean that the name is not one of the shape's and passes it on to the
// base.
int shapeIndex(NSString* name) {
    for (int i = 0; i < 10; ++i)
        if (name == shapeName(i)) return i;
    return -1;
}

}  // namespace

struct KZTPDShape::Impl {
    // Starts from the base's list and adds the shape's ten entries after it. The second argument
    // to the base call names the class this code belongs to; it stays KZTPDShape even when self is
    // a subclass.
    static Ref<NSArray> kzt_propertyDescriptions(Class self) {
        Ref<NSArray> base = KZTBasePropertyDescriptions(self, KZTPDShape::class_());
        // A mutable copy, so adding entries here leaves the base's own array as it was.
        auto own = NSMutableArray::arrayWithArray(base);
        // With the root's single entry at index 0, kztSides lands at index 1 and kztShape1 to
        // kztShape9 at 2 to 10, which makes 11 in all.
        own->addObject(KZTPropertyDescription(shapeName(0), "NSInteger"_ns, KZTLogicalPropertyTypeNumber,
                                              KZTPropertyFormatInteger));
        for (int i = 1; i < 10; ++i)
            own->addObject(KZTPropertyDescription(shapeName(i), "NSString"_ns, KZTLogicalPropertyTypeString,
                                                  kUTTypePlainText));
        return own;
    }
    static Ref<NSObject> kzt_valueForPropertyWithName_onObject(Class self, NSString* name, id object) {
        // The index picks one of three ways: 0 reads the number from the object, 1 to 9 build a
        // text from the index alone (kztShape5 gives "shape-5"), and -1 hands the name to the base
        // class.
        int i = shapeIndex(name);
        // The cast is unchecked: object must be a KZTPDShape or an instance of a subclass, such as
        // the square the tests pass.
        if (i == 0) return NSNumber::numberWithInt(static_cast<KZTPDShape*>(object)->sides);
        if (i > 0) return NSString::stringWithFormat("shape-%d", i);
        return KZTBaseValueForProperty(self, KZTPDShape::class_(), name, object);
    }
};

OBJC_IMPLEMENTATION(KZTPDShape) {
    // Both are registered as class methods, so they are sent to the class and receive it as self;
    // the instance being described arrives as the separate object argument.
    objc::methods(cls, {
        objc::classMethod<&Impl::kzt_propertyDescriptions>(PS::kzt_propertyDescriptions),
        objc::classMethod<&Impl::kzt_valueForPropertyWithName_onObject>(PS::kzt_valueForPropertyWithName_onObject),
    });
}

struct KZTPDSquare::Impl {
    static Ref<NSArray> kzt_propertyDescriptions(Class self) {
        Ref base = KZTBasePropertyDescriptions(self, KZTPDSquare::class_());
        // The braces fix the order: the side length follows the 11 inherited entries at index 11,
        // and kztIsSquare comes last at 12.
        return KZTAppendPropertyDescriptions(
            base,
            {KZTPropertyDescription(kSideLength, "CGFloat"_ns, KZTLogicalPropertyTypeNumber, KZTPropertyFormatCGFloat),
             KZTPropertyDescription(kIsSquare, "bool"_ns, KZTLogicalPropertyTypeBool, KZTPropertyFormatBool)});
    }
    // The square tests its own two names first and leaves the rest to the base, so a shape name
    // such as kztSides travels one step up the chain and a root name travels two.
    static Ref<NSObject> kzt_valueForPropertyWithName_onObject(Class self, NSString* name, id object) {
        if (name == kSideLength)
            return NSNumber::numberWithDouble(static_cast<KZTPDSquare*>(object)->side);
        // The answer is the same for every square, so object is not read.
        if (name == kIsSquare) return NSNumber::numberWithBool(true);
        return KZTBaseValueForProperty(self, KZTPDSquare::class_(), name, object);
    }
};

OBJC_IMPLEMENTATION(KZTPDSquare) {
    objc::methods(cls, {
        objc::classMethod<&Impl::kzt_propertyDescriptions>(PS::kzt_propertyDescriptions),
        objc::classMethod<&Impl::kzt_valueForPropertyWithName_onObject>(PS::kzt_valueForPropertyWithName_onObject),
    });
}

namespace {

// Collects the names in list order, so comparing two results checks the order as well as the
// content. Each entry must hold a string under the name key, because the result is used without a
// null check.
std::vector<std::string> namesOf(NSArray* list) {
    std::vector<std::string> names;
    for (NSDictionary* d : list->of<NSDictionary>())
        names.push_back(static_cast<NSString*>(d->objectForKey(KZTPropertyNameKey))->utf8());
    return names;
}

// Gives a null value a readable form, so a missing value shows up as a text mismatch against
// "nil".
std::string text(const Ref<objc_object>& value) { return value ? objc::describe(value) : std::string("nil"); }

}  // namespace

TEST(KZTObjectProtocol, ResponderRootListsOneProperty) {
    Ref<NSArray> list = objc::send(UIResponder::class_(), PS::kzt_propertyDescriptions);
    ASSERT_EQ(list->count(), 1u);
    NSDictionary* d = list->at<NSDictionary>(0);
    ASSERT_NE(d, nullptr);
    // The four entries are name, runtime type, logical type and format. A plain description
    // carries no value, which is asked for separately by name.
    EXPECT_EQ(d->count(), 4u);
    // This compares object pointers, while the next check compares the characters.
    EXPECT_EQ(d->objectForKey(KZTPropertyNameKey), KZTInputAccessoryViewIDPropertyName);
    EXPECT_EQ(text(d->objectForKey(KZTPropertyNameKey)), "kztInputAccessoryViewID");
    EXPECT_EQ(text(d->objectForKey(KZTPropertyRuntimeTypeKey)), "NSString");
    EXPECT_EQ(text(d->objectForKey(KZTPropertyLogicalTypeKey)), "DebugHierarchyLogicalPropertyTypeString");
    EXPECT_EQ(text(d->objectForKey(KZTPropertyFormatKey)), "public.plain-text");
    EXPECT_EQ(d->objectForKey(KZTPropertyValueKey), nullptr);
    // Keys as the view-debugging schema spells them.
    EXPECT_NE(d->valueForKeyString("propertyName"), nullptr);
    EXPECT_NE(d->valueForKeyString("propertyFormat"), nullptr);
}

TEST(KZTObjectProtocol, ResponderRootAnswersTheAccessoryViewIdentity) {
    auto responder = UIResponder::new_();
    auto accessory = UIResponder::new_();
    NSString* name = KZTInputAccessoryViewIDPropertyName;

    EXPECT_EQ(KZTValueForProperty(responder, name), nullptr) << "no accessory view";
    responder->setInputAccessoryViewValue(accessory);
    EXPECT_EQ(text(KZTValueForProperty(responder, name)), kzt_id(accessory)->utf8());
    // The root compares by string equality: a name made at run time is recognised.
    Ref name2 = NSStr("kztInputAccessoryViewID");
    EXPECT_EQ(text(KZTValueForProperty(responder, name2)), kzt_id(accessory)->utf8());
    Ref name3 = NSStr("kztSomethingElse");
    EXPECT_EQ(KZTValueForProperty(responder, name3), nullptr);
    // A nil name is accepted and answered with nil, even though the accessory view is set by now.
    EXPECT_EQ(KZTValueForProperty(responder, nil), nullptr);
}

TEST(KZTObjectProtocol, SubclassListsItsBaseFirstThenItsOwn) {
    Ref<NSArray> shape = objc::send(KZTPDShape::class_(), PS::kzt_propertyDescriptions);
    Ref instance2 = KZTPDSquare::new_();
    Ref<NSArray> square = KZTPropertyDescriptionsOf(instance2);
    // One root entry and ten shape entries make 11; the square's two bring it to 13.
    ASSERT_EQ(shape->count(), 11u);
    ASSERT_EQ(square->count(), 13u);
    // Building the expectation from the shape's real list makes the later comparison cover every
    // inherited entry and its position.
    std::vector<std::string> expected = namesOf(shape);
    EXPECT_EQ(expected.front(), "kztInputAccessoryViewID");
    expected.push_back("kztSideLength");
    expected.push_back("kztIsSquare");
    EXPECT_EQ(namesOf(square), expected);
    // The extension's own entries keep their constant name objects.
    EXPECT_EQ(square->at<NSDictionary>(11)->objectForKey(KZTPropertyNameKey), kSideLength);
}

TEST(KZTObjectProtocol, ValuesResolveThroughTheChain) {
    auto square = KZTPDSquare::new_();
    square->sides = 4;
    auto accessory = UIResponder::new_();
    // Without an accessory view the root would answer nil for its own name, and the loop over all
    // listed names would fail on it.
    square->setInputAccessoryViewValue(accessory);

    // Every listed name, passed as the description's own name object, reaches its value.
    Ref<NSArray> list = KZTPropertyDescriptionsOf(square);
    for (NSDictionary* d : list->of<NSDictionary>()) {
        // The name has to come out of the description itself, since a copy with equal characters
        // would not match in the shape or the square.
        auto* name = static_cast<NSString*>(d->objectForKey(KZTPropertyNameKey));
        SCOPED_TRACE(name->utf8());
        EXPECT_NE(KZTValueForProperty(square, name), nullptr);
    }
    EXPECT_EQ(text(KZTValueForProperty(square, shapeName(0))), "4");  // the base class's value
    EXPECT_EQ(text(KZTValueForProperty(square, shapeName(5))), "shape-5");
    EXPECT_EQ(text(KZTValueForProperty(square, kSideLength)), "2.5");
    EXPECT_EQ(text(KZTValueForProperty(square, KZTInputAccessoryViewIDPropertyName)), kzt_id(accessory)->utf8());
    // Asking the base class's operation directly with the subclass's instance.
    EXPECT_EQ(text(objc::send(KZTPDShape::class_(), PS::kzt_valueForPropertyWithName_onObject, shapeName(0),
                              static_cast<id>(square.get()))),
              "4");
}

// Names are matched by identity: the same characters made at run time are not recognised and
// fall through to the responder root, which answers nil for every name but its own.
TEST(KZTObjectProtocol, NameMadeAtRunTimeFallsThroughToTheRoot) {
    auto square = KZTPDSquare::new_();
    // The first four spell real property names and differ from the constants only in identity; the
    // last matches nothing under any comparison.
    const char* names[] = {"kztSides", "kztShape5", "kztSideLength", "kztIsSquare", "kztUnknown"};
    for (const char* n : names) {
        SCOPED_TRACE(n);
        Ref<NSString> madeAtRunTime = NSStr(n);
        EXPECT_EQ(KZTValueForProperty(square, madeAtRunTime), nullptr);
    }
}

TEST(KZTObjectProtocol, ProtocolIsRegisteredAndDeclaredByTheResponder) {
    objc::Protocol* p = objc::objc_getProtocol("KZTObjectProtocol");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p, KZTObjectProtocol::protocol());
    EXPECT_EQ(p->required.size(), 2u);
    ASSERT_EQ(p->inherited.size(), 1u);
    EXPECT_EQ(p->inherited[0]->name, "NSObject");
    EXPECT_TRUE(objc::class_conformsToProtocol(UIResponder::class_(), p));
    // KZTPDSquare does not declare the protocol itself; it conforms through UIResponder, its
    // ancestor by way of KZTPDShape.
    EXPECT_TRUE(KZTPDSquare::new_()->conformsToProtocol(p));
    EXPECT_FALSE(NSObject::new_()->conformsToProtocol(p));
}

TEST(KZTObjectProtocol, DescriptionBuilders) {
    NSString* name = "kztDelegate"_ns;
    Ref<NSDictionary> reference =
        KZTPropertyDescription(name, nil, KZTLogicalPropertyTypeObjectInfo, KZTPropertyFormatObjectInfo);
    // A nil runtime type leaves its key out of the dictionary, so three of the usual four entries
    // remain.
    EXPECT_EQ(reference->count(), 3u);
    EXPECT_EQ(reference->objectForKey(KZTPropertyRuntimeTypeKey), nullptr);
    EXPECT_EQ(reference->objectForKey(KZTPropertyNameKey), name);

    Ref<NSDictionary> computed = KZTPropertyDescriptionWithValue(
        name, "bool"_ns, KZTLogicalPropertyTypeBool, KZTPropertyFormatBool, NSNumber::numberWithBool(true));
    // The value is stored next to the four usual entries, which makes five.
    EXPECT_EQ(computed->count(), 5u);
    EXPECT_NE(computed->objectForKey(KZTPropertyValueKey), nullptr);
}
