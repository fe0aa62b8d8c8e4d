// UITextView: text, the text container, links, layout, editing and the caret (see UITextView.h).
#include "UIKit/UITextView.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <unordered_map>

#include "CoreGraphics/CGGeometry+Functions.h"
#include "CoreText/CTTextEngine.h"
#include "Foundation/NSNotification.h"
#include "Foundation/NSURL.h"
#include "UIKit/NSParagraphStyle.h"
#include "UIKit/UIAppearance.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIControlDrawing_internal.h"
#include "UIKit/UIFont.h"
#include "UIKit/UIGraphics.h"
#include "UIKit/UITextInput_internal.h"

// Implements an editable, scrolling text view whose text lives in one mutable attributed string,
// next to a selection kept as a start offset and a length. Value setters store their value and
// mark layout and drawing stale; the layout pass then measures the text, sets the scroll view's
// content size and sizes an inner view, whose drawing calls back into the text view. Measuring,
// drawing, caret placement and hit testing share the same layout parameters and text origin, so
// they must change together. User edits run through one replace routine, which asks the delegate
// first, changes the storage, then reports the change. Links are styled on a copy made for
// display, so the stored text keeps its own attributes.
NSString* const UITextViewTextDidBeginEditingNotification = "UITextViewTextDidBeginEditingNotification"_ns;
NSString* const UITextViewTextDidEndEditingNotification = "UITextViewTextDidEndEditingNotification"_ns;
NSString* const UITextViewTextDidChangeNotification = "UITextViewTextDidChangeNotification"_ns;

// The setters here just store their value and tell no text view, so a new padding takes effect
// when the text view next lays out or draws for some other reason.
struct NSTextContainer::Impl {
    using C = NSTextContainer;
    static Ref<C> initWithSize(C* self, CGSize size) {
        Ref<NSObject> me = objc::sendSuper(self, C::class_(), NSObject::sel::init);
        // The size is stored after the superclass's init has succeeded; if that returns null, the
        // caller gets null too.
        if (me) self->size_ = size;
        return me ? Ref<C>(self) : nullptr;
    }
    static CGSize size(C* self) { return self->size_; }
    static void setSize(C* self, CGSize s) { self->size_ = s; }
    static CGFloat lineFragmentPadding(C* self) { return self->lineFragmentPadding_; }
    static void setLineFragmentPadding(C* self, CGFloat p) { self->lineFragmentPadding_ = p; }
    static bool widthTracksTextView(C* self) { return self->widthTracksTextView_; }
    static void setWidthTracksTextView(C* self, bool b) { self->widthTracksTextView_ = b; }
    static unsigned long maximumNumberOfLines(C* self) { return self->maximumNumberOfLines_; }
    static void setMaximumNumberOfLines(C* self, unsigned long n) { self->maximumNumberOfLines_ = n; }
    static long lineBreakMode(C* self) { return self->lineBreakMode_; }
    static void setLineBreakMode(C* self, long m) { self->lineBreakMode_ = m; }
};

OBJC_IMPLEMENTATION(NSTextContainer) {
    objc::methods(cls, {
        OBJC_METHOD(initWithSize),
        OBJC_METHOD(size),
        OBJC_METHOD(setSize),
        OBJC_METHOD(lineFragmentPadding),
        OBJC_METHOD(setLineFragmentPadding),
        OBJC_METHOD(widthTracksTextView),
        OBJC_METHOD(setWidthTracksTextView),
        OBJC_METHOD(maximumNumberOfLines),
        OBJC_METHOD(setMaximumNumberOfLines),
        OBJC_METHOD(lineBreakMode),
        OBJC_METHOD(setLineBreakMode),
    });
}

// The view that draws a text view's text (and caret), as tall as the text.
class _UITextContainerView : public UIView {
    OBJC_CLASS(_UITextContainerView, UIView)
public:
    void setTextView(UITextView* v, const uikit::Key&) { textView_ = v; }
    // Locks the weak reference, so the result is null once the text view is gone, and callers have
    // to test it.
    Ref<UITextView> textView() const { return textView_.lock(); }

private:
    // Weak because the text view has this view as a subview: a strong reference back would make a
    // cycle that keeps both alive.
    Weak<UITextView> textView_;
};

// What a text view keeps of the heights of its paragraphs (see UITextView::Impl::textHeight).
class _UITextViewParagraphHeights : public NSObject {
    OBJC_CLASS(_UITextViewParagraphHeights, NSObject)
public:
    // The heights are valid for exactly this string. When textHeight builds a different one, it
    // starts over with an empty object.
    std::string settings;                              // the font and width they were measured at
    // Keys leave out the newline, so an empty paragraph has the empty string as its key. Heights
    // are kept unrounded, since rounding happens once on their sum.
    std::unordered_map<std::string, CGFloat> heights;  // by a paragraph's text
};

OBJC_IMPLEMENTATION(_UITextViewParagraphHeights) {}

