// The catalogue's text screens opened from the menu: the text-view links screen (the paragraph, its
// two links drawn red and underlined through the appearance proxy, the default style after it goes,
// the input accessory bar above nothing at the bottom of the screen) and the customized text fields
// (their shifted text areas, inner labels, and Return ending the editing).
#include "Controls/CustomInputAccessoryView.h"
#include "Controls/CustomizedTextFieldViewController.h"
#include "Controls/TextViewController.h"
#include "ControlScreens/ControlScreensSupport.h"
#include "UIKit/UIAppearance.h"
#include "UIKit/UIKeyboard.h"
#include "support/TestNames.h"

using namespace control_screens;

namespace {

// Opens the two text screens through Screen and checks their attributed text, drawn link style,
// input bar and editing behaviour. A helper finds the first text view among the root's direct
// subviews and gives null when there is none. The link style lives in an appearance proxy shared
// by the whole process, so its test follows the screen through being covered, uncovered and left.
// The editing tests depend on the first responder: the controller holds it while the bar shows
// without a keyboard, and a field must take it before typed text arrives.
UITextView* textViewOf(Screen& s) {
    for (UIView* v : subviewsOf(s.root()))
        if (auto* tv = objc::dyn<UITextView>(v)) return tv;
    return nullptr;
}

TEST(TextViewLinksScreen, TheParagraphLinksOnlyTheFirstOccurrences) {
    Screen s("Text View Links");
    UITextView* tv = textViewOf(s);
    ASSERT_TRUE(tv);
    // The text view is a direct subview of the root, so its frame can be compared with the root's
    // bounds without conversion.
    EXPECT_TRUE(CGRectEqualToRect(tv->frame(), s.root()->bounds())) << "not inset to the safe area";
    Ref<NSAttributedString> t = tv->attributedText();
    ASSERT_EQ(t->length(), 473u);
    // The offsets found in this UTF-8 string serve below as indexes into the attributed string,
    // which counts UTF-16 units. The two agree only while the text before a match is plain ASCII.
    std::string plain = t->string()->utf8();
    // Counts the repeats of a phrase after its first occurrence, summed over the phrases.
    size_t linked = 0;
    for (const auto& [phrase, url] : TextViewController::links()) {
        size_t at = plain.find(phrase);
        ASSERT_NE(at, std::string::npos);
        NSRange range{};
        // Also fills range with the run that carries this link, so the checks below prove that it
        // covers exactly the phrase, neither more nor less.
        id value = t->attributeAtIndex(NSLinkAttributeName, at, &range);
        ASSERT_TRUE(value) << phrase;
        EXPECT_EQ(text(Ref<NSString>(static_cast<NSString*>(value))), url);
        EXPECT_EQ(range.location, at);
        EXPECT_EQ(range.length, phrase.size());
        // The search resumes one character after the last match, so overlapping matches would be
        // seen too.
        for (size_t later = plain.find(phrase, at + 1); later != std::string::npos; later = plain.find(phrase, later + 1)) {
            EXPECT_FALSE(t->attributeAtIndex(NSLinkAttributeName, later)) << phrase << " at " << later;
            ++linked;
        }
        // Null when the text sets no colour there. The check accepts that or another colour, but
        // not red written into the text itself.
        auto* own = objc::dyn<UIColor>(static_cast<NSObject*>(t->attributeAtIndex(NSForegroundColorAttributeName, at)));
        EXPECT_FALSE(own && own->isEqual(UIColor::systemRedColor())) << "the colour comes from the proxy";
        EXPECT_FALSE(t->attributeAtIndex(NSUnderlineStyleAttributeName, at));
    }
    // Three occurrences of the first phrase leave two after the linked one, so the other phrases
    // must not repeat at all.
    EXPECT_EQ(linked, 2u) << "the first phrase comes three times";
    auto* font = objc::dyn<UIFont>(static_cast<NSObject*>(t->attributeAtIndex(NSFontAttributeName, 100)));
    ASSERT_TRUE(font);
    EXPECT_EQ(font->pointSize(), 14);
    EXPECT_EQ(text(font->fontName()), ".SFUI-Heavy");
}

TEST(TextViewLinksScreen, LinksAreRedAndUnderlinedUntilTheScreenGoes) {
    Screen s("Text View Links");
    UITextView* tv = textViewOf(s);
    Ref<NSDictionary> style = Ref<NSDictionary>(objc::send(tv, UITextView::sel::linkTextAttributes));
    ASSERT_TRUE(style);
    auto* red = objc::dyn<UIColor>(static_cast<NSObject*>(style->objectForKey(NSForegroundColorAttributeName)));
    ASSERT_TRUE(red);
    EXPECT_TRUE(red->isEqual(UIColor::systemRedColor()));
    // The first link starts the first line of the text, just below the navigation bar.
    CGRect linkArea = s.frameOnScreen(tv);
    // A box of 120 by 28 points around the first line, starting at the navigation bar's lower edge
    // because the text view itself extends beneath the bar.
    linkArea = CGRectMake(linkArea.origin.x + 4, CGRectGetMaxY(s.nav->navigationBar()->frame()), 120, 28);
    EXPECT_GT(s.count(linkArea, isRed), 60) << "red link text and underline";
    // The underline: a row of red pixels across most of the link's width.
    Ref<CGImage> shot = s.harness.render();
    int widest = 0;
    for (long y = long(linkArea.origin.y * s.scale()); y < long(CGRectGetMaxY(linkArea) * s.scale()); ++y) {
        // The run restarts on each row and after a pixel that is not red. Strokes of letters give
        // short runs, so a long one can only be the underline.
        int run = 0;
        for (long x = long(linkArea.origin.x * s.scale()); x < long(CGRectGetMaxX(linkArea) * s.scale()); ++x)
            if (isRed(CGImageGetPixelRGBA(shot, size_t(x), size_t(y)))) widest = std::max(widest, ++run);
            else run = 0;
    }
    // At 2x this is 0.7 * 100 * 2 = 140 pixels, out of the 240 that the box is wide.
    EXPECT_GT(widest, int(0.7 * 100 * s.scale())) << "an underline about 100 points long";

    // Another screen over it: the style is cleared, so a new text view there has the default.
    Ref<UIViewController> next = UIViewController::new_();
    Ref<UITextView> other = ref_cast<UITextView>(UITextView::new_());
    next->view()->addSubview(other);
    s.nav->pushViewController(next, false);
    // Gives the push time to finish, so the covered screen's disappearance and the new view's
    // arrival in the window are over before the checks.
    s.harness.runFor(0.1);
    // UIKit applies appearance settings when a view enters a window. Without one, the checks below
    // would pass even if the red style were still in the proxy.
    ASSERT_TRUE(other->window());
    // The stored value is empty, while the public getter below still answers with a default style.
    // The two together show that nothing was applied to this view.
    EXPECT_FALSE(objc::send(other.get(), UITextView::sel::_linkTextAttributes));
    Ref<NSDictionary> plainStyle = Ref<NSDictionary>(objc::send(other.get(), UITextView::sel::linkTextAttributes));
    auto* colour = objc::dyn<UIColor>(static_cast<NSObject*>(plainStyle->objectForKey(NSForegroundColorAttributeName)));
    ASSERT_TRUE(colour);
    EXPECT_FALSE(colour->isEqual(UIColor::systemRedColor()));
    EXPECT_FALSE(plainStyle->objectForKey(NSUnderlineStyleAttributeName));

    // Back again: the screen's own text view shows red links again.
    s.nav->popViewControllerAnimated(false);
    s.harness.runFor(0.1);
    Ref<NSDictionary> again = Ref<NSDictionary>(objc::send(tv, UITextView::sel::linkTextAttributes));
    auto* back = objc::dyn<UIColor>(static_cast<NSObject*>(again->objectForKey(NSForegroundColorAttributeName)));
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->isEqual(UIColor::systemRedColor()));
    // The proxy outlives this test, so the test ends by leaving the screen instead of finishing
    // with the red style in force.
    s.nav->popViewControllerAnimated(false);
}

