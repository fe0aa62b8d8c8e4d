// The emulated keyboard: what shows for the first responder, the host window, the keyboard's drawing
// and the keyboard notifications (see UIKeyboard.h).
#include "UIKit/UIKeyboard.h"

#include <cmath>

#include "CoreGraphics/CGGeometry+Functions.h"
#include "Foundation/NSNotification.h"
#include "Foundation/NSValue.h"
#include "UIKit/UIControlDrawing_internal.h"
#include "UIKit/UIKeyboard_internal.h"
#include "UIKit/UIKit_internal.h"
#include "UIKit/UIScene.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UITextInput.h"
#include "UIKit/UITextView.h"
#include "UIKit/UIViewController.h"

NSString* const UIKeyboardWillShowNotification = "UIKeyboardWillShowNotification"_ns;
NSString* const UIKeyboardDidShowNotification = "UIKeyboardDidShowNotification"_ns;
NSString* const UIKeyboardWillHideNotification = "UIKeyboardWillHideNotification"_ns;
NSString* const UIKeyboardDidHideNotification = "UIKeyboardDidHideNotification"_ns;
NSString* const UIKeyboardWillChangeFrameNotification = "UIKeyboardWillChangeFrameNotification"_ns;
NSString* const UIKeyboardDidChangeFrameNotification = "UIKeyboardDidChangeFrameNotification"_ns;
NSString* const UIKeyboardFrameBeginUserInfoKey = "UIKeyboardFrameBeginUserInfoKey"_ns;
NSString* const UIKeyboardFrameEndUserInfoKey = "UIKeyboardFrameEndUserInfoKey"_ns;
NSString* const UIKeyboardAnimationDurationUserInfoKey = "UIKeyboardAnimationDurationUserInfoKey"_ns;
NSString* const UIKeyboardAnimationCurveUserInfoKey = "UIKeyboardAnimationCurveUserInfoKey"_ns;
NSString* const UIKeyboardIsLocalUserInfoKey = "UIKeyboardIsLocalUserInfoKey"_ns;

