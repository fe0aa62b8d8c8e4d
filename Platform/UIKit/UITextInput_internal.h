// The text classes' shared bodies (the toolkit's files only): the trait messages and the position
// arithmetic, registered on a class T that keeps a UITextInputTraitValues behind
// `traitValues(uikit::key)`.
#pragma once

#include <algorithm>

#include "Foundation/NSAttributedString.h"
#include "UIKit/UIKit_internal.h"
#include "UIKit/UITextInput.h"
#include "UIKit/UIView.h"

namespace uikit {

// Supplies method bodies that a text class T can share instead of writing its own: getters and
// setters over the trait values T keeps, and arithmetic on positions in T's text. registerTraits
// puts them on T's class, after which they run as ordinary messages. Nothing is stored here; the
// traits live in the object, and the text is fetched again by message for each bounds check, so
// the answers follow the current text and a subclass's override of it. T must therefore answer the
// text message and, for the redraw on secure entry, setNeedsDisplay.
template <class T>
struct TextInputTraitBodies {
    using S = UITextInputSels;
    // Returns a reference into the object, which is what lets the setters below assign through it.
    // They store the number as given, with no range check.
    static UITextInputTraitValues& v(T* self) { return self->traitValues(uikit::key); }
    static long autocapitalizationType(T* self) { return v(self).autocapitalization; }
    static void setAutocapitalizationType(T* self, long x) { v(self).autocapitalization = x; }
    static long autocorrectionType(T* self) { return v(self).autocorrection; }
    static void setAutocorrectionType(T* self, long x) { v(self).autocorrection = x; }
    static long spellCheckingType(T* self) { return v(self).spellChecking; }
    static void setSpellCheckingType(T* self, long x) { v(self).spellChecking = x; }
    static long smartQuotesType(T* self) { return v(self).smartQuotes; }
    static void setSmartQuotesType(T* self, long x) { v(self).smartQuotes = x; }
    static long smartDashesType(T* self) { return v(self).smartDashes; }
    static void setSmartDashesType(T* self, long x) { v(self).smartDashes = x; }
    static long smartInsertDeleteType(T* self) { return v(self).smartInsertDelete; }
    static void setSmartInsertDeleteType(T* self, long x) { v(self).smartInsertDelete = x; }
    static long keyboardType(T* self) { return v(self).keyboardType; }
    static void setKeyboardType(T* self, long x) { v(self).keyboardType = x; }
    static long keyboardAppearance(T* self) { return v(self).keyboardAppearance; }
    static void setKeyboardAppearance(T* self, long x) { v(self).keyboardAppearance = x; }
    static long returnKeyType(T* self) { return v(self).returnKeyType; }
    static void setReturnKeyType(T* self, long x) { v(self).returnKeyType = x; }
    static bool enablesReturnKeyAutomatically(T* self) { return v(self).enablesReturnKeyAutomatically; }
    static void setEnablesReturnKeyAutomatically(T* self, bool x) { v(self).enablesReturnKeyAutomatically = x; }
    static bool isSecureTextEntry(T* self) { return v(self).secureTextEntry; }
    static void setSecureTextEntry(T* self, bool x) {
        v(self).secureTextEntry = x;
        // Secure entry changes how the text already on screen is drawn, so a redraw is requested
        // here; the other trait setters only store their value.
        objc::send(self, UIView::sel::setNeedsDisplay);
    }
    static Ref<NSString> textContentType(T* self) { return v(self).textContentType; }
    static void setTextContentType(T* self, NSString* x) { v(self).textContentType = x; }

