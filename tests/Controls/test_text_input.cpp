// Text input on a screen: text-field rectangles (a table, with a subclass that overrides them), the
// first responder moving between fields with the keyboard and the input accessory view, typing
// through the delegate, the caret, the keyboard's traits, text views with links, where a tap puts the
// caret, text views scrolled by a drag, search tokens.
#include "ControlsTestSupport.h"

#include "CoreText/CTTextEngine.h"
#include "Foundation/NSNotification.h"
#include "Foundation/NSURL.h"
#include "support/TestNames.h"

using namespace controls_test;

// A field whose subclass moves the text 40 points in and puts the left view at its trailing end.
class KZTInsetTextField : public UITextField {
    OBJC_CLASS(KZTInsetTextField, UITextField)
};
OBJC_IMPLEMENTATION(KZTInsetTextField) {
    using S = UITextField::sel;
    // Only the text rectangle is overridden here; the placeholder's and the editing one are
    // expected to follow it. The inset applies to both sides, so 200 points of width become 120,
    // starting at 40.
    objc::addMethod(cls, S::textRectForBounds, [](KZTInsetTextField*, CGRect b) { return CGRectInset(b, 40, 0); });
    // Works from the bounds and ignores the left view's own size: in a field 200 wide, a view made
    // 30 by 30 is laid out as 20 by 20 at x 180.
    objc::addMethod(cls, S::leftViewRectForBounds,
                    [](KZTInsetTextField*, CGRect b) { return CGRectMake(b.size.width - 20, 10, 20, 20); });
}

// A field that draws no caret.
class KZTNoCaretTextField : public UITextField {
    OBJC_CLASS(KZTNoCaretTextField, UITextField)
};
OBJC_IMPLEMENTATION(KZTNoCaretTextField) {
    // The position is ignored, so the rectangle is empty wherever the caret stands; the caret test
    // relies on nothing being drawn for it.
    objc::addMethod(cls, UITextInputSels::caretRectForPosition, [](KZTNoCaretTextField*, UITextPosition*) { return CGRectZero; });
}

// A delegate that refuses digits, records what it hears and resigns the field on return.
class KZTFieldDelegate : public NSObject {
    OBJC_CLASS(KZTFieldDelegate, NSObject)
public:
    // One list for all the callbacks, in the order they arrive, so the tests can compare the whole
    // sequence and not just the separate calls.
    std::vector<std::string> heard;
};
OBJC_IMPLEMENTATION(KZTFieldDelegate) {
    using S = UITextField::sel;
    objc::addMethod(cls, S::textFieldDidBeginEditing, [](KZTFieldDelegate* self, UITextField*) { self->heard.push_back("begin"); });
    objc::addMethod(cls, S::textFieldDidEndEditing, [](KZTFieldDelegate* self, UITextField*) { self->heard.push_back("end"); });
    objc::addMethod(cls, S::textField_shouldChangeCharactersInRange_replacementString,
                    [](KZTFieldDelegate* self, UITextField*, NSRange r, NSString* s) {
                        // Recorded before the decision is made, so refused changes are in the list
                        // too. The entry holds location, length and replacement: typing 7 after
                        // "ab" gives "change 2,0 '7'".
                        self->heard.push_back("change " + std::to_string(r.location) + "," + std::to_string(r.length) + " '" +
                                              s->utf8() + "'");
                        // One digit anywhere refuses the whole replacement, not just that
                        // character. An empty replacement, as sent by a deletion, holds no digit
                        // and is accepted.
                        return s->utf8().find_first_of("0123456789") == std::string::npos;
                    });
    objc::addMethod(cls, S::textFieldShouldReturn, [](KZTFieldDelegate* self, UITextField* f) {
        self->heard.push_back("return");
        // Resigning inside the callback ends the editing, so "end" lands in the list after
        // "return".
        f->resignFirstResponder();
        return NO;
    });
}

// A controller that becomes first responder and brings an accessory view but takes no text.
class KZTAccessoryController : public KZTControlsController {
    OBJC_CLASS(KZTAccessoryController, KZTControlsController)
public:
    // Null until the input accessory view is first asked for, so it can be compared only after the
    // controller has become first responder.
    Ref<UIView> bar;
};
OBJC_IMPLEMENTATION(KZTAccessoryController) {
    objc::addMethod(cls, UIResponder::sel::canBecomeFirstResponder, [](KZTAccessoryController*) { return YES; });
    objc::addMethod(cls, UIResponder::sel::inputAccessoryView, [](KZTAccessoryController* self) -> Ref<UIResponder> {
        // The view is made once and kept. Making a new one for each call would leave the host
        // showing a different view from the one the test compares it with.
        if (!self->bar) {
            self->bar = UIView::alloc()->initWithFrame(CGRectMake(0, 0, 100, 50));
            self->bar->setBackgroundColor(UIColor::greenColor());
        }
        return Ref<UIResponder>(self->bar.get());
    });
}