namespace {

using TV = UITextView;
constexpr CGFloat kCaretWidth = 2;
// A plain text of at least this many paragraphs is measured a paragraph at a time.
constexpr size_t kParagraphwiseMeasure = 256;
// Just the address of this constant matters: it identifies the associated object on the text view.
// The value is not read.
const char kParagraphHeightsKey = 0;

// A null object answers false, so a text view without a delegate takes the same path as one whose
// delegate leaves out an optional method.
bool responds(id o, SEL s) { return o && objc::send(o, NSObject::sel::respondsToSelector, s); }
void post(NSString* name, id object) { NSNotificationCenter::defaultCenter()->postNotificationName(name, object); }

}  // namespace

struct UITextView::Impl {
    // Builds the text container and the inner drawing view once the superclass has set up the
    // view. A null result from the superclass ends it before any member is touched.
    static Ref<UIView> initWithFrame(TV* self, CGRect frame) {
        Ref<UIView> me = objc::sendSuper(self, TV::class_(), UIView::sel::initWithFrame, frame);
        if (!me) return nullptr;
        // The height starts at 0 because no text has been measured yet; layoutSubviews writes the
        // real size.
        self->textContainer_ = objc::init(NSTextContainer::alloc(), NSTextContainer::sel::initWithSize, CGSizeMake(frame.size.width, 0));
        Ref<_UITextContainerView> container = ref_cast<_UITextContainerView>(_UITextContainerView::alloc()->initWithFrame(CGRectZero));
        container->setTextView(self, uikit::key);
        // The inner view paints text and caret but no background, so it must not claim to be
        // opaque: the text view's background colour has to show through.
        container->setOpaque(false);
        // Touches must land on the text view itself, where touchesEnded_withEvent sorts links from
        // caret placement, and not on the view drawn over it.
        container->setUserInteractionEnabled(false);
        self->containerView_ = container;
        self->addSubview(container);
        self->setBackgroundColor(UIColor::systemBackgroundColor());
        return me;
    }
    // The text view has no delegate field of its own here: it asks for the scroll view's. The
    // strong reference keeps the delegate alive across the callbacks of one operation.
    static Ref<NSObject> delegateOf(TV* self) { return objc::send(self, UIScrollView::sel::delegate); }
    // Offsets and lengths count UTF-16 units, as replace does when it moves the caret. Missing
    // storage counts as empty.
    static long length(TV* self) { return self->storage_ ? long(self->storage_->length()) : 0; }
    // Needed after anything that alters the text's look or size: the layout pass recomputes the
    // height, and the inner view must be redrawn because it, not the text view, draws the text.
    static void changed(TV* self) {
        self->setNeedsLayout();
        if (self->containerView_) self->containerView_->setNeedsDisplay();
    }