TEST(TextViewLinksScreen, TheControllerOffersTheBarAtTheBottomOfTheScreen) {
    Screen s("Text View Links");
    auto* vc = objc::dyn<TextViewController>(s.screen.get());
    ASSERT_TRUE(vc);
    // The bar appears because the controller itself is first responder and offers it as its
    // accessory view.
    EXPECT_TRUE(vc->isFirstResponder());
    UIInputSetHostView* host = UIInputSetHostView::activeHostView();
    ASSERT_TRUE(host);
    CustomInputAccessoryView* bar = vc->customInputAccessoryView();
    EXPECT_EQ(host->accessoryView(), static_cast<UIView*>(bar));
    EXPECT_FALSE(UIKeyboard::activeKeyboard()) << "the controller takes no text";
    CGRect screen = UIScreen::mainScreen()->bounds();
    // Converting to a null view gives coordinates in the bar's own window. Adding that window's
    // vertical origin turns them into screen coordinates.
    CGRect onScreen = bar->convertRectToView(bar->bounds(), nullptr);
    onScreen.origin.y += host->window()->frame().origin.y;
    CGSize intrinsic = bar->intrinsicContentSize();
    EXPECT_DOUBLE_EQ(onScreen.size.width, screen.size.width);
    EXPECT_DOUBLE_EQ(intrinsic.width, screen.size.width);
    EXPECT_DOUBLE_EQ(onScreen.size.height, intrinsic.height);
    // The height is that of the taller of field and Send button, plus 50 for the suggestions
    // strip. The field is measured at the width the button leaves it: a field needing 36 points
    // beside a 30-point button would make the bar 86 high.
    EXPECT_DOUBLE_EQ(intrinsic.height, std::max(bar->textField()->sizeThatFits(CGSizeMake(screen.size.width - bar->sendButton()->bounds().size.width,
                                                                                              bar->textField()->bounds().size.height)).height,
                                                bar->sendButton()->bounds().size.height) + 50);
    EXPECT_DOUBLE_EQ(CGRectGetMaxY(onScreen), screen.size.height - s.harness.window()->windowSafeAreaInsets().bottom);

    // The strip: three cyan buttons, the field with its always-shown right view, the Send button at
    // its natural width beside the field.
    EXPECT_DOUBLE_EQ(bar->suggestionsStrip()->frame().size.height, 50);
    UITextField* field = bar->textField();
    UIButton* send = bar->sendButton();
    EXPECT_EQ(text(Ref<NSString>(objc::send(field, UITextField::sel::placeholder))), "Type a message");
    ASSERT_TRUE(Ref<UIView>(objc::send(field, UITextField::sel::rightView)));
    EXPECT_EQ(long(objc::send(field, UITextField::sel::rightViewMode)), long(UITextFieldViewModeAlways));
    EXPECT_FALSE(Ref<UIView>(objc::send(field, UITextField::sel::rightView))->isHidden());
    EXPECT_TRUE(CGSizeEqualToSize(Ref<UIView>(objc::send(field, UITextField::sel::rightView))->frame().size, CGSizeMake(30, 30)));
    // Send keeps its natural width and the field ends where it starts, so spare width goes to the
    // field.
    EXPECT_DOUBLE_EQ(send->frame().size.width, send->intrinsicContentSize().width);
    EXPECT_DOUBLE_EQ(CGRectGetMaxX(field->frame()), send->frame().origin.x);

    // Taps do nothing; what is typed stays in the field.
    field->becomeFirstResponder();
    s.harness.layout();
    ASSERT_TRUE(s.harness.type("hello"));
    // Taps one suggestion and then Send: the first must not insert its label, the second must not
    // clear the field.
    s.harness.tap(host::ElementQuery::withLabel("Policy Premium"));
    s.harness.tap(host::ElementQuery::withLabel("Send"));
    EXPECT_EQ(text(field->text()), "hello");
}

