// NSAttributedString and NSMutableAttributedString: text with attributes over ranges.
//
// The attributes are held as runs: consecutive ranges each carrying one attributes dictionary.
// Adjacent runs with equal dictionaries are merged, so the effective range that a query answers is
// always the longest one. Indexes, lengths and ranges count UTF-16 units, as on the platform. An
// index outside the text raises NSRangeException.
//
// The attribute names of the text system live here, so that every framework that reads attributed
// strings (text drawing, layers, the toolkit) shares one set of constants. Their values are the
// platform's run-time names ("NSFont", "NSColor", ...).
//
// Keyed archives (encodeWithCoder:, a runtime method) use the platform's form:
//   "NSString"        the text, a plain string;
//   "NSAttributes"    the attributes dictionary when one run covers the whole text, else an array
//                     of the distinct dictionaries in order of first use;
//   "NSAttributeInfo" (several runs only) data holding, for each run, its length and the index of
//                     its dictionary in "NSAttributes", each an unsigned variable-length number
//                     (7 bits a byte, least significant group first, high bit set on every byte
//                     but the last).
// An empty text writes "NSString" only.
#pragma once

#include <functional>
#include <vector>

#include "Foundation/NSDictionary.h"

// Attribute names.
OBJC_EXPORT extern NSString* const NSFontAttributeName;                // "NSFont"
OBJC_EXPORT extern NSString* const NSParagraphStyleAttributeName;      // "NSParagraphStyle"
OBJC_EXPORT extern NSString* const NSForegroundColorAttributeName;     // "NSColor"
OBJC_EXPORT extern NSString* const NSBackgroundColorAttributeName;     // "NSBackgroundColor"
OBJC_EXPORT extern NSString* const NSLigatureAttributeName;            // "NSLigature"
OBJC_EXPORT extern NSString* const NSKernAttributeName;                // "NSKern"
OBJC_EXPORT extern NSString* const NSTrackingAttributeName;            // "NSTracking"
OBJC_EXPORT extern NSString* const NSStrikethroughStyleAttributeName;  // "NSStrikethrough"
OBJC_EXPORT extern NSString* const NSUnderlineStyleAttributeName;      // "NSUnderline"
OBJC_EXPORT extern NSString* const NSStrokeColorAttributeName;         // "NSStrokeColor"
OBJC_EXPORT extern NSString* const NSStrokeWidthAttributeName;         // "NSStrokeWidth"
OBJC_EXPORT extern NSString* const NSShadowAttributeName;              // "NSShadow"
OBJC_EXPORT extern NSString* const NSTextEffectAttributeName;          // "NSTextEffect"
OBJC_EXPORT extern NSString* const NSAttachmentAttributeName;          // "NSAttachment"
OBJC_EXPORT extern NSString* const NSLinkAttributeName;                // "NSLink"
OBJC_EXPORT extern NSString* const NSBaselineOffsetAttributeName;      // "NSBaselineOffset"
OBJC_EXPORT extern NSString* const NSUnderlineColorAttributeName;      // "NSUnderlineColor"
OBJC_EXPORT extern NSString* const NSStrikethroughColorAttributeName;  // "NSStrikethroughColor"
OBJC_EXPORT extern NSString* const NSObliquenessAttributeName;         // "NSObliqueness"
OBJC_EXPORT extern NSString* const NSExpansionAttributeName;           // "NSExpansion"
OBJC_EXPORT extern NSString* const NSWritingDirectionAttributeName;    // "NSWritingDirection"
OBJC_EXPORT extern NSString* const NSVerticalGlyphFormAttributeName;   // "CTVerticalForms"

// Underline and strikethrough styles (NSNumber values of the two style attributes).
enum NSUnderlineStyle : long {
    NSUnderlineStyleNone = 0x00,
    NSUnderlineStyleSingle = 0x01,
    NSUnderlineStyleThick = 0x02,
    NSUnderlineStyleDouble = 0x09,
    NSUnderlineStylePatternSolid = 0x0000,
    NSUnderlineStylePatternDot = 0x0100,
    NSUnderlineStylePatternDash = 0x0200,
    NSUnderlineStylePatternDashDot = 0x0300,
    NSUnderlineStylePatternDashDotDot = 0x0400,
    NSUnderlineStyleByWord = 0x8000,
};

enum NSAttributedStringEnumerationOptions : unsigned long {
    NSAttributedStringEnumerationReverse = 1UL << 1,
    NSAttributedStringEnumerationLongestEffectiveRangeNotRequired = 1UL << 20,
};

// The character that stands for an attachment in the text.
constexpr char16_t NSAttachmentCharacter = 0xFFFC;

class OBJC_EXPORT NSAttributedString : public NSObject {
    OBJC_CLASS(NSAttributedString, NSObject)
public:
    struct Run {
        unsigned long length = 0;
        Ref<NSDictionary> attributes;  // never nil
    };

