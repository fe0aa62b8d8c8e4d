// The encoders of controls, buttons, text fields, labels, menu elements, sliders, steppers, page
// controls, image views, text views and search fields: their lists, their values, the text-rectangle
// recorder, the menu elements' registration and the image view's freeze during a capture.
#include <gtest/gtest.h>

#include <map>

#include <nlohmann/json.hpp>

#include "CoreGraphics/CGGeometry+Functions.h"
#include "EncoderTestSupport.h"
#include "Encoders/Controls/UIButton+KZT.h"
#include "Encoders/Controls/UIControl+KZT.h"
#include "Encoders/Menus/UIMenu+KZT.h"
#include "Encoders/Menus/UIMenuElement+KZT.h"
#include "Encoders/Protocol/KZTObjectProtocol.h"
#include "Encoders/Protocol/NSObject+KZT.h"
#include "Encoders/TextInput/UISearchTextField+KZT.h"
#include "Encoders/TextInput/UITextField+KZT.h"
#include "Encoders/Views/UIImageView+KZT.h"
#include "Encoders/Views/UIView+KZT.h"
#include "Foundation/NSAttributedString.h"
#include "Foundation/NSNotification.h"
#include "Foundation/NSValue.h"
#include "Support/KZTNotifications.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIFont.h"
#include "UIKit/UIGraphics.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"
#include "UIKit/UIMenu.h"
#include "UIKit/UIPageControl.h"
#include "UIKit/UISearchTextField.h"
#include "UIKit/UISlider.h"
#include "UIKit/UIStepper.h"
#include "UIKit/UITextField.h"
#include "UIKit/UITextView.h"
#include "UIKit/UIWindow.h"
#include "Vantora/fixtures/KeyedArchiveReader.h"
#include "support/TestNames.h"

using PS = KZTObjectProtocol::sel;
using TF = UITextField::sel;

// A field whose own text rectangle insets its superclass's by 10 points on each side.
class KZTEncInsetField : public UITextField {
    // The case where a subclass builds on the inherited rectangle, which the recorder must follow
    // without changing the answer.
    OBJC_CLASS(KZTEncInsetField, UITextField)
};
OBJC_IMPLEMENTATION(KZTEncInsetField) {
    objc::addMethod(cls, TF::textRectForBounds, [](KZTEncInsetField* self, CGRect b) {
        // Names this class as the starting point for the super call instead of using the object's
        // own class. For a KZTEncInsetChildField the latter would find this same method again and
        // never end.
        CGRect base = objc::sendSuper(self, KZTEncInsetField::class_(), TF::textRectForBounds, b);
        // Moves the left and right edges only: a base rectangle 200 points wide becomes 180, with
        // its height unchanged.
        return CGRectInset(base, 10, 0);
    });
}

// A field that overrides only its placeholder rectangle.
class KZTEncPlaceholderField : public UITextField {
    // Separates the two kinds of entry: its own placeholder rectangle is reported, while its text
    // rectangle is the inherited one.
    OBJC_CLASS(KZTEncPlaceholderField, UITextField)
};
OBJC_IMPLEMENTATION(KZTEncPlaceholderField) {
    // Ignores the superclass, so the expected result follows from the bounds: 100 by 30 gives {3,
    // 3, 94, 24}.
    objc::addMethod(cls, TF::placeholderRectForBounds, [](KZTEncPlaceholderField*, CGRect b) { return CGRectInset(b, 3, 3); });
}

// A field subclass that overrides nothing.
class KZTEncPlainSubclassField : public UITextField {
    // Shows that merely being a subclass present at load is enough to be given a text-rectangle
    // recorder.
    OBJC_CLASS(KZTEncPlainSubclassField, UITextField)
};
OBJC_IMPLEMENTATION(KZTEncPlainSubclassField) {}

// A subclass of the inset field that overrides nothing itself.
class KZTEncInsetChildField : public KZTEncInsetField {
    // Its override comes from its parent class, not from UITextField, so the results must look
    // beyond the methods a class defines itself.
    OBJC_CLASS(KZTEncInsetChildField, KZTEncInsetField)
};
OBJC_IMPLEMENTATION(KZTEncInsetChildField) {}

// A search field that overrides its clear button's rectangle.
class KZTEncSearchField : public UISearchTextField {
    // Its base for comparison is UISearchTextField. Whatever that class does differently from
    // UITextField must not be reported as this one's override.
    OBJC_CLASS(KZTEncSearchField, UISearchTextField)
};
OBJC_IMPLEMENTATION(KZTEncSearchField) {
    objc::addMethod(cls, TF::clearButtonRectForBounds, [](KZTEncSearchField*, CGRect) { return CGRectMake(1, 2, 3, 4); });
}

// Stands in for the supplementary dumper: counts the objects that answer a dump notification.
class KZTEncSerializeCounter : public NSObject {
    // Passed as the object of a dump notification; the observers that respond send it serialize
    // with themselves as the argument.
    OBJC_CLASS(KZTEncSerializeCounter, NSObject)
public:
    // Keyed by address, because elements left over from elsewhere may answer the same
    // notification. A test looks up its own element.
    std::map<const void*, int> answered;
};
OBJC_IMPLEMENTATION(KZTEncSerializeCounter) {
    // A first answer creates the entry at zero and raises it to 1, so a value of 2 would reveal a
    // double registration.
    objc::addMethod(cls, NSObject_KZT::sel::serialize, [](KZTEncSerializeCounter* self, id object) { ++self->answered[object]; });
}