    // Positions over a text of `length` UTF-16 units.
    static long length(T* self) {
        // Asks through the runtime rather than reading a field, so the bounds used by
        // endOfDocument and positionFromPosition_offset match the text the object reports.
        Ref<NSString> text = objc::send(self, T::sel::text);
        return long(objc::utf16Length(text.get()));
    }
    // Where a tap at `offset` puts the caret: at the nearer edge of a word it falls inside (the end
    // when the tap is as near to both), as a finger is too broad to aim between two letters.
    static long tapOffset(T* self, long offset) {
        Ref<NSString> text = objc::send(self, T::sel::text);
        long n = long(objc::utf16Length(text.get()));
        // Brings an offset before or past the text to its nearest end, which keeps the index reads
        // below within range.
        offset = std::clamp(offset, 0L, n);
        // Tells whether the UTF-16 unit at i belongs to a word. The apostrophe counts, so "don't"
        // is one word. Both halves of a surrogate pair count too, being above 0x206f, so a tap
        // between them is moved to an edge of the word and does not leave the caret inside the
        // pair.
        auto inWord = [&](long i) {
            unichar c = text->characterAtIndex(static_cast<unsigned long>(i));
            if (c >= 0x80) return !(c <= 0xbf || (c >= 0x2000 && c <= 0x206f));  // letters, not punctuation or spaces
            return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '\'';
        };
        // The end tests must come first: they stop inWord from reading index -1 or n, and they
        // also return at once for an empty text. An offset with a non-word unit on either side is
        // already at a word's edge or outside a word, and stays as it is.
        if (offset == 0 || offset == n || !inWord(offset - 1) || !inWord(offset)) return offset;
        // Both edges grow outwards from the tap until a non-word unit or the end of the text; end
        // is exclusive, one past the last unit of the word.
        long start = offset, end = offset;
        while (start > 0 && inWord(start - 1)) --start;
        while (end < n && inWord(end)) ++end;
        // In "don't go" the first word spans 0 to 5: a tap at 2 is 2 from the start and 3 from the
        // end and gives 0, while a tap at 3 gives 5.
        return offset - start < end - offset ? start : end;
    }
    static Ref<UITextPosition> beginningOfDocument(T*) { return UITextPosition::positionWithOffset(0); }
    static Ref<UITextPosition> endOfDocument(T* self) { return UITextPosition::positionWithOffset(length(self)); }
    // Moves a position by a signed number of UTF-16 units and answers null, rather than clamping,
    // when the result leaves the text.
    static Ref<UITextPosition> positionFromPosition_offset(T* self, UITextPosition* p, long offset) {
        if (!p) return nullptr;
        long o = p->offset() + offset;
        // The length itself is allowed, as it is the place after the last unit: in a text of 5,
        // position 3 moved by 2 gives 5, but moved by 3 gives null.
        if (o < 0 || o > length(self)) return nullptr;
        return UITextPosition::positionWithOffset(o);
    }
    // The distance is signed: from 2 to 5 is 3, from 5 to 2 is -3. A missing position gives 0, the
    // same answer as two equal positions.
    static long offsetFromPosition_toPosition(T*, UITextPosition* a, UITextPosition* b) {
        return (a && b) ? b->offset() - a->offset() : 0;
    }
    static Ref<UITextRange> textRangeFromPosition_toPosition(T*, UITextPosition* a, UITextPosition* b) {
        if (!a || !b) return nullptr;
        // Sorts the two offsets, since rangeWithOffsets keeps the order it gets: positions 7 and 3
        // make the range 3 to 7.
        return UITextRange::rangeWithOffsets(std::min(a->offset(), b->offset()), std::max(a->offset(), b->offset()));
    }

    // Binds each body to its selector on cls. length and tapOffset are left out, so they are plain
    // C++ calls that a subclass cannot override by message. The editing, selection and caret
    // messages are not in this table either; a class that answers them registers its own bodies.
    static void registerTraits(Class cls) {
        objc::methods(cls, {
            objc::method<&autocapitalizationType>(S::autocapitalizationType),
            objc::method<&setAutocapitalizationType>(S::setAutocapitalizationType),
            objc::method<&autocorrectionType>(S::autocorrectionType),
            objc::method<&setAutocorrectionType>(S::setAutocorrectionType),
            objc::method<&spellCheckingType>(S::spellCheckingType),
            objc::method<&setSpellCheckingType>(S::setSpellCheckingType),
            objc::method<&smartQuotesType>(S::smartQuotesType),
            objc::method<&setSmartQuotesType>(S::setSmartQuotesType),
            objc::method<&smartDashesType>(S::smartDashesType),
            objc::method<&setSmartDashesType>(S::setSmartDashesType),
            objc::method<&smartInsertDeleteType>(S::smartInsertDeleteType),
            objc::method<&setSmartInsertDeleteType>(S::setSmartInsertDeleteType),
            objc::method<&keyboardType>(S::keyboardType),
            objc::method<&setKeyboardType>(S::setKeyboardType),
            objc::method<&keyboardAppearance>(S::keyboardAppearance),
            objc::method<&setKeyboardAppearance>(S::setKeyboardAppearance),
            objc::method<&returnKeyType>(S::returnKeyType),
            objc::method<&setReturnKeyType>(S::setReturnKeyType),
            objc::method<&enablesReturnKeyAutomatically>(S::enablesReturnKeyAutomatically),
            objc::method<&setEnablesReturnKeyAutomatically>(S::setEnablesReturnKeyAutomatically),
            objc::method<&isSecureTextEntry>(S::isSecureTextEntry),
            objc::method<&setSecureTextEntry>(S::setSecureTextEntry),
            objc::method<&textContentType>(S::textContentType),
            objc::method<&setTextContentType>(S::setTextContentType),
            objc::method<&beginningOfDocument>(S::beginningOfDocument),
            objc::method<&endOfDocument>(S::endOfDocument),
            objc::method<&positionFromPosition_offset>(S::positionFromPosition_offset),
            objc::method<&offsetFromPosition_toPosition>(S::offsetFromPosition_toPosition),
            objc::method<&textRangeFromPosition_toPosition>(S::textRangeFromPosition_toPosition),
        });
    }
};

}  // namespace uikit