    // Values --------------------------------------------------------------------------------------
    static Ref<NSString> text(TV* self) {
        // Storage may be null, after setText with null for example, yet callers get an empty
        // string and not null.
        if (!self->storage_) return ""_ns;
        // The snapshot is made on the first read after a change and reused until the next one. Any
        // code that alters storage_ must also clear textCopy_, or callers go on reading the old
        // text.
        if (!self->textCopy_) self->textCopy_ = NSString::stringWithString(self->storage_->string());
        return self->textCopy_;
    }
    // Replaces the whole text and turns the view back to plain, so earlier attributes are gone and
    // the view's own font, colour and alignment apply. Neither the delegate nor the notification
    // centre hears of it, unlike an edit made through replace.
    static void setText(TV* self, NSString* t) {
        self->attributed_ = false;
        self->storage_ = t ? NSMutableAttributedString::attributedString(NSString::stringWithString(t)) : nullptr;
        self->textCopy_ = nullptr;
        // Has to follow the change of storage_, because length reads the new text: the caret goes
        // to its end.
        self->selectionStart_ = length(self);
        self->selectionLength_ = 0;
        changed(self);
    }
    // The attributes that plain text takes throughout, and that fill the gaps in attributed text.
    // Font and colour are fetched by message, so a subclass that overrides those getters is
    // respected.
    static Ref<NSDictionary> baseAttributes(TV* self) {
        Ref<NSMutableParagraphStyle> para = NSMutableParagraphStyle::paragraphStyle();
        para->setAlignment(self->textAlignment_);
        return NSDictionary::dictionaryWithPairs({
            {NSFontAttributeName, Ref<UIFont>(objc::send(self, UITextView::sel::font))},
            {NSForegroundColorAttributeName, Ref<UIColor>(objc::send(self, UITextView::sel::textColor))},
            {NSParagraphStyleAttributeName, para},
        });
    }
    // Plain text gets the base attributes as a whole. Attributed text is copied first, and each
    // run then receives the base attributes it lacks: a run that has just a colour keeps it and
    // gains the view's font and paragraph style. The storage itself is not changed.
    static Ref<NSAttributedString> attributedText(TV* self) {
        Ref<NSDictionary> base = baseAttributes(self);
        if (!self->attributed_) return NSAttributedString::attributedString(text(self), base);
        Ref<NSMutableAttributedString> m = NSMutableAttributedString::attributedString(""_ns);
        m->setAttributedString(self->storage_);
        m->enumerateAttributesInRange(NSRange{0, m->length()}, 0, [&](NSDictionary* have, NSRange r, bool*) {
            base->forEach([&](id key, id value) {
                if (!have->objectForKey(key)) m->addAttribute(static_cast<NSString*>(key), value, r);
            });
        });
        return m;
    }
    static void setAttributedText(TV* self, NSAttributedString* t) {
        // Whenever attributed_ is true, storage_ is set; attributedText relies on this when it
        // copies the storage without a null check. Passing null gives an empty plain text.
        self->attributed_ = t != nullptr;
        self->storage_ = nullptr;
        if (t) {
            self->storage_ = NSMutableAttributedString::attributedString(""_ns);
            self->storage_->setAttributedString(t);
        }
        self->textCopy_ = nullptr;
        self->selectionStart_ = length(self);
        self->selectionLength_ = 0;
        changed(self);
    }
    static Ref<UIFont> font(TV* self) { return self->font_ ? self->font_ : UIFont::systemFontOfSize(12); }
    static void setFont(TV* self, UIFont* f) {
        self->font_ = f;
        changed(self);
    }
    static Ref<UIColor> textColor(TV* self) { return self->textColor_ ? self->textColor_ : UIColor::labelColor(); }
    static void setTextColor(TV* self, UIColor* c) {
        self->textColor_ = c;
        changed(self);
    }
    static long textAlignment(TV* self) { return self->textAlignment_; }
    static void setTextAlignment(TV* self, long a) {
        self->textAlignment_ = a;
        changed(self);
    }
    static bool isEditable(TV* self) { return self->editable_; }
    static void setEditable(TV* self, bool e) {
        self->editable_ = e;
        // Ends a running edit by the normal route, so the delegate and the notification observers
        // learn of it.
        if (!e && self->editing_) self->resignFirstResponder();
    }
    static bool isSelectable(TV* self) { return self->selectable_; }
    static void setSelectable(TV* self, bool s) { self->selectable_ = s; }
    static UIEdgeInsets textContainerInset(TV* self) { return self->textContainerInset_; }
    static void setTextContainerInset(TV* self, UIEdgeInsets i) {
        self->textContainerInset_ = i;
        changed(self);
    }
    static NSTextContainer* textContainer(TV* self) { return self->textContainer_.get(); }
    // The stored value as it is, null when nothing was set, whereas linkTextAttributes builds a
    // default in that case.
    static Ref<NSDictionary> _linkTextAttributes(TV* self) { return self->linkTextAttributes_; }
    // Without stored attributes, links take the view's current tint colour. The dictionary is
    // built on each call and not stored, so a later change of tint is picked up.
    static Ref<NSDictionary> linkTextAttributes(TV* self) {
        if (self->linkTextAttributes_) return self->linkTextAttributes_;
        Ref<UIColor> tint = objc::send(self, UIView::sel::tintColor);
        return NSDictionary::dictionaryWithPairs({{NSForegroundColorAttributeName, tint ? tint : UIColor::linkColor()}});
    }
    static void setLinkTextAttributes(TV* self, NSDictionary* a) {
        // Attributes set directly win over those from the appearance system. Once a direct call
        // has set ownLinkTextAttributes_, even with null, a call made while willMoveToWindow
        // applies appearance returns here. A value that came from appearance does not set the
        // flag, so a later appearance pass can replace it.
        if (self->applyingAppearance_ && self->ownLinkTextAttributes_) return;
        if (!self->applyingAppearance_) self->ownLinkTextAttributes_ = true;
        self->linkTextAttributes_ = a ? NSDictionary::dictionaryWithDictionary(Ref<NSDictionary>(a)) : nullptr;
        changed(self);
    }
    static bool usesStandardTextScaling(TV* self) { return self->usesStandardTextScaling_; }
    static void setUsesStandardTextScaling(TV* self, bool b) { self->usesStandardTextScaling_ = b; }
    static unsigned long dataDetectorTypes(TV* self) { return self->dataDetectorTypes_; }
    static void setDataDetectorTypes(TV* self, unsigned long t) { self->dataDetectorTypes_ = t; }
    static NSRange selectedRange(TV* self) {
        return NSRange{static_cast<unsigned long>(self->selectionStart_), static_cast<unsigned long>(self->selectionLength_)};
    }
    static void setSelectedRange(TV* self, NSRange r) {
        long n = length(self);
        // The range is cut to the text, start first, since the room left for the length depends on
        // it. In a text of 10, location 8 with length 5 becomes location 8 with length 2.
        self->selectionStart_ = std::clamp(long(r.location), 0L, n);
        self->selectionLength_ = std::clamp(long(r.length), 0L, n - self->selectionStart_);
        changed(self);
        // The delegate is told on each call, even if the selection ends up the same.
        Ref<NSObject> d = delegateOf(self);
        if (responds(d.get(), UITextView::sel::textViewDidChangeSelection.sel())) objc::send(d.get(), UITextView::sel::textViewDidChangeSelection, self);
    }
    static bool isEditing(TV* self) { return self->editing_; }
    static Ref<NSObject> inputView(TV* self) { return self->inputView_; }
    static void setInputView(TV* self, id v) { self->inputView_ = static_cast<NSObject*>(v); }
    static void setInputAccessoryView(TV* self, id v) { self->setInputAccessoryViewValue(static_cast<UIResponder*>(v)); }