namespace {


// The four key rows, the gap above each and what is left under the last share this height. The
// prediction bar and the window's bottom inset are added on top of it when firstResponderDidChange
// works out the host's frame.
constexpr CGFloat kKeysHeight = 216;
constexpr CGFloat kPredictionBarHeight = 44;
constexpr double kKeyboardWindowLevel = 10000000;
constexpr double kKeyboardAnimationDuration = 0.25;
constexpr long kKeyboardAnimationCurve = 7;
constexpr CGFloat kKeyGap = 6;
constexpr CGFloat kKeyCornerRadius = 5;
constexpr CGFloat kKeyFontSize = 22;
constexpr CGFloat kKeyboardSideMargin = 3;

// A null object answers false, so callers can pass a responder that may be nil without checking it
// first.
bool responds(id o, SEL s) { return o && objc::send(o, NSObject::sel::respondsToSelector, s); }

// The trait messages are optional for a responder, so one that does not implement the message,
// like a nil one, gets the fallback.
long trait(id o, const objc::Sel<long()>& s, long fallback) { return responds(o, s.sel()) ? long(objc::send(o, s)) : fallback; }

// The window of a responder: a view's own, or a controller's view's.
UIWindow* windowOf(UIResponder* r) {
    // A controller is asked through viewIfLoaded so that looking for its window does not load its
    // view. With no view loaded, or with a responder that is neither view nor controller, the
    // answer is null and firstResponderDidChange hides what shows.
    if (auto* v = objc::dyn<UIView>(r)) return v->windowValue();
    if (auto* vc = objc::dyn<UIViewController>(r)) {
        Ref<UIView> view = vc->viewIfLoaded();
        return view ? view->windowValue() : nullptr;  // borrowed: windows are kept by their scenes
    }
    return nullptr;
}

CGFloat heightOf(UIView* v) {
    // A view without an intrinsic height answers a value that is not positive (UIKit's no-metric
    // value is -1), and then the height it was given counts: an accessory made 50 points high with
    // no intrinsic size gets 50.
    CGSize s = objc::send(v, UIView::sel::intrinsicContentSize);
    if (s.height > 0) return s.height;
    return v->bounds().size.height;
}

// What the return key reads, for the UI tests (private).
const objc::Sel<Ref<NSString>()> kReturnKeyTitle{"_returnKeyTitle"};

// The return key's title for the responder's returnKeyType, as the platform's keyboard writes it.
const char* returnKeyTitle(long type) {
    switch (type) {
        case UIReturnKeyGo: return "go";
        case UIReturnKeyGoogle: return "Google";
        case UIReturnKeyJoin: return "join";
        case UIReturnKeyNext: return "next";
        case UIReturnKeyRoute: return "route";
        case UIReturnKeySearch: return "search";
        case UIReturnKeySend: return "send";
        case UIReturnKeyYahoo: return "Yahoo";
        case UIReturnKeyDone: return "done";
        case UIReturnKeyEmergencyCall: return "Emergency call";
        case UIReturnKeyContinue: return "continue";
        default: return "return";
    }
}

// These types get the three-column pad in drawRect; other types, unknown ones included, get the
// letter rows.
bool isDigitPad(long type) {
    return type == UIKeyboardTypeNumberPad || type == UIKeyboardTypeDecimalPad || type == UIKeyboardTypePhonePad ||
           type == UIKeyboardTypeASCIICapableNumberPad;
}

// What is on screen.
struct Shown {
    // A set window is the mark that something shows: hide returns at once without one, and
    // firstResponderDidChange makes window and host together when it is null.
    Ref<UITextEffectsWindow> window;
    Ref<UIInputSetHostView> host;
    Ref<UIKeyboard> keyboard;
    // This is not the same as keyboard being set. When an input view takes the keyboard's place
    // the UIKeyboard object stays here to be used again while the flag goes false; the
    // notifications and activeKeyboard go by the flag.
    bool keyboardShown = false;
    // The host's last place on the screen, kept as the begin rectangle for the next change or
    // hide.
    CGRect frame{};
};
Shown& shown() {
    // Allocated once and not deleted, so the window and views it holds are not released by static
    // destructors while the process exits.
    static auto* s = new Shown;
    return *s;
}

// Duration and curve are only reported to observers: the code here sets the window's frame in one
// step, without an animation.
void postKeyboard(NSString* name, CGRect begin, CGRect end) {
    Ref<NSDictionary> info = NSDictionary::dictionaryWithPairs({
        {UIKeyboardFrameBeginUserInfoKey, NSValue::valueWith(begin)},
        {UIKeyboardFrameEndUserInfoKey, NSValue::valueWith(end)},
        {UIKeyboardAnimationDurationUserInfoKey, NSDouble(kKeyboardAnimationDuration)},
        {UIKeyboardAnimationCurveUserInfoKey, NSInt(kKeyboardAnimationCurve)},
        {UIKeyboardIsLocalUserInfoKey, Ref<objc_object>(NSBool(true))},
    });
    NSNotificationCenter::defaultCenter()->postNotificationName(name, nullptr, info);
}

// Takes down window, host and keyboard together. Calling it with nothing on screen does nothing,
// and an accessory or input view shown without the keyboard leaves without notifications.
void hide() {
    Shown& s = shown();
    if (!s.window) return;
    bool wasKeyboard = s.keyboardShown;
    CGRect frame = s.frame;
    // The end rectangle is the frame moved down by its own height: one at y 550 and 294 high, at
    // the bottom of an 844 point screen, ends at y 844, just out of sight.
    CGRect offscreen = CGRectOffset(frame, 0, frame.size.height);
    if (wasKeyboard) postKeyboard(UIKeyboardWillHideNotification, frame, offscreen);
    Ref<UITextEffectsWindow> window = s.window;
    Ref<UIInputSetHostView> host = s.host;
    // The shared record is emptied before the views are detached, while the two local references
    // keep window and host alive. If a view leaving the window changes the first responder, a
    // nested call to hide finds no window and returns, so nothing is taken down or announced
    // twice.
    s = Shown{};
    // Detaching the accessory and input view lets go of the host's references to them, so the
    // application's views are free to be shown in a later host.
    host->setViews(nullptr, nullptr, uikit::key);
    host->removeFromSuperview();
    window->setHidden(true);
    if (wasKeyboard) postKeyboard(UIKeyboardDidHideNotification, frame, offscreen);
}

}  // namespace

void UIKeyboard::setTraits(long keyboardType, long appearance, long returnKey, bool predictions, const uikit::Key&) {
    keyboardType_ = keyboardType;
    appearance_ = appearance;
    returnKeyType_ = returnKey;
    predictions_ = predictions;
    // The drawing reads these values, so the keys are drawn again even when the view's size stays
    // the same.
    setNeedsDisplay();
}

