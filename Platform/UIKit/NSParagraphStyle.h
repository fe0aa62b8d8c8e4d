// NSParagraphStyle and NSMutableParagraphStyle: paragraph attributes of text.
//
// encodeWithCoder: writes the values that differ from the default style: "NSAlignment",
// "NSLineBreakMode", "NSBaseWritingDirection" (integers) and "NSLineSpacing", "NSParagraphSpacing",
// "NSParagraphSpacingBefore", "NSHeadIndent", "NSFirstLineHeadIndent", "NSTailIndent",
// "NSMinimumLineHeight", "NSMaximumLineHeight", "NSLineHeightMultiple" (doubles).
#pragma once

#include "CoreText/CTTextEngine.h"
#include "Foundation/NSString.h"

// Natural is -1 and left-to-right is 0, so a zeroed field would mean left-to-right and not
// "unspecified".
enum NSWritingDirection : long {
    NSWritingDirectionNatural = -1,
    NSWritingDirectionLeftToRight = 0,
    NSWritingDirectionRightToLeft = 1,
};

// Offers no setters, but a pointer of this type may refer to a mutable style. Code that keeps a
// style and needs it to stay fixed should take a copy, which costs no new object when the style is
// exactly of this class.
class OBJC_EXPORT NSParagraphStyle : public NSObject {
    OBJC_CLASS(NSParagraphStyle, NSObject)
public:
    // Holds the whole state of a style in one plain struct, so copying, comparing and finding the
    // defaults each work on a single object. The initializers define the default style.
    struct Values {
        long alignment = NSTextAlignmentNatural;
        long lineBreakMode = NSLineBreakByWordWrapping;
        // Has to be set explicitly, because the natural direction is not zero.
        long baseWritingDirection = NSWritingDirectionNatural;
        CGFloat lineSpacing = 0, paragraphSpacing = 0, paragraphSpacingBefore = 0, headIndent = 0,
                firstLineHeadIndent = 0, tailIndent = 0, minimumLineHeight = 0, maximumLineHeight = 0,
                lineHeightMultiple = 0;
        // The defaulted comparison covers every member, so a field added above takes part in
        // isEqual without further work. Encoding, description and the selectors do have to be
        // extended by hand.
        friend bool operator==(const Values&, const Values&) = default;
    };

    struct sel : NSObject::sel {
        static inline const objc::Sel<long()> alignment{"alignment"};
        static inline const objc::Sel<long()> lineBreakMode{"lineBreakMode"};
        static inline const objc::Sel<long()> baseWritingDirection{"baseWritingDirection"};
        static inline const objc::Sel<CGFloat()> lineSpacing{"lineSpacing"};
        static inline const objc::Sel<CGFloat()> paragraphSpacing{"paragraphSpacing"};
        static inline const objc::Sel<CGFloat()> paragraphSpacingBefore{"paragraphSpacingBefore"};
        static inline const objc::Sel<CGFloat()> headIndent{"headIndent"};
        static inline const objc::Sel<CGFloat()> firstLineHeadIndent{"firstLineHeadIndent"};
        static inline const objc::Sel<CGFloat()> tailIndent{"tailIndent"};
        static inline const objc::Sel<CGFloat()> minimumLineHeight{"minimumLineHeight"};
        static inline const objc::Sel<CGFloat()> maximumLineHeight{"maximumLineHeight"};
        static inline const objc::Sel<CGFloat()> lineHeightMultiple{"lineHeightMultiple"};
    };

    static NSParagraphStyle* defaultParagraphStyle();
    // Returns a reference into the object, not a copy. It is valid only while the style lives, and
    // on a mutable style it shows later changes.
    const Values& values() const { return v_; }

private:
    friend class NSMutableParagraphStyle;  // its setters write the values
    Values v_;
};

// Adds no fields of its own and writes to the base's v_, so everything the base does with the
// values works on a mutable style unchanged.
class OBJC_EXPORT NSMutableParagraphStyle : public NSParagraphStyle {
    OBJC_CLASS(NSMutableParagraphStyle, NSParagraphStyle)
public:
    // Derives from the base's selector set, so the getter selectors can also be named through this
    // class.
    struct sel : NSParagraphStyle::sel {
        static inline const objc::Sel<void(long)> setAlignment{"setAlignment:"};
        static inline const objc::Sel<void(long)> setLineBreakMode{"setLineBreakMode:"};
        static inline const objc::Sel<void(long)> setBaseWritingDirection{"setBaseWritingDirection:"};
        static inline const objc::Sel<void(CGFloat)> setLineSpacing{"setLineSpacing:"};
        static inline const objc::Sel<void(CGFloat)> setParagraphSpacing{"setParagraphSpacing:"};
        static inline const objc::Sel<void(CGFloat)> setParagraphSpacingBefore{"setParagraphSpacingBefore:"};
        static inline const objc::Sel<void(CGFloat)> setHeadIndent{"setHeadIndent:"};
        static inline const objc::Sel<void(CGFloat)> setFirstLineHeadIndent{"setFirstLineHeadIndent:"};
        static inline const objc::Sel<void(CGFloat)> setTailIndent{"setTailIndent:"};
        static inline const objc::Sel<void(CGFloat)> setMinimumLineHeight{"setMinimumLineHeight:"};
        static inline const objc::Sel<void(CGFloat)> setMaximumLineHeight{"setMaximumLineHeight:"};
        static inline const objc::Sel<void(CGFloat)> setLineHeightMultiple{"setLineHeightMultiple:"};
    };
    static Ref<NSMutableParagraphStyle> paragraphStyle();
    // Direct writes for the toolkit's own code (nobody replaces these setters).
    void setAlignment(long v) { v_.alignment = v; }
    // These inline setters store straight into the field and send no message, unlike a call made
    // through the selector of the same name. Both routes end in the same v_.
    void setLineBreakMode(long v) { v_.lineBreakMode = v; }
    void setBaseWritingDirection(long v) { v_.baseWritingDirection = v; }
    void setLineSpacing(CGFloat v) { v_.lineSpacing = v; }
    void setParagraphSpacing(CGFloat v) { v_.paragraphSpacing = v; }
    void setParagraphSpacingBefore(CGFloat v) { v_.paragraphSpacingBefore = v; }
    void setHeadIndent(CGFloat v) { v_.headIndent = v; }
    void setFirstLineHeadIndent(CGFloat v) { v_.firstLineHeadIndent = v; }
    void setTailIndent(CGFloat v) { v_.tailIndent = v; }
    void setMinimumLineHeight(CGFloat v) { v_.minimumLineHeight = v; }
    void setMaximumLineHeight(CGFloat v) { v_.maximumLineHeight = v; }
    void setLineHeightMultiple(CGFloat v) { v_.lineHeightMultiple = v; }
    // Replaces all the fields at once, so anything set earlier is lost. mutableCopy uses it to
    // fill a new style.
    void setValues(const Values& v) { v_ = v; }
};