    // Layout --------------------------------------------------------------------------------------
    // The text as drawn: links take the link attributes over their own.
    static Ref<NSAttributedString> shownText(TV* self) {
        Ref<NSAttributedString> a = attributedText(self);
        Ref<NSMutableAttributedString> m = NSMutableAttributedString::attributedString(""_ns);
        m->setAttributedString(a);
        Ref<NSDictionary> link = objc::send(self, UITextView::sel::linkTextAttributes);
        m->enumerateAttribute(NSLinkAttributeName, NSRange{0, m->length()}, 0, [&](id value, NSRange r, bool*) {
            // The enumeration also visits the stretches without a link, with a null value; those
            // keep their look.
            if (value && link) m->addAttributes(link, r);
        });
        return m;
    }
    static CGFloat padding(TV* self) { return self->textContainer_ ? self->textContainer_->lineFragmentPadding() : 0; }
    // The width lines may fill: a view 320 wide with side insets of 8 and a padding of 5 gives 320
    // - 16 - 10 = 294. The lower bound of 1 keeps the width positive when the view is narrower
    // than its insets, as with a zero frame.
    static CGFloat layoutWidth(TV* self) {
        UIEdgeInsets in = self->textContainerInset_;
        return std::max<CGFloat>(1, self->bounds().size.width - in.left - in.right - 2 * padding(self));
    }
    // Measuring, drawing, caret and hit testing all take their parameters from here. If one of
    // them used another width, lines would break elsewhere and the caret would drift away from the
    // drawn text.
    static CTTextLayoutParams params(TV* self) {
        CTTextLayoutParams p;
        p.width = layoutWidth(self);
        p.wraps = true;
        return p;
    }
    // Where the layout's (0, 0) falls in the view. Padding moves the text sideways only; the top
    // comes from the inset alone.
    static CGPoint textOrigin(TV* self) {
        return CGPointMake(self->textContainerInset_.left + padding(self), self->textContainerInset_.top);
    }
    static CGFloat lineHeight(TV* self) {
        Ref<UIFont> font = objc::send(self, UITextView::sel::font);
        return std::ceil(objc::send(font.get(), UIFont::sel::lineHeight));
    }
    // The height of the laid-out text. A long plain text is measured a paragraph at a time, each
    // paragraph's height kept by its text while the font and width stay: Pango takes time that grows
    // faster than the lines to lay out a text of many lines, and an edit changes a few paragraphs.
    // Plain text has one font, colour and paragraph style without spacing throughout, so its
    // paragraphs stack as they do in one layout; an empty paragraph is a line as tall as a space's.
    static CGFloat textHeight(TV* self, NSAttributedString* shown) {
        std::string_view all = shown->string()->utf8();
        // Counting newline bytes works on UTF-8, because that byte does not occur inside a longer
        // character. The text after the last newline counts too: "a\nb\n" has three paragraphs,
        // the last of them empty.
        size_t paragraphs = size_t(std::count(all.begin(), all.end(), '\n')) + 1;
        // Attributed text is measured whole at any length, since equal paragraph strings may carry
        // different fonts and so have different heights.
        if (self->attributed_ || paragraphs < kParagraphwiseMeasure)
            return std::ceil(CTTextMeasure(shown, params(self)).size.height);
        Ref<UIFont> font = objc::send(self, UITextView::sel::font);
        // Joins what the cached heights depend on. A new font, size or layout width, such as after
        // a resize, gives another string and discards the cache.
        std::string settings = std::string(objc::send(font.get(), UIFont::sel::fontName)->utf8()) + " " +
                               std::to_string(objc::send(font.get(), UIFont::sel::pointSize)) + " " +
                               std::to_string(layoutWidth(self));
        Ref<_UITextViewParagraphHeights> kept =
            objc::ref_cast<_UITextViewParagraphHeights>(objc::objc_getAssociatedObject(self, &kParagraphHeightsKey));
        if (!kept || kept->settings != settings) {
            kept = objc::ref_cast<_UITextViewParagraphHeights>(_UITextViewParagraphHeights::new_());
            kept->settings = settings;
            objc::objc_setAssociatedObject(self, &kParagraphHeightsKey, kept, objc::OBJC_ASSOCIATION_RETAIN_NONATOMIC);
        }
        Ref<NSDictionary> base = baseAttributes(self);
        // Heights found in the old map and newly measured ones are collected here, and this map
        // then replaces the old one. After an edit inside one paragraph of 300 different ones, 299
        // are looked up and one is measured.
        std::unordered_map<std::string, CGFloat> now;  // only the paragraphs the text holds stay kept
        now.reserve(paragraphs);
        double height = 0;
        // Ends from inside, so that a final empty paragraph is counted. For "a\n" the first turn
        // takes "a" and sets from to 2, the text's size; the second finds no newline, takes an
        // empty piece at the end and breaks.
        for (size_t from = 0;;) {
            size_t end = std::min(all.find('\n', from), all.size());
            std::string paragraph(all.substr(from, end - from));
            auto found = kept->heights.find(paragraph);
            CGFloat h = 0;
            if (found != kept->heights.end()) {
                h = found->second;
            } else {
                Ref<NSAttributedString> piece = NSAttributedString::attributedString(NSStr(paragraph.empty() ? " " : paragraph), base);
                h = CTTextMeasure(piece, params(self)).size.height;
            }
            height += h;
            // Must come last in the turn, because the move empties the string that the lookup and
            // the measuring use.
            now.emplace(std::move(paragraph), h);
            if (end == all.size()) break;
            from = end + 1;
        }
        kept->heights = std::move(now);
        // Rounding the sum once keeps the error below one point. With 256 lines of 14.3 the sum
        // 3660.8 becomes 3661; rounding each line up to 15 would give 3840.
        return std::ceil(height);
    }
    // Turns the text into sizes, in order: the text's height, the text container's size, the
    // scrollable content size, then the inner view's frame. Only the size of the bounds is used,
    // because in a scroll view their origin is the scroll position.
    static void layoutSubviews(TV* self) {
        objc::sendSuper(self, TV::class_(), UIView::sel::layoutSubviews);
        CGRect b = self->bounds();
        UIEdgeInsets in = self->textContainerInset_;
        Ref<NSAttributedString> t = shownText(self);
        // An empty or very short text still takes up one full line of the view's font, which
        // leaves room for the caret.
        CGFloat textHeight = std::max(Impl::textHeight(self, t), lineHeight(self));
        CGFloat height = in.top + textHeight + in.bottom;
        if (self->textContainer_)
            objc::send(self->textContainer_.get(), NSTextContainer::sel::setSize,
                       CGSizeMake(b.size.width - in.left - in.right, std::max<CGFloat>(0, textHeight)));
        CGSize content = CGSizeMake(b.size.width, height);
        CGSize current = objc::send(self, UIScrollView::sel::contentSize);
        // The content size is sent to the scroll view only when it differs, so a pass over
        // unchanged text does not disturb it.
        if (!CGSizeEqualToSize(current, content)) objc::send(self, UIScrollView::sel::setContentSize, content);
        if (self->containerView_) {
            // The inner view starts at the content's origin, so it scrolls with the content and
            // its coordinates equal the text view's content coordinates. It fills at least the
            // visible height: text 40 high in a view 200 high gives a frame 200 high.
            CGRect f = CGRectMake(0, 0, b.size.width, std::max(height, b.size.height));
            if (!CGRectEqualToRect(self->containerView_->frame(), f)) self->containerView_->setFrame(f);
            self->containerView_->setNeedsDisplay();
        }
    }
    // Called from the inner view's drawRect and draws into the current context. textOrigin and the
    // caret rectangle need no conversion, because both views share one origin.
    static void draw(TV* self) {
        Ref<NSAttributedString> t = shownText(self);
        CGContextRef ctx = UIGraphicsGetCurrentContext();
        if (!ctx) return;
        CTTextDraw(ctx, t, textOrigin(self), params(self));
        // The caret needs both an editing session and first responder status; a view that is
        // merely selectable can be first responder without showing one. It is drawn at the start
        // of the selection.
        if (self->editing_ && self->isFirstResponder()) {
            Ref<UITextRange> selection = objc::send(self, UITextView::sel::selectedTextRange);
            Ref<UITextPosition> start = selection ? selection->start() : nullptr;
            CGRect caret = objc::send(self, UITextView::sel::caretRectForPosition, start.get());
            // A radius of half the caret's width rounds its ends fully. An empty rectangle, which
            // an override of caretRectForPosition may return, draws nothing.
            if (!CGRectIsEmpty(caret)) uikit::fillRoundedRect(caret, kCaretWidth / 2, Ref<UIColor>(objc::send(self, UIView::sel::tintColor)));
        }
    }
    // The caret where the text is drawn: the engine's insertion point, or the first line's start in
    // the view's font when there is no text.
    static CGRect caretRectForPosition(TV* self, UITextPosition* position) {
        Ref<NSAttributedString> t = shownText(self);
        // A null position means the start of the current selection. Other offsets are clamped to
        // the text, so a stale position past the end yields the caret at the end.
        long offset = std::clamp(position ? position->offset() : self->selectionStart_, 0L, long(t->length()));
        CGPoint origin = textOrigin(self);
        CGRect r = CTTextCaretRect(t, params(self), offset);
        if (CGRectIsNull(r)) return CGRectMake(origin.x, origin.y, kCaretWidth, lineHeight(self));
        // The x coordinate is held within the text column: at a layout width of 294, an insertion
        // point at 300 is drawn at 294 plus the origin. The fixed caret width replaces the
        // engine's.
        return CGRectMake(origin.x + std::clamp<CGFloat>(r.origin.x, 0, layoutWidth(self)), origin.y + r.origin.y, kCaretWidth,
                          std::ceil(r.size.height));
    }
    // The insertion point nearest to a point of the view (content coordinates).
    static Ref<UITextPosition> closestPositionToPoint(TV* self, CGPoint p) {
        CGPoint origin = textOrigin(self);
        Ref<NSAttributedString> t = shownText(self);
        return UITextPosition::positionWithOffset(CTTextOffsetAtPoint(t, params(self), CGPointMake(p.x - origin.x, p.y - origin.y)));
    }
    // The link under a point of the view (content coordinates), or nil.
    static Ref<NSURL> _linkAtPoint(TV* self, CGPoint p) {
        Ref<NSAttributedString> t = attributedText(self);
        Ref<NSURL> found;
        t->enumerateAttribute(NSLinkAttributeName, NSRange{0, t->length()}, 0, [&](id value, NSRange r, bool* stop) {
            if (!value) return;
            Ref<UITextPosition> from = UITextPosition::positionWithOffset(long(r.location));
            Ref<UITextPosition> to = UITextPosition::positionWithOffset(long(r.location + r.length));
            CGRect a = caretRectForPosition(self, from);
            CGRect b = caretRectForPosition(self, to);
            CGRect box = a.origin.y == b.origin.y ? CGRectMake(a.origin.x, a.origin.y, b.origin.x - a.origin.x, a.size.height)
                                                  : CGRectUnion(a, b);
            // A link that spans lines gets full-width rows from the top of its first line to the
            // bottom of its last. With carets at y 10 and 50, each 20 high, the box runs from 10
            // to 70.
            if (a.origin.y != b.origin.y) box = CGRectMake(0, a.origin.y, self->bounds().size.width, b.origin.y + b.size.height - a.origin.y);
            if (!CGRectContainsPoint(box, p)) return;
            // A link attribute may hold a URL object or a string, and a string is parsed into a
            // URL. A value of another type ends the search with null.
            if (auto* url = objc::dyn<NSURL>(static_cast<NSObject*>(value))) found = url;
            else if (auto* s = objc::dyn<NSString>(static_cast<NSObject*>(value))) found = NSURL::URLWithString(Ref<NSString>(s));
            *stop = true;
        });
        return found;
    }