struct UIKeyboard::Impl {
    static UIKeyboard* activeKeyboard(id) { return shown().keyboardShown ? shown().keyboard.get() : nullptr; }
    static long returnKeyType(UIKeyboard* self) { return self->returnKeyType_; }
    static long keyboardType(UIKeyboard* self) { return self->keyboardType_; }
    static long keyboardAppearance(UIKeyboard* self) { return self->appearance_; }
    static bool _showsPredictionBar(UIKeyboard* self) { return self->predictions_; }
    // What the return key reads.
    static Ref<NSString> _returnKeyTitle(UIKeyboard* self) { return NSStr(returnKeyTitle(self->returnKeyType_)); }
    static Ref<UIView> initWithFrame(UIKeyboard* self, CGRect frame) {
        Ref<UIView> me = objc::sendSuper(self, UIKeyboard::class_(), UIView::sel::initWithFrame, frame);
        // The keyboard is made with an empty frame and gets its size from the host's layout.
        // Redraw mode draws the keys anew for the new size instead of stretching the old picture.
        if (me) self->setContentModeValue(UIViewContentModeRedraw, uikit::key);
        return me;
    }
    static void drawKey(CGRect r, const Ref<NSString>& title, bool dark, bool special) {
        // Special keys (shift, delete, 123, return and the pad's outer bottom keys) are darker
        // than the character keys in both appearances.
        Ref<UIColor> key = dark ? UIColor::colorWithWhite(special ? 0.27 : 0.42, 1) : UIColor::colorWithWhite(special ? 0.67 : 1, 1);
        uikit::fillRoundedRect(r, kKeyCornerRadius, key);
        Ref<UIColor> text = dark ? UIColor::whiteColor() : UIColor::blackColor();
        // Words such as "space" or "return" use 16 points so that they fit their key; single
        // characters use the full key size.
        CGFloat size = title->length() > 1 ? 16 : kKeyFontSize;
        uikit::drawText(title, r, UIFont::systemFontOfSize(size), text, 1);
    }
    // A row of keys across `width`, each `keyWidth` wide (centred when narrower than the row).
    static void drawRow(const std::vector<std::string>& keys, CGFloat y, CGFloat h, CGFloat width, CGFloat keyWidth, bool dark) {
        // For a width of 390 and keys 33 wide, ten keys take 10 * 33 + 9 * 6 = 384 and start at x
        // 3; nine take 345 and start at 23 after rounding. The list must not be empty, as size() -
        // 1 is unsigned.
        CGFloat total = keys.size() * keyWidth + (keys.size() - 1) * kKeyGap;
        CGFloat x = std::round((width - total) / 2);
        for (auto& k : keys) {
            drawKey(CGRectMake(x, y, keyWidth, h), NSStr(k), dark, false);
            x += keyWidth + kKeyGap;
        }
    }
    static void drawRect(UIKeyboard* self, CGRect) {
        CGRect b = self->bounds();
        // Just the dark appearance gives dark keys; the default and other values draw light ones.
        bool dark = self->appearance_ == UIKeyboardAppearanceDark;
        uikit::fillRoundedRect(b, 0, dark ? UIColor::colorWithWhite(0.17, 1) : UIColor::colorWithRed(0.82, 0.83, 0.85, 1));
        CGFloat y = 0;
        if (self->predictions_) {
            // The bar is drawn as two thin lines that part it into thirds, each from y 10 to 34 of
            // its 44 points. The keys then start below it, at y 44.
            CGFloat third = b.size.width / 3;
            Ref<UIColor> line = dark ? UIColor::colorWithWhite(0.35, 1) : UIColor::colorWithWhite(0.7, 1);
            uikit::fillRoundedRect(CGRectMake(third, 10, 1, kPredictionBarHeight - 20), 0, line);
            uikit::fillRoundedRect(CGRectMake(2 * third, 10, 1, kPredictionBarHeight - 20), 0, line);
            y = kPredictionBarHeight;
        }
        // Five gaps leave 186 of the 216 points, 46.5 a row, and the added half point makes it 47.
        // The last row starts at 4 * 6 + 3 * 47 = 165 and ends at 212, which leaves 4 points under
        // it.
        CGFloat rowHeight = (kKeysHeight - 5 * kKeyGap) / 4 + 0.5;
        CGFloat width = b.size.width - 2 * kKeyboardSideMargin;
        if (isDigitPad(self->keyboardType_)) {
            // An empty string marks a place without a key, which the loop skips. Only the decimal
            // pad has a key to the left of the zero.
            const char* rows[4][3] = {{"1", "2", "3"}, {"4", "5", "6"}, {"7", "8", "9"},
                                      {self->keyboardType_ == UIKeyboardTypeDecimalPad ? "." : "", "0", "⌫"}};
            // Three keys and two gaps fill the width: on a 390 point screen (384 - 12) / 3 = 124 a
            // key.
            CGFloat keyWidth = (width - 2 * kKeyGap) / 3;
            for (int r = 0; r < 4; ++r) {
                CGFloat ry = y + kKeyGap + r * (rowHeight + kKeyGap);
                for (int c = 0; c < 3; ++c) {
                    if (!*rows[r][c]) continue;
                    drawKey(CGRectMake(kKeyboardSideMargin + c * (keyWidth + kKeyGap), ry, keyWidth, rowHeight), NSStr(rows[r][c]),
                            dark, r == 3 && c != 1);
                }
            }
            return;
        }
        // The top row's ten keys and nine gaps set the width for the other letter rows too: (384 -
        // 54) / 10 = 33 on a 390 point screen. The shorter rows keep that width and are centred by
        // drawRow.
        CGFloat keyWidth = (width - 9 * kKeyGap) / 10;
        drawRow({"Q", "W", "E", "R", "T", "Y", "U", "I", "O", "P"}, y + kKeyGap, rowHeight, b.size.width, keyWidth, dark);
        drawRow({"A", "S", "D", "F", "G", "H", "J", "K", "L"}, y + 2 * kKeyGap + rowHeight, rowHeight, b.size.width, keyWidth, dark);
        CGFloat row3 = y + 3 * kKeyGap + 2 * rowHeight;
        drawRow({"Z", "X", "C", "V", "B", "N", "M"}, row3, rowHeight, b.size.width, keyWidth, dark);
        // Shift and delete stand at the side margins, in the room the seven centred letters leave.
        // With keys 33 wide, shift ends at 45.9, the letters run from 62 to 329 and delete starts
        // at 344.1.
        CGFloat wide = keyWidth * 1.3;
        drawKey(CGRectMake(kKeyboardSideMargin, row3, wide, rowHeight), "⇧"_ns, dark, true);
        drawKey(CGRectMake(b.size.width - kKeyboardSideMargin - wide, row3, wide, rowHeight), "⌫"_ns, dark, true);
        CGFloat row4 = y + 4 * kKeyGap + 3 * rowHeight;
        CGFloat side = keyWidth * 2.4;
        drawKey(CGRectMake(kKeyboardSideMargin, row4, side, rowHeight), "123"_ns, dark, true);
        // The space key takes what the two side keys and their gaps leave: with side keys of 79.2
        // that is 384 - 2 * 85.2 = 213.6.
        drawKey(CGRectMake(kKeyboardSideMargin + side + kKeyGap, row4, width - 2 * (side + kKeyGap), rowHeight), "space"_ns, dark,
                false);
        drawKey(CGRectMake(b.size.width - kKeyboardSideMargin - side, row4, side, rowHeight), NSStr(returnKeyTitle(self->returnKeyType_)),
                dark, true);
    }
};

