/*
 * Turns a fixed paragraph into attributed text in which listed phrases become links, and shows it
 * in a text view. The text itself carries only the font and the link values; the look of the links
 * goes through the appearance proxy of UITextView, which is state shared by the whole app. For
 * that reason the style is set when the view loads and before each appearance, and taken away
 * before the screen goes. The accessory bar is independent of this and is built only when
 * something asks for it.
 */
#include "Controls/TextViewController.h"

#include "Foundation/NSAttributedString.h"
#include "Foundation/NSValue.h"
#include "Common/ScreenSupport.h"
#include "UIKit/UIAppearance.h"
#include "Foundation/NSKeyedArchiver.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIFont.h"
#include "UIKit/UITextView.h"

namespace {


// The link style that the screen puts on every text view entering a window while it shows.
void setLinkStyle() {
    // The proxy is not a text view: it records the setter call, and UIKit replays it on text views
    // as they enter a window.
    Ref<NSObject> proxy = UIAppearance::appearance(UITextView::class_());
    Ref<NSDictionary> style = NSDictionary::dictionaryWithPairs(
        {{NSForegroundColorAttributeName, UIColor::systemRedColor()}, {NSUnderlineStyleAttributeName, NSInt(1)}});
    objc::send(proxy.get(), UITextView::sel::setLinkTextAttributes, style.get());
}

}  // namespace

// The phrases in links() are searched for in this text letter by letter, so a change of wording
// here can drop a link without any error.
const char* TextViewController::paragraph() {
    return "Velmora Shield keeps the phone you rely on working every day. With Velmora Shield you get repairs for "
           "accidental damage, cracked screens and liquid spills, handled by certified technicians using genuine parts. "
           "Claims take minutes in the app, and most repairs are done within two working days. Velmora Shield also covers "
           "theft and loss once the police report is filed. Coverage renews each month until you cancel. For longer "
           "protection, ask about our extended care plan now.";
}

const std::vector<std::pair<std::string, std::string>>& TextViewController::links() {
    // Built once, on the first call, and kept until the program ends, so the returned reference
    // stays valid.
    static const std::vector<std::pair<std::string, std::string>> rows = {
        {"Velmora Shield", "https://www.velmora.example/shield"},
        {"extended care plan", "https://www.velmora.example/shield/extended-care"},
    };
    return rows;
}

struct TextViewController::Impl {
    // The bar is not made here; the reference only starts out empty, which is what
    // customInputAccessoryView tests for.
    static Ref<UIViewController> initWithNibName_bundle(TextViewController* self, NSString* nib, NSBundle* bundle) {
        self->customInputAccessoryView_ = nullptr;
        return objc::sendSuper(self, TextViewController::class_(), UIViewController::sel::initWithNibName_bundle, nib, bundle);
    }
    static Ref<UIViewController> initWithCoder(TextViewController* self, NSCoder* coder) {
        self->customInputAccessoryView_ = nullptr;
        return objc::sendSuper(self, TextViewController::class_(), UIViewController::sel::initWithCoder, coder);
    }
    // Makes the bar on the first request and returns the same object from then on, so text typed
    // into its field is not lost between requests. The controller keeps ownership and the caller
    // gets a borrowed pointer.
    static CustomInputAccessoryView* customInputAccessoryView(TextViewController* self) {
        if (!self->customInputAccessoryView_)
            self->customInputAccessoryView_ = ref_cast<CustomInputAccessoryView>(CustomInputAccessoryView::new_());
        return self->customInputAccessoryView_.get();
    }
    // Goes through the accessor above, so a request from UIKit may be the one that creates the
    // bar.
    static Ref<UIResponder> inputAccessoryView(TextViewController* self) { return Ref<UIResponder>(self->customInputAccessoryView()); }
    // UIKit's default answer for a view controller is false, which would keep it from becoming
    // first responder and presenting its bar that way.
    static bool canBecomeFirstResponder(TextViewController*) { return true; }

    static void viewDidLoad(TextViewController* self) {
        objc::sendSuper(self, TextViewController::class_(), UIViewController::sel::viewDidLoad);
        setLinkStyle();
        UIView* root = self->view();
        Ref<UITextView> textView = ref_cast<UITextView>(UITextView::new_());
        // Added to the root before the constraints below are activated, since they need a common
        // ancestor.
        root->addSubview(textView);
        textView->setTranslatesAutoresizingMaskIntoConstraints(false);
        kzt::activate({textView->leadingAnchor()->constraintEqualToAnchor(root->leadingAnchor()),
                       textView->trailingAnchor()->constraintEqualToAnchor(root->trailingAnchor()),
                       textView->topAnchor()->constraintEqualToAnchor(root->topAnchor()),
                       textView->bottomAnchor()->constraintEqualToAnchor(root->bottomAnchor())});
        // The font covers the whole string; the loop then adds link attributes to parts of it
        // without disturbing the font.
        Ref<NSMutableAttributedString> text = NSMutableAttributedString::attributedString(
            NSStr(paragraph()), NSDictionary::dictionaryWithPairs({{NSFontAttributeName, UIFont::systemFontOfSize(14, UIFontWeightHeavy)}}));
        for (const auto& [phrase, link] : links()) {
            Ref<NSString> plain = text->string();
            // Finds the first occurrence only. "Velmora Shield" stands in the paragraph three
            // times, and the range found is location 0, length 14, so the later two stay plain
            // text. Adding attributes does not change the characters, so earlier links never shift
            // later ranges.
            NSRange found = plain->rangeOfString(phrase);
            // A phrase that is absent is passed over; using NSNotFound as a location would raise a
            // range exception.
            if (found.location == NSNotFound) continue;
            Ref<NSString> value = NSStr(link);
            text->addAttribute(NSLinkAttributeName, value, found);
        }
        textView->setAttributedText(text);
    }
    // The style is put back each time the screen is about to show again: it was cleared when the
    // screen last went, and the text view takes the proxy's style as it enters the window.
    static void viewWillAppear(TextViewController* self, bool animated) {
        objc::sendSuper(self, TextViewController::class_(), UIViewController::sel::viewWillAppear, animated);
        setLinkStyle();
    }
    static void viewWillDisappear(TextViewController* self, bool animated) {
        objc::sendSuper(self, TextViewController::class_(), UIViewController::sel::viewWillDisappear, animated);
        Ref<NSObject> proxy = UIAppearance::appearance(UITextView::class_());
        // A null value removes the recorded style, so text views that enter a window afterwards
        // are not given it. The one on this screen has already taken the style and keeps it during
        // the transition.
        objc::send(proxy.get(), UITextView::sel::setLinkTextAttributes, static_cast<NSDictionary*>(nullptr));
    }
};

OBJC_IMPLEMENTATION(TextViewController) {
    objc::methods(cls, {
        objc::method<&Impl::initWithNibName_bundle>(UIViewController::sel::initWithNibName_bundle),
        objc::method<&Impl::initWithCoder>(UIViewController::sel::initWithCoder),
        OBJC_METHOD(customInputAccessoryView),
        objc::method<&Impl::inputAccessoryView>(UIResponder::sel::inputAccessoryView),
        objc::method<&Impl::canBecomeFirstResponder>(UIResponder::sel::canBecomeFirstResponder),
        objc::method<&Impl::viewDidLoad>(UIViewController::sel::viewDidLoad),
        objc::method<&Impl::viewWillAppear>(UIViewController::sel::viewWillAppear),
        objc::method<&Impl::viewWillDisappear>(UIViewController::sel::viewWillDisappear),
    });
}