    // Editing -------------------------------------------------------------------------------------
    static bool canBecomeFirstResponder(TV* self) { return self->editable_ || self->selectable_; }
    static bool becomeFirstResponder(TV* self) {
        // Returning early keeps a repeated call from moving the caret or announcing the start of
        // editing twice.
        if (self->isFirstResponder()) return YES;
        // The delegate may drop the last outside reference to the view during a callback; this one
        // keeps it alive until the method returns.
        Ref<TV> keep(self);
        Ref<NSObject> d = delegateOf(self);
        if (self->editable_ && responds(d.get(), UITextView::sel::textViewShouldBeginEditing.sel()) &&
            !objc::send(d.get(), UITextView::sel::textViewShouldBeginEditing, self))
            return NO;
        // The superclass is asked after the delegate has agreed and before any state changes, so a
        // refusal from either leaves the view as it was.
        if (!objc::sendSuper(self, TV::class_(), UIResponder::sel::becomeFirstResponder)) return NO;
        if (!self->editable_) return YES;
        // Set before the delegate and observers are told, so code that checks isEditing from those
        // callbacks sees true.
        self->editing_ = true;
        self->selectionStart_ = length(self);
        self->selectionLength_ = 0;
        changed(self);
        if (responds(d.get(), UITextView::sel::textViewDidBeginEditing.sel())) objc::send(d.get(), UITextView::sel::textViewDidBeginEditing, self);
        post(UITextViewTextDidBeginEditingNotification, self);
        return YES;
    }
    static bool resignFirstResponder(TV* self) {
        if (!self->isFirstResponder()) return objc::sendSuper(self, TV::class_(), UIResponder::sel::resignFirstResponder);
        Ref<TV> keep(self);
        Ref<NSObject> d = delegateOf(self);
        // Only an editing session is put to the delegate. A view that was merely selectable gives
        // up first responder status without asking, and line by line below it skips the
        // end-of-editing messages too.
        if (self->editing_ && responds(d.get(), UITextView::sel::textViewShouldEndEditing.sel()) && !objc::send(d.get(), UITextView::sel::textViewShouldEndEditing, self))
            return NO;
        if (!objc::sendSuper(self, TV::class_(), UIResponder::sel::resignFirstResponder)) return NO;
        if (!self->editing_) return YES;
        self->editing_ = false;
        changed(self);
        if (responds(d.get(), UITextView::sel::textViewDidEndEditing.sel())) objc::send(d.get(), UITextView::sel::textViewDidEndEditing, self);
        post(UITextViewTextDidEndEditingNotification, self);
        return YES;
    }
    // The path that typing, deleting and range replacement take. The range must already lie within
    // the text, since it goes to the storage unchanged; the callers see to that. Returns false,
    // with nothing altered, when the delegate refuses.
    static bool replace(TV* self, NSRange range, NSString* replacement) {
        Ref<TV> keep(self);
        Ref<NSObject> d = delegateOf(self);
        if (responds(d.get(), UITextView::sel::textView_shouldChangeTextInRange_replacementText.sel()) &&
            !objc::send(d.get(), UITextView::sel::textView_shouldChangeTextInRange_replacementText, self, range, replacement))
            return false;
        // Edited in place: the cost is the replacement's, not the text's (the storage finds the
        // bytes from where the last edit ended).
        if (!self->storage_) self->storage_ = NSMutableAttributedString::attributedString(""_ns);
        self->storage_->replaceCharactersInRange(range, replacement);
        // Cleared before the delegate is told, so that reading the text from textViewDidChange
        // returns the new contents.
        self->textCopy_ = nullptr;
        // The caret lands right after the inserted text: putting "abc" over location 3, length 2
        // leaves it at 6. The length is in UTF-16 units to match the range.
        self->selectionStart_ = long(range.location + objc::utf16Length(replacement));
        self->selectionLength_ = 0;
        changed(self);
        if (responds(d.get(), UITextView::sel::textViewDidChange.sel())) objc::send(d.get(), UITextView::sel::textViewDidChange, self);
        post(UITextViewTextDidChangeNotification, self);
        return true;
    }
    static bool hasText(TV* self) { return length(self) > 0; }
    static void insertText(TV* self, NSString* t) {
        if (!t || !self->editable_) return;
        // With text selected, the insertion replaces it; with a bare caret the range has length 0
        // and nothing is removed.
        NSRange r = selectedRange(self);
        replace(self, r, t);
    }
    static void deleteBackward(TV* self) {
        if (!self->editable_) return;
        NSRange r = selectedRange(self);
        if (r.length == 0) {
            // At the very start there is nothing to delete, and the delegate is not asked. The
            // check also protects the subtraction below, which is unsigned and would wrap round at
            // 0. A caret at 5 gives location 4, length 1.
            if (r.location == 0) return;
            r = NSRange{r.location - 1, 1};
        }
        replace(self, r, ""_ns);
    }
    static Ref<UITextRange> selectedTextRange(TV* self) {
        // The range takes a start and an end offset, not a length, hence the sum.
        return UITextRange::rangeWithOffsets(self->selectionStart_, self->selectionStart_ + self->selectionLength_);
    }
    static void setSelectedTextRange(TV* self, UITextRange* r) {
        if (!r) return;
        Ref<UITextPosition> a = r->start(), b = r->end();
        // Negative values are raised to 0 before the cast, which would otherwise turn them into
        // huge unsigned numbers. A range from 7 back to 4 becomes location 7, length 0;
        // setSelectedRange then limits it to the text.
        setSelectedRange(self, NSRange{static_cast<unsigned long>(std::max(0L, a->offset())),
                                       static_cast<unsigned long>(std::max(0L, b->offset() - a->offset()))});
    }
    static Ref<NSString> textInRange(TV* self, UITextRange* r) {
        if (!r) return nullptr;
        Ref<UITextPosition> a = r->start(), b = r->end();
        long n = length(self);
        // The end is clamped to no less than the start, so a reversed range gives an empty string.
        // In a text of 10, offsets 8 to 15 are read as 8 to 10.
        long s = std::clamp(a->offset(), 0L, n), e = std::clamp(b->offset(), s, n);
        Ref<NSAttributedString> t = attributedText(self);
        Ref<NSAttributedString> piece = t->attributedSubstringFromRange(NSRange{static_cast<unsigned long>(s), static_cast<unsigned long>(e - s)});
        return NSString::stringWithString(piece->string());
    }
    static void replaceRange_withText(TV* self, UITextRange* r, NSString* t) {
        if (!r) return;
        Ref<UITextPosition> a = r->start(), b = r->end();
        long n = length(self);
        // The same clamping as in textInRange, needed here because replace hands the range
        // straight to the storage. Null replacement text counts as empty and so deletes the range.
        long s = std::clamp(a->offset(), 0L, n), e = std::clamp(b->offset(), s, n);
        replace(self, NSRange{static_cast<unsigned long>(s), static_cast<unsigned long>(e - s)}, t ? t : ""_ns);
    }
    // A tap opens the link under it (when the delegate agrees), else begins editing.
    static void touchesEnded_withEvent(TV* self, NSSet* touches, UIEvent* event) {
        // The end of a drag is the scroll view's: it scrolled the text (or went too far for a tap), and
        // edits nothing.
        if (objc::send(self, UIScrollView::sel::isDragging) || objc::send(self, UIScrollView::sel::_lastTouchWasDrag))
            return objc::sendSuper(self, TV::class_(), UIResponder::sel::touchesEnded_withEvent, touches, event);
        UITouch* touch = touches ? dynamic_cast<UITouch*>(touches->anyObject()) : nullptr;
        if (!touch) return;
        Ref<TV> keep(self);
        CGPoint p = touch->locationInView(self);
        // Links react only outside an editing session; during one, a tap on a link places the
        // caret like any other tap.
        if (self->selectable_ && !self->editing_) {
            if (Ref<NSURL> url = objc::send(self, UITextView::sel::_linkAtPoint, p)) {
                Ref<NSObject> d = delegateOf(self);
                Ref<NSAttributedString> t = attributedText(self);
                NSRange range{0, 0};
                t->enumerateAttribute(NSLinkAttributeName, NSRange{0, t->length()}, 0, [&](id v, NSRange r, bool* stop) {
                    if (v && range.length == 0) {
                        range = r;
                        *stop = true;
                    }
                });
                // A delegate that does not implement the question counts as agreeing.
                bool open = !responds(d.get(), UITextView::sel::textView_shouldInteractWithURL_inRange_interaction.sel()) ||
                            objc::send(d.get(), UITextView::sel::textView_shouldInteractWithURL_inRange_interaction, self, url.get(), range, 0L);
                if (open)
                    if (UIApplication* app = UIApplication::sharedApplication())
                        objc::send(app, UIApplication::sel::openURL_options_completionHandler, url.get(),
                                   static_cast<NSDictionary*>(nullptr), std::function<void(bool)>());
                // A tap on a link ends here even when the delegate refused to open it, so it does
                // not start editing.
                return;
            }
        }
        // The caret goes where the finger lifted, at the nearer edge of the word under it.
        if (self->editable_ && !self->editing_) self->becomeFirstResponder();
        if (!self->editing_) return;  // not editable, or refused
        Ref<UITextPosition> at = objc::send(self, UITextView::sel::closestPositionToPoint, p);
        // tapOffset turns the nearest insertion point into the final one. Without a position, the
        // end of the text is used.
        long offset = uikit::TextInputTraitBodies<UITextView>::tapOffset(self, at ? at->offset() : length(self));
        setSelectedRange(self, NSRange{static_cast<unsigned long>(offset), 0});
    }