OBJC_IMPLEMENTATION(UIKeyboard) {
    objc::methods(cls, {
        OBJC_CLASS_METHOD(activeKeyboard),
        OBJC_METHOD(returnKeyType),
        OBJC_METHOD(keyboardType),
        OBJC_METHOD(keyboardAppearance),
        OBJC_METHOD(_showsPredictionBar),
        objc::method<&Impl::_returnKeyTitle>(kReturnKeyTitle),
        objc::method<&Impl::initWithFrame>(UIView::sel::initWithFrame),
        objc::method<&Impl::drawRect>(UIView::sel::drawRect),
    });
}

void UIInputSetHostView::setViews(UIView* accessory, UIView* input, const uikit::Key&) {
    Ref<UIInputSetHostView> keep(this);  // a view leaving the window may end what shows the host
    // An old view is removed only while it is still this host's child. If it has been given
    // another superview meanwhile, removing it would pull it out of its new place.
    if (accessory_ && accessory_.get() != accessory && accessory_->superviewValue() == this) accessory_->removeFromSuperview();
    if (input_ && input_.get() != input && input_->superviewValue() == this) input_->removeFromSuperview();
    accessory_ = accessory;
    input_ = input;
    // A view that is already in the host is not added again, so an accessory that holds the first
    // responder stays in the window while the view below it changes.
    if (accessory && accessory->superviewValue() != this) addSubview(accessory);
    if (input && input->superviewValue() != this) addSubview(input);
    setNeedsLayout();
}