namespace {

// Reduces a list of descriptions to its property names in order. A null list gives an empty
// vector, but each description must have a name, as it is dereferenced unchecked.
std::vector<std::string> names(NSArray* list) {
    std::vector<std::string> out;
    if (list)
        for (auto* d : list->of<NSDictionary>()) out.push_back(d->get<NSString>(KZTPropertyNameKey)->utf8());
    return out;
}

std::vector<std::string> names(const Ref<NSArray>& list) { return names(list.get()); }

// Asks the class, not an instance. What depends on an object's overrides is fetched by resultNames
// instead.
std::vector<std::string> listOf(Class cls) { return names(Ref<NSArray>(objc::send(cls, PS::kzt_propertyDescriptions))); }

// Whether two references name the same object.
template <class A, class B>
bool same(const Ref<A>& a, const Ref<B>& b) {
    // Compares addresses, so references of unrelated types can be matched. Equal but separate
    // objects count as different.
    return static_cast<const void*>(a.get()) == static_cast<const void*>(b.get());
}
template <class A>
bool same(const Ref<A>& a, const void* b) {
    return static_cast<const void*>(a.get()) == b;
}

// Takes the first list by value and extends that copy, leaving the caller's list as it was. The
// argument order is the expected order of the entries.
std::vector<std::string> concat(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

using encoder_test::value;

// Finds the first description with the given name, or nil if the class does not list it. Callers
// have to check before using the result.
Ref<NSDictionary> description(Class cls, const char* property) {
    Ref<NSArray> list = objc::send(cls, PS::kzt_propertyDescriptions);
    for (auto* d : list->of<NSDictionary>())
        if (d->get<NSString>(KZTPropertyNameKey)->isEqualToString(property)) return Ref<NSDictionary>(d);
    return nil;
}

// For types known at compile time. The view is created by message and gets no superview, so values
// that need a window cannot be tested with it alone.
template <class V>
Ref<V> make(CGRect frame = CGRectMake(0, 0, 200, 40)) {
    return objc::ref_cast<V>(objc::send(objc::allocInstance(V::class_()), UIView::sel::initWithFrame, frame));
}

// Takes the class as a run-time value, which make cannot: some field classes here are created
// while the tests run and have no C++ type.
Ref<UITextField> makeField(Class cls, CGRect frame = CGRectMake(0, 0, 200, 40)) {
    return objc::ref_cast<UITextField>(objc::send(objc::allocInstance(cls), UIView::sel::initWithFrame, frame));
}

// The image's identity matters as much as its colour in these tests, because each call makes a new
// object even for equal colours.
Ref<UIImage> encodersSolid(uint8_t r, uint8_t g, uint8_t b) {
    std::vector<uint8_t> rgba;
    for (int i = 0; i < 4; ++i) rgba.insert(rgba.end(), {r, g, b, 255});
    Ref image = CGImageCreateWithRGBA8(2, 2, rgba.data(), true);
    return UIImage::imageWithCGImage(image, 1);
}

// Gives a value a form that can be compared and printed: numbers as digits, so false is "0", and a
// missing value as "(nil)". Anything that is not a string or number becomes "(object)", which
// keeps a wrong type from passing unnoticed.
std::string text(id object) {
    auto* o = static_cast<NSObject*>(object);
    if (!o) return "(nil)";
    if (auto* s = objc::dyn<NSString>(o)) return s->utf8();
    if (auto* n = objc::dyn<NSNumber>(o)) return n->stringValue()->utf8();
    return "(object)";
}
std::string text(const Ref<NSObject>& o) { return text(static_cast<id>(o.get())); }

// The characters of an encoded attributed string: a JSON array whose first element is the keyed
// archive of the string.
std::string decodedText(const Ref<NSObject>& encoded) {
    // With exceptions turned off, text that is not JSON yields a discarded value, which the array
    // check on the next line catches.
    nlohmann::json list = nlohmann::json::parse(text(encoded), nullptr, false);
    // The checks go from outside in; the first element may be read only once the list is known to
    // have one. The message carries the original text, so a failed comparison shows what came
    // back.
    if (!list.is_array() || list.empty() || !list[0].is_string()) return "(not encoded: " + text(encoded) + ")";
    nlohmann::json archive = testsupport::readKeyedArchive(list[0].get<std::string>());
    // If the archive's root holds no plain string, the whole archive is returned, which makes the
    // mismatch readable in the test output.
    return archive["root"]["NSString"].is_string() ? archive["root"]["NSString"].get<std::string>() : archive.dump();
}

// Tells whether the object listens for dump notifications, judged by the selector it would be
// registered with.
bool registered(id object) { return KZTHasObserver(object, NSObject_KZT::sel::kzt_dumpObserver.sel()); }

// ---------------------------------------------------------------------------------------------
// Lists.

TEST(ControlEncoders, StateListsAreOneConstantListInTheirOrder) {
    // The same list serves two purposes and must be one shared object, so the test compares
    // identity after checking the five states.
    Ref<NSArray> text = objc::send(UIControl::class_(), UIControl_KZT::sel::kzt_controlStatesForTextAttributes);
    ASSERT_TRUE(text);
    std::vector<unsigned long> states;
    for (auto* n : text->of<NSNumber>()) states.push_back((unsigned long)n->unsignedLongLongValue());
    EXPECT_EQ(states, (std::vector<unsigned long>{0, 1, 2, 4, 8}));
    // The same object on every call, and for the background images, on every class.
    EXPECT_TRUE(same(text, Ref<NSArray>(objc::send(UIControl::class_(), UIControl_KZT::sel::kzt_controlStatesForTextAttributes))));
    EXPECT_TRUE(
        same(text, Ref<NSArray>(objc::send(UIButton::class_(), UIControl_KZT::sel::kzt_controlStatesForButtonBackgroundImage))));
}

// The expected list is a function, not a stored vector, so it is worked out when the test runs.
// The class lists it builds on are then asked for at that time too.
struct ListCase {
    const char* what;
    Class cls;
    std::vector<std::string> (*expected)();
};

// Taken from the live class. The tests below fix the entries added by each encoder and their
// position, not the contents of the view's list.
std::vector<std::string> viewList() { return listOf(UIView::class_()); }
// The control's own entry goes in front of the list it inherits, whereas text fields, sliders and
// the like append theirs.
std::vector<std::string> controlList() { return concat({"kztControlIsMenuPresented"}, viewList()); }
// Shared by the text field and the search field rows, as the latter starts with this complete
// list.
std::vector<std::string> fieldList() {
    return concat(controlList(), {"kztAttributedTextEncodedString", "kztAttributedPlaceholderEncodedString", "kztLeftViewMode",
                                  "kztRightViewMode", "kztLeftViewFrame", "kztRightViewFrame"});
}
// Written out in full, because menu elements are not views and have no inherited list to build on.
std::vector<std::string> menuRoot() {
    return {"kztMenuElementClassName", "kztMenuElementTitle", "kztMenuElementSubtitle", "kztMenuElementImage"};
}

// The labels give the order that each expectation spells out. A button's list is its six entries,
// then the control's one, then the view's. A slider's is the control's one, the view's, then its
// own three.
const ListCase kListCases[] = {
    {"control: its entry, then the view list", UIControl::class_(), controlList},
    {"button: six entries, then the control list", UIButton::class_(),
     [] {
         // Own entries come first here, unlike in the other control subclasses of this table.
         return concat({"kztCurrentAttributedTitleEncodedString", "kztMenuObjectID", "kztButtonSystemImageView",
                        "kztButtonSystemLabel", "kztTitleEdgeInsets", "kztImageEdgeInsets"},
                       controlList());
     }},
    {"slider: the control list, then track and thumb", UISlider::class_(),
     [] { return concat(controlList(), {"kztTrackColor", "kztTrackIsArtworkBased", "kztThumbIsArtworkBased"}); }},
    {"stepper: the control list, then three image tables", UIStepper::class_(),
     [] {
         return concat(controlList(), {"kztBackgroundImagesEncodedString", "kztIncrementImagesEncodedString",
                                       "kztDecrementImagesEncodedString"});
     }},
    {"page control: the control list, then the background style", UIPageControl::class_(),
     [] { return concat(controlList(), {"kztBackgroundStyle"}); }},
    {"text field: the control list, then six entries", UITextField::class_(), fieldList},
    {"search field: the text-field list, then tokens", UISearchTextField::class_(),
     [] { return concat(fieldList(), {"kztSearchTextFieldTokens", "kztSearchTextFieldTokenBackgroundColor"}); }},
    {"label: the view list, then style and text", UILabel::class_(),
     [] { return concat(viewList(), {"kztLabelTextStyle", "kztAttributedText"}); }},
    {"image view: the view list, then the rendering mode", UIImageView::class_(),
     [] { return concat(viewList(), {"kztImageRenderingMode"}); }},
    {"text view: the scroll-view list, then five entries", UITextView::class_(),
     [] {
         // Builds on the scroll view's list, since that is the text view's superclass and already
         // includes the view's.
         return concat(listOf(UIScrollView::class_()),
                       {"kztAttributedTextEncodedString", "kztTextContainerInset", "kztTextContainerLineFragmentPadding",
                        "kztUsesStandardTextScaling", "kztLinkTextAttributes"});
     }},
    {"menu element: the root, extending nothing", UIMenuElement::class_(), menuRoot},
    {"menu: the root, then four entries", UIMenu::class_(),
     [] { return concat(menuRoot(), {"kztMenuPreferredElementSize", "kztMenuChildren", "kztMenuIdentifier", "kztMenuOptions"}); }},
    {"command: the root, then three entries", UICommand::class_(),
     [] {
         return concat(menuRoot(), {"kztMenuCommandDiscoverabilityTitle", "kztMenuCommandAttributes", "kztMenuCommandState"});
     }},
    {"action: the root, then four entries", UIAction::class_(),
     [] {
         return concat(menuRoot(), {"kztMenuActionIdentifier", "kztMenuActionDiscoverabilityTitle", "kztMenuActionAttributes",
                                    "kztMenuActionState"});
     }},
};

class EncoderLists : public ::testing::TestWithParam<ListCase> {};

TEST_P(EncoderLists, FollowTheBaseList) {
    const ListCase& c = GetParam();
    // Compares whole vectors, so a missing, extra, repeated or moved entry fails.
    EXPECT_EQ(listOf(c.cls), c.expected());
}

INSTANTIATE_TEST_SUITE_P(Table, EncoderLists, ::testing::ValuesIn(kListCases), test_support::NameFromWhat());

TEST(ControlEncoders, DescriptionsCarryTheirTypesAndFormats) {
    // A sample of entries, chosen so that different logical types and formats appear. The runtime
    // type is the one field that may be absent.
    struct Row {
        Class cls;
        const char* name;
        const char* runtime;  // nullptr: no runtime type (object references)
        const char* logical;
        const char* format;
    };
    const Row rows[] = {
        {UIControl::class_(), "kztControlIsMenuPresented", "bool", "Bool", "b"},
        {UIButton::class_(), "kztMenuObjectID", "NSString", "String", "public.plain-text"},
        {UIButton::class_(), "kztButtonSystemLabel", nullptr, "ObjectInfo", "objectInfo"},
        {UIButton::class_(), "kztTitleEdgeInsets", "UIEdgeInsets", "Insets", "CGf, CGf, CGf, CGf"},
        {UITextField::class_(), "kztLeftViewMode", "UITextFieldViewMode", "Enum", "integer"},
        {UITextField::class_(), "kztRightViewFrame", "CGRect", "Rect", "CGf, CGf, CGf, CGf"},
        {UISlider::class_(), "kztTrackColor", "UIColor", "Color", "color"},
        {UIPageControl::class_(), "kztBackgroundStyle", "UIPageControlBackgroundStyle", "Number", "integer"},
        {UIImageView::class_(), "kztImageRenderingMode", "UIImageRenderingMode", "Enum", "integer"},
        {UITextView::class_(), "kztTextContainerLineFragmentPadding", "CGFloat", "Number", "CGf"},
        {UISearchTextField::class_(), "kztSearchTextFieldTokens", "NSArray", "Custom", "custom"},
        {UIMenu::class_(), "kztMenuOptions", "UIMenuOptions", "Number", "integer"},
        {UIMenuElement::class_(), "kztMenuElementImage", "UIImage", "Image", "public.png"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Ref<NSDictionary> d = description(r.cls, r.name);
        // Stops if the class does not list the name, since the checks that follow dereference the
        // description.
        ASSERT_TRUE(d);
        auto* runtime = d->get<NSString>(KZTPropertyRuntimeTypeKey);
        // For object references the runtime type must be missing altogether; an empty string under
        // that key would fail too.
        if (r.runtime) {
            ASSERT_TRUE(runtime);
            EXPECT_EQ(runtime->utf8(), r.runtime);
        } else {
            EXPECT_FALSE(runtime);
        }
        // The stored logical type has a common prefix, so the row's "Bool" stands for
        // DebugHierarchyLogicalPropertyTypeBool.
        EXPECT_EQ(d->get<NSString>(KZTPropertyLogicalTypeKey)->utf8(), std::string("DebugHierarchyLogicalPropertyType") + r.logical);
        EXPECT_EQ(d->get<NSString>(KZTPropertyFormatKey)->utf8(), r.format);
    }
}

// ---------------------------------------------------------------------------------------------
// Controls and buttons.

TEST(ControlEncoders, MenuPresentedFollowsThePresentation) {
    // The menu is presented from a button inside a visible key window, so the window is set up
    // before the button is asked to present.
    Ref<UIWindow> window = objc::init(UIWindow::alloc(), UIView::sel::initWithFrame, CGRectMake(0, 0, 320, 480));
    window->makeKeyAndVisible();
    Ref<UIButton> button = UIButton::buttonWithType(UIButtonTypeSystem);
    button->setFrame(CGRectMake(10, 10, 100, 40));
    window->addSubview(button);
    Ref<UIAction> one = UIAction::action("One"_ns, nil, nil, [](UIAction*) {});
    Ref<UIMenu> menu = UIMenu::menu("Menu"_ns, NSArray::of(one));
    objc::send(button.get(), UIButton::sel::setMenu, menu.get());
    // Checked before presenting, so the later "1" is known to come from the presentation.
    EXPECT_EQ(text(value(button.get(), "kztControlIsMenuPresented")), "0");
    objc::send(button.get(), UIControl::sel::_presentMenuAtLocation, CGPointMake(5, 5));
    EXPECT_EQ(text(value(button.get(), "kztControlIsMenuPresented")), "1");
    // The class's own method and the encoded value must agree.
    EXPECT_TRUE(objc::send(button.get(), UIControl_KZT::sel::kzt_isMenuPresented));
    // Takes the window off the screen again, so that it does not remain visible for the tests that
    // follow.
    window->setHidden(true);
}

// One button gains a title, an attributed title, an image, a menu and insets in turn. The entries
// are read after each step, so every value is tied to the change that caused it.
TEST(ControlEncoders, ButtonValuesFollowItsContent) {
    Ref<UIButton> button = UIButton::buttonWithType(UIButtonTypeCustom);
    button->setFrame(CGRectMake(0, 0, 120, 40));
    // Neither title nor image nor menu: none of the three.
    EXPECT_FALSE(value(button.get(), "kztButtonSystemLabel"));
    EXPECT_FALSE(value(button.get(), "kztButtonSystemImageView"));
    EXPECT_FALSE(value(button.get(), "kztMenuObjectID"));

    button->setTitle("Go"_ns, UIControlStateNormal);
    // The value is the label object itself, not a copy or its text, hence the comparison by
    // identity.
    EXPECT_TRUE(same(value(button.get(), "kztButtonSystemLabel"), button->titleLabel()));
    EXPECT_FALSE(value(button.get(), "kztButtonSystemImageView"));
    // A plain title is no attributed title: the encoding of nothing.
    EXPECT_EQ(text(value(button.get(), "kztCurrentAttributedTitleEncodedString")), "[]");
    // The attributed title replaces the "[]" answered a moment ago for the plain one.
    Ref<NSAttributedString> styled = NSAttributedString::attributedString("Styled"_ns);
    objc::send(button.get(), UIButton::sel::setAttributedTitle_forState, styled.get(), (unsigned long)UIControlStateNormal);
    EXPECT_EQ(decodedText(value(button.get(), "kztCurrentAttributedTitleEncodedString")), "Styled");

    button->setImage(encodersSolid(255, 0, 0), UIControlStateNormal);
    EXPECT_TRUE(same(value(button.get(), "kztButtonSystemImageView"), button->imageView()));

    Ref<UIMenu> menu = UIMenu::menu("M"_ns, NSArray::array());
    objc::send(button.get(), UIButton::sel::setMenu, menu.get());
    // A menu is reported by its identifier, the text of its address, and not as an object like the
    // label and the image view.
    EXPECT_EQ(text(value(button.get(), "kztMenuObjectID")), objc::pointerText(menu.get()));

    // Four different numbers in the order top, left, bottom, right, so that swapped edges would
    // show: right must come back as 4.
    objc::send(button.get(), UIButton::sel::setTitleEdgeInsets, UIEdgeInsets{1, 2, 3, 4});
    Ref<NSValue> insets = objc::dyn<NSValue>(value(button.get(), "kztTitleEdgeInsets"));
    ASSERT_TRUE(insets);
    // The type string describes a structure of four doubles. It is checked before the bytes are
    // read as UIEdgeInsets.
    EXPECT_STREQ(insets->objCType(), "{UIEdgeInsets=dddd}");
    EXPECT_EQ(insets->value<UIEdgeInsets>().right, 4);

    Ref<NSArray> light = objc::send(UIButton::class_(), PS::kzt_lightweightPropertyDescriptions);
    std::vector<std::string> l = names(light);
    // Guards the range taken below, which reads two elements from the front.
    ASSERT_GE(l.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(l.begin(), l.begin() + 2),
              (std::vector<std::string>{"kztTitleEdgeInsets", "kztImageEdgeInsets"}));
}

TEST(ControlEncoders, NamesMadeAtRunTimeAreNotTheListsNames) {
    // Values are matched by identity with the list's constants: the same characters made anew are
    // handed down to the view root, which does not know them.
    Ref<UIButton> button = UIButton::buttonWithType(UIButtonTypeSystem);
    button->setTitle("Go"_ns, UIControlStateNormal);
    // Passing a std::string builds a new NSString with equal characters, which is what the test
    // needs; the constant from the list would be recognised.
    Ref<NSString> anew = NSStr(std::string("kztButtonSystemLabel"));
    EXPECT_FALSE(Ref<NSObject>(
        objc::send(UIButton::class_(), PS::kzt_valueForPropertyWithName_onObject, anew.get(), static_cast<id>(button.get()))));
}

// ---------------------------------------------------------------------------------------------
// Sliders, steppers, page controls.

TEST(ControlEncoders, SliderStepperAndPageControlValues) {
    Ref<UISlider> slider = make<UISlider>();
    // No track colours: no colour, while the two flags are still answered.
    EXPECT_FALSE(value(slider.get(), "kztTrackColor"));
    EXPECT_EQ(text(value(slider.get(), "kztTrackIsArtworkBased")), "0");
    slider->setMaximumTrackTintColor(UIColor::blueColor());
    Ref<UIColor> blue = UIColor::blueColor();
    EXPECT_TRUE(same(value(slider.get(), "kztTrackColor"), blue));
    Ref<UIColor> red = UIColor::redColor();
    slider->setMinimumTrackTintColor(red);
    EXPECT_TRUE(same(value(slider.get(), "kztTrackColor"), red)) << "the first colour of the list";
    // Tint colours do not count as artwork. The thumb's flag changes only when an image is set for
    // it.
    EXPECT_EQ(text(value(slider.get(), "kztTrackIsArtworkBased")), "0");
    EXPECT_EQ(text(value(slider.get(), "kztThumbIsArtworkBased")), "0");
    slider->setThumbImage(encodersSolid(0, 0, 255), UIControlStateNormal);
    EXPECT_EQ(text(value(slider.get(), "kztThumbIsArtworkBased")), "1");

    Ref<UIStepper> stepper = make<UIStepper>();
    // A table with no images has no value at all, which differs from an attributed title's "[]"
    // for nothing.
    EXPECT_FALSE(value(stepper.get(), "kztIncrementImagesEncodedString"));
    EXPECT_FALSE(value(stepper.get(), "kztDecrementImagesEncodedString"));
    EXPECT_FALSE(value(stepper.get(), "kztBackgroundImagesEncodedString"));
    stepper->setIncrementImage(encodersSolid(0, 255, 0), UIControlStateNormal);
    std::string encoded = text(value(stepper.get(), "kztIncrementImagesEncodedString"));
    nlohmann::json records = nlohmann::json::parse(encoded, nullptr, false);
    // The type and size are checked before the first record is read, and the encoded text is
    // printed if either is wrong.
    ASSERT_TRUE(records.is_array()) << encoded;
    ASSERT_EQ(records.size(), 1u) << encoded;
    // The state is stored as a string, so its JSON form includes the quotation marks.
    EXPECT_EQ(records[0]["state"].dump(), "\"0\"") << encoded;
    // Setting one table must not make a value appear in another.
    EXPECT_FALSE(value(stepper.get(), "kztDecrementImagesEncodedString"));

    Ref<UIPageControl> pages = make<UIPageControl>();
    pages->setBackgroundStyle(2);
    EXPECT_EQ(text(value(pages.get(), "kztBackgroundStyle")), "2");
}

// ---------------------------------------------------------------------------------------------
// Text fields and labels.

std::vector<std::string> resultNames(UITextField* field) {
    return names(Ref<NSArray>(objc::send(field, PS::kzt_instanceMethodsResultsDescriptions)));
}

// Either cls or late names the class. When late is set, cls is null and must not be used.
struct ResultsCase {
    const char* what;
    Class cls;
    std::vector<std::string> expected;
    // A function, so that the class is created when the case runs. Calling it while the table is
    // built would defeat the purpose of the row.
    Class (*late)() = nullptr;  // made when the case runs (after the library's load), in place of cls
};

// A field subclass made after load, which the recorder never saw, with its own text rectangle.
Class lateTextRectClass() {
    static Class cls = [] {
        Class c = objc::objc_allocateClassPair(UITextField::class_(), "KZTEncLateTextRectField");
        objc::addMethod(c, TF::textRectForBounds, [](UITextField*, CGRect b) { return CGRectInset(b, 2, 2); });
        objc::objc_registerClassPair(c);
        return c;
    }();
    return cls;
}

// The same without a method of its own.
Class latePlainClass() {
    static Class cls = [] {
        Class c = objc::objc_allocateClassPair(UITextField::class_(), "KZTEncLatePlainField");
        objc::objc_registerClassPair(c);
        return c;
    }();
    return cls;
}

// Compare the two subclasses without overrides. The one present at load was given its own
// recorder, which makes its text rectangle differ from the base and be reported. The one made
// later shares the field's recorder and reports nothing. Entries for other rectangles follow the
// record when the class overrides them.
const ResultsCase kResultsCases[] = {
    {"a plain field reports nothing", UITextField::class_(), {}},
    {"a plain search field reports nothing", UISearchTextField::class_(), {}},
    {"a subclass overriding nothing reports the record of the recorder it was given", KZTEncPlainSubclassField::class_(),
     {"kztTextRectData"}},
    {"a subclass overriding the placeholder reports the record and the placeholder", KZTEncPlaceholderField::class_(),
     {"kztTextRectData", "kztPlaceholderRectForBounds"}},
    {"a subclass overriding the text rectangle reports the record", KZTEncInsetField::class_(), {"kztTextRectData"}},
    {"a subclass of that subclass reports the inherited override", KZTEncInsetChildField::class_(), {"kztTextRectData"}},
    {"a search subclass is judged against the search field", KZTEncSearchField::class_(),
     {"kztTextRectData", "kztClearButtonRectForBounds"}},
    {"a subclass made after load with its own text rectangle reports the record", nullptr, {"kztTextRectData"}, lateTextRectClass},
    {"a subclass made after load without one inherits the field's own recorder and reports nothing", nullptr, {}, latePlainClass},
};

class TextFieldResults : public ::testing::TestWithParam<ResultsCase> {};

TEST_P(TextFieldResults, ListWhatTheClassOverrides) {
    const ResultsCase& c = GetParam();
    // Picks the late class when the row has one, before cls is looked at.
    Ref<UITextField> field = makeField(c.late ? c.late() : c.cls);
    EXPECT_EQ(resultNames(field.get()), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, TextFieldResults, ::testing::ValuesIn(kResultsCases), test_support::NameFromWhat());

TEST(TextFieldEncoder, ResultValuesAreTheAnswersForTheCurrentBounds) {
    // The frame starts at (5, 5) but the bounds at zero. The expected {3, 3, 94, 24} therefore
    // also shows that the bounds were passed.
    Ref<UITextField> field = makeField(KZTEncPlaceholderField::class_(), CGRectMake(5, 5, 100, 30));
    Ref<NSArray> results = objc::send(field.get(), PS::kzt_instanceMethodsResultsDescriptions);
    ASSERT_EQ(results->count(), 2u);
    // The record comes first and the placeholder second; the size check above makes both positions
    // valid.
    auto* placeholder = results->at<NSDictionary>(1);
    Ref<NSValue> rect = objc::dyn<NSValue>(placeholder->objectForKey(KZTPropertyValueKey));
    ASSERT_TRUE(rect);
    EXPECT_STREQ(rect->objCType(), "{CGRect={CGPoint=dd}{CGSize=dd}}");
    EXPECT_TRUE(CGRectEqualToRect(rect->value<CGRect>(), CGRectMake(3, 3, 94, 24)));
    // The record is copied, not the live dictionary.
    Ref<UITextField> inset = makeField(KZTEncInsetField::class_(), CGRectMake(5, 5, 100, 30));
    // Puts an entry for these bounds into the record before the results are asked for. The size is
    // that of the field, so a query for its bounds would not add a second key.
    objc::send(inset.get(), TF::textRectForBounds, CGRectMake(0, 0, 100, 30));
    Ref<NSArray> insetResults = objc::send(inset.get(), PS::kzt_instanceMethodsResultsDescriptions);
    ASSERT_EQ(insetResults->count(), 1u);
    auto* data = insetResults->at<NSDictionary>(0);
    Ref<NSDictionary> copied = objc::dyn<NSDictionary>(data->objectForKey(KZTPropertyValueKey));
    ASSERT_TRUE(copied);
    EXPECT_EQ(copied->count(), 1u);
    Ref<NSMutableDictionary> live = objc::send(inset.get(), UITextField_KZT::sel::kzt_textRectForBounds);
    // Both dictionaries have the same entry at this point, so identity is what tells the copy from
    // the original.
    EXPECT_FALSE(same(live, copied));
    // A new width makes a new key. The live record grows, and a shared dictionary would then show
    // two entries.
    objc::send(inset.get(), TF::textRectForBounds, CGRectMake(0, 0, 120, 30));
    EXPECT_EQ(copied->count(), 1u) << "a later answer does not reach the reported copy";
}

// The record maps the text of the bounds to the text of the rectangle returned. The loop covers a
// class whose answer is the base one and a class that changes it.
TEST(TextFieldEncoder, TheRecordHoldsWhatTheCallerReceived) {
    CGRect bounds = CGRectMake(0, 0, 200, 40);
    for (Class cls : {UITextField::class_(), KZTEncInsetField::class_()}) {
        SCOPED_TRACE(objc::class_getName(cls));
        Ref<UITextField> field = makeField(cls);
        CGRect answer = objc::send(field.get(), TF::textRectForBounds, bounds);
        // The bounds are the key, so a repeated question replaces its entry and the count stays at
        // 1.
        objc::send(field.get(), TF::textRectForBounds, bounds);  // the same bounds again: still one entry
        Ref<NSMutableDictionary> record = objc::send(field.get(), UITextField_KZT::sel::kzt_textRectForBounds);
        ASSERT_EQ(record->count(), 1u);
        // Compared as text, since that is how both key and value are stored.
        EXPECT_EQ(text(record->objectForKey(NSStringFromCGRect(bounds))), NSStringFromCGRect(answer)->utf8());
        objc::send(field.get(), TF::textRectForBounds, CGRectMake(0, 0, 300, 40));
        EXPECT_EQ(record->count(), 2u);
    }
    // The subclass's answer is its inset of the base answer, and that is what is kept.
    Ref<UITextField> base = makeField(UITextField::class_());
    // The subclass's method calls the superclass's on its way, so two answers arise for the same
    // bounds. The record must end up with the outer one, 20 points narrower than the base answer.
    Ref<UITextField> inset = makeField(KZTEncInsetField::class_());
    CGRect b = objc::send(base.get(), TF::textRectForBounds, bounds);
    objc::send(inset.get(), TF::textRectForBounds, bounds);
    Ref<NSMutableDictionary> record = objc::send(inset.get(), UITextField_KZT::sel::kzt_textRectForBounds);
    EXPECT_EQ(text(record->objectForKey(NSStringFromCGRect(bounds))), NSStringFromCGRect(CGRectInset(b, 10, 0))->utf8());
}

// Asks about ten more widths than the record may hold. The count must stop at the capacity, and
// the newest key must still be there.
TEST(TextFieldEncoder, TheRecordKeepsTheLatestBoundsOnly) {
    Ref<UITextField> field = makeField(UITextField::class_());
    // Widths start at 100 and grow by one, so each call has a new key and none merely replaces an
    // earlier entry.
    for (unsigned long i = 0; i < KZTTextRectRecordCapacity + 10; ++i)
        objc::send(field.get(), TF::textRectForBounds, CGRectMake(0, 0, 100 + double(i), 40));
    Ref<NSMutableDictionary> record = objc::send(field.get(), UITextField_KZT::sel::kzt_textRectForBounds);
    EXPECT_EQ(record->count(), KZTTextRectRecordCapacity);
    // The loop's last index is the capacity plus 9, which makes this the width asked for last.
    double latest = 100 + double(KZTTextRectRecordCapacity + 9);
    EXPECT_TRUE(record->objectForKey(NSStringFromCGRect(CGRectMake(0, 0, latest, 40))));
}

TEST(TextFieldEncoder, SideViewsTextAndLightweightList) {
    Ref<UITextField> field = makeField(UITextField::class_());
    // Without a left view the frame is a zero rectangle and not a missing value.
    Ref<NSValue> left = objc::dyn<NSValue>(value(field.get(), "kztLeftViewFrame"));
    ASSERT_TRUE(left);
    EXPECT_TRUE(CGRectEqualToRect(left->value<CGRect>(), CGRectZero));
    Ref<UIView> side = UIView::alloc()->initWithFrame(CGRectMake(0, 0, 20, 20));
    field->setLeftView(side);
    field->setLeftViewMode(UITextFieldViewModeAlways);
    // The field places its left view during layout, so the frame is read after that has been done.
    field->layoutIfNeeded();
    Ref<NSValue> placed = objc::dyn<NSValue>(value(field.get(), "kztLeftViewFrame"));
    ASSERT_TRUE(placed);
    // Compares with the view's frame after layout instead of fixed numbers, which leaves the
    // placement to the field.
    EXPECT_TRUE(CGRectEqualToRect(placed->value<CGRect>(), side->frame()));
    EXPECT_EQ(text(value(field.get(), "kztLeftViewMode")), std::to_string(long(UITextFieldViewModeAlways)));
    field->setText("Hello"_ns);
    EXPECT_EQ(decodedText(value(field.get(), "kztAttributedTextEncodedString")), "Hello");

    std::vector<std::string> light = names(Ref<NSArray>(objc::send(UITextField::class_(), PS::kzt_lightweightPropertyDescriptions)));
    ASSERT_GE(light.size(), 2u);
    // The field's two frames are at the end of the lightweight list, whereas the button's insets
    // are at the front of its own.
    EXPECT_EQ(std::vector<std::string>(light.end() - 2, light.end()),
              (std::vector<std::string>{"kztLeftViewFrame", "kztRightViewFrame"}));
}

// The style is a property of how the font was made. A font created by name and size has none, so
// the entry then has no value even though the label's text is unchanged.
TEST(LabelEncoder, TextStyleComesFromTheFontsUsage) {
    Ref<UILabel> label = make<UILabel>();
    label->setText("Hi"_ns);
    label->setFont(UIFont::preferredFontForTextStyle("UICTFontTextStyleHeadline"_ns));
    EXPECT_EQ(text(value(label.get(), "kztLabelTextStyle")), "UICTFontTextStyleHeadline");
    EXPECT_EQ(decodedText(value(label.get(), "kztAttributedText")), "Hi");
    label->setFont(UIFont::fontWithName("Helvetica"_ns, 12));
    EXPECT_FALSE(value(label.get(), "kztLabelTextStyle"));
}

// ---------------------------------------------------------------------------------------------
// Menu elements.

struct ElementCase {
    const char* what;
    Ref<UIMenuElement> (*make)();
    const char* className;
};

// The rows go through different initialisers and factory methods, including a menu derived from
// another and an action from plain init. Each must leave the element registered, however its
// creation is routed.
const ElementCase kElementCases[] = {
    {"a menu with title and children", [] { return Ref<UIMenuElement>(UIMenu::menu("M"_ns, NSArray::array())); }, "UIMenu"},
    {"a menu with children only",
     [] { return Ref<UIMenuElement>(objc::send(UIMenu::class_(), UIMenu::sel::menuWithChildren, Ref<NSArray>(NSArray::array()))); },
     "UIMenu"},
    {"a menu made by replacing children",
     [] {
         // The menu returned is the one made by replacing the children; the original is released
         // when the function ends.
         Ref<UIMenu> m = UIMenu::menu("M"_ns, NSArray::array());
         return Ref<UIMenuElement>(objc::send(m.get(), UIMenu::sel::menuByReplacingChildren, Ref<NSArray>(NSArray::array())));
     },
     "UIMenu"},
    {"an action with a handler only",
     [] { return Ref<UIMenuElement>(objc::send(UIAction::class_(), UIAction::sel::actionWithHandler, UIActionHandler([](UIAction*) {}))); },
     "UIAction"},
    {"an action with a title", [] { return Ref<UIMenuElement>(UIAction::action("A"_ns, nil, nil, [](UIAction*) {})); }, "UIAction"},
    {"an action made with plain init",
     [] { return objc::ref_cast<UIMenuElement>(Ref<objc_object>(objc::newInstance(UIAction::class_()))); }, "UIAction"},
    {"a command", [] { return Ref<UIMenuElement>(UICommand::command("C"_ns, nil, objc::sel_registerName("copy:"), nil)); },
     "UICommand"},
};

class MenuElementRegistration : public ::testing::TestWithParam<ElementCase> {};

// Being registered is checked first, then the number of answers to one real notification. A
// creation path that registered at two levels would pass the first check and fail the second with
// a count of 2.
TEST_P(MenuElementRegistration, EveryInitialiserRegistersTheElementOnce) {
    const ElementCase& c = GetParam();
    Ref<UIMenuElement> element = c.make();
    ASSERT_TRUE(element);
    EXPECT_TRUE(registered(element.get()));
    Ref<KZTEncSerializeCounter> counter = KZTEncSerializeCounter::new_();
    // The counter travels as the notification's object, where the observers expect the receiver of
    // their serialize call.
    NSNotificationCenter::defaultCenter()->postNotificationName(KZTDumpTriggeredNotification, counter.get());
    EXPECT_EQ(counter->answered[element.get()], 1);
    EXPECT_EQ(text(value(element.get(), "kztMenuElementClassName")), c.className);
}

INSTANTIATE_TEST_SUITE_P(Table, MenuElementRegistration, ::testing::ValuesIn(kElementCases), test_support::NameFromWhat());

// Action a has every optional part set and b has none, so each entry can be checked with and
// without a value. The menu must report both children in order.
TEST(MenuElementEncoders, AMenuListsItsChildrenByIdentifier) {
    Ref<UIAction> a = UIAction::action("First"_ns, "sub"_ns, encodersSolid(1, 2, 3), "first.id"_ns, "Discover"_ns, 1, 1, [](UIAction*) {});
    Ref<UIAction> b = UIAction::action("Second"_ns, nil, nil, [](UIAction*) {});
    Ref<UIMenu> menu = UIMenu::menu("Menu"_ns, nil, nil, "menu.id"_ns, 1, NSArray::of(a, b));
    Ref<NSArray> children = objc::dyn<NSArray>(value(menu.get(), "kztMenuChildren"));
    // Children and subtitles are reported from system version 15 on. Below that the entry must
    // have no value rather than an empty list.
    if (KZTSystemVersionAtLeast(15)) {
        ASSERT_TRUE(children);
        std::vector<std::string> ids;
        for (auto* s : children->of<NSString>()) ids.push_back(s->utf8());
        EXPECT_EQ(ids, (std::vector<std::string>{objc::pointerText(a.get()), objc::pointerText(b.get())}));
        EXPECT_EQ(text(value(a.get(), "kztMenuElementSubtitle")), "sub");
    } else {
        EXPECT_FALSE(children);
    }
    // The preferred element size needs version 16, so a system at 15 has children to report but no
    // size.
    if (KZTSystemVersionAtLeast(16))
        EXPECT_EQ(text(value(menu.get(), "kztMenuPreferredElementSize")), std::to_string(menu->preferredElementSize()));
    else
        EXPECT_FALSE(value(menu.get(), "kztMenuPreferredElementSize"));
    EXPECT_EQ(text(value(menu.get(), "kztMenuIdentifier")), "menu.id");
    EXPECT_EQ(text(value(menu.get(), "kztMenuOptions")), "1");
    EXPECT_EQ(text(value(a.get(), "kztMenuElementTitle")), "First");
    EXPECT_TRUE(objc::dyn<UIImage>(value(a.get(), "kztMenuElementImage")));
    EXPECT_FALSE(value(b.get(), "kztMenuElementImage"));
    EXPECT_EQ(text(value(a.get(), "kztMenuActionIdentifier")), "first.id");
    EXPECT_EQ(text(value(a.get(), "kztMenuActionDiscoverabilityTitle")), "Discover");
    EXPECT_EQ(text(value(a.get(), "kztMenuActionAttributes")), "1");
    EXPECT_EQ(text(value(a.get(), "kztMenuActionState")), "1");

    Ref<UICommand> command = UICommand::command("Copy"_ns, nil, objc::sel_registerName("copy:"), nil);
    command->setDiscoverabilityTitle("Copy it"_ns);
    command->setAttributes(4);
    // A negative state shows that the number keeps its sign on the way to its text.
    command->setState(-1);
    EXPECT_EQ(text(value(command.get(), "kztMenuCommandDiscoverabilityTitle")), "Copy it");
    EXPECT_EQ(text(value(command.get(), "kztMenuCommandAttributes")), "4");
    EXPECT_EQ(text(value(command.get(), "kztMenuCommandState")), "-1");
}

// ---------------------------------------------------------------------------------------------
// Image views.

CGPixelRGBA shownPixel(UIImageView* view) {
    UIGraphicsBeginImageContextWithOptions(CGSizeMake(2, 2), NO, 1);
    view->layer()->renderInContext(UIGraphicsGetCurrentContext());
    // The image must be taken while the context is current, that is, before the call that ends it.
    Ref<UIImage> image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    Ref<CGImage> cg = image->CGImage();
    return CGImageGetPixelRGBA(cg, 1, 1);
}

// Posted without an object, so observers are reached whichever sender they listen for by name
// alone.
void post(NSString* name) { NSNotificationCenter::defaultCenter()->postNotificationName(name, nil); }

// The still image is black and the frames are red, green and blue, so one pixel tells which is
// shown: red 255 is the first frame, blue 255 the last.
TEST(ImageViewFreeze, ACaptureShowsTheLastFrameAndTheAnimationResumesAfterwards) {
    Ref<UIImageView> view = make<UIImageView>(CGRectMake(0, 0, 2, 2));
    Ref<UIImage> d = encodersSolid(0, 0, 0);
    view->setImage(d);
    Ref<NSArray> frames = NSArray::of(encodersSolid(255, 0, 0), encodersSolid(0, 255, 0), encodersSolid(0, 0, 255));
    objc::send(view.get(), UIImageView::sel::setAnimationImages, frames.get());
    view->startAnimating();
    ASSERT_TRUE(view->isAnimating());
    EXPECT_EQ(shownPixel(view.get()).r, 255);  // the first frame

    post(KZTPreCaptureNotification);
    EXPECT_FALSE(view->isAnimating());
    CGPixelRGBA frozen = shownPixel(view.get());
    EXPECT_EQ(frozen.b, 255);  // frame C
    EXPECT_EQ(frozen.r, 0);
    // The view's own image is set aside during the freeze, so it can be put back afterwards.
    EXPECT_TRUE(same(Ref<UIImage>(objc::send(view.get(), UIImageView_KZT::sel::preCaptureCachedImage)), d));
    // A second pre-capture while frozen changes nothing.
    post(KZTPreCaptureNotification);
    // Had the second notification stored the image again, the frozen frame would have replaced the
    // black one and been restored in its place.
    EXPECT_TRUE(same(Ref<UIImage>(objc::send(view.get(), UIImageView_KZT::sel::preCaptureCachedImage)), d));

    post(KZTPostCaptureNotification);
    EXPECT_TRUE(view->isAnimating());
    EXPECT_TRUE(same(view->image(), d));
    // The mark is cleared along with the restore, so a further post-capture finds nothing to do.
    EXPECT_FALSE(objc::send(view.get(), UIImageView_KZT::sel::wasAnimationStoppedInPreCapture));
    // A second post-capture after the restore changes nothing.
    post(KZTPostCaptureNotification);
    EXPECT_TRUE(view->isAnimating());
    view->stopAnimating();
    // Stopping the animation uncovers the view's own image. Its red is 0, while the first frame
    // would give 255.
    EXPECT_EQ(shownPixel(view.get()).r, 0);  // the image D again
}

// The view has animation frames but was never started. Having frames must not be taken for
// animating.
TEST(ImageViewFreeze, AViewThatDoesNotAnimateIsLeftAlone) {
    Ref<UIImageView> view = make<UIImageView>(CGRectMake(0, 0, 2, 2));
    Ref<UIImage> d = encodersSolid(0, 0, 0);
    view->setImage(d);
    Ref<NSArray> frames = NSArray::of(encodersSolid(255, 0, 0));
    objc::send(view.get(), UIImageView::sel::setAnimationImages, frames.get());
    post(KZTPreCaptureNotification);
    EXPECT_TRUE(same(view->image(), d));
    EXPECT_FALSE(Ref<UIImage>(objc::send(view.get(), UIImageView_KZT::sel::preCaptureCachedImage)));
    post(KZTPostCaptureNotification);
    // The restore must not start an animation that the capture did not stop.
    EXPECT_FALSE(view->isAnimating());
    EXPECT_TRUE(same(view->image(), d));
}

// Covers creation with a frame, with an image and with an image plus a highlighted one. Each has
// to register for the dump and for both capture notifications.
TEST(ImageViewEncoder, RenderingModeOnlyWithAnImageAndEveryInitialiserRegisters) {
    Ref<UIImageView> empty = make<UIImageView>();
    EXPECT_FALSE(value(empty.get(), "kztImageRenderingMode"));
    Ref<UIImage> plainImage = encodersSolid(1, 1, 1), otherImage = encodersSolid(2, 2, 2);
    // The mode belongs to the image, not to the view, so a separate template image is made from
    // the plain one.
    Ref<UIImage> templateImage = plainImage->imageWithRenderingMode(UIImageRenderingModeAlwaysTemplate);
    Ref<UIImageView> templ = objc::init(UIImageView::alloc(), UIImageView::sel::initWithImage, templateImage.get());
    EXPECT_EQ(text(value(templ.get(), "kztImageRenderingMode")), std::to_string(long(UIImageRenderingModeAlwaysTemplate)));
    Ref<UIImageView> both = objc::init(UIImageView::alloc(), UIImageView::sel::initWithImage_highlightedImage,
                                       plainImage.get(), otherImage.get());
    // The dump registration comes from the general object encoder, the two capture observers from
    // the view's. They are checked separately because either could be missed by an initialiser.
    for (UIImageView* v : {empty.get(), templ.get(), both.get()}) {
        EXPECT_TRUE(registered(v));
        EXPECT_TRUE(KZTHasObserver(v, UIView_KZT::sel::kzt_preCaptureObserver.sel()));
        EXPECT_TRUE(KZTHasObserver(v, UIView_KZT::sel::kzt_postCaptureObserver.sel()));
    }
}

// ---------------------------------------------------------------------------------------------
// Text views and search fields.

TEST(TextViewEncoder, TextLayoutValuesAndLinkAttributes) {
    Ref<UITextView> view = make<UITextView>(CGRectMake(0, 0, 200, 100));
    view->setText("Words"_ns);
    EXPECT_EQ(decodedText(value(view.get(), "kztAttributedTextEncodedString")), "Words");
    Ref<NSValue> inset = objc::dyn<NSValue>(value(view.get(), "kztTextContainerInset"));
    ASSERT_TRUE(inset);
    EXPECT_STREQ(inset->objCType(), "{UIEdgeInsets=dddd}");
    // The text container's default padding, as nothing here has set it.
    EXPECT_EQ(text(value(view.get(), "kztTextContainerLineFragmentPadding")), "5");
    // No value until attributes are set; after that the entry is a string, not the dictionary
    // itself.
    EXPECT_FALSE(value(view.get(), "kztLinkTextAttributes"));
    Ref<NSDictionary> attributes = NSDictionary::dictionaryWithPairs({{NSForegroundColorAttributeName, UIColor::redColor()}});
    objc::send(view.get(), UITextView::sel::setLinkTextAttributes, attributes.get());
    EXPECT_TRUE(objc::dyn<NSString>(value(view.get(), "kztLinkTextAttributes")));
}

// Tokens are filtered by text: one without any produces no record, and if no record remains the
// entry has no value at all.
TEST(SearchFieldEncoder, TokensWithTextBecomeRecordsInOrder) {
    Ref<UISearchTextField> field = make<UISearchTextField>();
    EXPECT_FALSE(value(field.get(), "kztSearchTextFieldTokens"));
    EXPECT_FALSE(value(field.get(), "kztSearchTextFieldTokenBackgroundColor"));
    // This blank token stays at position 0 throughout, so the later ones go in at 1 and 2.
    field->insertToken(UISearchToken::token(nil, nil), 0);
    EXPECT_FALSE(value(field.get(), "kztSearchTextFieldTokens"));  // no token with text
    field->insertToken(UISearchToken::token(encodersSolid(9, 9, 9), "first"_ns), 1);
    field->insertToken(UISearchToken::token(nil, "second"_ns), 2);
    field->setTokenBackgroundColor(UIColor::blueColor());
    Ref<NSArray> records = objc::dyn<NSArray>(value(field.get(), "kztSearchTextFieldTokens"));
    ASSERT_TRUE(records);
    // Three tokens but two records: the blank one is skipped without leaving a gap, and the others
    // keep their order.
    ASSERT_EQ(records->count(), 2u);
    auto* first = records->at<NSDictionary>(0);
    auto* second = records->at<NSDictionary>(1);
    EXPECT_EQ(text(first->objectForKey("kztSearchFieldTokenText"_ns)), "first");
    // The image is stored as a nested dictionary and not as an image object.
    EXPECT_TRUE(objc::dyn<NSDictionary>(first->objectForKey("kztSearchFieldTokenImage"_ns)));
    EXPECT_EQ(text(second->objectForKey("kztSearchFieldTokenText"_ns)), "second");
    // A token without an image has its text as the single key; no empty image entry is added.
    EXPECT_EQ(second->count(), 1u);
    EXPECT_TRUE(objc::dyn<UIColor>(value(field.get(), "kztSearchTextFieldTokenBackgroundColor")));
}

}  // namespace