    static void willMoveToWindow(TV* self, UIView* window) {
        objc::sendSuper(self, TV::class_(), UIView::sel::willMoveToWindow, window);
        // A null window means the view is leaving its window, when there is no appearance to
        // apply.
        if (!window) return;
        // Raised around both passes so that setLinkTextAttributes can tell appearance values from
        // direct ones. It must be lowered afterwards, or direct calls would be taken for
        // appearance.
        self->applyingAppearance_ = true;
        uikit::applyAppearance(self, false);
        uikit::applyAppearance(self, true);
        self->applyingAppearance_ = false;
    }

    static void registerValues(Class cls);
    static void registerEditing(Class cls);
};

// A function of Impl answers messages only if it is registered; helpers such as shownText and
// textHeight are left out and are called directly. Overrides of superclass methods are listed with
// the superclass's selector, so messages sent to a plain view reach them.
void UITextView::Impl::registerValues(Class cls) {
    objc::methods(cls, {
        objc::method<&Impl::initWithFrame>(UIView::sel::initWithFrame),
        OBJC_METHOD(text),
        OBJC_METHOD(setText),
        OBJC_METHOD(attributedText),
        OBJC_METHOD(setAttributedText),
        OBJC_METHOD(font),
        OBJC_METHOD(setFont),
        OBJC_METHOD(textColor),
        OBJC_METHOD(setTextColor),
        OBJC_METHOD(textAlignment),
        OBJC_METHOD(setTextAlignment),
        OBJC_METHOD(isEditable),
        OBJC_METHOD(setEditable),
        OBJC_METHOD(isSelectable),
        OBJC_METHOD(setSelectable),
        OBJC_METHOD(textContainerInset),
        OBJC_METHOD(setTextContainerInset),
        OBJC_METHOD(textContainer),
        OBJC_METHOD(linkTextAttributes),
        OBJC_METHOD(setLinkTextAttributes),
        OBJC_METHOD(_linkTextAttributes),
        OBJC_METHOD(usesStandardTextScaling),
        OBJC_METHOD(setUsesStandardTextScaling),
        OBJC_METHOD(dataDetectorTypes),
        OBJC_METHOD(setDataDetectorTypes),
        OBJC_METHOD(selectedRange),
        OBJC_METHOD(setSelectedRange),
        OBJC_METHOD(isEditing),
        OBJC_METHOD(inputView),
        OBJC_METHOD(setInputView),
        OBJC_METHOD(setInputAccessoryView),
        objc::method<&Impl::layoutSubviews>(UIView::sel::layoutSubviews),
        objc::method<&Impl::willMoveToWindow>(UIView::sel::willMoveToWindow),
        OBJC_METHOD(caretRectForPosition),
        OBJC_METHOD(closestPositionToPoint),
        OBJC_METHOD(_linkAtPoint),
    });
}