    struct sel : NSObject::sel {
        static inline const objc::Sel<Ref<NSAttributedString>(NSString*)> initWithString{"initWithString:"};
        static inline const objc::Sel<Ref<NSAttributedString>(NSString*, NSDictionary*)> initWithString_attributes{
            "initWithString:attributes:"};
        static inline const objc::Sel<Ref<NSAttributedString>(NSAttributedString*)> initWithAttributedString{
            "initWithAttributedString:"};
    };

    // Creation: alloc, then one of these (each a send through the runtime).
    Ref<NSAttributedString> initWithString(NSString* string) { return objc::send(this, sel::initWithString, string); }
    Ref<NSAttributedString> initWithString(NSString* string, NSDictionary* attributes) {
        return objc::send(this, sel::initWithString_attributes, string, attributes);
    }
    Ref<NSAttributedString> initWithAttributedString(NSAttributedString* other) {
        return objc::send(this, sel::initWithAttributedString, other);
    }
    // Shorthand for alloc + initWithString:attributes:.
    static Ref<NSAttributedString> attributedString(const Ref<NSString>& string,
                                                    const Ref<NSDictionary>& attributes = nullptr);

    // The text (the backing store: a mutable string of the receiver, not to be changed directly).
    NSString* string() const { return string_; }
    unsigned long length() const { return length_; }

    // The attributes at index (an empty dictionary when there are none) and the run holding it.
    NSDictionary* attributesAtIndex(unsigned long index, NSRange* effectiveRange = nullptr) const;
    // As above, clipped to rangeLimit.
    NSDictionary* attributesAtIndex(unsigned long index, NSRange* longestEffectiveRange, NSRange rangeLimit) const;
    id attributeAtIndex(NSString* name, unsigned long index, NSRange* effectiveRange = nullptr) const;
    id attributeAtIndex(NSString* name, unsigned long index, NSRange* longestEffectiveRange, NSRange rangeLimit) const;

    // Calls block once for every run intersecting range (clipped to it), in order or reversed.
    void enumerateAttributesInRange(NSRange range, unsigned long options,
                                    const std::function<void(NSDictionary*, NSRange, bool*)>& block) const;
    // Calls block for every longest range over which the named attribute has one value (nil where
    // absent).
    void enumerateAttribute(NSString* name, NSRange range, unsigned long options,
                            const std::function<void(id, NSRange, bool*)>& block) const;

    Ref<NSAttributedString> attributedSubstringFromRange(NSRange range) const;
    bool isEqualToAttributedString(NSAttributedString* other) const;

    const std::vector<Run>& runs() const { return runs_; }

protected:
    void setContents(NSString* text, NSDictionary* attributes);
    void copyContents(const NSAttributedString* other);
    void checkRange(NSRange range, const char* method) const;
    // Index of the run holding index (index < length), and the run's start.
    size_t runAt(unsigned long index, unsigned long* start) const;

    Ref<NSMutableString> string_;
    unsigned long length_ = 0;
    std::vector<Run> runs_;
    // Where the last edit ended: the UTF-16 index and the byte of string_ it falls on. An edit there
    // (typing goes on where it stopped) or at the end finds its bytes without counting the text.
    unsigned long editIndex_ = 0;
    size_t editByte_ = 0;
};

class OBJC_EXPORT NSMutableAttributedString : public NSAttributedString {
    OBJC_CLASS(NSMutableAttributedString, NSAttributedString)
public:
    static Ref<NSMutableAttributedString> attributedString(const Ref<NSString>& string,
                                                           const Ref<NSDictionary>& attributes = nullptr);

    // Replaces the attributes over range (nil clears them).
    void setAttributes(const Ref<NSDictionary>& attributes, NSRange range);
    // Adds or replaces one attribute over range; a nil value raises NSInvalidArgumentException.
    void addAttribute(NSString* name, id value, NSRange range);
    void addAttributes(const Ref<NSDictionary>& attributes, NSRange range);
    void removeAttribute(NSString* name, NSRange range);

    // Text edits. New characters of a plain string take the attributes of the first replaced
    // character, or of the character before an insertion point (none at the start of the text).
    void replaceCharactersInRange(NSRange range, NSString* string);
    void replaceCharactersInRange(NSRange range, NSAttributedString* string);
    void insertAttributedString(NSAttributedString* string, unsigned long index);
    void appendAttributedString(const Ref<NSAttributedString>& string);
    void deleteCharactersInRange(NSRange range);
    void setAttributedString(NSAttributedString* string);

private:
    // Splits runs so that boundaries fall at range's ends; returns the run indexes [first, last).
    std::pair<size_t, size_t> splitRuns(NSRange range);
    void mergeRuns();
    void editAttributes(NSRange range, const std::function<Ref<NSDictionary>(NSDictionary*)>& edit);
};

namespace objc {
// The UTF-16 length of a string object (0 for nil).
OBJC_EXPORT unsigned long utf16Length(NSString* s);
}  // namespace objc