// Customized text field -------------------------------------------------------------------------------

TEST(CustomizedTextFieldScreen, FieldsAreATenthOfTheRootWithShiftedTextAreas) {
    Screen s("Customized Text Field");
    std::vector<CustomizedTextField*> fields;
    for (UIView* v : subviewsOf(s.root()))
        if (auto* f = objc::dyn<CustomizedTextField>(v)) fields.push_back(f);
    ASSERT_EQ(fields.size(), 2u);
    CGRect root = s.root()->bounds();
    for (CustomizedTextField* f : fields) {
        CGRect fr = f->frame();
        EXPECT_DOUBLE_EQ(fr.origin.x, 16);
        EXPECT_DOUBLE_EQ(CGRectGetMaxX(fr), root.size.width - 16);
        // A root 667 points high gives a field of 66.7; the tiny tolerance covers the rounding of
        // 0.1 in binary.
        EXPECT_NEAR(fr.size.height, root.size.height * 0.1, 1e-9);
        CGRect b = f->bounds();
        // Text, placeholder and editing areas must start at the same point, or the text would jump
        // when editing begins. A field of 343 by 66.7 points starts them at 34.3 and 13.34. Their
        // sizes are not compared.
        for (CGRect r : {f->textRectForBounds(b), CGRect(objc::send(f, UITextField::sel::placeholderRectForBounds, b)), CGRect(objc::send(f, UITextField::sel::editingRectForBounds, b))}) {
            EXPECT_DOUBLE_EQ(r.origin.x, 0.1 * b.size.width);
            EXPECT_DOUBLE_EQ(r.origin.y, 0.2 * b.size.height);
        }
        UILabel* label = f->label();
        ASSERT_TRUE(label);
        // The label lives inside the field, so its offset of 8 and 8 is measured from the field's
        // corner.
        EXPECT_EQ(label->superview(), static_cast<UIView*>(f));
        EXPECT_DOUBLE_EQ(label->frame().origin.x, 8);
        EXPECT_DOUBLE_EQ(label->frame().origin.y, 8);
        EXPECT_EQ(text(label->text()), "Label text");
        EXPECT_EQ(label->font()->pointSize(), 10);
    }
    EXPECT_DOUBLE_EQ(fields[0]->frame().origin.y, s.root()->safeAreaInsets().top + 16);
    EXPECT_DOUBLE_EQ(fields[1]->frame().origin.y, CGRectGetMaxY(fields[0]->frame()) + 16);
    EXPECT_EQ(text(Ref<NSString>(objc::send(fields[0], UITextField::sel::placeholder))), "TextField placeholder");
    // Accepts both a null text and an empty one.
    EXPECT_FALSE(fields[0]->text() && fields[0]->text()->length());
    EXPECT_EQ(text(fields[1]->text()), "TextField Text");
    EXPECT_FALSE(Ref<NSString>(objc::send(fields[1], UITextField::sel::placeholder)));
}

