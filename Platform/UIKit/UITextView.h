// UITextView: a scrolling, multi-line, editable and selectable text view, and its NSTextContainer.
//
// The text is laid out in the text container: the bounds' width less textContainerInset (8 points
// top and bottom by default) and the container's lineFragmentPadding (5 points) on each side,
// wrapping words. It is drawn by a _UITextContainerView subview as tall as the text, and the content
// size follows it (the view scrolls when the text is taller than the bounds).
//
// Links: the ranges of the text that carry NSLinkAttributeName are drawn with linkTextAttributes
// over their own attributes: the attributes set, or the tint colour when none were set. The set
// attributes are kept as the private _linkTextAttributes (nil until set). A tap on a link asks the
// delegate (textView:shouldInteractWithURL:inRange:interaction:) and, unless it answers NO, opens
// the URL with the application (openURL:options:completionHandler:).
//
// Appearance: each time a text view enters a window it takes the calls recorded on the appearance
// proxies of its classes (UITextView.appearance().linkTextAttributes among them), except the link
// attributes when the application set the view's own; a proxy's cleared value (nil) gives the
// default link style.
//
// Editing: canBecomeFirstResponder answers editable or selectable; becoming first responder while
// editable asks textViewShouldBeginEditing:, then begins editing (textViewDidBeginEditing:,
// UITextViewTextDidBeginEditingNotification) with the caret at the end; resigning asks
// textViewShouldEndEditing: and ends (textViewDidEndEditing:, UITextViewTextDidEndEditingNotification).
// Typing replaces the selection when textView:shouldChangeTextInRange:replacementText: allows it (a
// return inserts a new line), then textViewDidChange: and UITextViewTextDidChangeNotification. The
// keyboard shows only while the view is editable. The caret (while editing) is
// caretRectForPosition: of the selection's start, sent through the runtime (the insertion point where
// the text is drawn, as tall as its line); an empty rectangle draws none. A tap that is not on a link
// begins editing, and puts the caret at closestPositionToPoint: of the tap, moved to the nearer edge
// of the word it falls inside.
#pragma once

#include "Foundation/NSAttributedString.h"
#include "UIKit/UIScrollView.h"
#include "UIKit/UITextInput.h"

class UIFont;

OBJC_EXPORT extern NSString* const UITextViewTextDidBeginEditingNotification;
OBJC_EXPORT extern NSString* const UITextViewTextDidEndEditingNotification;
OBJC_EXPORT extern NSString* const UITextViewTextDidChangeNotification;

class OBJC_EXPORT NSTextContainer : public NSObject {
    OBJC_CLASS(NSTextContainer, NSObject)
public:
    struct sel : NSObject::sel {
        static inline const objc::Sel<Ref<NSTextContainer>(CGSize)> initWithSize{"initWithSize:"};
        static inline const objc::Sel<CGSize()> size{"size"};
        static inline const objc::Sel<void(CGSize)> setSize{"setSize:"};
        static inline const objc::Sel<CGFloat()> lineFragmentPadding{"lineFragmentPadding"};
        static inline const objc::Sel<void(CGFloat)> setLineFragmentPadding{"setLineFragmentPadding:"};
        static inline const objc::Sel<bool()> widthTracksTextView{"widthTracksTextView"};
        static inline const objc::Sel<void(bool)> setWidthTracksTextView{"setWidthTracksTextView:"};
        static inline const objc::Sel<unsigned long()> maximumNumberOfLines{"maximumNumberOfLines"};
        static inline const objc::Sel<void(unsigned long)> setMaximumNumberOfLines{"setMaximumNumberOfLines:"};
        static inline const objc::Sel<long()> lineBreakMode{"lineBreakMode"};
        static inline const objc::Sel<void(long)> setLineBreakMode{"setLineBreakMode:"};
    };
    CGFloat lineFragmentPadding() { return objc::send(this, sel::lineFragmentPadding); }
    void setLineFragmentPadding(CGFloat p) { objc::send(this, sel::setLineFragmentPadding, p); }

private:
    CGSize size_{};
    CGFloat lineFragmentPadding_ = 5;
    bool widthTracksTextView_ = true;
    unsigned long maximumNumberOfLines_ = 0;
    long lineBreakMode_ = 0;
};