namespace {

using TF = UITextField::sel;

// Rectangles -------------------------------------------------------------------------------------

struct RectCase {
    // One row of the table: how the field is set up, then the rectangles it must answer for
    // kBounds.
    const char* what;
    Class cls;
    long border;
    // The left view and the clear button are shown always, the right view only while editing, so a
    // row with a right view gives different results depending on editing.
    bool leftView, rightViewWhileEditing, clearAlways, editing;
    // The left rectangle is compared only when the field has a left view; in the other rows its
    // zero value is a filler.
    CGRect text, placeholder, editingRect, left;
};

// The same size as the frame the field is placed in, so the rectangles asked for directly agree
// with those used in its layout.
const CGRect kBounds = CGRectMake(0, 0, 200, 40);

// The widths follow from what is taken off 200. A rounded border takes 7 on both sides, leaving
// 186. A 30-point left view replaces the left padding: 200 - 30 - 7 = 163, and it is centred at y
// (40 - 30) / 2 = 5. A line border takes 2 on both sides, leaving 196, and a 40-point right view
// replaces the right one: 200 - 40 - 2 = 158. The clear button takes 24 in place of the right
// padding: 200 - 7 - 24 = 169.
const RectCase kRectCases[] = {
    {"rounded rect pads the text 7 points", UITextField::class_(), UITextBorderStyleRoundedRect, false, false, false, false,
     CGRectMake(7, 0, 186, 40), CGRectMake(7, 0, 186, 40), CGRectMake(7, 0, 186, 40), CGRectZero},
    {"no border has no padding", UITextField::class_(), UITextBorderStyleNone, false, false, false, false, CGRectMake(0, 0, 200, 40),
     CGRectMake(0, 0, 200, 40), CGRectMake(0, 0, 200, 40), CGRectZero},
    {"a left view always shown moves the text after it", UITextField::class_(), UITextBorderStyleRoundedRect, true, false, false,
     false, CGRectMake(30, 0, 163, 40), CGRectMake(30, 0, 163, 40), CGRectMake(30, 0, 163, 40), CGRectMake(0, 5, 30, 30)},
    {"a right view while editing takes room only while editing", UITextField::class_(), UITextBorderStyleLine, false, true, false,
     false, CGRectMake(2, 0, 196, 40), CGRectMake(2, 0, 196, 40), CGRectMake(2, 0, 196, 40), CGRectZero},
    {"a right view while editing cuts the text while editing", UITextField::class_(), UITextBorderStyleLine, false, true, false, true,
     CGRectMake(2, 0, 158, 40), CGRectMake(2, 0, 158, 40), CGRectMake(2, 0, 158, 40), CGRectZero},
    {"the clear button always shown cuts the text", UITextField::class_(), UITextBorderStyleRoundedRect, false, false, true, false,
     CGRectMake(7, 0, 169, 40), CGRectMake(7, 0, 169, 40), CGRectMake(7, 0, 169, 40), CGRectZero},
    {"a subclass's text rectangle is the placeholder's and editing one's", KZTInsetTextField::class_(), UITextBorderStyleRoundedRect,
     true, false, false, false, CGRectMake(40, 0, 120, 40), CGRectMake(40, 0, 120, 40), CGRectMake(40, 0, 120, 40),
     CGRectMake(180, 10, 20, 20)},
};

class TextFieldRectangles : public ::testing::TestWithParam<RectCase> {};

TEST_P(TextFieldRectangles, ComeFromTheRuntimeMethods) {
    const RectCase& c = GetParam();
    Screen screen;
    // The class is known only at run time, from the row, so the field is allocated from the class
    // object and initialised through the selector; the cast then gives it its static type.
    Ref<UITextField> field = ref_cast<UITextField>(objc::send(objc::allocInstance(c.cls), UIView::sel::initWithFrame, kBounds));
    field->setBorderStyle(c.border);
    field->setText("hello"_ns);
    if (c.leftView) {
        field->setLeftView(UIView::alloc()->initWithFrame(CGRectMake(0, 0, 30, 30)));
        field->setLeftViewMode(UITextFieldViewModeAlways);
    }
    if (c.rightViewWhileEditing) {
        field->setRightView(UIView::alloc()->initWithFrame(CGRectMake(0, 0, 40, 20)));
        field->setRightViewMode(UITextFieldViewModeWhileEditing);
    }
    if (c.clearAlways) field->setClearButtonMode(UITextFieldViewModeAlways);
    screen.place(field, CGRectMake(20, 100, 200, 40));
    // This has to come after the field is placed, since a view can become first responder only
    // once it is in a window.
    if (c.editing) {
        ASSERT_TRUE(field->becomeFirstResponder());
    }
    screen.harness.layout();
    // Asks through the selector, so an override added to the runtime class is found, as for
    // KZTInsetTextField.
    auto rect = [&](const objc::Sel<CGRect(CGRect)>& s) { return CGRect(objc::send(field.get(), s, kBounds)); };
    // The rectangles are compared as strings, so a failure prints both in readable form.
    EXPECT_EQ(NSStringFromCGRect(rect(TF::textRectForBounds))->utf8(), NSStringFromCGRect(c.text)->utf8());
    EXPECT_EQ(NSStringFromCGRect(rect(TF::placeholderRectForBounds))->utf8(), NSStringFromCGRect(c.placeholder)->utf8());
    EXPECT_EQ(NSStringFromCGRect(rect(TF::editingRectForBounds))->utf8(), NSStringFromCGRect(c.editingRect)->utf8());
    Ref<UIView> left = objc::send(field.get(), TF::leftView);
    if (left) {
        EXPECT_EQ(NSStringFromCGRect(left->frame())->utf8(), NSStringFromCGRect(c.left)->utf8()) << "laid out at its rectangle";
    }
}

INSTANTIATE_TEST_SUITE_P(Table, TextFieldRectangles, ::testing::ValuesIn(kRectCases), test_support::NameFromWhat());

TEST(TextFieldDrawing, TheTextIsDrawnInTheSubclassRectangle) {
    Screen screen;
    Ref<UITextField> plain = ref_cast<UITextField>(UITextField::alloc()->initWithFrame(CGRectZero));
    Ref<UITextField> inset = ref_cast<UITextField>(KZTInsetTextField::alloc()->initWithFrame(CGRectZero));
    // Eight wide capitals give each field enough dark pixels to count near the start of its text.
    for (UITextField* f : {plain.get(), inset.get()}) f->setText("MMMMMMMM"_ns);
    screen.place(plain, CGRectMake(20, 100, 200, 40));
    screen.place(inset, CGRectMake(20, 160, 200, 40));
    auto dark = [](CGPixelRGBA p) { return p.r < 100 && p.g < 100 && p.b < 100; };
    EXPECT_GT(countPixels(screen, CGRectMake(20, 100, 30, 40), dark), 20) << "the plain field draws from its edge";
    // The strip is 38 points wide, not 40, to keep clear of the soft edge of the first glyph,
    // which may start at x 60.
    EXPECT_EQ(countPixels(screen, CGRectMake(20, 160, 38, 40), dark), 0) << "the subclass's rectangle starts 40 points in";
    EXPECT_GT(countPixels(screen, CGRectMake(60, 160, 60, 40), dark), 20);
}

// First responder, keyboard and accessory ---------------------------------------------------------

struct KeyboardLog {
    std::vector<std::string> events;
    // The observers have to be kept because the destructor needs them to end the registrations.
    std::vector<Ref<NSObject>> tokens;
    KeyboardLog() {
        for (NSString* name : {UIKeyboardWillShowNotification, UIKeyboardDidShowNotification, UIKeyboardWillHideNotification,
                               UIKeyboardDidHideNotification, UIKeyboardDidChangeFrameNotification}) {
            std::string n = name->utf8();
            // The block holds a pointer to this object, so a log must not be copied or moved once
            // it is made. Dropping the first ten characters removes "UIKeyboard": what is stored
            // reads "WillShowNotification".
            tokens.push_back(NSNotificationCenter::defaultCenter()->addObserverForName(
                name, nullptr, nullptr, [this, n](NSNotification*) { events.push_back(n.substr(10)); }));
        }
    }
    ~KeyboardLog() {
        // Without this the centre would go on calling blocks that point at a destroyed log.
        for (auto& t : tokens) NSNotificationCenter::defaultCenter()->removeObserver(t);
    }
};

TEST(FirstResponder, MovesBetweenFieldsWithTheKeyboardAndTheAccessory) {
    Screen screen;
    KeyboardLog log;
    Ref<KZTFieldDelegate> delegate = KZTFieldDelegate::new_();
    Ref<UITextField> a = ref_cast<UITextField>(UITextField::alloc()->initWithFrame(CGRectZero));
    Ref<UITextField> b = ref_cast<UITextField>(UITextField::alloc()->initWithFrame(CGRectZero));
    a->setAccessibilityIdentifier("a"_ns);
    b->setAccessibilityIdentifier("b"_ns);
    a->setBorderStyle(UITextBorderStyleRoundedRect);
    b->setBorderStyle(UITextBorderStyleRoundedRect);
    // Only the first field gets the delegate, so what it hears later concerns that field alone.
    a->setDelegate(delegate);
    // The height of 44 counts in the sums below; the width of 10 does not, as the host is as wide
    // as the screen.
    Ref<UIView> accessory = UIView::alloc()->initWithFrame(CGRectMake(0, 0, 10, 44));
    accessory->setBackgroundColor(UIColor::redColor());
    objc::send(a.get(), UITextInputSels::setInputAccessoryView, static_cast<id>(accessory.get()));
    screen.place(a, CGRectMake(20, 100, 200, 34));
    screen.place(b, CGRectMake(20, 150, 200, 34));
    EXPECT_FALSE(UIKeyboard::activeKeyboard());

    ASSERT_TRUE(screen.harness.tap(host::ElementQuery::withIdentifier("a")));
    EXPECT_TRUE(a->isFirstResponder());
    EXPECT_TRUE(a->isEditing());
    ASSERT_TRUE(UIKeyboard::activeKeyboard());
    UIInputSetHostView* host = UIInputSetHostView::activeHostView();
    ASSERT_TRUE(host);
    EXPECT_EQ(host->accessoryView(), accessory.get());
    // iPhone SE: 667 tall, no bottom inset; keys 216 + prediction bar 44, accessory 44 above.
    CGRect hostFrame = host->convertRectToView(host->bounds(), nullptr);
    // The host's height is 216 + 44 + 44 = 304, so on a screen 667 tall its window starts at 363.
    EXPECT_EQ(NSStringFromCGRect(host->window()->frame())->utf8(), NSStringFromCGRect(CGRectMake(0, 667 - 304, 375, 304))->utf8());
    (void)hostFrame;
    // Twenty points below the host's top edge, inside the accessory, which spans y 363 to 407. The
    // colour shows that it is really drawn there and not just registered with the host.
    CGPixelRGBA bar = screen.pixel(100, 667 - 304 + 20);
    EXPECT_TRUE(near(bar, 255, 0, 0)) << "the accessory shows above the keyboard: " << describe(bar);
    // The whole list is compared, so a change-of-frame notification on this first appearance would
    // fail the test.
    EXPECT_EQ(log.events, (std::vector<std::string>{"WillShowNotification", "DidShowNotification"}));

    ASSERT_TRUE(screen.harness.tap(host::ElementQuery::withIdentifier("b")));
    EXPECT_FALSE(a->isFirstResponder());
    EXPECT_FALSE(a->isEditing());
    EXPECT_TRUE(b->isFirstResponder());
    // The first field ends its editing as the second takes over. The second field's own start is
    // not heard, because it has no delegate.
    EXPECT_EQ(delegate->heard, (std::vector<std::string>{"begin", "end"}));
    EXPECT_EQ(UIInputSetHostView::activeHostView()->accessoryView(), nullptr) << "b brings no accessory";
    // Losing the 44-point accessory takes the host from 304 to 260 points. Only the last event is
    // checked here, so others may come before it.
    EXPECT_EQ(log.events.back(), "DidChangeFrameNotification") << "the keyboard stays, shorter";

    ASSERT_TRUE(b->resignFirstResponder());
    EXPECT_FALSE(UIKeyboard::activeKeyboard());
    EXPECT_FALSE(UIInputSetHostView::activeHostView());
    // Looks at the last two events only, because the list still holds those from the earlier
    // steps.
    EXPECT_EQ(std::vector<std::string>(log.events.end() - 2, log.events.end()),
              (std::vector<std::string>{"WillHideNotification", "DidHideNotification"}));
}

TEST(FirstResponder, AResponderThatTakesNoTextShowsItsAccessoryAlone) {
    // A device with a bottom inset is needed here: without a keyboard the accessory itself has to
    // keep clear of the inset, which the other phone, having none, could not show.
    host::ScreenHarness harness(*host::knownDeviceProfile("iPhone 14 Pro"));
    Ref<KZTAccessoryController> controller = KZTAccessoryController::new_();
    harness.showViewController(controller);
    // Made before the controller becomes first responder, so that a notification sent during that
    // step would be caught.
    KeyboardLog log;
    ASSERT_TRUE(controller->becomeFirstResponder());
    harness.layout();
    EXPECT_FALSE(UIKeyboard::activeKeyboard());
    UIInputSetHostView* host = UIInputSetHostView::activeHostView();
    ASSERT_TRUE(host);
    EXPECT_EQ(host->accessoryView(), controller->bar.get());
    // 852 points tall with a 34-point bottom inset: the 50-point bar sits above the inset.
    EXPECT_EQ(NSStringFromCGRect(host->window()->frame())->utf8(), NSStringFromCGRect(CGRectMake(0, 852 - 84, 393, 84))->utf8());
    // In its container the bar sits at the top, stretched from its own 100 points to the 393 of
    // the screen and keeping its height of 50, so the inset is left empty below it.
    EXPECT_EQ(NSStringFromCGRect(controller->bar->frame())->utf8(), NSStringFromCGRect(CGRectMake(0, 0, 393, 50))->utf8());
    EXPECT_TRUE(log.events.empty()) << "no keyboard, no keyboard notifications";
    controller->resignFirstResponder();
    EXPECT_FALSE(UIInputSetHostView::activeHostView());
}

TEST(FirstResponder, TheKeyboardReadsTheTraits) {
    Screen screen;
    Ref<UITextField> f = ref_cast<UITextField>(UITextField::alloc()->initWithFrame(CGRectZero));
    // The trait is set before the field becomes first responder, so the keyboard has it when it
    // comes up.
    objc::send(f.get(), UITextInputSels::setReturnKeyType, static_cast<long>(UIReturnKeyDone));
    screen.place(f, CGRectMake(20, 100, 200, 34));
    ASSERT_TRUE(f->becomeFirstResponder());
    ASSERT_TRUE(UIKeyboard::activeKeyboard());
    EXPECT_EQ(long(objc::send(UIKeyboard::activeKeyboard(), UIKeyboard::sel::returnKeyType)), long(UIReturnKeyDone));
    EXPECT_TRUE(UIKeyboard::activeKeyboard()->showsPredictionBar());
    // The field gives up the keyboard before its trait changes and takes it again afterwards. The
    // test thus covers traits read as the keyboard comes up, not a change made while it is
    // showing.
    f->resignFirstResponder();
    objc::send(f.get(), UITextInputSels::setAutocorrectionType, static_cast<long>(UITextAutocorrectionTypeNo));
    ASSERT_TRUE(f->becomeFirstResponder());
    EXPECT_FALSE(UIKeyboard::activeKeyboard()->showsPredictionBar()) << "no autocorrection, no prediction bar";
    // With neither prediction bar nor accessory, only the 216 points of keys remain.
    EXPECT_EQ(UIInputSetHostView::activeHostView()->window()->frame().size.height, 216);
}

// Typing and the caret ---------------------------------------------------------------------------

TEST(Typing, GoesThroughTheDelegateAndSendsEditingEvents) {
    Screen screen;
    Ref<KZTFieldDelegate> delegate = KZTFieldDelegate::new_();
    Ref<UITextField> f = ref_cast<UITextField>(UITextField::alloc()->initWithFrame(CGRectZero));
    f->setAccessibilityIdentifier("field"_ns);
    f->setDelegate(delegate);
    // The controller is the target for changes to the text, and its received list is counted at
    // the end.
    f->addTarget(screen.controller, editingEvent.sel(), UIControlEventEditingChanged);
    screen.place(f, CGRectMake(20, 100, 200, 34));
    std::string error;
    // The first call names the field and also starts the editing, as the "begin" in the list
    // shows; the later ones type into whichever field has the focus.
    ASSERT_TRUE(screen.harness.type("ab", host::ElementQuery::withIdentifier("field"), &error)) << error;
    // The delegate refuses this, so the text stays "ab" and the next letter is offered at location
    // 2 again. Typing still counts as successful, because the field did receive the key.
    ASSERT_TRUE(screen.harness.type("7"));
    ASSERT_TRUE(screen.harness.type("c"));
    EXPECT_EQ(text(f->text()), "abc");
    // A deletion reaches the delegate as a change of the one character before the caret to an
    // empty string: "change 2,1 ''".
    objc::send(f.get(), UITextInputSels::deleteBackward);
    EXPECT_EQ(text(f->text()), "ab");
    // A newline asks the delegate about return and is not offered as a change, so no "change"
    // entry appears for it.
    ASSERT_TRUE(screen.harness.type("\n"));
    EXPECT_FALSE(f->isFirstResponder()) << "the delegate resigned the field on return";
    EXPECT_EQ(delegate->heard, (std::vector<std::string>{"begin", "change 0,0 'ab'", "change 2,0 '7'", "change 2,0 'c'",
                                                         "change 2,1 ''", "return", "end"}));
    // The three are "ab", which arrives as a single change, then "c" and the deletion. The refused
    // digit and the return send no event.
    EXPECT_EQ(screen.controller->received.size(), 3u) << "editingChanged for each accepted change";
}

TEST(Typing, TheClearButtonEmptiesTheField) {
    Screen screen;
    Ref<UITextField> f = ref_cast<UITextField>(UITextField::alloc()->initWithFrame(CGRectZero));
    f->setText("remove me"_ns);
    f->setClearButtonMode(UITextFieldViewModeAlways);
    screen.place(f, CGRectMake(20, 100, 200, 34));
    // The test keeps the button itself, so after the tap it can check that the same view was
    // hidden.
    UIView* clear = objc::send(f.get(), TF::_clearButton);
    ASSERT_TRUE(clear);
    EXPECT_FALSE(clear->isHidden());
    ASSERT_TRUE(screen.harness.tap(host::ElementQuery::withLabel("Clear text")));
    EXPECT_EQ(text(f->text()), "");
    // The button's visibility is read only after a layout pass, which gives the field the chance
    // to update it for the empty text.
    screen.harness.layout();
    EXPECT_TRUE(clear->isHidden()) << "no text, no clear button";
}

TEST(Caret, IsDrawnAtTheCaretRectangleWhileEditing) {
    Screen screen;
    Ref<UITextField> f = ref_cast<UITextField>(UITextField::alloc()->initWithFrame(CGRectZero));
    Ref<UITextField> g = ref_cast<UITextField>(KZTNoCaretTextField::alloc()->initWithFrame(CGRectZero));
    // The caret takes the tint colour, so in fields without text red pixels can come only from it.
    for (UITextField* x : {f.get(), g.get()}) x->setTintColor(UIColor::redColor());
    screen.place(f, CGRectMake(20, 100, 200, 34));
    screen.place(g, CGRectMake(20, 160, 200, 34));
    auto red = [](CGPixelRGBA p) { return p.r > 200 && p.g < 60 && p.b < 60; };
    EXPECT_EQ(countPixels(screen, CGRectMake(20, 100, 200, 34), red), 0) << "no caret before editing";
    ASSERT_TRUE(f->becomeFirstResponder());
    screen.harness.layout();
    // The fields are empty, so the end of the document is also its start and the caret stands at
    // the beginning of the text.
    Ref<UITextPosition> end = objc::send(f.get(), UITextInputSels::endOfDocument);
    CGRect caret = f->caretRectForPosition(end);
    EXPECT_EQ(caret.size.width, 2);
    // The rectangle is in the field's coordinates and has to be converted to the window's before
    // pixels are counted in it.
    EXPECT_GT(countPixels(screen, f->convertRectToView(caret, nullptr), red), 10);
    ASSERT_TRUE(g->becomeFirstResponder());
    screen.harness.layout();
    // The area is the second field's frame alone, so a caret in the first field would not be
    // counted.
    EXPECT_EQ(countPixels(screen, CGRectMake(20, 160, 200, 34), red), 0) << "an empty caret rectangle draws none";
}

// Text views and search fields --------------------------------------------------------------------

class KZTTextViewDelegate : public NSObject {
    OBJC_CLASS(KZTTextViewDelegate, NSObject)
public:
    std::vector<std::string> urls;
};

}  // namespace