struct UIInputSetHostView::Impl {
    static UIInputSetHostView* activeHostView(id) { return shown().host.get(); }
    static UIView* accessoryView(UIInputSetHostView* self) { return self->accessory_.get(); }
    static UIView* inputView(UIInputSetHostView* self) { return self->input_.get(); }
    // The accessory on top, the input view (or keyboard) below it, both the host's width.
    static void layoutSubviews(UIInputSetHostView* self) {
        objc::sendSuper(self, UIInputSetHostView::class_(), UIView::sel::layoutSubviews);
        // With an accessory of 50 points in a host 344 high, the view below starts at 50 and gets
        // the other 294, bottom inset included. The height is held at 0 when the accessory alone
        // is taller than the host.
        CGFloat w = self->bounds().size.width, y = 0;
        if (self->accessory_) {
            CGFloat h = heightOf(self->accessory_);
            self->accessory_->setFrame(CGRectMake(0, 0, w, h));
            y = h;
        }
        if (self->input_) self->input_->setFrame(CGRectMake(0, y, w, std::max<CGFloat>(0, self->bounds().size.height - y)));
    }
};

OBJC_IMPLEMENTATION(UIInputSetHostView) {
    objc::methods(cls, {
        OBJC_CLASS_METHOD(activeHostView),
        OBJC_METHOD(accessoryView),
        OBJC_METHOD(inputView),
        objc::method<&Impl::layoutSubviews>(UIView::sel::layoutSubviews),
    });
}

struct UITextEffectsWindow::Impl {
    // Refusing key status leaves the application's own window key while the keyboard shows above
    // it.
    static bool canBecomeKeyWindow(UITextEffectsWindow*) { return NO; }
};

OBJC_IMPLEMENTATION(UITextEffectsWindow) {
    objc::methods(cls, {
        objc::method<&Impl::canBecomeKeyWindow>(UIWindow::sel::canBecomeKeyWindow),
    });
}