TEST(CustomizedTextFieldScreen, ReturnEndsEditingAndPutsTheKeyboardAway) {
    Screen s("Customized Text Field");
    std::vector<CustomizedTextField*> fields;
    for (UIView* v : subviewsOf(s.root()))
        if (auto* f = objc::dyn<CustomizedTextField>(v)) fields.push_back(f);
    ASSERT_EQ(fields.size(), 2u);
    // The test assigns this identifier itself so that the harness can find the second field by it.
    fields[1]->setAccessibilityIdentifier("second"_ns);
    // Typing with a query puts the focus in that field first; the character lands after the
    // existing text.
    ASSERT_TRUE(s.harness.type("!", host::ElementQuery::withIdentifier("second")));
    EXPECT_TRUE(fields[1]->isFirstResponder());
    EXPECT_TRUE(UIKeyboard::activeKeyboard());
    EXPECT_EQ(text(fields[1]->text()), "TextField Text!");
    // Without a query the newline goes to the current first responder, the field that was just
    // edited.
    ASSERT_TRUE(s.harness.type("\n"));
    EXPECT_FALSE(fields[1]->isFirstResponder());
    EXPECT_FALSE(UIKeyboard::activeKeyboard());
    EXPECT_EQ(text(fields[1]->text()), "TextField Text!") << "Return types nothing into the field";
}

}  // namespace
