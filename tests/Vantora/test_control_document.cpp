// The supplementary document of a screen holding one of each control, text input, image view and
// menu element: every entry of their encoders is written under the object's identifier, with its
// value where the object has one, as python3's JSON reader finds them.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Documents/KZTSupplementaryDumper.h"
#include "Documents/ZvViewHierarchyDumper.h"
#include "DumpTestSupport.h"
#include "Foundation/NSAttributedString.h"
#include "UIKit/UIActivityIndicatorView.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIFont.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UIMenu.h"
#include "UIKit/UIPageControl.h"
#include "UIKit/UISearchTextField.h"
#include "UIKit/UISegmentedControl.h"
#include "UIKit/UISlider.h"
#include "UIKit/UIStepper.h"
#include "UIKit/UISwitch.h"
#include "UIKit/UITextField.h"
#include "UIKit/UITextView.h"

// A field that places its placeholder itself: its instance results join its entries.
class KZTDocPlaceholderField : public UITextField {
    // Takes part in the document test below to show that a subclass's overrides add entries which
    // a plain text field lacks.
    OBJC_CLASS(KZTDocPlaceholderField, UITextField)
};
OBJC_IMPLEMENTATION(KZTDocPlaceholderField) {
    // Answers from the bounds alone: for a field of 110 by 30 the result is {4, 4, 102, 22}.
    // Having the override makes the field report kztPlaceholderRectForBounds.
    objc::addMethod(cls, UITextField::sel::placeholderRectForBounds, [](KZTDocPlaceholderField*, CGRect b) { return CGRectInset(b, 4, 4); });
}