namespace uikit {

// Works out what the new responder needs, hides when that is nothing, and otherwise reuses or
// builds the window and host. The will notification goes out before the frames change and the did
// notification after layout, so the order of the steps below matters.
void firstResponderDidChange(UIResponder* current) {
    Ref<UIResponder> responder(current);
    UIWindow* appWindow = responder ? windowOf(responder) : nullptr;
    Ref<NSObject> accessoryObject = responder ? objc::send(responder.get(), UIResponder::sel::inputAccessoryView) : nullptr;
    // An answer that is not a view counts as no accessory; the same holds for the input view
    // below.
    Ref<UIView> accessory(objc::dyn<UIView>(accessoryObject.get()));
    // A responder inside the accessory on screen (a text field of a message bar) keeps that
    // accessory above its keyboard: taking it away would take the responder out of the window.
    if (!accessory && shown().host)
        if (UIView* onScreen = shown().host->accessoryView())
            if (auto* view = objc::dyn<UIView>(responder.get()); view && view->isDescendantOfView(onScreen)) accessory = onScreen;
    Ref<NSObject> inputObject = responds(responder.get(), UITextInputSels::inputView.sel()) ? objc::send(responder.get(), UITextInputSels::inputView) : nullptr;
    Ref<UIView> input(objc::dyn<UIView>(inputObject.get()));
    // Text views that are not editable take no typing.
    const auto& isEditable = UITextView::sel::isEditable;
    bool takesText = responds(responder.get(), UITextInputSels::insertText.sel()) &&
                     (!responds(responder.get(), isEditable.sel()) || objc::send(responder.get(), isEditable));
    // An input view of the responder's own takes the keyboard's place, also for a responder that
    // takes no text.
    bool keyboard = takesText && !input;
    if (!appWindow || (!keyboard && !input && !accessory)) {
        hide();
        return;
    }
    Shown& s = shown();
    Ref<NSObject> scene = appWindow->sceneValue();
    // The window belongs to one scene. When the responder is in another, the old set is taken down
    // with its hide notifications and a new one is built, so the keyboard is announced as shown
    // again.
    if (s.window && s.window->sceneValue() != scene) hide();
    if (!s.window) {
        s.window = ref_cast<UITextEffectsWindow>(UITextEffectsWindow::alloc()->initWithFrame(CGRectZero));
        if (scene) s.window->setWindowScene(static_cast<UIWindowScene*>(scene.get()));
        s.window->setWindowLevel(kKeyboardWindowLevel);
        s.window->setBackgroundColor(nullptr);
        s.host = ref_cast<UIInputSetHostView>(UIInputSetHostView::alloc()->initWithFrame(CGRectZero));
        s.window->addSubview(s.host);
    }
    if (keyboard) {
        // A keyboard left from before an input view took its place is used again; its traits are
        // set anew in either case.
        if (!s.keyboard) s.keyboard = ref_cast<UIKeyboard>(UIKeyboard::alloc()->initWithFrame(CGRectZero));
        bool predictions = trait(responder.get(), UITextInputSels::autocorrectionType, UITextAutocorrectionTypeDefault) != UITextAutocorrectionTypeNo;
        s.keyboard->setTraits(trait(responder.get(), UITextInputSels::keyboardType, UIKeyboardTypeDefault),
                              trait(responder.get(), UITextInputSels::keyboardAppearance, UIKeyboardAppearanceDefault),
                              trait(responder.get(), UITextInputSels::returnKeyType, UIReturnKeyDefault), predictions, uikit::key);
    }
    UIView* below = keyboard ? static_cast<UIView*>(s.keyboard.get()) : input.get();
    CGRect screen = UIScreen::mainScreen() ? UIScreen::mainScreen()->bounds() : appWindow->frame();
    CGFloat bottomInset = appWindow->windowSafeAreaInsets().bottom;
    CGFloat belowHeight = 0;
    // With the prediction bar and a bottom inset of 34 this is 216 + 44 + 34 = 294, so on a screen
    // 844 high the host starts at y 550.
    if (keyboard) belowHeight = kKeysHeight + (s.keyboard->showsPredictionBar() ? kPredictionBarHeight : 0) + bottomInset;
    else if (input) belowHeight = heightOf(input) + bottomInset;
    CGFloat accessoryHeight = accessory ? heightOf(accessory) : 0;
    CGFloat height = belowHeight + accessoryHeight;
    // With an accessory alone the inset was not counted yet: 50 points become 84, and the
    // accessory stays clear of the inset at the screen's bottom.
    if (!below && accessory) height += bottomInset;
    CGRect frame = CGRectMake(screen.origin.x, screen.origin.y + screen.size.height - height, screen.size.width, height);
    bool wasKeyboard = s.keyboardShown;
    // A keyboard that was not showing starts from just under the screen, even when an accessory
    // alone was already there.
    CGRect before = wasKeyboard ? s.frame : CGRectOffset(frame, 0, frame.size.height);
    // A keyboard that appears, one that moves and one that gives way to an input view or lone
    // accessory are announced differently; the same frame again posts nothing. The conditions
    // after layout repeat these, so that will and did come in pairs.
    if (keyboard && !wasKeyboard) postKeyboard(UIKeyboardWillShowNotification, before, frame);
    else if (keyboard && !CGRectEqualToRect(before, frame)) postKeyboard(UIKeyboardWillChangeFrameNotification, before, frame);
    else if (!keyboard && wasKeyboard) postKeyboard(UIKeyboardWillHideNotification, before, CGRectOffset(before, 0, before.size.height));
    s.window->setFrame(frame);
    s.host->setFrame(CGRectMake(0, 0, frame.size.width, frame.size.height));
    s.host->setViews(accessory, below, uikit::key);
    if (!below && accessory) s.host->setNeedsLayout();
    // Recorded before the did notifications, so their observers find the new state through
    // activeKeyboard; during the will notifications it still answers the old one.
    s.frame = frame;
    s.keyboardShown = keyboard;
    s.window->setHidden(false);
    // Lays out the host now, so that the views have their final frames when the did notifications
    // are posted.
    s.window->layoutIfNeeded();
    if (keyboard && !wasKeyboard) postKeyboard(UIKeyboardDidShowNotification, before, frame);
    else if (keyboard && !CGRectEqualToRect(before, frame)) postKeyboard(UIKeyboardDidChangeFrameNotification, before, frame);
    else if (!keyboard && wasKeyboard) postKeyboard(UIKeyboardDidHideNotification, before, CGRectOffset(before, 0, before.size.height));
}

}  // namespace uikit