class OBJC_EXPORT UITextView : public UIScrollView {
    OBJC_CLASS(UITextView, UIScrollView)
public:
    struct sel : UIScrollView::sel, UITextInputSels {
        static inline const objc::Sel<Ref<NSString>()> text{"text"};
        static inline const objc::Sel<void(NSString*)> setText{"setText:"};
        static inline const objc::Sel<Ref<NSAttributedString>()> attributedText{"attributedText"};
        static inline const objc::Sel<void(NSAttributedString*)> setAttributedText{"setAttributedText:"};
        static inline const objc::Sel<Ref<UIFont>()> font{"font"};
        static inline const objc::Sel<void(UIFont*)> setFont{"setFont:"};
        static inline const objc::Sel<Ref<UIColor>()> textColor{"textColor"};
        static inline const objc::Sel<void(UIColor*)> setTextColor{"setTextColor:"};
        static inline const objc::Sel<long()> textAlignment{"textAlignment"};
        static inline const objc::Sel<void(long)> setTextAlignment{"setTextAlignment:"};
        static inline const objc::Sel<bool()> isEditable{"isEditable"};
        static inline const objc::Sel<void(bool)> setEditable{"setEditable:"};
        static inline const objc::Sel<bool()> isSelectable{"isSelectable"};
        static inline const objc::Sel<void(bool)> setSelectable{"setSelectable:"};
        static inline const objc::Sel<UIEdgeInsets()> textContainerInset{"textContainerInset"};
        static inline const objc::Sel<void(UIEdgeInsets)> setTextContainerInset{"setTextContainerInset:"};
        static inline const objc::Sel<NSTextContainer*()> textContainer{"textContainer"};
        static inline const objc::Sel<Ref<NSDictionary>()> linkTextAttributes{"linkTextAttributes"};
        static inline const objc::Sel<void(NSDictionary*)> setLinkTextAttributes{"setLinkTextAttributes:"};
        static inline const objc::Sel<Ref<NSDictionary>()> _linkTextAttributes{"_linkTextAttributes"};
        static inline const objc::Sel<bool()> usesStandardTextScaling{"usesStandardTextScaling"};
        static inline const objc::Sel<void(bool)> setUsesStandardTextScaling{"setUsesStandardTextScaling:"};
        static inline const objc::Sel<unsigned long()> dataDetectorTypes{"dataDetectorTypes"};
        static inline const objc::Sel<void(unsigned long)> setDataDetectorTypes{"setDataDetectorTypes:"};
        static inline const objc::Sel<NSRange()> selectedRange{"selectedRange"};
        static inline const objc::Sel<void(NSRange)> setSelectedRange{"setSelectedRange:"};
        static inline const objc::Sel<bool()> isEditing{"isEditing"};
        static inline const objc::Sel<Ref<NSURL>(CGPoint)> _linkAtPoint{"_linkAtPoint:"};
        // The delegate's (UITextViewDelegate), each sent only when the delegate answers it.
        static inline const objc::Sel<bool(UITextView*)> textViewShouldBeginEditing{"textViewShouldBeginEditing:"};
        static inline const objc::Sel<void(UITextView*)> textViewDidBeginEditing{"textViewDidBeginEditing:"};
        static inline const objc::Sel<bool(UITextView*)> textViewShouldEndEditing{"textViewShouldEndEditing:"};
        static inline const objc::Sel<void(UITextView*)> textViewDidEndEditing{"textViewDidEndEditing:"};
        static inline const objc::Sel<bool(UITextView*, NSRange, NSString*)> textView_shouldChangeTextInRange_replacementText{
            "textView:shouldChangeTextInRange:replacementText:"};
        static inline const objc::Sel<void(UITextView*)> textViewDidChange{"textViewDidChange:"};
        static inline const objc::Sel<void(UITextView*)> textViewDidChangeSelection{"textViewDidChangeSelection:"};
        static inline const objc::Sel<bool(UITextView*, NSURL*, NSRange, long)> textView_shouldInteractWithURL_inRange_interaction{
            "textView:shouldInteractWithURL:inRange:interaction:"};
    };

    Ref<NSString> text() { return objc::send(this, sel::text); }
    void setText(const Ref<NSString>& t) { objc::send(this, sel::setText, t); }
    void setAttributedText(const Ref<NSAttributedString>& t) { objc::send(this, sel::setAttributedText, t); }
    Ref<NSAttributedString> attributedText() { return objc::send(this, sel::attributedText); }
    void setEditable(bool e) { objc::send(this, sel::setEditable, e); }
    void setLinkTextAttributes(const Ref<NSDictionary>& a) { objc::send(this, sel::setLinkTextAttributes, a); }
    NSTextContainer* textContainer() { return objc::send(this, sel::textContainer); }
    CGRect caretRectForPosition(UITextPosition* p) { return objc::send(this, sel::caretRectForPosition, p); }
    void insertText(const Ref<NSString>& t) { objc::send(this, sel::insertText, t); }

    // The toolkit's door to the traits (UITextInput_internal.h).
    UITextInputTraitValues& traitValues(const uikit::Key&) { return traits_; }

private:
    // The text with the attributes it was given (none when set as plain text), edited in place, and
    // the copy `text` last answered (nil once the text has changed).
    Ref<NSMutableAttributedString> storage_;
    Ref<NSString> textCopy_;
    Ref<UIFont> font_;
    Ref<UIColor> textColor_;
    Ref<NSDictionary> linkTextAttributes_;
    Ref<NSTextContainer> textContainer_;
    Ref<UIView> containerView_;
    Ref<NSObject> inputView_;
    Weak<NSObject> delegate_;
    UITextInputTraitValues traits_;
    UIEdgeInsets textContainerInset_{8, 0, 8, 0};
    long textAlignment_ = 4, selectionStart_ = 0, selectionLength_ = 0;
    unsigned long dataDetectorTypes_ = 0;
    bool editable_ = true, selectable_ = true, editing_ = false, usesStandardTextScaling_ = false;
    bool attributed_ = false;  // the text was set as attributed text
    // Link attributes set on the view itself win over the appearance proxy's.
    bool ownLinkTextAttributes_ = false, applyingAppearance_ = false;
};