namespace {

using dump_test::FixtureWindow;
using dump_test::ScratchFolder;

// Builds an opaque image of one colour. The loop count has to match the 2 by 2 size: four pixels
// of four bytes give the 16 bytes handed over.
Ref<UIImage> solid(uint8_t r, uint8_t g, uint8_t b) {
    std::vector<uint8_t> rgba;
    for (int i = 0; i < 4; ++i) rgba.insert(rgba.end(), {r, g, b, 255});
    Ref image = CGImageCreateWithRGBA8(2, 2, rgba.data(), true);
    return UIImage::imageWithCGImage(image, 1);
}

// Allocates through the runtime and sends initWithFrame as a message, so the class's own
// initialiser runs. The parent holds the view as well as the returned reference.
template <class V>
Ref<V> place(UIView* parent, CGRect frame) {
    Ref<V> view = objc::ref_cast<V>(objc::send(objc::allocInstance(V::class_()), UIView::sel::initWithFrame, frame));
    parent->addSubview(view);
    return view;
}

// Builds the screen, dumps it to a JSON file, then lets Python list what was written for each
// object. The setup decides which entries carry a value: anything left unset below shows up with a
// trailing "-" in the expected text.
TEST(ControlsDocument, EveryEncoderEntryIsWrittenUnderItsObject) {
    FixtureWindow fixture;
    UIView* root = fixture.controller->view();

    // Has an identifier and a discoverability title but no subtitle or image, so exactly those
    // last two are expected without a value.
    Ref<UIAction> action = UIAction::action("Share"_ns, nil, nil, "share.id"_ns, "Share it"_ns, 0, 1, [](UIAction*) {});
    // Its discoverability title is left unset, unlike the action's, which is why that entry ends
    // in "-" for the command.
    Ref<UICommand> command = UICommand::command("Copy"_ns, nil, objc::sel_registerName("copy:"), nil);
    // The order of the children matters, because the script compares kztMenuChildren with the
    // identifiers of the action and the command in this order.
    Ref<UIMenu> menu = UIMenu::menu("Actions"_ns, nil, nil, "menu.id"_ns, 0, NSArray::of(action, command));

    Ref<UIButton> button = UIButton::buttonWithType(UIButtonTypeSystem);
    button->setFrame(CGRectMake(0, 0, 80, 30));
    button->setTitle("Go"_ns, UIControlStateNormal);
    // Links the button to the menu. The script checks that the button's kztMenuObjectID is the
    // identifier under which the menu itself is written.
    objc::send(button.get(), UIButton::sel::setMenu, menu.get());
    root->addSubview(button);
    Ref<UISlider> slider = place<UISlider>(root, CGRectMake(0, 30, 100, 30));
    slider->setMinimumTrackTintColor(UIColor::redColor());
    Ref<UIStepper> stepper = place<UIStepper>(root, CGRectMake(0, 60, 94, 32));
    // Sets one of the stepper's three image tables. The background and decrement tables stay empty
    // and are written without a value.
    stepper->setIncrementImage(solid(0, 200, 0), UIControlStateNormal);
    Ref<UIPageControl> pages = place<UIPageControl>(root, CGRectMake(0, 92, 100, 20));
    pages->setNumberOfPages(3);
    Ref<UISwitch> toggle = place<UISwitch>(root, CGRectMake(0, 112, 51, 31));
    Ref<UISegmentedControl> segments = UISegmentedControl::withItems(NSArray::of("One"_ns, "Two"_ns));
    segments->setFrame(CGRectMake(0, 143, 100, 30));
    root->addSubview(segments);
    // The second segment, expected in the document as index 1.
    segments->setSelectedSegmentIndex(1);
    // Expected as the colour components [1, 0, 0, 1].
    segments->setSelectedSegmentTintColor(UIColor::redColor());
    Ref<NSDictionary> blue = NSDictionary::dictionaryWithPairs({{NSForegroundColorAttributeName, UIColor::blueColor()}});
    // Two states get attributes, so the encoded table must hold exactly two records, for states 0
    // and 4.
    for (unsigned long state : {UIControlStateNormal, UIControlStateSelected})
        objc::send(segments.get(), UISegmentedControl::sel::setTitleTextAttributes_forState, blue.get(), state);
    Ref<UIActivityIndicatorView> spinner = place<UIActivityIndicatorView>(root, CGRectMake(0, 173, 20, 20));
    Ref<UITextField> field = place<UITextField>(root, CGRectMake(0, 193, 110, 30));
    field->setText("Typed"_ns);
    // Gives the field a left view to report. The other fields have none, yet their left view frame
    // is still written with a value.
    Ref<UIView> side = UIView::alloc()->initWithFrame(CGRectMake(0, 0, 10, 10));
    field->setLeftView(side);
    field->setLeftViewMode(UITextFieldViewModeAlways);
    // Held as a plain UITextField; the extra entries come from its runtime class, not from the
    // type of this reference.
    Ref<UITextField> placeholderField = objc::ref_cast<UITextField>(place<KZTDocPlaceholderField>(root, CGRectMake(0, 0, 110, 30)));
    Ref<UISearchTextField> search = place<UISearchTextField>(root, CGRectMake(0, 0, 110, 30));
    // A token with text is needed for kztSearchTextFieldTokens to have a value. No token
    // background colour is set, so that entry has none.
    search->insertToken(UISearchToken::token(nil, "token"_ns), 0);
    Ref<UIImageView> image = place<UIImageView>(root, CGRectMake(0, 0, 10, 10));
    Ref<UIImage> templateImage = solid(1, 1, 1)->imageWithRenderingMode(UIImageRenderingModeAlwaysTemplate);
    image->setImage(templateImage);
    Ref<UITextView> text = place<UITextView>(root, CGRectMake(0, 0, 110, 60));
    text->setText("Words"_ns);
    // The label's text style is read from its font, so the font must be one made for a style.
    fixture.label->setFont(UIFont::preferredFontForTextStyle("UICTFontTextStyleBody"_ns));
    // Carries out pending layout before the dump, so that the frames written are the final ones.
    fixture.window->layoutIfNeeded();

    // Called for its effect of creating the shared hierarchy dumper before the supplementary one
    // runs; the result is not used.
    ZvViewHierarchyDumper::sharedDumper();
    ScratchFolder folder;
    Ref<NSError> error;
    // Fatal on failure, because the script below has nothing to read without the file.
    ASSERT_TRUE(KZTSupplementaryDumper::sharedDumper()->dumpSupplementaryPropertiesToURL(
        folder.url()->URLByAppendingPathComponent("supplementary.json"), &error));

    // Each object with the entries its own encoders add, in list order.
    const std::vector<std::pair<std::string, id>> objects = {
        {"button", button.get()},       {"slider", slider.get()},   {"stepper", stepper.get()},
        {"pages", pages.get()},         {"switch", toggle.get()},   {"segments", segments.get()},
        {"spinner", spinner.get()},     {"field", field.get()},     {"placeholderField", placeholderField.get()},
        {"search", search.get()},       {"image", image.get()},     {"text", text.get()},
        {"label", fixture.label.get()}, {"menu", menu.get()},       {"action", action.get()},
        {"command", command.get()},
    };
    // The objects go to Python as a list of name and identifier pairs. Their order is part of the
    // test: the script takes the button as OBJECTS[0] and the segments as OBJECTS[5], and the
    // expected lines follow the same order. The references above keep the objects alive, so the
    // identifiers stay unique.
    std::string table = "OBJECTS = [\n";
    for (auto& [name, object] : objects) table += "  ('" + name + "', '" + objc::pointerText(object) + "'),\n";
    table += "]\nMENU = '" + objc::pointerText(menu.get()) + "'\nCHILDREN = ['" + objc::pointerText(action.get()) + "', '" +
             objc::pointerText(command.get()) + "']\n";
    // Keys have the form identifier.property and are split at the first dot. The OWN prefixes keep
    // the entries of the encoders under test and drop those inherited from the view, whose names
    // start otherwise. An entry without propertyValue gets a "-". Python keeps the file's order of
    // keys, so the order of writing is checked too. The prints after the loop look at values: the
    // menu's children, the segmented control's settings and the button's link to its menu.
    std::string script = R"PY(
import json
d = json.load(open(FILE + '/supplementary.json'))
vals = d['topLevelPropertyDescriptions']
OWN = ('kztControl', 'kztCurrentAttributed', 'kztMenu', 'kztButton', 'kztTitleEdge', 'kztImageEdge', 'kztTrack',
       'kztThumb', 'kztBackground', 'kztIncrement', 'kztDecrement', 'kztAttributed', 'kztLeftView', 'kztRightView',
       'kztSearch', 'kztImageRendering', 'kztTextContainer', 'kztUsesStandard', 'kztLinkText', 'kztLabel',
       'kztTextRect', 'kztPlaceholderRect', 'kztSelectedSegment', 'kztDivider', 'kztTitleTextAttributes')
for name, oid in OBJECTS:
    entries = []
    for key, entry in vals.items():
        obj, prop = key.split('.', 1)
        if obj != oid or not prop.startswith(OWN):
            continue
        assert entry['propertyName'] == prop, (key, entry)
        entries.append(prop + ('' if 'propertyValue' in entry else '-'))
    print(name + ': ' + ' '.join(entries))
print(vals[MENU + '.kztMenuChildren'].get('propertyValue') == CHILDREN)
seg = OBJECTS[5][1] + '.'
print(vals[seg + 'kztSelectedSegmentIndex']['propertyValue'], vals[seg + 'kztSelectedSegmentTintColor']['propertyValue'],
      json.loads(vals[seg + 'kztBackgroundImagesEncodedString']['propertyValue']),
      json.loads(vals[seg + 'kztDividerImagesEncodedString']['propertyValue']),
      sorted(e['state'] for e in json.loads(vals[seg + 'kztTitleTextAttributesEncodedString']['propertyValue'])),
      all(e.get('encodedAttributedString') for e in json.loads(vals[seg + 'kztTitleTextAttributesEncodedString']['propertyValue'])))
print(vals[OBJECTS[0][1] + '.kztMenuObjectID']['propertyValue'] == MENU)
)PY";
    // The table goes in front, since the script uses OBJECTS, MENU and CHILDREN. FILE is defined
    // in neither part and has to be supplied by the helper along with the folder.
    std::string out = dump_test::pythonOnFile(folder.path, table + script);
    // A trailing "-": written without a value (the object has none).
    EXPECT_EQ(out,
              "button: kztCurrentAttributedTitleEncodedString kztMenuObjectID kztButtonSystemImageView- kztButtonSystemLabel "
              "kztTitleEdgeInsets kztImageEdgeInsets kztControlIsMenuPresented\n"
              "slider: kztControlIsMenuPresented kztTrackColor kztTrackIsArtworkBased kztThumbIsArtworkBased\n"
              "stepper: kztControlIsMenuPresented kztBackgroundImagesEncodedString- kztIncrementImagesEncodedString "
              "kztDecrementImagesEncodedString-\n"
              "pages: kztControlIsMenuPresented kztBackgroundStyle\n"
              "switch: kztControlIsMenuPresented\n"
              "segments: kztControlIsMenuPresented kztSelectedSegmentIndex kztSelectedSegmentTintColor "
              "kztBackgroundImagesEncodedString kztDividerImagesEncodedString kztTitleTextAttributesEncodedString\n"
              "spinner: \n"
              "field: kztControlIsMenuPresented kztAttributedTextEncodedString kztAttributedPlaceholderEncodedString "
              "kztLeftViewMode kztRightViewMode kztLeftViewFrame kztRightViewFrame\n"
              "placeholderField: kztControlIsMenuPresented kztAttributedTextEncodedString kztAttributedPlaceholderEncodedString "
              "kztLeftViewMode kztRightViewMode kztLeftViewFrame kztRightViewFrame kztTextRectData kztPlaceholderRectForBounds\n"
              "search: kztControlIsMenuPresented kztAttributedTextEncodedString kztAttributedPlaceholderEncodedString "
              "kztLeftViewMode kztRightViewMode kztLeftViewFrame kztRightViewFrame kztSearchTextFieldTokens "
              "kztSearchTextFieldTokenBackgroundColor-\n"
              "image: kztImageRenderingMode\n"
              "text: kztAttributedTextEncodedString kztTextContainerInset kztTextContainerLineFragmentPadding "
              "kztUsesStandardTextScaling kztLinkTextAttributes-\n"
              "label: kztLabelTextStyle kztAttributedText\n"
              "menu: kztMenuElementClassName kztMenuElementTitle kztMenuElementSubtitle- kztMenuElementImage- "
              "kztMenuPreferredElementSize kztMenuChildren kztMenuIdentifier kztMenuOptions\n"
              "action: kztMenuElementClassName kztMenuElementTitle kztMenuElementSubtitle- kztMenuElementImage- "
              "kztMenuActionIdentifier kztMenuActionDiscoverabilityTitle kztMenuActionAttributes kztMenuActionState\n"
              "command: kztMenuElementClassName kztMenuElementTitle kztMenuElementSubtitle- kztMenuElementImage- "
              "kztMenuCommandDiscoverabilityTitle- kztMenuCommandAttributes kztMenuCommandState\n"
              "True\n1 [1, 0, 0, 1] [] [] ['0', '4'] True\nTrue\n");
}

}  // namespace