// The class was declared in the unnamed namespace, which is closed just before this and reopened
// after it. Its name can still be used here without a qualifier, as members of an unnamed
// namespace are visible in the rest of the file.
OBJC_IMPLEMENTATION(KZTTextViewDelegate) {
    objc::addMethod(cls, UITextView::sel::textView_shouldInteractWithURL_inRange_interaction,
                    [](KZTTextViewDelegate* self, UITextView*, NSURL* url, NSRange, long) {
                        // The address is recorded and the answer is no, so the test learns which
                        // link was asked about without opening it.
                        self->urls.push_back(url->absoluteString()->utf8());
                        return NO;
                    });
}

namespace {

TEST(TextView, DrawsLinksInTheLinkAttributesAndAsksBeforeOpeningThem) {
    Screen screen;
    Ref<UITextView> tv = ref_cast<UITextView>(UITextView::alloc()->initWithFrame(CGRectZero));
    tv->setEditable(false);
    Ref<NSMutableAttributedString> t = NSMutableAttributedString::attributedString("Open MMMMMMMM now"_ns);
    Ref<UIFont> font = UIFont::systemFontOfSize(20);
    Ref<NSURL> url = NSURL::URLWithString("https://example.test/a");
    t->addAttribute(NSFontAttributeName, font, NSRange{0, t->length()});
    // The range starts after "Open " and covers the eight capitals, which leaves plain words on
    // both sides of the link.
    t->addAttribute(NSLinkAttributeName, url, NSRange{5, 8});
    tv->setAttributedText(t);
    tv->setAccessibilityIdentifier("text"_ns);
    EXPECT_FALSE(Ref<NSDictionary>(objc::send(tv.get(), UITextView::sel::_linkTextAttributes))) << "none until set";
    screen.place(tv, CGRectMake(20, 100, 300, 100));
    // The two colour tests cannot both match: one wants high blue and low red, the other the
    // reverse. Counting with both shows that the new colour replaced the old one.
    auto tinted = [](CGPixelRGBA p) { return p.b > 200 && p.r < 60; };
    auto redOnly = [](CGPixelRGBA p) { return p.r > 200 && p.g < 60 && p.b < 60; };
    EXPECT_GT(countPixels(screen, CGRectMake(20, 100, 300, 40), tinted), 30) << "links take the tint by default";
    // This time the style changes while the view is on screen, so the text already drawn has to be
    // drawn again in the new colour.
    tv->setLinkTextAttributes(NSDictionary::dictionaryWithPairs({{NSForegroundColorAttributeName, UIColor::redColor()}}));
    screen.harness.layout();
    EXPECT_TRUE(Ref<NSDictionary>(objc::send(tv.get(), UITextView::sel::_linkTextAttributes)));
    EXPECT_GT(countPixels(screen, CGRectMake(20, 100, 300, 40), redOnly), 30);
    EXPECT_EQ(countPixels(screen, CGRectMake(20, 100, 300, 40), tinted), 0);

    Ref<KZTTextViewDelegate> delegate = KZTTextViewDelegate::new_();
    objc::send(tv.get(), UIScrollView::sel::setDelegate, static_cast<id>(delegate.get()));
    // Offset 9 is four characters into the link, which runs from 5 to 13, so the tap cannot land
    // on its edge.
    Ref<UITextPosition> inside = UITextPosition::positionWithOffset(9);
    CGRect r = tv->caretRectForPosition(inside);
    UIWindow* w = tv->window();
    // The caret rectangle supplies the point, half way down the line, so the test does not depend
    // on the font's exact widths. Taps are given in window coordinates, hence the conversion.
    w->tapAtPoint(tv->convertPointToView(CGPointMake(r.origin.x, r.origin.y + r.size.height / 2), nullptr));
    EXPECT_EQ(delegate->urls, std::vector<std::string>{"https://example.test/a"});
    EXPECT_FALSE(UIKeyboard::activeKeyboard()) << "a text view that is not editable takes no typing";
}

TEST(TextView, TypingAndTheCaretFollowTheLines) {
    Screen screen;
    Ref<UITextView> tv = ref_cast<UITextView>(UITextView::alloc()->initWithFrame(CGRectZero));
    screen.place(tv, CGRectMake(20, 100, 200, 200));
    ASSERT_TRUE(tv->becomeFirstResponder());
    EXPECT_TRUE(UIKeyboard::activeKeyboard());
    tv->insertText("one"_ns);
    tv->insertText("\n"_ns);
    tv->insertText("two"_ns);
    EXPECT_EQ(text(tv->text()), "one\ntwo");
    // In "one\ntwo" offset 3 is the end of the first line, before the newline, and offset 7 is the
    // end of the text.
    Ref<UITextPosition> first = UITextPosition::positionWithOffset(3), second = UITextPosition::positionWithOffset(7);
    CGRect a = tv->caretRectForPosition(first), b = tv->caretRectForPosition(second);
    EXPECT_GT(b.origin.y, a.origin.y) << "the caret moved to the second line";
    // The two words have different letters, so their widths may differ a little; 3 points of slack
    // allow for that.
    EXPECT_NEAR(a.origin.x, b.origin.x, 3) << "both after three letters";
}

// Typing edits the text where the caret stands, plain or attributed: earlier answers of `text` keep
// what they said, the caret follows what was typed, new characters take the attributes of their
// neighbour, and a caret moved before the last edit edits there.
TEST(TextView, TypingEditsTheTextInPlaceAndEarlierAnswersStay) {
    Screen screen;
    Ref<UITextView> tv = ref_cast<UITextView>(UITextView::alloc()->initWithFrame(CGRectZero));
    screen.place(tv, CGRectMake(20, 100, 300, 200));
    tv->setText(NSStr("h\xC3\xA9llo"));
    ASSERT_TRUE(tv->becomeFirstResponder());
    // Kept from before the typing, to show that later edits do not change a string already handed
    // out.
    Ref<NSString> before = tv->text();
    tv->insertText(NSStr(" \xF0\x9F\x98\x80"));
    tv->insertText("\n"_ns);
    tv->insertText("w"_ns);
    EXPECT_EQ(text(before), "h\xC3\xA9llo") << "an answer given before the typing";
    EXPECT_EQ(text(tv->text()), "h\xC3\xA9llo \xF0\x9F\x98\x80\nw");
    NSRange caret = objc::send(tv.get(), UITextView::sel::selectedRange);
    // Offsets count UTF-16 units, not bytes. The two-byte sequence is one unit and the four-byte
    // one is two, so the sum is 5 + 1 + 2 + 1 + 1 = 10.
    EXPECT_EQ(caret, NSMakeRange(10, 0)) << "after the last letter, in UTF-16 units";
    // From offset 1 the new "e" goes in after the "h". The two deletions remove first that "e" and
    // then the "h", and the capital takes the place at the start. An edit that used the old caret
    // at the end would change the last line instead.
    objc::send(tv.get(), UITextView::sel::setSelectedRange, NSMakeRange(1, 0));
    tv->insertText("e"_ns);
    objc::send(tv.get(), UITextInputSels::deleteBackward);
    objc::send(tv.get(), UITextInputSels::deleteBackward);
    tv->insertText("H"_ns);
    EXPECT_EQ(text(tv->text()), "H\xC3\xA9llo \xF0\x9F\x98\x80\nw");
    tv->resignFirstResponder();

    Ref<NSMutableAttributedString> linked = NSMutableAttributedString::attributedString("see here"_ns);
    Ref<NSURL> url = NSURL::URLWithString("https://example.test/here");
    // The link covers "here", offsets 4 to 8, and so ends exactly where the text does.
    linked->addAttribute(NSLinkAttributeName, url, NSRange{4, 4});
    tv->setAttributedText(linked);
    ASSERT_TRUE(tv->becomeFirstResponder());
    // Typed at the end of the text, straight after the link, with no selection set first: giving
    // the view a new text leaves the caret at its end.
    tv->insertText("!"_ns);
    objc::send(tv.get(), UITextView::sel::setSelectedRange, NSMakeRange(0, 0));
    tv->insertText(">"_ns);
    Ref<NSAttributedString> shown = tv->attributedText();
    EXPECT_EQ(text(shown->string()), ">see here!");
    NSRange link{0, 0};
    EXPECT_TRUE(shown->attributeAtIndex(NSLinkAttributeName, 9, &link)) << "typed after the link, it takes the link";
    // The "!" stretches the link from four characters to five, and the ">" put in at the start
    // moves it from 4 to 5 without joining it. Index 9, asked for above, is the "!".
    EXPECT_EQ(link, NSMakeRange(5, 5));
    EXPECT_EQ(text(linked->string()), "see here") << "the attributed text given stays as it was";
    tv->resignFirstResponder();
}

// A long plain text is measured a paragraph at a time: the content is exactly as tall as the whole
// text laid out at once, with lines that wrap, empty lines, other scripts and a new line at the end,
// and again after typing changed and added paragraphs.
TEST(TextView, ALongTextIsAsTallAsItsWholeLayout) {
    Screen screen;
    Ref<UITextView> tv = ref_cast<UITextView>(UITextView::alloc()->initWithFrame(CGRectZero));
    screen.place(tv, CGRectMake(20, 100, 240, 300));
    std::string lines;
    for (int i = 0; i < 300; ++i) {
        // The order of these tests matters: a number that divides by both 7 and 11, such as 77,
        // gives an empty line. Number 0 does too, so the text begins with a newline.
        if (i % 7 == 0) lines += "\n";
        else if (i % 11 == 0) lines += "A line long enough to wrap over the width of this narrow text view, twice over at least " + std::to_string(i) + "\n";
        else if (i % 13 == 0) lines += "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 \xF0\x9F\x98\x80 \xE4\xBD\xA0\xE5\xA5\xBD\n";
        else lines += "Line " + std::to_string(i) + "\n";
    }
    tv->setText(NSStr(lines));
    // Works out the expected height by measuring all the text in one go. It reads the view afresh
    // on each call, so the same function serves before and after the typing.
    auto wholeHeight = [&] {
        Ref<NSAttributedString> shown = tv->attributedText();
        UIEdgeInsets in = objc::send(tv.get(), UITextView::sel::textContainerInset);
        CTTextLayoutParams p;
        // The text gets what is left of the view's width after the insets and the padding at both
        // ends of a line. A wrong width here would wrap the lines elsewhere and give another
        // height.
        p.width = tv->bounds().size.width - in.left - in.right - 2 * tv->textContainer()->lineFragmentPadding();
        p.wraps = true;
        // Only the text's height is rounded up, before the insets are added; the exact comparisons
        // below depend on that order.
        return in.top + std::ceil(CTTextMeasure(shown, p).size.height) + in.bottom;
    };
    screen.harness.layout();
    CGSize content = objc::send(tv.get(), UIScrollView::sel::contentSize);
    EXPECT_DOUBLE_EQ(content.height, wholeHeight());
    ASSERT_TRUE(tv->becomeFirstResponder());
    objc::send(tv.get(), UITextView::sel::setSelectedRange, NSMakeRange(3, 0));
    tv->insertText(" and words that make the first lines wrap over the narrow width"_ns);
    objc::send(tv.get(), UITextView::sel::setSelectedRange, NSMakeRange(tv->text()->length(), 0));
    // The text ended with a newline, so this fills the empty last paragraph and adds two more, one
    // of them empty.
    tv->insertText("one more\n\nand the end"_ns);
    screen.harness.layout();
    content = objc::send(tv.get(), UIScrollView::sel::contentSize);
    EXPECT_DOUBLE_EQ(content.height, wholeHeight());
    tv->resignFirstResponder();
}

TEST(TextView, TheCaretStandsOnTheLineItsTextIsDrawnOn) {
    Screen screen;
    Ref<UITextView> tv = ref_cast<UITextView>(UITextView::alloc()->initWithFrame(CGRectZero));
    // Text taller than the view's own font, over several lines.
    Ref<NSMutableAttributedString> t =
        NSMutableAttributedString::attributedString("Heavy words that wrap over many lines and end here"_ns);
    Ref<UIFont> heavy = UIFont::systemFontOfSize(24, UIFontWeightHeavy);
    // The size is set on the text alone and not on the view, so a caret placed by the view's own
    // font would drift from the drawn lines, more with every line.
    t->addAttribute(NSFontAttributeName, heavy, NSRange{0, t->length()});
    tv->setAttributedText(t);
    screen.place(tv, CGRectMake(20, 100, 220, 300));
    ASSERT_TRUE(tv->becomeFirstResponder());
    screen.harness.layout();
    Ref<UITextPosition> end = objc::send(tv.get(), UITextInputSels::endOfDocument);
    CGRect caret = tv->caretRectForPosition(end);
    EXPECT_GE(caret.size.height, 24) << "as tall as the line";
    auto ink = [](CGPixelRGBA p) { return p.r < 90 && p.g < 90 && p.b < 90; };
    // The strips are described in the view's coordinates, like the caret, and converted for
    // counting.
    auto onScreen = [&](CGRect r) { return tv->convertRectToView(r, nullptr); };
    CGFloat width = tv->bounds().size.width;
    EXPECT_GT(countPixels(screen, onScreen(CGRectMake(0, caret.origin.y, caret.origin.x, caret.size.height)), ink), 40)
        << "the last line's text ends at the caret";
    // Starts 3 points to the right of the caret's position, which leaves room for the caret itself
    // and for the edge of the last letter.
    EXPECT_EQ(countPixels(screen, onScreen(CGRectMake(caret.origin.x + 3, caret.origin.y, width - caret.origin.x - 3, caret.size.height)), ink), 0)
        << "nothing after the caret on its line";
    // The strip below is as tall as the caret, so it would catch a line of text drawn one line too
    // low.
    EXPECT_EQ(countPixels(screen, onScreen(CGRectMake(0, CGRectGetMaxY(caret) + 1, width, caret.size.height)), ink), 0)
        << "no line under the last one";
}

TEST(TextView, ADragScrollsTheTextWithoutBeginningToEdit) {
    Screen screen;
    Ref<UITextView> tv = ref_cast<UITextView>(UITextView::alloc()->initWithFrame(CGRectZero));
    std::string lines;
    // Thirty lines at 20 points need at least 600 points, twice the height of the view, so there
    // is room to scroll.
    for (int i = 0; i < 30; ++i) lines += "line " + std::to_string(i) + "\n";
    tv->setText(NSStr(lines));
    Ref<UIFont> font = UIFont::systemFontOfSize(20);
    objc::send(tv.get(), UITextView::sel::setFont, font.get());
    screen.place(tv, CGRectMake(20, 100, 300, 300));
    CGFloat before = tv->contentOffset().y;
    // Both ends lie inside the view, which spans y 100 to 400, and the finger moves up by 200
    // points.
    tv->window()->dragFromPoint(CGPointMake(150, 350), CGPointMake(150, 150), 10);
    screen.harness.layout();
    // Half of the finger's 200 points is enough, which allows for the part of the movement used up
    // in recognising the drag.
    EXPECT_GT(tv->contentOffset().y, before + 100) << "the text scrolled";
    EXPECT_FALSE(bool(objc::send(tv.get(), UIScrollView::sel::isDragging))) << "the drag ended";
    EXPECT_FALSE(tv->isFirstResponder()) << "only a tap begins editing";
    EXPECT_FALSE(UIKeyboard::activeKeyboard());
}

// Taps in text ------------------------------------------------------------------------------------

// A tap just after the caret of offset `at` (or at the far end of that line) puts the caret at the
// nearer edge of the word it falls inside, and typing goes there; a second tap while editing moves it.
struct TapCase {
    const char* what;
    bool textView, editing;
    const char* text;
    // The offset picks the line as well as the place in it, so it still matters when the tap goes
    // to the far end.
    long at;
    bool farRight;
    long caret;
};

// The expected offsets come from the word edges. In "alpha beta gamma" the words run 0-5, 6-10 and
// 11-16: a tap at 2 is nearer 0, one at 4 nearer 5, one at 12 nearer 11. In the two-line text the
// second line's words run 11-16 and 17-22, so 14 goes to 16 and 19 to 17.
const TapCase kTaps[] = {
    {"field early in a word goes to its start", false, false, "alpha beta gamma", 2, false, 0},
    {"field late in a word goes to its end", false, false, "alpha beta gamma", 4, false, 5},
    {"field at a word's start stays there", false, false, "alpha beta gamma", 6, false, 6},
    {"field past the text goes to its end", false, false, "alpha beta gamma", 0, true, 16},
    {"field while editing moves the caret", false, true, "alpha beta gamma", 12, false, 11},
    {"view early in a word of the first line", true, false, "alpha beta\ngamma delta", 7, false, 6},
    {"view late in a word of the second line", true, false, "alpha beta\ngamma delta", 14, false, 16},
    {"view at the second line's start", true, false, "alpha beta\ngamma delta", 11, false, 11},
    {"view past the first line goes to its end", true, false, "alpha beta\ngamma delta", 1, true, 10},
    {"view while editing moves the caret", true, true, "alpha beta\ngamma delta", 19, false, 17},
};

class TapsInText : public ::testing::TestWithParam<TapCase> {};

TEST_P(TapsInText, PutTheCaretAtTheNearerEdgeOfTheWord) {
    const TapCase& c = GetParam();
    Screen screen;
    // Held as a plain view so that the steps after the setup are shared: they reach the field or
    // the text view through the selectors of text input.
    Ref<UIView> view;
    if (c.textView) {
        Ref<UITextView> tv = ref_cast<UITextView>(UITextView::alloc()->initWithFrame(CGRectZero));
        tv->setText(NSStr(c.text));
        Ref<UIFont> font = UIFont::systemFontOfSize(20);
        objc::send(tv.get(), UITextView::sel::setFont, font.get());
        view = tv;
        screen.place(tv, CGRectMake(20, 100, 300, 200));
    } else {
        Ref<UITextField> f = ref_cast<UITextField>(UITextField::alloc()->initWithFrame(CGRectZero));
        f->setText(NSStr(c.text));
        Ref<UIFont> font = UIFont::systemFontOfSize(20);
        objc::send(f.get(), TF::setFont, font.get());
        f->setBorderStyle(UITextBorderStyleRoundedRect);
        view = f;
        screen.place(f, CGRectMake(20, 100, 300, 40));
    }
    // When the row asks for it, editing begins before the tap, so the tap has to move an existing
    // caret and not just place the first one.
    if (c.editing) {
        ASSERT_TRUE(view->becomeFirstResponder());
        screen.harness.layout();
    }
    Ref<UITextPosition> at = UITextPosition::positionWithOffset(c.at);
    CGRect r = objc::send(view.get(), UITextInputSels::caretRectForPosition, at.get());
    // One point to the right of the caret puts the tap inside the character after the offset. For
    // the far end only x changes, to 4 points inside the view's edge, while y stays on the chosen
    // line.
    CGPoint p = CGPointMake(c.farRight ? view->bounds().size.width - 4 : r.origin.x + 1, r.origin.y + r.size.height / 2);
    view->window()->tapAtPoint(view->convertPointToView(p, nullptr));
    screen.harness.layout();
    EXPECT_TRUE(view->isFirstResponder());
    Ref<UITextRange> selection = objc::send(view.get(), UITextInputSels::selectedTextRange);
    ASSERT_TRUE(selection);
    EXPECT_EQ(selection->start()->offset(), c.caret);
    Ref<NSString> typed = "X"_ns;
    // Checks that typing uses the caret the tap has set, and not only that the selection reports
    // it.
    objc::send(view.get(), UITextInputSels::insertText, typed.get());
    Ref<NSString> now = c.textView ? ref_cast<UITextView>(view)->text() : ref_cast<UITextField>(view)->text();
    std::string expected = c.text;
    // The offset can serve as a byte index because the texts in the table are plain ASCII, with
    // one byte to each UTF-16 unit.
    expected.insert(size_t(c.caret), "X");
    EXPECT_EQ(text(now), expected);
}

INSTANTIATE_TEST_SUITE_P(Text, TapsInText, ::testing::ValuesIn(kTaps), test_support::NameFromWhat());

TEST(SearchField, TokensComeBeforeTheText) {
    Screen screen;
    Ref<UISearchTextField> f = ref_cast<UISearchTextField>(UISearchTextField::alloc()->initWithFrame(CGRectZero));
    screen.place(f, CGRectMake(20, 100, 300, 36));
    EXPECT_EQ(text(Ref<NSString>(objc::send(f.get(), TF::placeholder))), "Search");
    // Taken without tokens, as the base for the comparison below; it is a copy, so the insertions
    // do not alter it.
    CGRect before = f->textRectForBounds(f->bounds());
    f->insertToken(UISearchToken::token(UIImage::systemImageNamed("star"_ns), "Stars"_ns), 0);
    f->insertToken(UISearchToken::token(nullptr, "Plain"_ns), 1);
    EXPECT_EQ(f->tokens()->count(), 2u);
    CGRect after = f->textRectForBounds(f->bounds());
    // Both tokens together must push the text more than 60 points to the right, the one with an
    // image as well as the one without.
    EXPECT_GT(after.origin.x, before.origin.x + 60);
    // With two tokens in the field, index 5 lies past the end, and the insertion throws instead of
    // adding the token at the end.
    EXPECT_THROW(f->insertToken(UISearchToken::token(nullptr, "x"_ns), 5), objc::Exception);
}

}  // namespace