// Holds the responder overrides and the text input methods. replace is not among them: it is
// reached through insertText, deleteBackward and replaceRange_withText.
void UITextView::Impl::registerEditing(Class cls) {
    objc::methods(cls, {
        objc::method<&Impl::canBecomeFirstResponder>(UIResponder::sel::canBecomeFirstResponder),
        objc::method<&Impl::becomeFirstResponder>(UIResponder::sel::becomeFirstResponder),
        objc::method<&Impl::resignFirstResponder>(UIResponder::sel::resignFirstResponder),
        objc::method<&Impl::touchesEnded_withEvent>(UIResponder::sel::touchesEnded_withEvent),
        OBJC_METHOD(hasText),
        OBJC_METHOD(insertText),
        OBJC_METHOD(deleteBackward),
        OBJC_METHOD(selectedTextRange),
        OBJC_METHOD(setSelectedTextRange),
        OBJC_METHOD(textInRange),
        OBJC_METHOD(replaceRange_withText),
    });
}

OBJC_IMPLEMENTATION(UITextView) {
    Impl::registerValues(cls);
    Impl::registerEditing(cls);
    // Adds the text input trait methods from a shared template, the same one that supplies
    // tapOffset for taps.
    uikit::TextInputTraitBodies<UITextView>::registerTraits(cls);
}

// Comes after UITextView::Impl because drawRect calls its draw function, which must be declared by
// then.
struct _UITextContainerView::Impl {
    static void drawRect(_UITextContainerView* self, CGRect) {
        // The strong reference keeps the text view alive while it draws; if it is already gone,
        // nothing is drawn. The dirty rectangle is ignored, so a redraw covers the whole text.
        if (Ref<UITextView> tv = self->textView()) UITextView::Impl::draw(tv.get());
    }
};

OBJC_IMPLEMENTATION(_UITextContainerView) {
    objc::methods(cls, {
        objc::method<&Impl::drawRect>(UIView::sel::drawRect),
    });
}
